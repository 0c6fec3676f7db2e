// Step by step, the covers' windows show exactly what drawing them afresh shows: the dots on
// black and the marquee's text on its band. Runs on Qt's offscreen platform, where the steps are
// Qt's own repaints, under Xvfb (run_under_xvfb.sh), where they go straight to the X server, and
// under a headless sway (run_under_sway.sh), where the star field shows buffers of its own; there
// the window's pixels are read back from the server or taken by grim, and a window mapped over
// the cover and taken away again must leave no stale picture behind.
#include "cover/controls.h"
#include "cover/frmMain.h"
#include "cover/frmMain2.h"
#include "fixture.h"
#include "platform/commandline.h"

#include <QCursor>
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

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }
// Whether the window system shows what the program drew, so that a screenshot can be compared.
bool onScreen() { return onX11() || onWayland(); }

// What the window system shows of the window now. On Wayland a screenshot of the output the
// window covers, from its top-left corner: grim's, or what the command in PAVONEL_TEST_SHOT
// writes (a compositor drawing into an X window).
QImage shown(QWidget& w) {
    if (!onWayland())
        return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // What went out last is shown at the compositor's next frame.
    QTest::qWait(60);
    QStringList command = QProcess::splitCommand(
        qEnvironmentVariable("PAVONEL_TEST_SHOT", QStringLiteral("grim -t ppm -")));
    QProcess shooter;
    shooter.start(command.takeFirst(), command);
    if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0)
        return QImage();
    QImage shot;
    shot.loadFromData(shooter.readAllStandardOutput());
    return shot.copy(QRect(QPoint(0, 0), w.size())).convertToFormat(QImage::Format_RGB32);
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
    QTest::qWait(50);
    over.hide();
    QTest::qWait(50);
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

} // namespace

class TestCoverSteps : public QObject {
    Q_OBJECT
    std::unique_ptr<fixture::Cover> m_fx;

private slots:
    void initTestCase() {
        // A compositor that draws the pointer into its output draws nothing for it over the
        // covers.
        if (onWayland())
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
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.timStar->stop(); // stepped by hand below
        QCOMPARE(f.stars().direct(), onScreen());
        const auto fresh = [&f] { return fixture::freshStarField(f); };
        // 400 steps take the fastest dots past the left edge and back in, and slower ones past
        // each other.
        for (int step = 1; step <= 400; ++step) {
            f.timStar_Timer();
            QCoreApplication::processEvents();
            if (step == 200 && onScreen())
                exposeOver(QRect(f.lblStar[3].rect().topLeft() - QPoint(100, 20), QSize(400, 80)));
            if (step % 25 != 0)
                continue;
            const QImage image = shown(f);
            const QImage expected = fresh();
            QVERIFY2(
                image == expected,
                qPrintable(
                    QStringLiteral("step %1, %2").arg(step).arg(firstDifference(image, expected))));
        }
    }

    // Switches to the star field and back, as the menu does, many times: each showing draws
    // the whole field again in fresh buffers, and hiding it gives every buffer back.
    void starFieldKeepsNoBuffersWhenHidden() {
        if (!onWayland())
            QSKIP("the star field's own buffers are Wayland's");
        int files = -1;
        for (int round = 1; round <= 12; ++round) {
            frmMain2& f = instance<frmMain2>();
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            f.timStar->stop();
            for (int step = 0; step < 20; ++step) {
                f.timStar_Timer();
                QTest::qWait(10);
            }
            const int held = spriteBuffers();
            QVERIFY2(held >= 1 && held <= 3, qPrintable(QString::number(held)));
            if (round % 4 == 0) {
                const QImage image = shown(f);
                const QImage expected = fixture::freshStarField(f);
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
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        if (byCommand) {
            f.setBandByCommand(false);
            f.setBandByCommand(true);
        }
        f.Timer1->stop();
        QCOMPARE(f.marquee().direct(), onX11());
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
            if (step == 250 && onScreen())
                exposeOver(QRect(f.lblText->pos() + QPoint(20, -10), QSize(300, 60)));
            if (step % 25 != 0)
                continue;
            const QRect band = f.lblBack->geometry() & f.rect();
            QImage expected(band.size(), QImage::Format_RGB32);
            expected.fill(QColor(128, 128, 255));
            QPainter p(&expected);
            p.drawPixmap(f.lblText->pos() - band.topLeft(), f.lblText->pixmap());
            p.end();
            const QImage image = shown(f).copy(band);
            QVERIFY2(
                image == expected,
                qPrintable(
                    QStringLiteral("step %1, %2").arg(step).arg(firstDifference(image, expected))));
        }
    }
};

QTEST_MAIN(TestCoverSteps)
#include "tst_coverSteps.moc"
