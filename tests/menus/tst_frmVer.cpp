#include "cover/frmMain.h"
#include "cover/frmMain2.h"
#include "cover/widgets.h"
#include "fixture.h"
#include "menus/frmVer.h"
#include "platform/system/files.h"
#include "platform/system/language.h"
#include "platform/windowing/windowsystem.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <optional>

using cover::frmMain;
using cover::frmMain2;
using menus::frmVer;
using platform::forms::instance;
using platform::forms::loadedInstance;
using startup::gSetting;

// Qt's offscreen window system, with or without a compositing manager.
struct Compositing : platform::WindowSystem {
    explicit Compositing(bool running) : running(running) { platform::setWindowSystem(this); }
    ~Compositing() override { platform::setWindowSystem(nullptr); }
    bool composites() override { return running; }
    bool running;
};

class TestFrmVer : public QObject {
    Q_OBJECT
    std::unique_ptr<fixture::Cover> m_fx;

    frmMain& cover(std::uint8_t transparent = 0, std::uint8_t text = 0, QString image = {}) {
        return m_fx->showCover(transparent, text, image);
    }
    frmVer& ver() { return instance<frmVer>(); }

private slots:
    void init() { m_fx = std::make_unique<fixture::Cover>(); }
    void cleanup() { m_fx.reset(); }

    void menus() {
        cover();
        const auto captions = [](QMenu* m) {
            QStringList list;
            for (QAction* a : m->actions())
                list << (a->isSeparator() ? QStringLiteral("-") : a->text());
            return list;
        };
        QCOMPARE(
            captions(ver().menu),
            (QStringList{"背景を透明にする(&T)", "背景画像を選択する(&G)...", "文字を表示する(&F)",
                         "-", "アニメーション表示(&A)", "-", "バージョン情報(&A)..."}));
        QCOMPARE(captions(ver().menu2),
                 (QStringList{"画像表示(&J)", "-", "バージョン情報(&A)..."}));
        QVERIFY(ver().btnBack->isCheckable() && ver().btnText->isCheckable());
        QVERIFY(!ver().isVisible());
    }

    // The command goes by its check mark and writes the key the moment it changes.
    void transparency_data() {
        QTest::addColumn<int>("atLoad");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("translucent");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("opaque, once: translucent, 1")
            << 0 << 1 << true << QByteArray("Transparent=1");
        QTest::newRow("opaque, twice: opaque again, 0")
            << 0 << 2 << false << QByteArray("Transparent=0");
        QTest::newRow("translucent at load, once: opaque, 0")
            << 1 << 1 << false << QByteArray("Transparent=0");
        QTest::newRow("value 2 counts as opaque: 1 written")
            << 2 << 1 << true << QByteArray("Transparent=1");
    }
    void transparency() {
        QFETCH(int, atLoad);
        QFETCH(int, clicks);
        QFETCH(bool, translucent);
        QFETCH(QByteArray, written);
        frmMain& f = cover(std::uint8_t(atLoad));
        for (int i = 0; i < clicks; ++i)
            ver().btnBack->trigger();
        QCOMPARE(f.windowOpacity() < 0.01, translucent);
        QCOMPARE(ver().btnBack->isChecked(), translucent);
        QCOMPARE(gSetting.bytTransparent, std::uint8_t(translucent ? 1 : 0));
        QVERIFY2(m_fx->iniText().contains(written + "\r\n"), m_fx->iniText().constData());
    }

    // The command goes by whether the text shows now; pixels on the 1920 × 1080 fake screen.
    void textBand_data() {
        QTest::addColumn<int>("atLoad");
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("band");
        QTest::addColumn<QRect>("ime");
        QTest::addColumn<QRect>("back");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("hidden: on at 95.5 %") << 0 << "" << true << QRect(0, 0, 1920, 1031)
                                              << QRect(0, 1031, 1920, 1040) << QByteArray("Text=1");
        QTest::newRow("shown at load: off, band stays placed")
            << 1 << "" << false << QRect(0, 0, 1920, 1080) << QRect(0, 1031, 1920, 1040)
            << QByteArray("Text=0");
        QTest::newRow("value 7 counts as hidden: on, 1 written")
            << 7 << "" << true << QRect(0, 0, 1920, 1031) << QRect(0, 1031, 1920, 1040)
            << QByteArray("Text=1");
        QTest::newRow("after a failed load: designed sizes at 95.5 %")
            << 1 << "missing" << true << QRect(0, 0, 632, 1031) << QRect(0, 1031, 142, 67)
            << QByteArray("Text=1");
    }
    void textBand() {
        QFETCH(int, atLoad);
        QFETCH(QString, image);
        QFETCH(bool, band);
        QFETCH(QRect, ime);
        QFETCH(QRect, back);
        QFETCH(QByteArray, written);
        frmMain& f = cover(0, std::uint8_t(atLoad),
                           image.isEmpty() ? QString() : m_fx->dir.filePath("gone.jpg"));
        ver().btnText->trigger();
        QCOMPARE(f.lblText->isVisible(), band);
        QCOMPARE(f.lblBack->isVisible(), band);
        QCOMPARE(ver().btnText->isChecked(), band);
        QCOMPARE(f.ime->geometry(), ime);
        QCOMPARE(f.lblBack->geometry(), back);
        QCOMPARE(f.lblText->y(), 1031);
        QVERIFY2(m_fx->iniText().contains(written + "\r\n"), m_fx->iniText().constData());
    }

    void picture_data() {
        QTest::addColumn<QString>("answer"); // what the dialog gives: "", a file kind, "missing"
        QTest::addColumn<bool>("changes");
        QTest::newRow("cancelled: nothing changes") << "" << false;
        QTest::newRow("a bitmap") << "bmp" << true;
        QTest::newRow("a JPEG") << "jpg" << true;
        QTest::newRow("a file that is no picture: nothing changes") << "text" << false;
        QTest::newRow("a file gone meanwhile: nothing changes") << "missing" << false;
    }
    void picture() {
        QFETCH(QString, answer);
        QFETCH(bool, changes);
        const QString before = m_fx->picture("before.bmp", "BMP", Qt::green);
        frmMain& f = cover(0, 0, before);
        QString chosen;
        if (answer == u"bmp" || answer == u"jpg")
            chosen = m_fx->picture("chosen." + answer, answer == u"bmp" ? "BMP" : "JPEG", Qt::blue);
        else if (answer == u"text")
            chosen = m_fx->notAPicture("chosen.jpg");
        else if (answer == u"missing")
            chosen = m_fx->dir.filePath("gone.jpg");
        m_fx->desktop.dialogAnswers << chosen;

        ver().btnGazou->trigger();
        fixture::Cover::settle(f);
        QCOMPARE(m_fx->desktop.dialogFilters.size(), 1);
        const QString now = changes ? chosen : before;
        QCOMPARE(gSetting.strImage, now);
        QCOMPARE(m_fx->iniText().contains(("Image=" + chosen).toUtf8()), changes);
        const QColor shown = f.ime->grab().toImage().pixelColor(10, 10);
        const QColor expected = changes ? Qt::blue : Qt::green;
        QVERIFY2(qAbs(shown.red() - expected.red()) + qAbs(shown.green() - expected.green()) +
                         qAbs(shown.blue() - expected.blue()) <
                     24,
                 qPrintable(shown.name()));
        const bool reported = !changes && !chosen.isEmpty();
        QCOMPARE(int(m_fx->desktop.messages.size()), reported ? 1 : 0);
        if (reported)
            QVERIFY(m_fx->desktop.messages[0].text.contains(chosen));
    }

    // The bitmap and JPEG entries as they stand, in their order, then one for every format the
    // installed readers know, which the dialog offers in both letter cases like the others.
    void pictureFilter() {
        cover();
        ver().btnGazou->trigger();
        QCOMPARE(m_fx->desktop.dialogFilters.size(), 1);
        const QString filter = m_fx->desktop.dialogFilters[0];
        const QStringList parts = filter.split(u'|');
        QCOMPARE(parts.size(), 6);
        QCOMPARE(parts.mid(0, 4),
                 (QStringList{"ビットマップ ファイル (*.bmp)", "*.bmp",
                              "JPEG(*.JPG;*.JPEG;*.JPE;*.JFIF)", "*.JPG;*.JPEG;*.JPE;*.JFIF"}));
        QCOMPARE(parts[4], QStringLiteral("すべての画像ファイル"));
        const QStringList all = parts[5].split(u';');
        for (const char* pattern : {"*.bmp", "*.jpg", "*.jpeg", "*.jpe", "*.jfif", "*.png", "*.gif",
                                    "*.webp", "*.tif", "*.tiff", "*.heic", "*.heif", "*.avif"})
            QVERIFY2(all.contains(QLatin1String(pattern)), qPrintable(parts[5]));
        // Qt's SVG reader is a package of its own (scripts/setup installs it).
        if (QImageReader::supportedImageFormats().contains("svg"))
            QVERIFY2(all.contains(QLatin1String("*.svg")), qPrintable(parts[5]));
        const QStringList offered =
            platform::qtFileDialogFilter(filter).split(QStringLiteral(";;"));
        QCOMPARE(offered.size(), 3);
        QVERIFY2(offered[2].startsWith(QStringLiteral("すべての画像ファイル (")),
                 qPrintable(offered[2]));
        for (const char* pattern : {"*.png", "*.PNG", "*.webp", "*.WEBP", "*.JFIF"})
            QVERIFY2(offered[2].contains(QLatin1String(pattern)), qPrintable(offered[2]));
    }

    // A choice that cannot be saved still applies now, and the user is told it will not last.
    void failedWriteIsReported_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("transparency") << "btnBack";
        QTest::newRow("text band") << "btnText";
        QTest::newRow("picture") << "btnGazou";
    }
    void failedWriteIsReported() {
        QFETCH(QString, command);
        frmMain& f = cover();
        const QString unwritable = m_fx->dir.filePath("gone/Pavonel.ini");
        startup::gIni->setFileName(unwritable);
        const QString chosen = m_fx->picture("chosen.bmp", "BMP", Qt::blue);
        m_fx->desktop.dialogAnswers << chosen;
        QAction* action = command == u"btnBack"   ? ver().btnBack
                          : command == u"btnText" ? ver().btnText
                                                  : ver().btnGazou;
        action->trigger();
        fixture::Cover::settle(f);
        QCOMPARE(int(m_fx->desktop.messages.size()), 1);
        QVERIFY(m_fx->desktop.messages[0].text.contains(unwritable));
        QCOMPARE(m_fx->desktop.messages[0].icon, platform::MessageIcon::Critical);
        if (command == u"btnBack")
            QVERIFY(f.windowOpacity() < 0.01 && gSetting.bytTransparent == 1);
        else if (command == u"btnText")
            QVERIFY(f.lblText->isVisible() && gSetting.bytText == 1);
        else
            QCOMPARE(gSetting.strImage, chosen);
        QVERIFY(!QFile::exists(unwritable));
    }

    // Both switches go through UnloadAllForms inside a handler of the form they unload.
    void modeSwitches() {
        cover(1, 1);
        QPointer<frmVer> first = &ver();
        first->mnuAnime->trigger();
        fixture::flushDeferred();
        QVERIFY(first.isNull());
        QVERIFY(!loadedInstance<frmMain>());
        QVERIFY(!loadedInstance<frmVer>());
        QVERIFY(loadedInstance<frmMain2>() && loadedInstance<frmMain2>()->isVisible());
        QCOMPARE(m_fx->programEnds, 0);

        QPointer<frmVer> second = &ver();
        second->mnuJpg->trigger();
        fixture::flushDeferred();
        QVERIFY(second.isNull());
        QVERIFY(!loadedInstance<frmMain2>());
        frmMain* back = loadedInstance<frmMain>();
        QVERIFY(back && back->isVisible());
        QVERIFY(back->windowOpacity() < 0.01);
        QVERIFY(ver().btnBack->isChecked() && ver().btnText->isChecked());
        QCOMPARE(back->lblText->x(), 60); // the marquee starts again at 900 twips
        QCOMPARE(m_fx->programEnds, 0);
        QVERIFY(!m_fx->iniText().contains("Transparent")); // a switch writes nothing
    }

    // "OK" hides the box and keeps the marks; the close box unloads it and they are clear again.
    void aboutBox_data() {
        QTest::addColumn<bool>("fromStars");
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("picture mode, OK") << false << false;
        QTest::newRow("picture mode, close box") << false << true;
        QTest::newRow("star field, OK: the same box") << true << false;
    }
    void aboutBox() {
        QFETCH(bool, fromStars);
        QFETCH(bool, closeBox);
        frmMain& f = cover();
        ver().btnBack->trigger();
        if (fromStars) {
            ver().mnuAnime->trigger();
            fixture::flushDeferred();
        }
        QPointer<frmVer> box = &ver();
        QAction* command = fromStars ? box->btnVer2 : box->btnVer;
        bool seen = false;
        QStringList texts;
        QPoint offCentre;
        // Only looks while the box is up; the checks come once it has returned.
        QTimer::singleShot(0, box, [&] {
            seen = box->isVisible() && box->isModal();
            texts << box->lblTitle->text() << box->lblAdo->text() << box->lblCopy->text();
            offCentre = box->frameGeometry().center() - QPoint(960, 540);
            if (closeBox)
                box->close();
            else
                box->btnEnd->click();
        });
        command->trigger(); // returns when the box is hidden or closed
        fixture::flushDeferred();
        QVERIFY(seen);
        QCOMPARE(texts, (QStringList{"Pavonel ver1.1", menus::homePage().address, menus::kNotice}));
        QVERIFY2(offCentre.manhattanLength() <= 6, "centred on the screen");
        QCOMPARE(box.isNull(), closeBox);
        QVERIFY(!fromStars || loadedInstance<frmMain2>());
        if (!fromStars) {
            QCOMPARE(ver().btnBack->isChecked(), !closeBox);
            // The command goes by the mark: kept, it turns translucency off; cleared by a fresh
            // load, it sets translucency again on a window that already is translucent.
            ver().btnBack->trigger();
            QCOMPARE(f.windowOpacity() < 0.01, closeBox);
        }
    }

    // Whatever the address, the click hands the desktop exactly what the link shows, in a form
    // the desktop opens.
    void linkOpensTheHomePage() {
        // The help page as the build puts it beside the program.
        QTemporaryDir program;
        QVERIFY(QDir().mkpath(program.filePath("help")));
        QFile page(program.filePath("help/pavonel.ja.html"));
        QVERIFY(page.open(QIODevice::WriteOnly) && page.write("<html></html>") > 0);
        page.close();
        platform::files::overrideProgramFolder(program.path());
        const auto restore =
            qScopeGuard([] { platform::files::overrideProgramFolder(std::nullopt); });
        cover();
        frmVer& box = ver();
        box.show();
        QTest::mouseClick(box.lblAdo, Qt::LeftButton);
        QTest::mouseClick(box.lblAdo, Qt::RightButton);
        QCOMPARE(m_fx->desktop.openedUrls, QStringList{box.lblAdo->text()});
        QVERIFY(box.isVisible());
        const QUrl url = QUrl::fromUserInput(m_fx->desktop.openedUrls.front());
        QVERIFY2(url.isValid() && !url.isRelative(), qPrintable(url.toString()));
        QVERIFY2(QStringList({"http", "https", "file"}).contains(url.scheme()),
                 qPrintable(url.toString()));
        if (url.isLocalFile())
            QVERIFY2(QFileInfo(url.toLocalFile()).isFile(), qPrintable(url.toLocalFile()));
    }

    // The help page found from the program's folder, in the program's language; else the
    // installed page, else the README of the tree the program was built from; else no link.
    void homePage_data() {
        QTest::addColumn<QString>("page");    // where the page is put, below a throwaway folder
        QTest::addColumn<QString>("program"); // the program's folder, below the same
        QTest::addColumn<bool>("english");
        QTest::newRow("build folder: beside the program") << "build/src/help/pavonel.ja.html"
                                                          << "build/src" << false;
        QTest::newRow("installed: the documentation folder")
            << "usr/share/doc/pavonel/help/pavonel.ja.html"
            << "usr/bin" << false;
        QTest::newRow("installed, English") << "usr/share/doc/pavonel/help/pavonel.en.html"
                                            << "usr/bin" << true;
        QTest::newRow("folder with blanks and Japanese") << "マイ プログラム/help/pavonel.ja.html"
                                                         << "マイ プログラム" << false;
        QTest::newRow("a copy: the installed page at its place") << "installed/pavonel.ja.html"
                                                                 << "copy" << false;
        QTest::newRow("a copy, nothing installed: the source tree's README") << "src/README.md"
                                                                             << "copy" << false;
        QTest::newRow("a copy, nothing anywhere: no link") << ""
                                                           << "copy" << false;
    }
    void homePage() {
        QFETCH(QString, page);
        QFETCH(QString, program);
        QFETCH(bool, english);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(program)));
        const QString path = dir.filePath(page);
        if (!page.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("<html></html>") > 0);
        }
        const menus::HomePage found =
            menus::findHomePage(dir.filePath(program), dir.filePath("installed"),
                                dir.filePath("src/README.md"), english);
        QCOMPARE(found.found, !page.isEmpty());
        if (page.isEmpty()) {
            // Where the installed page would be: the address says where to look, as no link.
            QCOMPARE(found.address,
                     QUrl::fromLocalFile(dir.filePath("installed/pavonel.ja.html")).toString());
        } else {
            QCOMPARE(found.address, QUrl::fromLocalFile(path).toString());
            QVERIFY(QFileInfo(QUrl(found.address).toLocalFile()).isFile());
        }
    }

    // The program as built here always finds a page: beside it, installed, or the README.
    void homePageOfThisBuildExists() {
        const menus::HomePage page = menus::homePage();
        QVERIFY2(page.found, qPrintable(page.address));
        QVERIFY2(QFileInfo(QUrl(page.address).toLocalFile()).isFile(), qPrintable(page.address));
    }

    // Before the case without one: the sentence is said at most once a run.
    void transparencyWithCompositorSaysNothing() {
        {
            Compositing composited(true);
            cover();
            ver().btnBack->trigger();
        }
        QCOMPARE(m_fx->desktop.messages.size(), size_t(0));
    }

    // Without a compositing manager the command still makes the window translucent, and says
    // once a run that nothing will show through.
    void transparencyWithoutCompositor() {
        std::optional<Compositing> uncomposited(std::in_place, false);
        frmMain& f = cover();
        ver().btnBack->trigger();
        const auto said = m_fx->desktop.messages;
        ver().btnBack->trigger();
        ver().btnBack->trigger();
        uncomposited.reset();
        QVERIFY(f.windowOpacity() < 0.01);
        QCOMPARE(m_fx->iniText(), QByteArray("[Pavonel]\r\nTransparent=1\r\n"));
        QCOMPARE(said.size(), size_t(1));
        QVERIFY2(said[0].text.contains(QStringLiteral("コンポジット マネージャー")),
                 qPrintable(said[0].text));
        QCOMPARE(m_fx->desktop.messages.size(), size_t(1));
    }

    // The title follows the version the project is built as, not a text of its own.
    void versionTitleFollowsTheBuild() {
        cover();
        QCOMPARE(ver().lblTitle->text(), QStringLiteral("Pavonel ver" PAVONEL_PROJECT_VERSION));
    }
};

QTEST_MAIN(TestFrmVer)
#include "tst_frmVer.moc"
