#include "platform/system/files.h"

#include "platform/values/codepage.h"
#include "platform/values/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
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

ErrorCode errnoCode(int err) {
    switch (err) {
    case EEXIST:
        return ErrorCode::FileAlreadyExists;
    case ENOENT:
    case ENOTDIR:
        return ErrorCode::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return ErrorCode::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
        return ErrorCode::DiskFull;
    case ENAMETOOLONG:
        return ErrorCode::BadFileName;
    case EIO:
        return ErrorCode::DeviceIo;
    default:
        return ErrorCode::PathFileAccess;
    }
}

[[noreturn]] void raiseErrno(int err) { raise(errnoCode(err)); }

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

namespace {

// Where a dangling link at path leads, following links to links; path itself when it is no
// link. Relative targets count from the link's folder.
QByteArray danglingTarget(const QByteArray& path) {
    QByteArray at = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(at.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = ::readlink(at.constData(), target.data(), size_t(target.size()));
        if (n <= 0)
            return at;
        target.truncate(n);
        if (!target.startsWith('/')) {
            const qsizetype slash = at.lastIndexOf('/');
            if (slash >= 0)
                target.prepend(at.left(slash + 1));
        }
        at = target;
    }
    return at;
}

bool writeWhole(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// 0, or the errno of the failure. The bytes go to a nameless file in the target's folder that is
// then linked to the name, which fails rather than replace anything. File systems without such
// files get an exclusive create written through its own descriptor.
int createHolding(const QByteArray& path, const QByteArray& bytes) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : path.left(slash);
    int fd = ::open(folder.constData(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    if (fd >= 0) {
        int err = 0;
        if (!writeWhole(fd, bytes) || ::fsync(fd) != 0) {
            err = errno ? errno : EIO;
        } else {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(),
                         AT_SYMLINK_FOLLOW) != 0)
                err = errno;
        }
        ::close(fd);
        // Without /proc the name cannot be given: the plain way below still works.
        if (err != ENOENT || ::access("/proc/self/fd", X_OK) == 0)
            return err;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return errno;
    }
    fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int err = writeWhole(fd, bytes) ? 0 : (errno ? errno : EIO);
    if (::close(fd) != 0 && err == 0 && errno != EINTR)
        err = errno;
    if (err != 0)
        ::unlink(path.constData());
    return err;
}

// A description set inside another sentence.
QString withoutFullStop(QString text) {
    while (text.endsWith(u'。') || text.endsWith(u'.'))
        text.chop(1);
    return text;
}

} // namespace

void createTextFileHolding(const QString& path, const QString& line) {
    const QByteArray name = native(path);
    const QByteArray target = danglingTarget(name);
    const int err = createHolding(target, codepage::toAnsi(line) + "\r\n");
    if (err == 0)
        return;
    if (target != name && err != EEXIST) {
        const QString targetName = QDir::cleanPath(QFile::decodeName(target));
        throw Error(errnoCode(err),
                    QCoreApplication::translate("platform::files",
                                                "「%1」はリンクで、その先の「%2」を作れません"
                                                "（%3）。")
                        .arg(path, targetName, withoutFullStop(errorDescription(errnoCode(err)))));
    }
    raiseErrno(err);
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
