// Step by step, the covers' windows show exactly what drawing them afresh shows: the dots on
// black, the marquee's text on its band, and the picture with them. Runs on Qt's offscreen
// platform, where the steps are Qt's own repaints, under Xvfb (run_under_xvfb.sh), where they go
// straight to the X server and the pictures are held there, and under a headless sway
// (run_under_sway.sh), where the star field shows buffers of its own; there the window's pixels
// are read back from the server or taken by grim, and a window mapped over the cover and taken
// away again must leave no stale picture behind.
#include "cover/companion.h"
#include "cover/frmMain.h"
#include "cover/frmMain2.h"
#include "cover/widgets.h"
#include "fixture.h"
#include "menus/frmVer.h"
#include "platform/system/commandline.h"
#include "platform/windowing/windowsystem.h"
#include "platform/windowing/x11/pictureLayer_x11.h"
#include "support/eventLoop.h"

#include <QAction>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

using cover::frmMain;
using cover::frmMain2;
using platform::forms::instance;

Q_DECLARE_METATYPE(platform::screen::Metrics)

namespace {

// How long a window system on a loaded machine is given to show a window.
constexpr int kPatience = 30000;

// Whether the covers' steps go to the window system past the toolkit, from layers of its own.
bool ownLayers() { return platform::windowSystem().ownLayers(); }

// Whether the platform gives a window's pixels back as shown (the X server, Qt's offscreen
// screen). A compositor does not (Wayland): what it shows is only in screenshots of its
// outputs, and the pixels it shows are in buffers the program hands it.
bool readBack() {
    static const bool can = !QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1, 1).isNull();
    return can;
}

// What the window system shows of the window (or of part of it) now: read back where it can be,
// else a screenshot of the output the window covers, from its top-left corner: grim's, or what the
// command in PAVONEL_TEST_SHOT writes (a compositor drawing into an X window). What went out last
// is shown at one of the compositor's next frames, later on a loaded machine: given what it should
// show, the shot is taken again until it does, for at most 60 s; a repaint after a window over it
// went away comes after the server's expose, later on a loaded machine too, and is waited for
// alike.
QImage shown(QWidget& w, const QImage& expected = {}, const QRect& part = {}) {
    const auto take = [&] {
        QImage shot;
        if (readBack()) {
            shot = w.screen()->grabWindow(w.winId()).toImage();
        } else {
            QStringList command = QProcess::splitCommand(
                qEnvironmentVariable("PAVONEL_TEST_SHOT", QStringLiteral("grim -t ppm -")));
            QProcess shooter;
            shooter.start(command.takeFirst(), command);
            if (!shooter.waitForFinished(30000) || shooter.exitCode() != 0)
                return QImage();
            shot.loadFromData(shooter.readAllStandardOutput());
            shot = shot.copy(QRect(QPoint(0, 0), w.size()));
        }
        shot = shot.convertToFormat(QImage::Format_RGB32);
        return part.isValid() ? shot.copy(part) : shot;
    };
    QDeadlineTimer deadline(60000);
    QImage image;
    do {
        QTest::qWait(20);
        image = take();
    } while (!expected.isNull() && image != expected && !deadline.hasExpired());
    return image;
}

// The program's mappings of the star field's shared buffers.
int spriteBuffers() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    return int(maps.readAll().count("/memfd:pavonel-sprites"));
}

int openFiles() { return int(QDir(QStringLiteral("/proc/self/fd")).count()); }

// Maps a small window over part of the cover and takes it away, as a menu or a notice does.
void exposeOver(const QRect& area) {
    QWidget over(nullptr, Qt::ToolTip);
    over.setGeometry(area);
    over.setStyleSheet(QStringLiteral("background: red"));
    over.show();
    // A compositor shows no tool window of its own: there a moment is all it is given.
    if (!readBack())
        QTest::qWait(50);
    else if (!QTest::qWaitForWindowExposed(&over, kPatience))
        qWarning("the window over the cover was never shown");
    over.hide();
    QCoreApplication::processEvents();
}

// Where the two images differ first, for the message.
QString firstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
    return {};
}

// A picture of noise, so that a pixel out of place or scaled otherwise shows: smaller than the
// screen, so that it is stretched at its decoding too.
QString noisePicture(const QString& path) {
    QImage image(701, 433, QImage::Format_RGB32);
    std::uint32_t state = 2463534242u;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            image.setPixel(x, y, 0xFF000000u | (state & 0xFFFFFFu));
        }
    image.save(path, "PNG");
    return path;
}

// The picture window as drawing it afresh shows it: the window's colour, the picture decoded
// anew at the monitor's size and stretched to the image's, then the band and its text.
QImage freshCover(const frmMain& f, const QString& path) {
    QImage image(f.size(), QImage::Format_RGB32);
    image.fill(f.palette().color(QPalette::Window));
    QPainter p(&image);
    const QImage held = platform::picture::read(path, platform::screen::metrics().geometry.size());
    p.drawImage(f.ime->pos(), platform::picture::scaled(held, f.ime->size()));
    if (f.lblBack->isVisible()) {
        p.setClipRect(f.lblBack->geometry());
        p.fillRect(f.lblBack->geometry(), QColor(128, 128, 255));
        p.drawPixmap(f.lblText->pos(), f.lblText->pixmap());
    }
    return image;
}

// A window drawn by a picture layer alone, as a cover's picture is.
class LayerWindow : public QWidget {
public:
    LayerWindow() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        layer = platform::window::x11::createPictureLayer(this);
        if (layer)
            layer->setDrawsWindow(true);
    }
    std::unique_ptr<platform::window::PictureLayer> layer;

protected:
    void paintEvent(QPaintEvent* event) override { layer->paint(event->region()); }
};

// A window drawn by a sprite layer alone, as the star field is.
class SpriteWindow : public QWidget {
public:
    SpriteWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
          layer(platform::windowSystem().spriteLayer(this, Qt::black)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    std::unique_ptr<platform::window::SpriteLayer> layer;

protected:
    void paintEvent(QPaintEvent* event) override { layer->paintSurface(event->region()); }
    QPaintEngine* paintEngine() const override { return nullptr; }
};

// A white dot with soft edges, as the star field's are, of diameter d.
QPixmap softDot(qreal d) {
    QPixmap dot(int(d) + 3, int(d) + 3);
    dot.fill(Qt::transparent);
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(0.7, 0.9, d, d));
    return dot;
}

} // namespace

class TestCoverSteps : public QObject {
    Q_OBJECT
    std::unique_ptr<fixture::Cover> m_fx;

private slots:
    void initTestCase() {
        // A compositor that draws the pointer into its output draws nothing for it over the
        // covers.
        if (!readBack())
            QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    }
    void init() { m_fx = std::make_unique<fixture::Cover>(); }
    void cleanup() {
        platform::commandline::overrideText(std::nullopt);
        m_fx.reset();
    }

    void starsMatchAFreshDrawing_data() {
        QTest::addColumn<bool>("numbered");
        QTest::newRow("dots") << false;
        QTest::newRow("numbers") << true;
    }
    void starsMatchAFreshDrawing() {
        QFETCH(bool, numbered);
        platform::commandline::overrideText(numbered ? "1" : "");
        frmMain2& f = instance<frmMain2>();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f, kPatience));
        QCOMPARE(f.stars().direct(), ownLayers());
        const auto fresh = [&f] { return fixture::freshStarField(f); };
        // First the timer's own steps, beside the event loop where they draw straight: what
        // they drew holds too.
        QCOMPARE(f.timStar->besideEventLoop(), ownLayers());
        const float left = f.field().left[0];
        support::runLoopFor(300);
        QVERIFY(support::waitInLoop([&] { return f.field().left[0] != left; }));
        f.timStar->stop(); // stepped by hand below
        QCoreApplication::processEvents();
        {
            const QImage expected = fresh();
            const QImage image = shown(f, expected);
            QVERIFY2(image == expected, qPrintable(firstDifference(image, expected)));
        }
        // 400 steps take the fastest dots past the left edge and back in, and slower ones past
        // each other.
        for (int step = 1; step <= 400; ++step) {
            f.timStar_Timer();
            QCoreApplication::processEvents();
            if (step == 200 && ownLayers())
                exposeOver(QRect(f.lblStar[3].rect().topLeft() - QPoint(100, 20), QSize(400, 80)));
            if (step % 25 != 0)
                continue;
            const QImage expected = fresh();
            const QImage image = shown(f, expected);
            QVERIFY2(
                image == expected,
                qPrintable(
                    QStringLiteral("step %1, %2").arg(step).arg(firstDifference(image, expected))));
        }
    }

    // Switches to the star field and back, as the menu does, many times: each showing draws
    // the whole field again in fresh buffers, and hiding it gives every buffer back.
    void starFieldKeepsNoBuffersWhenHidden() {
        if (!ownLayers() || readBack())
            QSKIP("the star field's buffers are the program's only where a compositor shows them");
        int files = -1;
        for (int round = 1; round <= 12; ++round) {
            frmMain2& f = instance<frmMain2>();
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f, kPatience));
            f.timStar->stop();
            for (int step = 0; step < 20; ++step) {
                f.timStar_Timer();
                QTest::qWait(10);
            }
            const int held = spriteBuffers();
            QVERIFY2(held >= 1 && held <= 3, qPrintable(QString::number(held)));
            if (round % 4 == 0) {
                const QImage expected = fixture::freshStarField(f);
                const QImage image = shown(f, expected);
                QVERIFY2(image == expected, qPrintable(QStringLiteral("round %1, %2")
                                                           .arg(round)
                                                           .arg(firstDifference(image, expected))));
            }
            f.unload();
            fixture::flushDeferred();
            QCOMPARE(spriteBuffers(), 0);
            // Qt settles its own descriptors in the first rounds.
            if (round == 3)
                files = openFiles();
            if (round > 3)
                QCOMPARE(openFiles(), files);
        }
    }

    // Dots of one picture and of two, on one row and on rows that partly share pixels, moving at
    // speeds from one pixel a step to more than any glyph's margin, a faster one catching a
    // slower one up from either side and passing it, and leaving at the left edge to come back
    // at the right: every step shows what drawing them afresh shows.
    void dotsSideBySideMatchAFreshDrawing_data() {
        QTest::addColumn<bool>("twoPictures");
        QTest::newRow("one picture") << false;
        QTest::newRow("two pictures") << true;
    }
    void dotsSideBySideMatchAFreshDrawing() {
        QFETCH(bool, twoPictures);
        if (!readBack())
            QSKIP("the window's pixels are read back from the X server or Qt's own screen");
        struct Dot {
            QPoint at;
            int speed;
        };
        // In the order they are drawn: a slow dot's margin reaches the one just to its right,
        // drawn before it or after it.
        std::vector<Dot> dots{{{60, 40}, 5}, {{48, 40}, 1}, {{80, 40}, 2},   {{88, 40}, 6},
                              {{20, 43}, 9}, {{30, 37}, 3}, {{150, 40}, 12}, {{130, 41}, 1}};
        const QPixmap small = softDot(4.3), large = softDot(5.6);
        SpriteWindow w;
        w.setGeometry(0, 0, 200, 80);
        w.layer->setCount(int(dots.size()));
        for (std::size_t k = 0; k < dots.size(); ++k) {
            w.layer->setPicture(int(k), twoPictures && k % 2 ? large : small);
            w.layer->move(int(k), dots[k].at);
        }
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, kPatience));
        const auto fresh = [&] {
            QImage image(w.size(), QImage::Format_RGB32);
            image.fill(Qt::black);
            QPainter p(&image);
            for (std::size_t k = 0; k < dots.size(); ++k)
                p.drawPixmap(dots[k].at, twoPictures && k % 2 ? large : small);
            return image;
        };
        for (int step = 0; step <= 60; ++step) {
            if (step) {
                for (std::size_t k = 0; k < dots.size(); ++k) {
                    dots[k].at.rx() -= dots[k].speed;
                    if (dots[k].at.x() < -8)
                        dots[k].at.setX(w.width() - 4);
                    w.layer->move(int(k), dots[k].at);
                }
                w.layer->commit();
                QCoreApplication::processEvents();
            }
            const QImage expected = fresh();
            const QImage image = shown(w, expected);
            QVERIFY2(
                image == expected,
                qPrintable(
                    QStringLiteral("step %1, %2").arg(step).arg(firstDifference(image, expected))));
        }
    }

    // The screen the platform has (offscreen: 800 x 800, Xvfb: 1920 x 1080), with a panel.
    void marqueeMatchesAFreshDrawing_data() {
        QTest::addColumn<platform::screen::Metrics>("screen");
        QTest::addColumn<bool>("byCommand");
        const QRect s = QGuiApplication::primaryScreen()->geometry();
        platform::screen::Metrics bottom, right;
        bottom.geometry = right.geometry = s;
        bottom.workArea = s.adjusted(0, 0, 0, -40);
        right.workArea = s.adjusted(0, 0, -40, 0);
        QTest::newRow("panel at the bottom, band from the load") << bottom << false;
        QTest::newRow("panel at the right, band by the command") << right << true;
    }
    void marqueeMatchesAFreshDrawing() {
        QFETCH(platform::screen::Metrics, screen);
        QFETCH(bool, byCommand);
        platform::screen::overrideMetrics(screen);
        frmMain& f = m_fx->showCover(0, 1, QString());
        QVERIFY(QTest::qWaitForWindowExposed(&f, kPatience));
        if (byCommand) {
            f.setBandByCommand(false);
            f.setBandByCommand(true);
        }
        QCOMPARE(f.marquee().direct(), ownLayers());
        const auto matches = [&f](const QString& when) {
            const QRect band = f.lblBack->geometry() & f.rect();
            QImage expected(band.size(), QImage::Format_RGB32);
            expected.fill(QColor(128, 128, 255));
            QPainter p(&expected);
            p.drawPixmap(f.lblText->pos() - band.topLeft(), f.lblText->pixmap());
            p.end();
            const QImage image = shown(f, expected, band);
            if (image == expected)
                return true;
            qWarning("%s, %s", qPrintable(when), qPrintable(firstDifference(image, expected)));
            return false;
        };
        // First the timer's own steps, beside the event loop where they draw straight; the label
        // follows the text they drew only when the GUI thread wakes, at the latest at the stop.
        QCOMPARE(f.Timer1->besideEventLoop(), ownLayers());
        const QPoint was = f.lblText->pos();
        support::runLoopFor(300);
        QVERIFY(support::waitInLoop([&] { return f.lblText->pos() != was; }));
        f.Timer1->stop();
        QVERIFY(matches(QStringLiteral("the timer's steps")));
        // The band is turned off and on by its command half way: it comes back at 95.5 %.
        for (int step = 1; step <= 400; ++step) {
            f.Timer1_Timer();
            QCoreApplication::processEvents();
            if (step == 150) {
                f.setBandByCommand(false);
                QCoreApplication::processEvents();
                f.setBandByCommand(true);
                QCoreApplication::processEvents();
            }
            if (step == 250 && ownLayers())
                exposeOver(QRect(f.lblText->pos() + QPoint(20, -10), QSize(300, 60)));
            if (step % 25 == 0)
                QVERIFY(matches(QStringLiteral("step %1").arg(step)));
        }
    }

    // The picture, the band with its text and a companion cover on a second monitor showing the
    // same picture: the screen as a fresh drawing shows it, through the band's command off and on
    // (a new size scaled from the held copy) and after windows mapped over both covers.
    // A picture decoded while a cover is up is handed to the server's pixmap ahead of time; what
    // the window shows is the picture as the decoder finished it, not what the server saw then.
    void pictureReadiedAheadShowsAsDecoded() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("the X server's copies only");
        LayerWindow w;
        QVERIFY(w.layer);
        w.setGeometry(QRect(QPoint(0, 0), QSize(640, 400)));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, kPatience));
        // The layer has drawn once: the server is free to ready a picture's side now.
        QTRY_VERIFY_WITH_TIMEOUT(!shown(w).isNull(), kPatience);
        QImage picture = platform::picture::allocate(w.size());
        QTRY_VERIFY_WITH_TIMEOUT(platform::window::x11::readiedAhead(picture), kPatience);
        // The decoder's rows come now, after the server went through the memory.
        const QImage noise(noisePicture(m_fx->dir.filePath(QStringLiteral("noise.png"))));
        QPainter(&picture).drawImage(QRect(QPoint(0, 0), w.size()), noise);
        const QImage expected = picture.copy();
        const auto source = std::make_shared<platform::picture::Source>(QStringLiteral("noise"));
        w.layer->setHeld(source, picture);
        w.layer->showAt(w.size());
        picture = QImage();
        w.update();
        const QImage image = shown(w, expected);
        QVERIFY2(image == expected, qPrintable(firstDifference(image, expected)));
        // Drawn again from the server's copy, the same.
        exposeOver(QRect(100, 100, 200, 100));
        const QImage again = shown(w, expected);
        QVERIFY2(again == expected, qPrintable(firstDifference(again, expected)));
    }

    void pictureMatchesAFreshDrawing_data() {
        QTest::addColumn<int>("text");     // the band at load
        QTest::addColumn<bool>("command"); // the band's command, after load
        QTest::newRow("band from the load") << 1 << false;
        QTest::newRow("band by the command") << 0 << true;
        QTest::newRow("no band") << 0 << false;
    }
    void pictureMatchesAFreshDrawing() {
        QFETCH(int, text);
        QFETCH(bool, command);
        // The platform's screen split into two monitors: A, the primary one with a panel, and B.
        // Fake monitors on one output mean nothing to a compositor, which places the covers on
        // its outputs itself: on Wayland the one output is the primary monitor alone.
        const bool split = platform::windowSystem().placesByGeometry();
        const QRect s = QGuiApplication::primaryScreen()->geometry();
        const int splitAt = s.width() * 5 / 8;
        const QRect a(s.topLeft(), QSize(splitAt, s.height()));
        const QRect b(s.left() + splitAt, s.top(), s.width() - splitAt, s.height());
        if (split)
            platform::screen::overrideMonitors(std::vector<platform::screen::Metrics>{
                {a, a.adjusted(0, 0, 0, -40), 15, 15, "A"}, {b, b, 15, 15, "B"}});
        const QString path = noisePicture(m_fx->dir.filePath(QStringLiteral("noise.png")));
        frmMain& f = m_fx->showCover(0, std::uint8_t(text), path);
        QVERIFY(QTest::qWaitForWindowExposed(&f, kPatience));
        QCOMPARE(int(f.companions().size()), split ? 1 : 0);
        auto* c = split ? static_cast<cover::PictureCompanion*>(f.companions().front()) : nullptr;
        if (c)
            QVERIFY(QTest::qWaitForWindowExposed(c, kPatience));
        auto& ver = instance<menus::frmVer>();
        if (command)
            ver.btnText->trigger();
        f.Timer1->stop();
        QCoreApplication::processEvents();
        // On X11 the pictures are in the server once drawn, on Wayland the shown one is in the
        // compositor's buffer: the program holds none of them.
        QCOMPARE(f.ime->shown().isNull(), ownLayers());
        if (c)
            QCOMPARE(c->ime->shown().isNull(), ownLayers());
        const QImage companion = platform::picture::read(path, b.size());
        for (int step = 1; step <= 300; ++step) {
            f.Timer1_Timer();
            QCoreApplication::processEvents();
            if (step == 100) {
                ver.btnText->trigger();
                QCoreApplication::processEvents();
                ver.btnText->trigger();
                QCoreApplication::processEvents();
            }
            if (step == 200 && ownLayers()) {
                exposeOver(QRect(f.lblBack->pos() + QPoint(100, -60), QSize(400, 120)));
                if (c)
                    exposeOver(c->geometry().adjusted(50, 50, -50, -50));
            }
            if (step % 50 != 0)
                continue;
            const QImage expected = freshCover(f, path);
            const QImage image = shown(f, expected);
            QVERIFY2(
                image == expected,
                qPrintable(
                    QStringLiteral("step %1, %2").arg(step).arg(firstDifference(image, expected))));
            if (!c)
                continue;
            const QImage other = shown(*c, companion);
            QVERIFY2(other == companion, qPrintable(QStringLiteral("companion, step %1, %2")
                                                        .arg(step)
                                                        .arg(firstDifference(other, companion))));
        }
        if (split)
            platform::screen::overrideMonitors(std::nullopt);
    }
};

QTEST_MAIN(TestCoverSteps)
#include "tst_coverSteps.moc"
