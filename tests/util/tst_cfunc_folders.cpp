/*
 * Runs F_GetFile and F_GetPicture on small folders built in a temporary directory. F_GetFile lists
 * the names with a given extension, and F_GetPicture picks one .bmp or .jpg file at random and
 * gives its path. Both return 0 on success and 9 on failure, and a failure leaves the caller's
 * variable as it was. The folders are made once and shared by the tests, while one recording
 * desktop collects messages for the whole run and is checked after each test.
 */
#include "platform/forms/desktop.h"
#include "support/files.h"
#include "util/cFunc.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

using support::inListingOrder;
using support::touch;
using util::cFunc;

class TestFolders : public QObject {
    Q_OBJECT

    platform::ScopedRecordingDesktop m_desktop;
    QTemporaryDir m_dir;
    cFunc m_func;

    // A trailing separator in the name is kept, which the rows with "main/" and "onejpg/" rely on.
    QString folder(const QString& name) const { return m_dir.filePath(name); }
    // A failing QVERIFY leaves only this helper. The test is marked as failed, but its caller
    // carries on.
    void makeFolder(const QString& name, const QStringList& files) {
        QVERIFY(QDir(m_dir.path()).mkpath(name));
        for (const QString& file : files)
            touch(folder(name) + "/" + file);
    }

private slots:
    // The folder members never show anything.
    void cleanup() { QVERIFY(m_desktop.messages.empty()); }

    void initTestCase() {
        QVERIFY(m_dir.isValid());
        makeFolder("main", {"a.txt", "B.TXT", "c.doc", "p.bmp", "q.jpg"});
        // Together with the folder and the fifo made next, four entries end in .txt here, and only
        // g.txt is a plain visible file.
        makeFolder("odd", {"g.txt", ".h.txt"});
        QVERIFY(QDir(folder("odd")).mkdir("d.txt"));
        QCOMPARE(::mkfifo(QFile::encodeName(folder("odd/f.txt")).constData(), 0600), 0);
        makeFolder("onejpg", {"x.jpg", "x.jpeg", "y.png"});
        // None of these counts as a picture: .jpeg is not .jpg, and the .bmp entry added below is
        // a folder.
        makeFolder("nopicture", {"a.txt", "z.jpeg", "w.gif"});
        QVERIFY(QDir(folder("nopicture")).mkdir("dir.bmp"));
        makeFolder("capitals", {"X.JPG", "Y.Bmp"});
    }

    void getFile_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("names"); // in any order; checked against the listing's
        const QStringList txt{"a.txt", "B.TXT"};
        QTest::newRow("letter case of names ignored") << "main"
                                                      << "txt" << 0 << txt;
        QTest::newRow("letter case of the type ignored") << "main"
                                                         << "TXT" << 0 << txt;
        QTest::newRow("one file") << "main"
                                  << "doc" << 0 << QStringList{"c.doc"};
        QTest::newRow("folder with a trailing separator") << "main/"
                                                          << "doc" << 0 << QStringList{"c.doc"};
        QTest::newRow("no hidden file, folder or fifo") << "odd"
                                                        << "txt" << 0 << QStringList{"g.txt"};
        QTest::newRow("no file of that type") << "main"
                                              << "xls" << 9 << QStringList{};
        // "tx" is the start of "txt", so a match by prefix would wrongly find two files.
        QTest::newRow("extension is matched whole") << "main"
                                                    << "tx" << 9 << QStringList{};
        QTest::newRow("missing folder") << "nothing"
                                        << "txt" << 9 << QStringList{};
    }
    void getFile() {
        // This local hides the method of the same name, hence this->folder() below.
        QFETCH(QString, folder);
        QFETCH(QString, type);
        QFETCH(int, result);
        QFETCH(QStringList, names);
        // Old entries show both outcomes: on success they must be replaced, not added to, and on 9
        // they must still be there.
        const QStringList before{"old 1", "old 2", "old 3"};
        QStringList outPath = before;
        QCOMPARE(int(m_func.F_GetFile(this->folder(folder), outPath, type)), result);
        QCOMPARE(outPath, result == 0 ? inListingOrder(this->folder(folder), names) : before);
    }

    void getPictureChoosesAmongThePictures_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("choices"); // "" stands for the folder alone
        QTest::newRow("only one picture") << "onejpg" << QStringList{"x.jpg"};
        // The separator is added without looking at the end of the folder, so the expected path
        // ends in "onejpg//x.jpg".
        QTest::newRow("folder with a trailing separator") << "onejpg/" << QStringList{"x.jpg"};
        QTest::newRow("no picture gives the folder and separator")
            << "nopicture" << QStringList{""};
        // A missing folder is no failure for F_GetPicture, which returns 0, whereas F_GetFile
        // returns 9.
        QTest::newRow("missing folder gives the folder and separator")
            << "nothing" << QStringList{""};
        QTest::newRow("capital extensions") << "capitals" << QStringList{"X.JPG", "Y.Bmp"};
    }
    void getPictureChoosesAmongThePictures() {
        QFETCH(QString, folder);
        QFETCH(QStringList, choices);
        const QString path = this->folder(folder);
        QSet<QString> allowed;
        for (const QString& name : choices)
            allowed.insert(path + "/" + name);
        // The choice is random, so one call could miss a wrong candidate.
        for (int i = 0; i < 50; ++i) {
            // A path left unset by the call would stay "before" and not be among the allowed ones.
            QString outPath = "before";
            QCOMPARE(int(m_func.F_GetPicture(path, outPath)), 0);
            QVERIFY2(allowed.contains(outPath), qPrintable(outPath));
        }
    }

    void getPictureChoosesEachPictureAboutEqually() {
        const QString path = folder("main");
        std::map<QString, int> counts;
        // With two equal chances the standard deviation is the root of 2000 / 4, about 22.4. The
        // margin of 225 accepts counts from 776 to 1224.
        const int calls = 2000;
        for (int i = 0; i < calls; ++i) {
            QString outPath;
            QCOMPARE(int(m_func.F_GetPicture(path, outPath)), 0);
            ++counts[outPath];
        }
        QCOMPARE(counts.size(), size_t(2));
        // Either share lies within 10 standard deviations of one half.
        for (const QString& name : {QString("p.bmp"), QString("q.jpg")}) {
            int n = counts[path + "/" + name];
            QVERIFY2(n > calls / 2 - 225 && n < calls / 2 + 225, qPrintable(name));
        }
    }

    void unreadableFolderFails() {
        // Permission bits do not keep root from reading, so the folder could not be locked.
        if (::geteuid() == 0)
            QSKIP("root reads every folder");
        makeFolder("locked", {"a.txt", "p.bmp"});
        QFile::setPermissions(folder("locked"), QFile::WriteOwner | QFile::ExeOwner);
        QStringList names{"kept"};
        QString picture = "kept";
        // Results are stored first and compared after the permissions are restored. A failed
        // comparison returns at once and would leave a folder that the temporary directory may be
        // unable to remove.
        int fileResult = m_func.F_GetFile(folder("locked"), names, "txt");
        int pictureResult = m_func.F_GetPicture(folder("locked"), picture);
        QFile::setPermissions(folder("locked"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(fileResult, 9);
        QCOMPARE(names, QStringList{"kept"});
        QCOMPARE(pictureResult, 9);
        QCOMPARE(picture, QString("kept"));
    }

    void moreThan32767FilesAreListed() {
        makeFolder("many", {});
        // 32768 files are one more than a signed 16-bit count can hold; the last is 32767.jpg.
        for (int i = 0; i < 32768; ++i)
            touch(folder("many/%1.jpg").arg(i));
        QStringList names;
        QCOMPARE(int(m_func.F_GetFile(folder("many"), names, "jpg")), 0);
        QCOMPARE(names.size(), 32768);
        QVERIFY(names.contains("32767.jpg"));
        QString picture;
        QCOMPARE(int(m_func.F_GetPicture(folder("many"), picture)), 0);
        // F_GetPicture gives a path and F_GetFile bare names, so only the part after the last
        // slash is looked up.
        QVERIFY(names.contains(picture.section('/', -1)));
    }
};

QTEST_GUILESS_MAIN(TestFolders)
#include "tst_cfunc_folders.moc"
