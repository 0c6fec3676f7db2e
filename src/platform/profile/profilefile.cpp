#include "platform/profile/profilefile.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace platform::profile::file {
namespace {

// Closes the descriptor when the call ends; the lock goes with it.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

int openRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do
        fd = ::open(path, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Waiter threads of lockBounded still blocked in flock, the one of a call that gave up among
// them: it stays until the lock comes free.
std::atomic<int> g_waiters{0};

// Tries the lock until the deadline, pausing between tries.
bool pollLock(int fd, int operation, std::chrono::steady_clock::time_point deadline) {
    std::chrono::milliseconds pause(1);
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// Waits for the lock a bounded time: a process that hangs holding it must not hang us. The
// wait is a blocking flock, where a released lock goes to a waiter at once; polling would lose
// to a process that locks again right after it unlocks. It runs on its own thread, on a
// duplicate of the descriptor, so that it can be given up: the duplicate shares the lock and,
// once the thread has closed it, holds nothing. A thread given up on stays blocked as long as
// the lock is held, so there is only ever one: while it waits, other calls poll instead, and a
// hung process holding the lock cannot make this one grow.
bool lockBounded(int fd, int operation) {
    if (::flock(fd, operation | LOCK_NB) == 0)
        return true;
    if (errno != EWOULDBLOCK && errno != EINTR)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMs);
    int none = 0;
    if (!g_waiters.compare_exchange_strong(none, 1))
        return pollLock(fd, operation, deadline);
    struct Wait {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool locked = false;
    };
    auto wait = std::make_shared<Wait>();
    const int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) {
        g_waiters = 0;
        return false;
    }
    try {
        std::thread([wait, duplicate, operation] {
            int rc;
            do
                rc = ::flock(duplicate, operation);
            while (rc != 0 && errno == EINTR);
            ::close(duplicate);
            std::lock_guard lock(wait->mutex);
            wait->finished = true;
            wait->locked = rc == 0;
            wait->done.notify_all();
            g_waiters = 0;
        }).detach();
    } catch (const std::system_error&) {
        ::close(duplicate);
        g_waiters = 0;
        return false;
    }
    std::unique_lock lock(wait->mutex);
    return wait->done.wait_until(lock, deadline, [&] { return wait->finished; }) && wait->locked;
}

bool readAll(int fd, off_t sizeHint, QByteArray& out) {
    out.resize(qsizetype(sizeHint) + 1);
    qsizetype got = 0;
    for (;;) {
        if (got == out.size())
            out.resize(out.size() * 2);
        ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            out.clear();
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    out.truncate(got);
    return true;
}

// Writes every byte, at offset when given (pwrite) or at the file position.
bool writeAll(int fd, QByteArrayView data, off_t offset = -1) {
    const char* p = data.data();
    size_t left = size_t(data.size());
    while (left > 0) {
        ssize_t n = offset >= 0 ? ::pwrite(fd, p, left, offset) : ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= size_t(n);
        if (offset >= 0)
            offset += n;
    }
    return true;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiAlnum(char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9'); }

constexpr int kRandomChars = 6;

// ".<name>.XXXXXX.tmp": the temporary copy a write makes beside the file.
bool isOurTemporary(QByteArrayView entry, QByteArrayView base) {
    const qsizetype size = 1 + base.size() + 1 + kRandomChars + 4;
    if (entry.size() != size || entry[0] != '.' || !entry.sliced(1).startsWith(base) ||
        entry[1 + base.size()] != '.' || !entry.endsWith(".tmp"))
        return false;
    for (char c : entry.sliced(base.size() + 2, kRandomChars))
        if (!isAsciiAlnum(c))
            return false;
    return true;
}

// "<name>.XXXXXX", six random letters: what earlier versions of the program left when killed
// between writing their copy and renaming it. A user's own file may look alike
// ("Pavonel.ini.backup", "Pavonel.ini.Backup", "Pavonel.ini.BACKUP"), so only a run of letters
// that no word has is taken: an upper-case letter right after a lower-case one. Random names
// have one about nine times in ten; the rest are left where they are.
bool isEarlierTemporary(QByteArrayView entry, QByteArrayView base) {
    if (entry.size() != base.size() + 1 + kRandomChars || !entry.startsWith(base) ||
        entry[base.size()] != '.')
        return false;
    const QByteArrayView tail = entry.sliced(base.size() + 1);
    bool upperAfterLower = false;
    for (qsizetype i = 0; i < tail.size(); ++i) {
        if (!isAsciiLetter(tail[i]))
            return false;
        if (i > 0 && tail[i] >= 'A' && tail[i] <= 'Z' && tail[i - 1] >= 'a' && tail[i - 1] <= 'z')
            upperAfterLower = true;
    }
    return upperAfterLower;
}

// Removes temporary copies left by writes that were killed. Called under the folder's lock, so
// no living write of this file has a copy at that moment. Only regular files of our own user go;
// a copy that cannot be removed is no reason to fail the write.
void removeLeftovers(int dirFd, QByteArrayView base) {
    int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    while (dirent* e = ::readdir(dir)) {
        const QByteArrayView name(e->d_name);
        if (!isOurTemporary(name, base) && !isEarlierTemporary(name, base))
            continue;
        struct stat st;
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            ::unlinkat(dirFd, e->d_name, 0);
    }
    ::closedir(dir);
}

QByteArray randomChars() {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray s(kRandomChars, '\0');
    for (char& c : s)
        c = kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
    return s;
}

// Rewrites the file itself. This is the fallback for a folder that takes no new file while the
// file is writable: it is not atomic against a crash in the middle, so everything that can fail
// early does: the new content is complete before the first byte is written, and its space is
// reserved so that a full disk shows before anything is overwritten. Readers, who take a shared
// lock on the file, wait until it is done.
bool rewriteInPlace(int fd, const struct stat& st, QByteArrayView data, QByteArrayView old) {
    if (!lockBounded(fd, LOCK_EX))
        return false;
    if (!data.isEmpty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(data.size())) != 0) {
        // Without reservation only a file that does not grow is safe to rewrite.
        if ((errno != EOPNOTSUPP && errno != ENOSYS) || data.size() > st.st_size)
            return false;
    }
    if (!writeAll(fd, data, 0) || ::ftruncate(fd, off_t(data.size())) != 0 || ::fsync(fd) != 0) {
        // Best effort to put the old bytes back; the call fails either way.
        if (writeAll(fd, old, 0) && ::ftruncate(fd, off_t(old.size())) != 0) {
            // Nothing more to try: the caller reports the failed write.
        }
        return false;
    }
    return true;
}

// Replaces the file at dirFd/base with data: a complete copy in the same folder, made durable,
// then renamed over the file. Any failure removes the copy and leaves the file as it was.
bool replace(int fd, bool writable, const struct stat& st, int dirFd, const QByteArray& base,
             QByteArrayView data, QByteArrayView old) {
    removeLeftovers(dirFd, base);
    QByteArray temporary;
    int tfd = -1;
    for (int attempt = 0; attempt < 100 && tfd < 0; ++attempt) {
        temporary = '.' + base + '.' + randomChars() + ".tmp";
        do
            tfd = ::openat(dirFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                           st.st_mode & 0777);
        while (tfd < 0 && errno == EINTR);
        if (tfd < 0 && errno != EEXIST) {
            if ((errno == EACCES || errno == EPERM) && writable)
                return rewriteInPlace(fd, st, data, old);
            return false;
        }
    }
    if (tfd < 0)
        return false;
    // The copy takes the file's permission bits, which the umask may have narrowed; a file
    // system that keeps no bits refuses this, which is no reason to lose the write.
    (void)::fchmod(tfd, st.st_mode & 07777);
    bool ok = writeAll(tfd, data) && ::fsync(tfd) == 0;
    ok = (::close(tfd) == 0) && ok;
    ok = ok && ::renameat(dirFd, temporary.constData(), dirFd, base.constData()) == 0;
    if (!ok) {
        const int saved = errno;
        ::unlinkat(dirFd, temporary.constData(), 0);
        errno = saved;
        return false;
    }
    // The rename is durable once the folder is; folders of some file systems cannot be synced.
    // A failure here reports the write as failed although the new file may already be in place:
    // whether it survives a crash is not known.
    return ::fsync(dirFd) == 0 || errno == EINVAL || errno == EROFS || errno == EBADF;
}

} // namespace

ReadResult read(const QString& path, QByteArray& content) {
    content.clear();
    Fd fd(openRetrying(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK));
    if (fd.get() < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ReadResult::Failed;
    // The file opened is a whole version whatever writers do next: they rename new copies over
    // the name, and one rewriting it in place holds the exclusive lock this waits for. Without
    // the lock (a writer hung for seconds) only such a rewrite could show a part.
    lockBounded(fd.get(), LOCK_SH);
    return readAll(fd.get(), st.st_size, content) ? ReadResult::Read : ReadResult::Failed;
}

namespace {

// The file a link at path points to: a rename over the link would replace the link itself.
QByteArray resolveLink(const QByteArray& path) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* target = ::realpath(path.constData(), nullptr);
    if (!target)
        return path; // a dangling link: the open below reports it
    QByteArray resolved(target);
    std::free(target);
    return resolved;
}

// Where a write goes: the file's folder and its name there, a link followed to the file it names.
struct Place {
    QByteArray folder;
    QByteArray base;
};

std::optional<Place> placeOf(const QString& path) {
    const QByteArray p = resolveLink(QFile::encodeName(path));
    const qsizetype slash = p.lastIndexOf('/');
    const QByteArray base = p.sliced(slash + 1);
    if (base.isEmpty())
        return std::nullopt;
    if (slash < 0)
        return Place{".", base};
    return Place{slash == 0 ? QByteArray("/") : p.left(slash), base};
}

// The file as an update opens it: read-write, or read-only where only its folder is writable.
struct Opened {
    enum State { Open, Missing, Failed } state = Failed;
    int fd = -1;
    bool created = false; // by this call, which removes it again if it cannot fill it
    bool writable = true;
};

Opened openForUpdate(int dirFd, const QByteArray& base, bool createIfMissing) {
    Opened file;
    for (int attempt = 0; attempt < 10 && file.fd < 0; ++attempt) {
        file.fd = ::openat(dirFd, base.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (file.fd < 0 && (errno == EACCES || errno == EPERM)) {
            // A read-only file in a writable folder can still be replaced.
            file.writable = false;
            file.fd = ::openat(dirFd, base.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
        if (file.fd >= 0 || errno == EINTR)
            continue;
        // Only "no such file" means missing: any other failure is no empty file.
        if (errno != ENOENT)
            return file;
        if (!createIfMissing) {
            file.state = Opened::Missing;
            return file;
        }
        file.fd = ::openat(dirFd, base.constData(),
                           O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
        if (file.fd < 0 && errno != EEXIST && errno != EINTR)
            return file;
        file.created = file.fd >= 0;
    }
    if (file.fd >= 0)
        file.state = Opened::Open;
    return file;
}

// Reads the opened file, asks change and writes what it gives.
bool applyChange(const Opened& file, int dirFd, const QByteArray& base, const Change& change) {
    struct stat st;
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    auto fail = [&] {
        if (file.created)
            ::unlinkat(dirFd, base.constData(), 0);
        return false;
    };
    QByteArray current;
    if (!readAll(file.fd, st.st_size, current))
        return fail();
    const Outcome next = change(current, file.created);
    if (next.what != Outcome::Write) {
        if (file.created)
            fail();
        return next.what == Outcome::Keep;
    }
    if (!replace(file.fd, file.writable, st, dirFd, base, next.bytes, current))
        return fail();
    return true;
}

} // namespace

bool update(const QString& path, bool createIfMissing, const Change& change) {
    const std::optional<Place> place = placeOf(path);
    if (!place)
        return false;
    // Writers lock the folder, not the file: the file is replaced by every write, and a writer
    // waiting on its old copy would wake to find it gone, again and again, while a busy writer
    // keeps winning the new one.
    Fd dir(openRetrying(place->folder.constData(), O_RDONLY | O_DIRECTORY));
    if (dir.get() < 0 || !lockBounded(dir.get(), LOCK_EX))
        return false;
    const Opened file = openForUpdate(dir.get(), place->base, createIfMissing);
    if (file.state != Opened::Open)
        return file.state == Opened::Missing; // a missing file not to be created: nothing to do
    Fd fd(file.fd);
    return applyChange(file, dir.get(), place->base, change);
}

} // namespace platform::profile::file
