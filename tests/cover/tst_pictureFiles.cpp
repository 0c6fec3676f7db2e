// The pictures people keep, each shown at start and chosen in the dialog: the same picture on
// screen either way, or the same refusal. The files are made once for the run.
#include "cover/frmMain.h"
#include "cover/widgets.h"
#include "fixture.h"
#include "menus/frmVer.h"
#include "support/eventLoop.h"
#include "support/files.h"
#include "support/pictures.h"

#include <QAction>
#include <QImageReader>
#include <QMenu>
#include <QTest>

#include <sys/stat.h>
#include <thread>

using cover::frmMain;
using platform::forms::instance;
using startup::gSetting;
using namespace support;

class TestPictureFiles : public QObject {
    Q_OBJECT
    QTemporaryDir m_files;

    QString file(const QString& name) const { return m_files.filePath(name); }
    static QList<QColor> upright() { return {kTopLeft, kTopRight, kBottomRight, kBottomLeft}; }

private slots:
    void initTestCase() {
        // ImageMagick takes seconds over a picture this large; Qt's writer well under one.
        QVERIFY(quartersImage(12000, 9000).save(file("big.jpg"), "JPEG", 90));
        const QList<std::pair<const char*, QStringList>> made{
            {"p.png", {}}, {"p.gif", {}},
            {"p.bmp", {}}, {"p.webp", {"-quality", "90"}},
            {"p.tif", {}}, {"plain.jpg", {"-quality", "92"}},
        };
        for (const auto& [name, extra] : made) {
            const QString failure = quarters(file(name), 800, 600, extra);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        writeAll(file("turned.jpg"), withOrientation(readAll(file("plain.jpg")), 6));
        const QString deep = quarters(file("p16.png"), 4000, 3000, {"-depth", "16"});
        QVERIFY2(deep.isEmpty(), qPrintable(deep));
        const QByteArray big = readAll(file("big.jpg"));
        writeAll(file("cut.jpg"), big.left(big.size() * 6 / 10));
        writeAll(file("bomb.png"), bombPng(30000));
        writeAll(file("notes.jpg"), "this is text, not a picture");
        // Quarters as vector shapes, stated at 16 x 12.
        writeAll(file("p.svg"), "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='12'>"
                                "<rect width='8' height='6' fill='#ff0000'/>"
                                "<rect x='8' width='8' height='6' fill='#00ff00'/>"
                                "<rect x='8' y='6' width='8' height='6' fill='#ffff00'/>"
                                "<rect y='6' width='8' height='6' fill='#0000ff'/></svg>");
        // A small file stating a huge picture, and one whose entities expand without end.
        writeAll(file("huge.svg"), "<svg xmlns='http://www.w3.org/2000/svg' width='100000' "
                                   "height='100000'><rect width='10' height='10'/></svg>");
        QByteArray laughs = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a0 'lol'>";
        for (int i = 1; i <= 9; ++i)
            laughs += QStringLiteral("<!ENTITY a%1 '&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;"
                                     "&a%2;'>")
                          .arg(i)
                          .arg(i - 1)
                          .toLatin1();
        laughs += "]><svg xmlns='http://www.w3.org/2000/svg' width='16' height='12'>"
                  "<text>&a9;</text></svg>";
        writeAll(file("laughs.svg"), laughs);
        // Made by fixtures/make_heif.cpp, as a phone makes them.
        for (const char* name : {"quarters.heic", "quarters.avif", "turned.heic"})
            QVERIFY(QFile::copy(QFINDTESTDATA(QStringLiteral("fixtures/") + name),
                                file(QString::fromLatin1(name))));
        // A HEIC stating 30000 x 30000 pixels in its size property: refused before decoding.
        QByteArray huge = readAll(file("quarters.heic"));
        for (qsizetype at = huge.indexOf("ispe"); at >= 0; at = huge.indexOf("ispe", at + 1))
            huge.replace(at + 8, 8, be32(30000) + be32(30000));
        writeAll(file("huge.heic"), huge);
    }

    void shownAtStartAndFromTheDialog_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<QColor>>("expected"); // corners; none when refused
        QTest::addColumn<QString>("message");        // "" for none; %1 is the path
        const QString unreadable = QStringLiteral("ファイル「%1」は画像として読み込めません。");
        QTest::newRow("JPEG, 12000 x 9000") << "big.jpg" << upright() << "";
        QTest::newRow("JPEG turned by its Exif orientation 6: top left lands top right")
            << "turned.jpg" << QList<QColor>{kBottomLeft, kTopLeft, kTopRight, kBottomRight} << "";
        QTest::newRow("PNG") << "p.png" << upright() << "";
        QTest::newRow("GIF") << "p.gif" << upright() << "";
        QTest::newRow("BMP") << "p.bmp" << upright() << "";
        QTest::newRow("WebP") << "p.webp" << upright() << "";
        QTest::newRow("TIFF") << "p.tif" << upright() << "";
        QTest::newRow("PNG at 16 bits a channel, shrunk as it is read")
            << "p16.png" << upright() << "";
        QTest::newRow("HEIC") << "quarters.heic" << upright() << "";
        QTest::newRow("AVIF") << "quarters.avif" << upright() << "";
        QTest::newRow("HEIC stored turned, shown upright by its own rotation (irot)")
            << "turned.heic" << upright() << "";
        QTest::newRow("HEIC stating 30000 x 30000") << "huge.heic" << QList<QColor>{} << unreadable;
        // Qt's SVG reader is a package of its own (scripts/setup installs it).
        if (QImageReader::supportedImageFormats().contains("svg")) {
            QTest::newRow("SVG") << "p.svg" << upright() << "";
            QTest::newRow("SVG stating 100000 x 100000")
                << "huge.svg" << QList<QColor>{} << unreadable;
            QTest::newRow("SVG of entities expanding a billion times")
                << "laughs.svg" << QList<QColor>{} << unreadable;
        }
        QTest::newRow("JPEG cut off: shown as far as it goes, no message")
            << "cut.jpg" << QList<QColor>{kTopLeft, kTopRight, QColor(), QColor()} << "";
        QTest::newRow("decompression bomb, 30000 x 30000")
            << "bomb.png" << QList<QColor>{} << unreadable;
        QTest::newRow("text named .jpg") << "notes.jpg" << QList<QColor>{} << unreadable;
        QTest::newRow("a file that no longer exists")
            << "gone.jpg" << QList<QColor>{}
            << QStringLiteral("画像ファイル「%1」が見つかりません。");
    }
    void shownAtStartAndFromTheDialog() {
        QFETCH(QString, name);
        QFETCH(QList<QColor>, expected);
        QFETCH(QString, message);
        const QString path = file(name);
        const bool shown = !expected.isEmpty();
        const QStringList messages =
            message.isEmpty() ? QStringList() : QStringList{message.arg(path)};
        const auto said = [](const fixture::Cover& fx) {
            QStringList texts;
            for (const auto& m : fx.desktop.messages)
                texts << m.text;
            return texts;
        };
        QImage atStart;
        {
            fixture::Cover fx;
            frmMain& f = fx.showCover(0, 0, path);
            atStart = f.ime->shown();
            QCOMPARE(said(fx), messages);
            QCOMPARE(f.ime->hasPicture(), shown);
            QCOMPARE(gSetting.strImage, path); // kept, even when it cannot be shown
        }
        QImage fromDialog;
        {
            fixture::Cover fx;
            frmMain& f = fx.showCover(0, 0, QString());
            fx.desktop.dialogAnswers << path;
            instance<menus::frmVer>().btnGazou->trigger();
            fixture::Cover::settle(f);
            fromDialog = f.ime->shown();
            QCOMPARE(said(fx), messages);
            QCOMPARE(gSetting.strImage, shown ? path : QString());
            QCOMPARE(fx.iniText().contains("Image="), shown);
        }
        if (shown) {
            QCOMPARE(atStart.size(), QSize(1920, 1080));
            QVERIFY2(cornersAre(atStart, expected), qPrintable(cornersText(corners(atStart))));
        }
        QVERIFY(fromDialog == atStart); // both empty when refused
    }

    // With the band on at load the picture is as high as the work area, scaled from the copy at
    // the screen's size: the same again from the dialog.
    void sameResultWithTheBandOn() {
        QImage atStart;
        {
            fixture::Cover fx;
            atStart = fx.showCover(0, 1, file("big.jpg")).ime->shown();
        }
        fixture::Cover fx;
        frmMain& f = fx.showCover(0, 1, QString());
        fx.desktop.dialogAnswers << file("big.jpg");
        instance<menus::frmVer>().btnGazou->trigger();
        fixture::Cover::settle(f);
        QCOMPARE(atStart.size(), QSize(1920, 1040));
        QVERIFY(cornersAre(atStart, upright()));
        QVERIFY(f.ime->shown() == atStart);
    }

    // The band command rescales from the copy held at the screen's size and never reads the
    // file: removed or replaced meanwhile, the picture stays as it was.
    void bandCommandKeepsThePicture_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("file deleted") << "deleted";
        QTest::newRow("file replaced by another picture") << "replaced";
    }
    void bandCommandKeepsThePicture() {
        QFETCH(QString, meanwhile);
        fixture::Cover fx;
        const QString path = fx.dir.filePath("chosen.jpg");
        QVERIFY(QFile::copy(file("big.jpg"), path));
        frmMain& f = fx.showCover(0, 0, path);
        const QImage before = f.ime->shown();
        QVERIFY(QFile::remove(path));
        if (meanwhile == u"replaced")
            QVERIFY(QFile::copy(file("turned.jpg"), path));
        auto& ver = instance<menus::frmVer>();
        ver.btnText->trigger(); // the band on
        QCOMPARE(f.ime->shown().size(), QSize(1920, 1031));
        QVERIFY2(cornersAre(f.ime->shown(), upright()),
                 qPrintable(cornersText(corners(f.ime->shown()))));
        ver.btnText->trigger(); // and off again
        QVERIFY(f.ime->shown() == before);
        QVERIFY(fx.desktop.messages.empty());
        QVERIFY(f.ime->grab().toImage().pixelColor(100, 100) == before.pixelColor(100, 100));
    }

    // An SVG is drawn at the screen's size, not stretched from its stated 16 x 12: the edge
    // between its halves stays sharp.
    void svgDrawnAtTheScreensSize() {
        if (!QImageReader::supportedImageFormats().contains("svg"))
            QSKIP("Qt's SVG reader is not installed (scripts/setup installs libqt6svg6)");
        fixture::Cover fx;
        const QImage shown = fx.showCover(0, 0, file("p.svg")).ime->shown();
        QCOMPARE(shown.size(), QSize(1920, 1080));
        QCOMPARE(shown.pixelColor(958, 100), kTopLeft);
        QCOMPARE(shown.pixelColor(961, 100), kTopRight);
    }

    // A picture that is slow to come (here on a pipe) decodes beside the event loop: the cover
    // is up and laid out at once, with its menu and keys, and the picture shows once it has
    // come; one that turns out to be no picture is refused as a file is.
    void coverUpWhileThePictureComes_data() {
        QTest::addColumn<QString>("sent"); // a file of m_files written into the pipe
        QTest::addColumn<bool>("shown");
        QTest::newRow("a PNG") << "p.png" << true;
        QTest::newRow("text") << "notes.jpg" << false;
    }
    void coverUpWhileThePictureComes() {
        QFETCH(QString, sent);
        QFETCH(bool, shown);
        fixture::Cover fx;
        const QString pipe = fx.dir.filePath("pipe.png");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        frmMain& f = fx.startCover(0, 1, pipe);
        runLoopFor(50);
        QVERIFY(f.isVisible());
        QVERIFY(f.ime->loading());
        QVERIFY(!f.ime->hasPicture());
        QVERIFY(f.lblBack->isVisible()); // the band laid out and running already
        QCOMPARE(f.lblBack->geometry(), QRect(0, 1040, 1920, 1040));
        QCOMPARE(f.ime->geometry(), QRect(0, 0, 1920, 1040));
        auto& ver = instance<menus::frmVer>();
        QVERIFY(ver.btnText->isChecked());
        QTest::mouseClick(f.ime, Qt::RightButton, {}, QPoint(100, 100));
        QVERIFY(ver.menu->isVisible());
        ver.menu->hide();
        const float left = f.layout().textLeft;
        QVERIFY(waitInLoop([&] { return f.layout().textLeft < left; }));

        std::thread writer([bytes = readAll(file(sent)), pipe] { writeAll(pipe, bytes); });
        fixture::Cover::settle(f);
        writer.join();
        QCOMPARE(f.ime->hasPicture(), shown);
        if (shown) {
            QVERIFY(fx.desktop.messages.empty());
            QVERIFY(cornersAre(f.ime->shown(), upright()));
            QCOMPARE(f.ime->shown().size(), QSize(1920, 1040));
            QVERIFY(f.lblBack->isVisible());
        } else {
            QCOMPARE(int(fx.desktop.messages.size()), 1);
            QCOMPARE(fx.desktop.messages[0].text,
                     QStringLiteral("ファイル「%1」は画像として読み込めません。").arg(pipe));
            // As a load that failed at the picture leaves it: designed places, band hidden,
            // its check mark clear.
            QCOMPARE(f.ime->geometry(), QRect(0, 0, 632, 486));
            QVERIFY(!f.lblBack->isVisible());
            QVERIFY(!ver.btnText->isChecked());
        }
        QCOMPARE(gSetting.strImage, pipe);
    }

    // From the dialog: the picture shown stays until the chosen one is ready, and a second
    // choice made meanwhile wins, whichever comes first.
    void laterChoiceWins() {
        fixture::Cover fx;
        frmMain& f = fx.showCover(0, 0, file("p.bmp"));
        const QImage before = f.ime->shown();
        const QString pipe = fx.dir.filePath("slow.png");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        auto& ver = instance<menus::frmVer>();
        fx.desktop.dialogAnswers << pipe << file("turned.jpg");
        ver.btnGazou->trigger();
        runLoopFor(50);
        QVERIFY(f.ime->loading());
        QVERIFY(f.ime->shown() == before); // the old picture stays meanwhile
        ver.btnGazou->trigger();
        fixture::Cover::settle(f);
        const QImage second = f.ime->shown();
        QVERIFY(cornersAre(second, {kBottomLeft, kTopLeft, kTopRight, kBottomRight}));
        // The first choice comes only now, and is dropped.
        std::thread writer([bytes = readAll(file("p.png")), pipe] { writeAll(pipe, bytes); });
        writer.join();
        runLoopFor(200);
        QVERIFY(f.ime->shown() == second);
        QCOMPARE(gSetting.strImage, file("turned.jpg"));
        QVERIFY(fx.iniText().contains(("Image=" + file("turned.jpg")).toUtf8()));
        QVERIFY(fx.desktop.messages.empty());
    }

    // Images on several screens share one source: each screen size is decoded once, and an
    // image at a size already held shows it without the file.
    void imagesShareOneCopyPerSize() {
        fixture::Cover fx;
        const QString path = fx.dir.filePath("shared.jpg");
        QVERIFY(QFile::copy(file("big.jpg"), path));
        const auto image = [](QSize screen) {
            auto w = std::make_unique<cover::StretchedImage>(nullptr);
            w->setHeldSize(screen);
            w->resize(screen);
            w->show();
            return w;
        };
        const auto shows = [](cover::StretchedImage& w) {
            return support::waitInLoop([&w] { return !w.loading(); }) && w.hasPicture();
        };
        auto primary = image(QSize(1920, 1080));
        primary->setPicture(path);
        QVERIFY(shows(*primary));
        QCOMPARE(primary->shown().size(), QSize(1920, 1080));
        auto second = image(QSize(1280, 1024));
        second->setPicture(primary->source());
        QVERIFY(shows(*second));
        QCOMPARE(second->shown().size(), QSize(1280, 1024));
        QVERIFY(cornersAre(second->shown(), upright()));
        QVERIFY(QFile::remove(path));
        auto third = image(QSize(1920, 1080));
        third->setPicture(primary->source());
        QVERIFY(!third->loading()); // held: shown at once
        QCOMPARE(third->shown().cacheKey(), primary->shown().cacheKey());
        QVERIFY(third->source()->holds(QSize(1280, 1024)));
    }
};

QTEST_MAIN(TestPictureFiles)
#include "tst_pictureFiles.moc"
