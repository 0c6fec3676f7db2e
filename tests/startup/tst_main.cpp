/*
 * Runs the program's start-up, startup::Main, in throwaway folders and checks where the settings
 * file ends up, its exact bytes, the values in gSetting, the messages shown and whether the cover
 * form was loaded. Main works on state of the whole process: gSetting, gIni, the program folder,
 * the environment, the user database, the desktop and the loaded forms. init therefore sets these
 * up before each test and data row, and cleanup takes down the forms before the objects they may
 * still use. The tests arrange files and permissions first, then run the start-up and look at the
 * results.
 */
#include "cover/frmMain.h"
#include "fixedusers.h"
#include "platform/forms/desktop.h"
#include "platform/forms/forms.h"
#include "platform/system/files.h"
#include "platform/values/codepage.h"
#include "platform/values/error.h"
#include "startup/mSubMain.h"
#include "support/eventLoop.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using platform::ErrorCode;
using platform::errorDescription;
using platform::codepage::toAnsi;
using startup::gIni;
using startup::gSetting;
using support::readAll;
using support::writeAll;

namespace {

// processEvents does not deliver deferred deletions when called outside an event loop, so they are
// sent explicitly, for all receivers. Without this, forms unloaded by one test would still exist
// in the next.
void flushDeferred() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestMain : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Held by pointer because constructing and destroying the object is what installs and removes
    // it, once for each test.
    std::unique_ptr<FixedUsers> m_users;
    std::unique_ptr<platform::ScopedRecordingDesktop> m_desktop;
    // Folders whose write permission was taken away, kept so that cleanup can give it back.
    QStringList m_readOnly;
    // XDG_CONFIG_HOME first, then HOME, as they were before the test.
    std::pair<QByteArray, QByteArray> m_environment;

    // An empty folder removes the variable instead of setting it to an empty string.
    void setConfigHome(const QString& folder) {
        if (folder.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
    }
    // Permissions mean nothing to root; the test runs as an ordinary user
    // (tests/support/as_user.sh).
    void makeReadOnly(const QString& folder) {
        if (::geteuid() == 0)
            QSKIP("root may write into read-only folders");
        // Read and execute remain, so the folder can still be listed and entered and files in it
        // opened; only creating and removing entries is denied.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        m_readOnly.prepend(folder);
    }

    QString top() const { return m_dir->path(); }
    QString program() const { return top() + "/program"; }
    // The folder is named after the account, here "tester" from FixedUsers.
    QString userFolder() const { return program() + "/tester"; }
    QString iniPath() const { return userFolder() + "/Pavonel.ini"; }
    bool covered() const { return platform::forms::loadedInstance<cover::frmMain>() != nullptr; }
    // The start-up, and the picture it asked for shown or refused (decoded beside the loop).
    static void runMain() {
        startup::Main();
        const auto* f = platform::forms::loadedInstance<cover::frmMain>();
        // A start-up that failed has loaded no form, and then there is nothing to wait for.
        // Otherwise the wait lasts until the picture is settled, so that a message about it has
        // been recorded before a test looks.
        QVERIFY(support::waitInLoop([f] { return !f || f->pictureSettled(); }));
    }
    QStringList messages() const {
        QStringList texts;
        for (const auto& m : m_desktop->messages) {
            // A message with another icon gets a prefix, so comparing the texts alone also checks
            // the icon.
            if (m.icon != platform::MessageIcon::Critical)
                texts << "(without the critical icon) " + m.text;
            else
                texts << m.text;
        }
        return texts;
    }

private slots:
    void initTestCase() {
        // An empty function takes the place of what ends the program, so the test process can
        // carry on after a start-up that gives up.
        platform::forms::setProgramEnd([] {});
    }

    void init() {
        // Replacing the pointer also deletes the previous test's folder, which cleanup has made
        // writable again by then.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkdir(program()));
        platform::files::overrideProgramFolder(program());
        // Saved before the lines below change them; cleanup relies on this pair.
        m_environment = {qgetenv("XDG_CONFIG_HOME"), qgetenv("HOME")};
        // Nothing of a test may reach the real configuration folder.
        setConfigHome(top() + "/config");
        qputenv("HOME", QFile::encodeName(top() + "/home"));
        m_users = std::make_unique<FixedUsers>();
        m_desktop = std::make_unique<platform::ScopedRecordingDesktop>();
        // Main leaves its results in these globals, so values from an earlier test could pass for
        // freshly read ones.
        gSetting = {};
        gIni.reset();
    }

    // Forms go first, together with their deferred deletions, while the recording desktop and the
    // user database are still installed. Permissions come back before the temporary folder is
    // deleted, which would fail in a read-only folder.
    void cleanup() {
        platform::forms::unloadAll();
        flushDeferred();
        m_desktop.reset();
        m_users.reset();
        platform::files::overrideProgramFolder(std::nullopt);
        for (const QString& folder : m_readOnly)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_readOnly.clear();
        qputenv("XDG_CONFIG_HOME", m_environment.first);
        qputenv("HOME", m_environment.second);
    }

    // With nothing there, the start-up makes the account's folder and a file holding only the
    // section header. The settings then read as their defaults, 0 and an empty path, without a
    // message.
    void firstStartCreatesFolderAndFile() {
        runMain();
        QCOMPARE(messages(), QStringList());
        QCOMPARE(readAll(iniPath()), QByteArray("[Pavonel]\r\n"));
        QCOMPARE(gSetting.strIniPath, iniPath());
        QCOMPARE(gSetting.bytTransparent, 0);
        QCOMPARE(gSetting.strImage, QString());
        QCOMPARE(gSetting.bytText, 0);
        QCOMPARE(gIni->FileName(), iniPath());
        QCOMPARE(gIni->Section(), QString("Pavonel"));
        QVERIFY(covered());
        QVERIFY(platform::forms::instance<cover::frmMain>().isVisible());
    }

    void existingFolderGetsOnlyTheFile() {
        QVERIFY(QDir().mkdir(userFolder()));
        writeAll(userFolder() + "/notes.txt", "mine");
        runMain();
        QCOMPARE(readAll(iniPath()), QByteArray("[Pavonel]\r\n"));
        QCOMPARE(readAll(userFolder() + "/notes.txt"), QByteArray("mine"));
        QCOMPARE(QDir(userFolder()).count(), 4u); // ., .., the two files
    }

    void existingFileIsReadAndNotTouched_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("transparent");
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("text");
        QTest::newRow("stored choices")
            << QByteArray("[Pavonel]\r\nTransparent=1\r\nImage=/p/a.jpg\r\nText=1\r\n") << 1
            << "/p/a.jpg" << 1;
        // The numbers are not reduced to 0 or 1; whatever fits a byte is kept.
        QTest::newRow("values other than 0 and 1 read as they are")
            << QByteArray("[Pavonel]\r\nTransparent=2\r\nText=7\r\n") << 2 << "" << 7;
        // The quotes and the spaces at both ends go, but the space inside "a b" stays.
        QTest::newRow("spaces around the picture path removed")
            << QByteArray("[Pavonel]\r\nImage=\"   /p/a b.jpg  \"\r\n") << 0 << "/p/a b.jpg" << 0;
        QTest::newRow("no section: defaults")
            << QByteArray("[Other]\r\nText=1\r\n") << 0 << "" << 0;
        QTest::newRow("empty file: defaults") << QByteArray() << 0 << "" << 0;
        QTest::newRow("Shift-JIS path, as the settings files have always been written")
            << toAnsi(QStringLiteral("[Pavonel]\r\nTransparent=0\r\n"
                                     "Image=D:\\写真\\旅行\\京都（紅葉）.jpg\r\nText=1\r\n"))
            << 0 << QStringLiteral("D:\\写真\\旅行\\京都（紅葉）.jpg") << 1;
    }
    void existingFileIsReadAndNotTouched() {
        QFETCH(QByteArray, file);
        QFETCH(int, transparent);
        QFETCH(QString, image);
        QFETCH(int, text);
        QVERIFY(QDir().mkdir(userFolder()));
        writeAll(iniPath(), file);
        // Taken before the start-up, so that rewriting the file even with equal bytes could be
        // noticed.
        QDateTime modified = QFileInfo(iniPath()).lastModified();
        runMain();
        // The start-up says nothing; the picture window's Load reports a picture it cannot read.
        const QStringList said = messages();
        // None of the pictures named in the rows can be read, so each row with a path gives
        // exactly one message, and it must contain that path.
        QCOMPARE(said.size(), image.isEmpty() ? 0 : 1);
        if (!image.isEmpty())
            QVERIFY2(said[0].contains(image), qPrintable(said[0]));
        QCOMPARE(int(gSetting.bytTransparent), transparent);
        QCOMPARE(gSetting.strImage, image);
        QCOMPARE(int(gSetting.bytText), text);
        QCOMPARE(readAll(iniPath()), file);
        QCOMPARE(QFileInfo(iniPath()).lastModified(), modified);
        QVERIFY(covered());
    }

    void valueOutsideByteEndsWithoutCover_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("transparent");
        QTest::addColumn<QString>("image");
        // A byte holds 0 to 255. Image is still empty afterwards although the file names one: the
        // start-up stops at the first value that does not fit.
        QTest::newRow("Transparent=256")
            << QByteArray("[Pavonel]\r\nTransparent=256\r\nImage=/p.jpg\r\n") << 0 << "";
        QTest::newRow("Transparent=-1") << QByteArray("[Pavonel]\r\nTransparent=-1\r\n") << 0 << "";
        // Transparent and Image are read before Text, so they keep their values when Text
        // overflows and stays 0.
        QTest::newRow("Text=256 after the others were read")
            << QByteArray("[Pavonel]\r\nTransparent=1\r\nImage=/p.jpg\r\nText=256\r\n") << 1
            << "/p.jpg";
    }
    void valueOutsideByteEndsWithoutCover() {
        QFETCH(QByteArray, file);
        QFETCH(int, transparent);
        QFETCH(QString, image);
        QVERIFY(QDir().mkdir(userFolder()));
        writeAll(iniPath(), file);
        runMain();
        // The error is reported as a message, and it is the only one.
        QCOMPARE(messages(), QStringList{errorDescription(ErrorCode::Overflow)});
        QCOMPARE(int(gSetting.bytTransparent), transparent);
        QCOMPARE(gSetting.strImage, image);
        QCOMPARE(int(gSetting.bytText), 0);
        QVERIFY(!covered());
        QVERIFY(platform::forms::loadedForms().empty());
        // A value that cannot be used is left in the file as it is, neither corrected nor removed.
        QCOMPARE(readAll(iniPath()), file);
    }

    void creationFailureEndsWithoutCover_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("error");
        QTest::newRow("settings name taken by a folder")
            << "folder" << int(ErrorCode::FileAlreadyExists);
        // Opening a FIFO for reading waits until someone writes to it, so a start-up that tried to
        // read this one would hang here instead of reporting an error.
        QTest::newRow("settings name taken by a system file")
            << "fifo" << int(ErrorCode::FileAlreadyExists);
        // The file stands where the account's folder should be, so no path can lead through it.
        QTest::newRow("a file bears the account's name")
            << "account-file" << int(ErrorCode::PathNotFound);
        QTest::newRow("program folder missing")
            << "no-program-folder" << int(ErrorCode::PathNotFound);
    }
    void creationFailureEndsWithoutCover() {
        QFETCH(QString, setup);
        QFETCH(int, error);
        if (setup == "folder") {
            // Makes a folder bearing the settings file's own name, along with its parent.
            QVERIFY(QDir().mkpath(iniPath()));
        } else if (setup == "fifo") {
            QVERIFY(QDir().mkdir(userFolder()));
            QCOMPARE(::mkfifo(QFile::encodeName(iniPath()).constData(), 0600), 0);
        } else if (setup == "account-file") {
            writeAll(userFolder(), "not a folder");
        } else {
            // The folder is never made; the start-up must report this, not create the program
            // folder itself.
            platform::files::overrideProgramFolder(program() + "/gone");
        }
        runMain();
        QCOMPARE(messages(), QStringList{errorDescription(ErrorCode(error))});
        // No form at all may be loaded, not just no cover.
        QVERIFY(platform::forms::loadedForms().empty());
    }

    // An installed program's folder is not the user's to write: the settings go to the user's
    // configuration folder, created and filled exactly as beneath the program.
    void unwritableProgramFolderUsesConfigHome_data() {
        QTest::addColumn<QString>("readOnly"); // below the throwaway folder
        QTest::addColumn<QString>("xdg");      // XDG_CONFIG_HOME, "~" for the throwaway home
        QTest::addColumn<QString>("expected"); // the settings file, below the throwaway folder
        QTest::newRow("program folder read-only") << "program"
                                                  << "config"
                                                  << "config/pavonel/tester/Pavonel.ini";
        // The program folder itself is writable here; what decides is whether the file can be made
        // in the account's folder.
        QTest::newRow("account folder read-only") << "program/tester"
                                                  << "config"
                                                  << "config/pavonel/tester/Pavonel.ini";
        // Only the home folder exists, so the start-up has to make .config and everything beneath
        // it.
        QTest::newRow("XDG_CONFIG_HOME unset: ~/.config")
            << "program"
            << ""
            << "home/.config/pavonel/tester/Pavonel.ini";
        QTest::newRow("XDG_CONFIG_HOME relative: ignored")
            << "program"
            << "rel/config"
            << "home/.config/pavonel/tester/Pavonel.ini";
    }
    void unwritableProgramFolderUsesConfigHome() {
        QFETCH(QString, readOnly);
        QFETCH(QString, xdg);
        QFETCH(QString, expected);
        // The folder has to exist before its permission can be taken away; in the other rows it is
        // missing and cannot be made.
        if (readOnly == "program/tester")
            QVERIFY(QDir().mkpath(userFolder()));
        QVERIFY(QDir().mkpath(top() + "/home"));
        // An empty value and the relative one are passed on as they are; any other is placed below
        // the throwaway folder to make it absolute.
        setConfigHome(xdg.isEmpty() || xdg.startsWith("rel") ? xdg : top() + "/" + xdg);
        // Done last, after the folders above have been made.
        makeReadOnly(top() + "/" + readOnly);
        runMain();
        QCOMPARE(messages(), QStringList());
        QCOMPARE(gSetting.strIniPath, top() + "/" + expected);
        QCOMPARE(readAll(gSetting.strIniPath), QByteArray("[Pavonel]\r\n"));
        // The file must be in one place only: nothing may be left beneath the program.
        QVERIFY(!QFileInfo::exists(iniPath()));
        QVERIFY(covered());
        // The choices are written there, as the menu commands write them.
        QCOMPARE(gIni->SetString("Text", "1"), platform::kTrue);
        QCOMPARE(readAll(gSetting.strIniPath), QByteArray("[Pavonel]\r\nText=1\r\n"));
    }

    // Homes as users have them: the configuration folder already made by other programs, under
    // a hidden name, behind a link, or still to be made with its parents. Start after start
    // finds the file the first one made and reads back what was chosen then.
    void configHomeAsUsersHaveIt_data() {
        QTest::addColumn<QString>("xdg");      // XDG_CONFIG_HOME below the throwaway folder
        QTest::addColumn<QString>("before");   // folder made beforehand, "" for none
        QTest::addColumn<QString>("linkTo");   // xdg is made a link to this folder
        QTest::addColumn<QString>("expected"); // the settings file, below the throwaway folder
        // .config holds another program's folder, so it must be used as found and that folder left
        // in place.
        QTest::newRow("unset, ~/.config made by another program")
            << ""
            << "home/.config/other"
            << ""
            << "home/.config/pavonel/tester/Pavonel.ini";
        QTest::newRow("unset, ~/.config/pavonel there too")
            << ""
            << "home/.config/pavonel"
            << ""
            << "home/.config/pavonel/tester/Pavonel.ini";
        QTest::newRow("a hidden folder that exists") << ".hidden"
                                                     << ".hidden"
                                                     << ""
                                                     << ".hidden/pavonel/tester/Pavonel.ini";
        // The expected path goes through the link's name, so the start-up must keep the path as
        // configured and not resolve it to "real".
        QTest::newRow("a link to a folder") << "link"
                                            << "real"
                                            << "real"
                                            << "link/pavonel/tester/Pavonel.ini";
        QTest::newRow("a hidden link to a hidden folder") << ".cfg"
                                                          << ".dotfiles/config"
                                                          << ".dotfiles/config"
                                                          << ".cfg/pavonel/tester/Pavonel.ini";
        // Three levels are missing, the middle one hidden, and the start-up has to make them all.
        QTest::newRow("missing with its parents") << "a/.b/c"
                                                  << ""
                                                  << ""
                                                  << "a/.b/c/pavonel/tester/Pavonel.ini";
    }
    void configHomeAsUsersHaveIt() {
        QFETCH(QString, xdg);
        QFETCH(QString, before);
        QFETCH(QString, linkTo);
        QFETCH(QString, expected);
        QVERIFY(QDir().mkpath(top() + "/home"));
        if (!before.isEmpty())
            QVERIFY(QDir().mkpath(top() + "/" + before));
        // Runs after the folder above was made, so the link has something to point to. The first
        // argument is the target, the second the link.
        if (!linkTo.isEmpty())
            QVERIFY(QFile::link(top() + "/" + linkTo, top() + "/" + xdg));
        setConfigHome(xdg.isEmpty() ? QString() : top() + "/" + xdg);
        makeReadOnly(program());
        const QString ini = top() + "/" + expected;
        // Each round plays a separate start of the program: the first one stores Text=1, and each
        // of the 99 that follow must find the same file and read 1 from it.
        for (int start = 1; start <= 100; ++start) {
            // Called directly, without runMain's wait, since no picture is set in this file.
            startup::Main();
            QCOMPARE(messages(), QStringList());
            QCOMPARE(gSetting.strIniPath, ini);
            QVERIFY(covered());
            if (start == 1)
                QCOMPARE(gIni->SetString("Text", "1"), platform::kTrue);
            else
                QCOMPARE(int(gSetting.bytText), 1);
            // Puts the forms and globals back as a new process would have them, so a later round
            // cannot see values left in memory.
            platform::forms::unloadAll();
            flushDeferred();
            gSetting = {};
            gIni.reset();
        }
        // After all the starts the file holds just what the first one wrote, with no line repeated
        // or lost.
        QCOMPARE(readAll(ini), QByteArray("[Pavonel]\r\nText=1\r\n"));
        if (!before.isEmpty() && before.endsWith("other"))
            QVERIFY(QFileInfo(top() + "/" + before).isDir());
    }

    // A settings file that is a link to nothing yet: its target is made, as a write through the
    // link makes it; where it cannot be, the message names both.
    void danglingLinkedSettingsFile_data() {
        QTest::addColumn<QString>("target"); // below the throwaway folder
        QTest::addColumn<bool>("made");
        QTest::newRow("target in an existing folder") << "kept/mine.ini" << true;
        QTest::newRow("target in a missing folder") << "gone/mine.ini" << false;
    }
    void danglingLinkedSettingsFile() {
        QFETCH(QString, target);
        QFETCH(bool, made);
        QVERIFY(QDir().mkpath(userFolder()));
        // Made for both rows, so the second fails only because its own folder, "gone", is missing.
        QVERIFY(QDir().mkpath(top() + "/kept"));
        // A relative link, as users make them: counted from the link's own folder.
        QVERIFY(QFile::link("../../" + target, iniPath()));
        // Main must treat the dangling link as a file still to be made. The link lies in
        // program/tester, so its "../../" leads back to the throwaway folder.
        startup::Main();
        if (made) {
            QCOMPARE(messages(), QStringList());
            QCOMPARE(readAll(top() + "/" + target), QByteArray("[Pavonel]\r\n"));
            // The link must survive; a start-up that replaced it with a plain file would cut off
            // the user's own file.
            QVERIFY(QFileInfo(iniPath()).isSymLink());
            QCOMPARE(gIni->SetString("Image", "/p/a.jpg"), platform::kTrue);
            // Later writes go through the link as well and land in the target.
            QCOMPARE(readAll(top() + "/" + target), QByteArray("[Pavonel]\r\nImage=/p/a.jpg\r\n"));
            QVERIFY(covered());
        } else {
            const QStringList said = messages();
            QCOMPARE(said.size(), 1);
            // The message has to contain the link's path and the target as the link states it.
            QVERIFY2(said[0].contains(iniPath()) && said[0].contains(target), qPrintable(said[0]));
            QVERIFY(platform::forms::loadedForms().empty());
        }
    }

    // An existing file beneath the program wins over the configuration folder, even if its folder
    // can no longer take new files. The file itself stays writable, as only the folder's
    // permissions change.
    void settingsBeneathTheProgramAreKeptWhenItBecomesReadOnly() {
        QVERIFY(QDir().mkdir(userFolder()));
        writeAll(iniPath(), "[Pavonel]\r\nTransparent=1\r\n");
        setConfigHome(top() + "/config");
        makeReadOnly(program());
        runMain();
        QCOMPARE(messages(), QStringList());
        QCOMPARE(gSetting.strIniPath, iniPath());
        QCOMPARE(int(gSetting.bytTransparent), 1);
        // Not even an empty folder may be made in a place that is not used.
        QVERIFY(!QFileInfo::exists(top() + "/config/pavonel"));
    }

    void settingsInConfigHomeAreRead() {
        setConfigHome(top() + "/config");
        QVERIFY(QDir().mkpath(top() + "/config/pavonel/tester"));
        writeAll(top() + "/config/pavonel/tester/Pavonel.ini", "[Pavonel]\r\nText=1\r\n");
        // The file's own folder is read-only too: with the file already there, nothing has to be
        // created, so this is no error.
        makeReadOnly(top() + "/config/pavonel/tester");
        makeReadOnly(program());
        runMain();
        QCOMPARE(messages(), QStringList());
        QCOMPARE(int(gSetting.bytText), 1);
        QCOMPARE(readAll(gSetting.strIniPath), QByteArray("[Pavonel]\r\nText=1\r\n"));
    }

    // Only when neither place can be written: the permission message, naming both folders.
    void neitherWritableNamesTheFolders_data() {
        QTest::addColumn<QString>("readOnlyConfig");
        // Here pavonel cannot be made; in the next row it exists, but the account's folder inside
        // it cannot be made.
        QTest::newRow("config home read-only") << "config";
        QTest::newRow("its pavonel folder read-only") << "config/pavonel";
    }
    void neitherWritableNamesTheFolders() {
        QFETCH(QString, readOnlyConfig);
        QVERIFY(QDir().mkpath(top() + "/" + readOnlyConfig));
        setConfigHome(top() + "/config");
        makeReadOnly(top() + "/" + readOnlyConfig);
        makeReadOnly(program());
        runMain();
        const QStringList said = messages();
        QCOMPARE(said.size(), 1);
        // chopped(1) leaves out the description's last character, since the message goes on with
        // the folders' names after the text.
        QVERIFY2(said[0].startsWith(errorDescription(ErrorCode::PermissionDenied).chopped(1)),
                 qPrintable(said[0]));
        QVERIFY2(said[0].contains(userFolder()), qPrintable(said[0]));
        QVERIFY2(said[0].contains(top() + "/config/pavonel/tester"), qPrintable(said[0]));
        QVERIFY(platform::forms::loadedForms().empty());
        // The failed attempt leaves no account folder behind.
        QVERIFY(!QFileInfo::exists(top() + "/config/pavonel/tester"));
    }

    // Without a uid there is no account name. Unlike the failures above, this gives a message and
    // the start-up goes on.
    void unknownAccountWarnsAndGoesOn() {
        m_users->uid = std::nullopt;
        runMain();
        QCOMPARE(messages(), QStringList{QStringLiteral("ユーザー名が取得できません")});
        // The empty name leaves two slashes in a row, which the file system reads as one, so the
        // file lies directly in the program folder.
        QCOMPARE(gSetting.strIniPath, program() + "//Pavonel.ini");
        QCOMPARE(readAll(program() + "/Pavonel.ini"), QByteArray("[Pavonel]\r\n"));
        QVERIFY(covered());
    }

    // gIni stays usable after the start-up: a new key is added beneath the header the first start
    // wrote.
    void settingIsWrittenBack() {
        runMain();
        QCOMPARE(gIni->SetString("Transparent", "1"), platform::kTrue);
        QCOMPARE(readAll(iniPath()), QByteArray("[Pavonel]\r\nTransparent=1\r\n"));
    }
};

// The start-up loads a form, so this test needs a GUI application object, unlike the tests that
// run with the guiless main.
QTEST_MAIN(TestMain)
#include "tst_main.moc"
