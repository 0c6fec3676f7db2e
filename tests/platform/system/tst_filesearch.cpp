/*
 * Checks findFiles, which takes a folder path with a wildcard pattern as its last part and returns
 * the names of the matching files. initTestCase fills a temporary folder with ordinary files and
 * with entries that must be passed over, and the rows of matches run against it. A folder that
 * does not exist gives an empty list, while one that exists but cannot be read raises an error.
 */
#include "platform/system/files.h"
#include "platform/values/error.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using platform::ErrorCode;
using platform::files::findFiles;

class TestFileSearch : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    void touch(const QString& name) { support::touch(path(name)); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        for (const char* name : {"a.txt", "B.TXT", "c.doc", "ab.txt", "a.txt.bak", "Ärger.txt",
                                 "no extension", ".hidden.txt"})
            touch(name);
        // This folder, the fifo and the link to the folder all end in .txt, yet none of them is in
        // an expected list. The link to a.txt is, so a link counts as what it points to.
        QVERIFY(QDir(m_dir.path()).mkdir("folder.txt"));
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.txt")).constData(), 0600), 0);
        QVERIFY(QFile::link(path("a.txt"), path("link.txt")));
        QVERIFY(QFile::link(path("folder.txt"), path("folderlink.txt")));
    }

    void matches_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("star and extension, any letter case")
            << "*.txt" << QStringList{"a.txt", "B.TXT", "ab.txt", "Ärger.txt", "link.txt"};
        QTest::newRow("pattern in capitals")
            << "*.TXT" << QStringList{"a.txt", "B.TXT", "ab.txt", "Ärger.txt", "link.txt"};
        QTest::newRow("non-ASCII letter case") << "ä*" << QStringList{"Ärger.txt"};
        QTest::newRow("question mark is one character") << "?.txt" << QStringList{"a.txt", "B.TXT"};
        // a.txt.bak starts with a but ends in k, so it drops out.
        QTest::newRow("star in the middle") << "a*t" << QStringList{"a.txt", "ab.txt"};
        QTest::newRow("name matched whole") << "a.tx" << QStringList{};
        QTest::newRow("literal name") << "c.doc" << QStringList{"c.doc"};
        QTest::newRow("star alone lists every ordinary file")
            << "*" << QStringList{"a.txt",     "B.TXT",     "c.doc",        "ab.txt",
                                  "a.txt.bak", "Ärger.txt", "no extension", "link.txt"};
    }
    void matches() {
        QFETCH(QString, pattern);
        QFETCH(QStringList, names);
        // The rows need not know the order in which a folder is listed; inListingOrder arranges
        // their names for the comparison.
        QCOMPARE(findFiles(path(pattern)), support::inListingOrder(m_dir.path(), names));
    }

    void missingFolderHasNoFiles_data() {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("missing folder") << path("nothing/*.txt");
        // a.txt exists but cannot hold entries, which counts as having no files and not as an
        // error.
        QTest::newRow("a file as folder") << path("a.txt/*.txt");
    }
    void missingFolderHasNoFiles() {
        QFETCH(QString, pattern);
        QCOMPARE(findFiles(pattern), QStringList{});
    }

    void unreadableFolderIsRefused() {
        if (::geteuid() == 0)
            QSKIP("root reads every folder");
        QVERIFY(QDir(m_dir.path()).mkdir("locked"));
        // Without read permission the names cannot be listed, although the folder exists and can
        // be entered.
        QFile::setPermissions(path("locked"), QFile::WriteOwner | QFile::ExeOwner);
        ErrorCode code{};
        try {
            findFiles(path("locked/*"));
        } catch (const platform::Error& e) {
            code = e.code();
        }
        // Permissions are restored before the comparison, since a failing QCOMPARE returns at once
        // and would leave the folder unreadable for the cleanup.
        QFile::setPermissions(path("locked"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(code, ErrorCode::PermissionDenied);
    }
};

QTEST_GUILESS_MAIN(TestFileSearch)
#include "tst_filesearch.moc"
