#include "platform/system/files.h"

#include "platform/values/codepage.h"
#include "platform/values/error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {
namespace {

std::optional<QString>& folderOverride() {
    static std::optional<QString> folder;
    return folder;
}

[[noreturn]] void raiseErrno(int err) {
    switch (err) {
    case EEXIST:
        raise(ErrorCode::FileAlreadyExists);
    case ENOENT:
    case ENOTDIR:
        raise(ErrorCode::PathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
        raise(ErrorCode::PermissionDenied);
    case ENOSPC:
    case EDQUOT:
        raise(ErrorCode::DiskFull);
    case ENAMETOOLONG:
        raise(ErrorCode::BadFileName);
    case EIO:
        raise(ErrorCode::DeviceIo);
    default:
        raise(ErrorCode::PathFileAccess);
    }
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Both texts already case-folded. Going back only to the latest "*" is enough for "*" and "?".
bool wildcardMatch(QStringView name, QStringView pattern) {
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

QString programFolder() {
    if (folderOverride())
        return *folderOverride();
    return QCoreApplication::applicationDirPath();
}

void overrideProgramFolder(std::optional<QString> folder) { folderOverride() = std::move(folder); }

QString configHome() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are invalid and to be ignored.
    if (xdg.startsWith(kSeparator))
        return xdg;
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        return {};
    return home + kSeparator + QStringLiteral(".config");
}

bool writeRefused(const QString& folder) {
    if (::access(native(folder).constData(), W_OK) == 0)
        return false;
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

QString lookup(const QString& path, int attributes) {
    if (path.isEmpty())
        return {};
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0)
        return {};
    QFileInfo info(path);
    QString name = info.fileName();
    bool hidden = name.startsWith(u'.');
    bool isDir = S_ISDIR(st.st_mode);
    bool system = !isDir && !S_ISREG(st.st_mode);
    if (isDir && !(attributes & Directory))
        return {};
    if (hidden && !(attributes & Hidden))
        return {};
    if (system && !(attributes & System))
        return {};
    // A path ending in the separator names its folder.
    return name.isEmpty() ? QStringLiteral(".") : name;
}

QStringList findFiles(const QString& pattern) {
    qsizetype cut = pattern.lastIndexOf(kSeparator);
    QString folder = cut < 0 ? QStringLiteral(".") : pattern.left(cut);
    // "/name" searches the root, not the current folder.
    if (cut == 0)
        folder = kSeparator;
    QString namePattern = pattern.mid(cut + 1).toCaseFolded();

    DIR* dir = ::opendir(native(folder).constData());
    if (!dir) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        if (errno == EACCES || errno == EPERM)
            raise(ErrorCode::PermissionDenied);
        raise(ErrorCode::PathFileAccess);
    }
    QStringList names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        QString name = QFile::decodeName(entry->d_name);
        if (wildcardMatch(name.toCaseFolded(), namePattern) &&
            !lookup(folder + kSeparator + name, Normal).isEmpty())
            names.append(name);
        errno = 0;
    }
    int err = errno;
    ::closedir(dir);
    if (err != 0)
        raise(ErrorCode::PathFileAccess);
    return names;
}

void createFolder(const QString& path) {
    if (::mkdir(native(path).constData(), 0777) != 0)
        raiseErrno(errno);
}

void createTextFile(const QString& path) {
    int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        raiseErrno(errno);
    ::close(fd);
}

SequentialOutput::SequentialOutput(const QString& path) {
    m_fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        if (errno == EISDIR)
            raise(ErrorCode::PathFileAccess);
        raiseErrno(errno);
    }
}

SequentialOutput::~SequentialOutput() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void SequentialOutput::printLine(const QString& text) {
    if (m_fd < 0)
        raise(ErrorCode::BadFileName);
    QByteArray bytes = codepage::toAnsi(text) + "\r\n";
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(m_fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            raiseErrno(errno);
        }
        p += n;
        left -= n;
    }
}

void SequentialOutput::close() {
    if (m_fd < 0)
        return;
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        raiseErrno(errno);
}

} // namespace platform::files
