/*
 * Checks the file helpers against a real temporary folder: looking up a name by attribute,
 * creating folders and text files, and writing lines through SequentialOutput. initTestCase fills
 * the folder once with a plain file, a hidden one, two folders and a fifo, and the later tests
 * share it. Qt Test calls a slot whose name ends in _data to build a table, then runs its partner
 * once per row. Tests that succeed in creating something use names of their own, so the entries
 * the tables rely on stay as they were.
 */
#include "platform/system/files.h"
#include "platform/values/error.h"
#include "support/errors.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using support::errorOf;
using support::readAll;
using namespace platform::files;
using platform::ErrorCode;

class TestFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(QDir(m_dir.path()).mkdir("folder"));
        QVERIFY(QDir(m_dir.path()).mkdir(".hiddenfolder"));
        QFile f(path("plain.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QFile h(path(".hidden.ini"));
        QVERIFY(h.open(QIODevice::WriteOnly));
        // A fifo is neither a regular file nor a folder, so it can stand for the entries that only
        // the System attribute finds.
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    }

    void lookup_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("attributes");
        QTest::addColumn<QString>("found");
        QTest::newRow("normal file") << "plain.ini" << int(Normal) << "plain.ini";
        // Attributes widen the search rather than narrow it: asking for Directory still finds an
        // ordinary file.
        QTest::newRow("normal file with folder attribute")
            << "plain.ini" << int(Directory) << "plain.ini";
        QTest::newRow("folder needs its attribute") << "folder" << int(Normal) << "";
        QTest::newRow("folder") << "folder" << int(Directory) << "folder";
        QTest::newRow("hidden file needs its attribute") << ".hidden.ini" << int(Normal) << "";
        QTest::newRow("hidden file") << ".hidden.ini" << int(Hidden) << ".hidden.ini";
        QTest::newRow("hidden folder needs both") << ".hiddenfolder" << int(Directory) << "";
        QTest::newRow("fifo is a system file") << "fifo" << int(Normal | Directory) << "";
        QTest::newRow("system file") << "fifo" << int(System) << "fifo";
        QTest::newRow("missing") << "nothing" << int(Directory | Hidden | System) << "";
        // The separator leaves no last name to look up, so the answer is a dot for the folder
        // itself, not the word folder.
        QTest::newRow("path ending in separator names the folder")
            << "folder/" << int(Directory) << ".";
    }
    void lookup() {
        QFETCH(QString, name);
        QFETCH(int, attributes);
        QFETCH(QString, found);
        // The full name is needed, because this slot has the same name and hides the function
        // under test.
        QCOMPARE(platform::files::lookup(path(name), attributes), found);
    }

    void creationErrors_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("name");
        // The codes are stored as int, and creationErrors casts the result of errorOf the same way
        // before comparing.
        QTest::addColumn<int>("error");
        QTest::newRow("folder exists") << "folder"
                                       << "folder" << int(ErrorCode::FileAlreadyExists);
        QTest::newRow("folder parent missing") << "folder"
                                               << "no/child" << int(ErrorCode::PathNotFound);
        QTest::newRow("file exists") << "file"
                                     << "plain.ini" << int(ErrorCode::FileAlreadyExists);
        QTest::newRow("hidden file exists") << "file"
                                            << ".hidden.ini" << int(ErrorCode::FileAlreadyExists);
        QTest::newRow("folder of that name") << "file"
                                             << "folder" << int(ErrorCode::FileAlreadyExists);
        // plain.ini is a file and cannot be the parent of x.ini, so the error is about the path
        // and not about an existing file.
        QTest::newRow("file below a file") << "file"
                                           << "plain.ini/x.ini" << int(ErrorCode::PathNotFound);
        for (const char* name : {"plain.ini", ".hidden.ini", "folder"})
            QTest::addRow("holding: %s exists", name)
                << "holding" << name << int(ErrorCode::FileAlreadyExists);
        QTest::newRow("holding: below a file") << "holding"
                                               << "plain.ini/x.ini" << int(ErrorCode::PathNotFound);
        QTest::newRow("output to a folder") << "output"
                                            << "folder" << int(ErrorCode::PathFileAccess);
    }
    void creationErrors() {
        QFETCH(QString, what);
        QFETCH(QString, name);
        QFETCH(int, error);
        QString p = path(name);
        // One closure covers the four operations. A value of what other than folder, file or
        // holding ends in SequentialOutput, whose construction alone has to raise the error.
        auto act = [&] {
            if (what == "folder")
                createFolder(p);
            else if (what == "file")
                createTextFile(p);
            else if (what == "holding")
                createTextFileHolding(p, QStringLiteral("[x]"));
            else
                SequentialOutput out(p);
        };
        // Read before the attempt, so that a refused creation that had already written to the file
        // would show in the comparison below. For a folder or a missing path isFile is false and
        // there is nothing to compare.
        const QByteArray before = QFileInfo(p).isFile() ? readAll(p) : QByteArray();
        QCOMPARE(int(errorOf(act)), error);
        if (QFileInfo(p).isFile())
            QCOMPARE(readAll(p), before);
    }

    // The new file holds its line and nothing else is left in the folder.
    void createdHoldingItsLineAlone() {
        QVERIFY(QDir(m_dir.path()).mkdir("holding"));
        createTextFileHolding(path("holding/a.ini"), QStringLiteral("[画像]"));
        // Each of the two characters takes two bytes in the ANSI code page, so four bytes stand
        // between the brackets, followed by CR LF.
        QCOMPARE(readAll(path("holding/a.ini")), QByteArray("[\x89\xe6\x91\x9c]\r\n"));
        // Hidden entries are listed too, so a leftover temporary file with a leading dot would
        // also be noticed.
        QCOMPARE(
            QDir(path("holding")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"a.ini"});
        // A link to an existing file is no missing file: nothing is replaced.
        QVERIFY(QFile::link(path("holding/a.ini"), path("holding/b.ini")));
        QCOMPARE(errorOf([&] { createTextFileHolding(path("holding/b.ini"), "[y]"); }),
                 ErrorCode::FileAlreadyExists);
        // Had the call written through the link, a.ini would now hold [y].
        QCOMPARE(readAll(path("holding/a.ini")), QByteArray("[\x89\xe6\x91\x9c]\r\n"));
    }

    void readOnlyFolderRefusesCreation() {
        if (::geteuid() == 0)
            QSKIP("root may write into read-only folders");
        QVERIFY(QDir(m_dir.path()).mkdir("locked"));
        // Read and execute without write: the folder can still be entered and listed, but no entry
        // can be added to it.
        QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::ExeOwner);
        QCOMPARE(errorOf([&] { createFolder(path("locked/sub")); }), ErrorCode::PermissionDenied);
        QCOMPARE(errorOf([&] { createTextFile(path("locked/x.ini")); }),
                 ErrorCode::PermissionDenied);
        // Write permission comes back so that the temporary folder can be removed with whatever is
        // inside.
        QFile::setPermissions(path("locked"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void createsFolderAndFileOnce() {
        createFolder(path("new"));
        createTextFile(path("new/a.ini"));
        QCOMPARE(QFileInfo(path("new/a.ini")).size(), 0);
        // The second call has to fail even though the existing file is empty.
        QCOMPARE(errorOf([&] { createTextFile(path("new/a.ini")); }), ErrorCode::FileAlreadyExists);
    }

    void sequentialOutputEmptiesAndWritesAnsiLines() {
        QString p = path("out.ini");
        {
            // The enclosing block closes f before the output opens the same path, so the old text
            // is already on disk. Its 24 bytes are more than the 17 written below; if the file
            // were not emptied, the tail of the old text would remain.
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old content that must go");
        }
        SequentialOutput out(p);
        out.printLine(QStringLiteral("[Pavonel]"));
        out.printLine(QStringLiteral("画像"));
        // Closed before reading back, so that no line is still held by the object.
        out.close();
        QFile f(p);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("[Pavonel]\r\n\x89\xe6\x91\x9c\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
