// The settings file on disk: full disks, two processes at once, kills in the middle of a write,
// a folder that takes no new file.
#include "platform/profile/profile.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using support::readAll;
using support::writeAll;
using namespace platform::profile;

namespace {

QByteArray value(const QString& file, const QByteArray& key) {
    char buffer[8192];
    std::uint32_t n =
        getPrivateProfileString("Pavonel", key, "<missing>", buffer, sizeof buffer, file);
    return QByteArray(buffer, n);
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A tmpfs of the given size, unmounted at the end of the test; needs root.
class SmallDisk {
public:
    explicit SmallDisk(const char* size) {
        if (::geteuid() != 0) {
            m_why = "mounting a small tmpfs needs root";
            return;
        }
        const QByteArray options = QByteArray("size=") + size + ",mode=0755";
        if (::mount("pavonel-test", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                    options.constData()) != 0) {
            m_why = QByteArray("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const char* why() const { return m_why.constData(); }
    QString path(const QString& name = {}) const {
        return name.isEmpty() ? m_dir.path() : m_dir.filePath(name);
    }

    // Fills what is left with a file of its own, so that the next block asked for fails.
    void fill() {
        QFile f(path("filler"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray chunk(512, 'f');
        while (f.write(chunk) == chunk.size() && f.flush()) {
        }
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QByteArray m_why;
};

int runWriter(const QStringList& args, int timeoutMs = 60000) {
    QProcess p;
    p.start(PROFILE_WRITER, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

} // namespace

class TestProfileFile : public QObject {
    Q_OBJECT

private slots:
    // Growing values on a 64 KiB disk: each write is either complete or changes nothing.
    void fullDiskNeverCutsTheFile() {
        SmallDisk disk("64k");
        if (!disk.mounted())
            QSKIP(disk.why());
        const QString file = disk.path("Pavonel.ini");
        QVERIFY(writePrivateProfileString(QByteArray("Pavonel"), QByteArray("Transparent"),
                                          QByteArray("1"), file));
        int written = 0, refused = 0;
        for (int i = 1; i <= 30; ++i) {
            const QByteArray before = readAll(file);
            const QByteArray v(i * 1500, char('a' + i % 26));
            if (writePrivateProfileString(QByteArray("Pavonel"), QByteArray("Image"), v, file)) {
                ++written;
                QCOMPARE(value(file, "Image").size(), qMin(v.size(), 8191));
            } else {
                ++refused;
                QCOMPARE(readAll(file), before);
            }
            QCOMPARE(value(file, "Transparent"), QByteArray("1"));
        }
        qInfo("64 KiB disk: %d writes done, %d refused with the file unchanged", written, refused);
        QVERIFY(written > 0 && refused > 0);

        // A new file on a disk without a free block is not left behind empty.
        disk.fill();
        QVERIFY(!writePrivateProfileString(QByteArray("Pavonel"), QByteArray("k"),
                                           QByteArray(8192, 'n'), disk.path("new.ini")));
        QCOMPARE(entries(disk.path()), (QStringList{"Pavonel.ini", "filler"}));
    }

    // The same on a full disk where the folder takes no new file: the file is rewritten in place,
    // and only when its whole new content has room.
    void fullDiskInPlace() {
        SmallDisk disk("64k");
        if (!disk.mounted())
            QSKIP(disk.why());
        const QString file = disk.path("Pavonel.ini");
        writeAll(file, "[Pavonel]\r\nTransparent=1\r\n");
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);
        disk.fill();
        const QByteArray before = readAll(file);
        // Root writes any folder: the writer runs as nobody, for whom the folder is closed.
        QCOMPARE(runWriter({"--as-nobody", file, "long", "20000"}), 1);
        QCOMPARE(readAll(file), before);
        QFile::remove(disk.path("filler"));
        QCOMPARE(runWriter({"--as-nobody", file, "long", "20000"}), 0);
        QCOMPARE(value(file, "Long").size(), 8191);
        QCOMPARE(value(file, "Transparent"), QByteArray("1"));
        QCOMPARE(entries(disk.path()), QStringList{"Pavonel.ini"});
    }

    // A writable settings file in a folder that takes no new file is still updated.
    void writableFileInClosedFolder() {
        QTemporaryDir dir;
        const QString file = dir.filePath("Pavonel.ini");
        writeAll(file, "[Pavonel]\r\nTransparent=1\r\n");
        const QByteArray folder = QFile::encodeName(dir.path());
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);
        QStringList args{file, "keys", "k", "10"};
        if (::geteuid() == 0) {
            // Root writes any folder; nobody may only write the file.
            QVERIFY(::chmod(folder.constData(), 0755) == 0);
            args.prepend("--as-nobody");
        } else {
            QVERIFY(::chmod(folder.constData(), 0555) == 0);
        }
        const int failed = runWriter(args);
        ::chmod(folder.constData(), 0755);
        QCOMPARE(failed, 0);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(value(file, "k" + QByteArray::number(i)), "v" + QByteArray::number(i));
        QCOMPARE(value(file, "Transparent"), QByteArray("1"));
        QCOMPARE(entries(dir.path()), QStringList{"Pavonel.ini"});
    }

    // Two processes writing at once: neither undoes the other, and the keys neither wrote stay.
    void twoWritersKeepEveryKey() {
        QTemporaryDir dir;
        const QString file = dir.filePath("Pavonel.ini");
        writeAll(file,
                 "[Pavonel]\r\nTransparent=1\r\nImage=/p/a.jpg\r\nText=1\r\n[Other]\r\nx=1\r\n");
        const int count = 150;
        QProcess a, b;
        a.start(PROFILE_WRITER, {file, "keys", "a", QString::number(count)});
        b.start(PROFILE_WRITER, {file, "keys", "b", QString::number(count)});
        QVERIFY(a.waitForFinished(120000) && b.waitForFinished(120000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        int lost = 0;
        for (int i = 0; i < count; ++i)
            for (const char* prefix : {"a", "b"})
                if (value(file, prefix + QByteArray::number(i)) != "v" + QByteArray::number(i))
                    ++lost;
        qInfo("two writers, %d writes each: %d keys lost", count, lost);
        QCOMPARE(lost, 0);
        QCOMPARE(value(file, "Image"), QByteArray("/p/a.jpg"));
        char x[4];
        QCOMPARE(getPrivateProfileString("Other", "x", "", x, 4, file), 1u);
    }

    // A writer killed at any moment leaves the file whole; the next write removes its copies,
    // and those of earlier versions, but no file of the user's.
    void killedWritersLeaveNothingBehind() {
        QTemporaryDir dir;
        const QString file = dir.filePath("Pavonel.ini");
        writeAll(file, "[Pavonel]\r\nTransparent=1\r\n");
        const QStringList mine{"Pavonel.ini.backup", "Pavonel.ini.Backup", "Pavonel.ini.BACKUP",
                               "Pavonel.ini.old", ".Pavonel.ini.swp"};
        for (const QString& name : mine + QStringList{"Pavonel.ini.aXbQrT", "Pavonel.ini.qWeRty"})
            writeAll(dir.filePath(name), "[Pavonel]\r\n");
        QRandomGenerator rng(13);
        int leftovers = 0;
        for (int kill = 0; kill < 40; ++kill) {
            QProcess p;
            p.start(PROFILE_WRITER, {file, "forever"});
            QVERIFY(p.waitForStarted());
            // Kill it once it is writing, at a random point of a write.
            QTRY_VERIFY_WITH_TIMEOUT(value(file, "k0") != "<missing>", 30000);
            ::usleep(rng.bounded(3000u));
            p.kill();
            QVERIFY(p.waitForFinished());
            QCOMPARE(value(file, "Transparent"), QByteArray("1"));
            leftovers += int(QDir(dir.path())
                                 .entryList({".Pavonel.ini.*.tmp"}, QDir::Files | QDir::Hidden)
                                 .size());
            QFile::remove(dir.filePath("Pavonel.ini"));
            writeAll(file, "[Pavonel]\r\nTransparent=1\r\n");
        }
        QVERIFY(writePrivateProfileString(QByteArray("Pavonel"), QByteArray("Text"),
                                          QByteArray("1"), file));
        qInfo("40 kills during writes: %d copies left in all, none after the next write",
              leftovers);
        QStringList expected = mine + QStringList{"Pavonel.ini"};
        expected.sort();
        QCOMPARE(entries(dir.path()), expected);
        QCOMPARE(value(file, "Text"), QByteArray("1"));
    }

    // A process that holds the locks and hangs: each call gives up after its wait, and the calls
    // together leave at most one waiting thread behind, which goes once the locks are free.
    void hungLockHolderCostsOneThread() {
        QTemporaryDir dir;
        const QString file = dir.filePath("Pavonel.ini");
        const QByteArray before = "[Pavonel]\r\nTransparent=1\r\n";
        writeAll(file, before);
        auto threads = [] {
            return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        };
        const qsizetype start = threads();
        // Locks of descriptors of their own, as another process's would be: the folder's, which
        // writers take, and the file's, which a writer rewriting in place holds against readers.
        const int folderLock = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY);
        const int fileLock = ::open(QFile::encodeName(file).constData(), O_RDONLY);
        QVERIFY(folderLock >= 0 && fileLock >= 0);
        QVERIFY(::flock(folderLock, LOCK_EX) == 0 && ::flock(fileLock, LOCK_EX) == 0);
        QVERIFY(!writePrivateProfileString(QByteArray("Pavonel"), QByteArray("Text"),
                                           QByteArray("1"), file));
        QCOMPARE(value(file, "Transparent"), QByteArray("1")); // read without the lock
        QVERIFY(threads() <= start + 1);
        ::close(folderLock);
        ::close(fileLock);
        QTRY_COMPARE_WITH_TIMEOUT(threads(), start, 30000);
        QCOMPARE(readAll(file), before);
        QVERIFY(writePrivateProfileString(QByteArray("Pavonel"), QByteArray("Text"),
                                          QByteArray("1"), file));
        QCOMPARE(value(file, "Text"), QByteArray("1"));
    }

    // A settings file that is a link stays a link: the file it points to is written.
    void writesThroughALink() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("elsewhere"));
        const QString target = dir.filePath("elsewhere/settings.ini");
        writeAll(target, "[Pavonel]\r\n");
        QVERIFY(QFile::link(target, dir.filePath("Pavonel.ini")));
        QVERIFY(writePrivateProfileString(QByteArray("Pavonel"), QByteArray("k"), QByteArray("1"),
                                          dir.filePath("Pavonel.ini")));
        QVERIFY(QFileInfo(dir.filePath("Pavonel.ini")).isSymLink());
        QCOMPARE(readAll(target), QByteArray("[Pavonel]\r\nk=1\r\n"));
    }

    // Keeps its permission bits across a write; a read-only file in a writable folder is
    // replaced, as before.
    void keepsPermissions() {
        QTemporaryDir dir;
        const QString file = dir.filePath("Pavonel.ini");
        writeAll(file, "[Pavonel]\r\n");
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
        QVERIFY(writePrivateProfileString(QByteArray("Pavonel"), QByteArray("k"), QByteArray("1"),
                                          file));
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, 0640u);
    }
};

QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
