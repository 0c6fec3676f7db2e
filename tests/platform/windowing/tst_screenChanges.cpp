// The primary monitor's metrics follow the X server's changes while the program runs: the covers
// ask at every step, and the answer is kept between changes, so a change that does not reach it
// would leave a cover laid out for a monitor that is gone. Run under Xvfb (run_under_xvfb.sh);
// elsewhere it skips.
#include "platform/windowing/screen.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

namespace screen = platform::screen;

namespace {

// Runs an X tool; false when it is missing or fails.
bool run(const QString& tool, const QStringList& arguments) {
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return false;
    QProcess p;
    p.start(tool, arguments);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class TestScreenChanges : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The X server the tools change must be the one Qt's screens come from.
        if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            QSKIP("needs Qt on an X server (run_under_xvfb.sh)");
        if (QStandardPaths::findExecutable(QStringLiteral("xrandr")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            QSKIP("needs xrandr and xprop (scripts/setup installs x11-xserver-utils)");
    }

    // The screen split into two monitors, then whole again: the primary's size follows.
    void monitorsSplitAndJoined() {
        QCOMPARE(screen::metrics().geometry, QRect(0, 0, 1920, 1080));
        QVERIFY(run(QStringLiteral("xrandr"),
                    {QStringLiteral("--setmonitor"), QStringLiteral("A"),
                     QStringLiteral("960/254x1080/286+0+0"), QStringLiteral("screen")}));
        QVERIFY(run(QStringLiteral("xrandr"),
                    {QStringLiteral("--setmonitor"), QStringLiteral("B"),
                     QStringLiteral("960/254x1080/286+960+0"), QStringLiteral("none")}));
        QTRY_COMPARE_WITH_TIMEOUT(screen::metrics().geometry, QRect(0, 0, 960, 1080), 30000);
        QVERIFY(
            run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("B")}));
        QVERIFY(
            run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("A")}));
        QTRY_COMPARE_WITH_TIMEOUT(screen::metrics().geometry, QRect(0, 0, 1920, 1080), 30000);
    }

    // A panel's work area announced by the window manager, then taken back.
    void workAreaAnnounced() {
        QCOMPARE(screen::metrics().workArea, QRect(0, 0, 1920, 1080));
        QVERIFY(run(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_NET_WORKAREA"),
                     QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_WORKAREA"),
                     QStringLiteral("0,0,1920,1040")}));
        QTRY_COMPARE_WITH_TIMEOUT(screen::metrics().workArea, QRect(0, 0, 1920, 1040), 30000);
        QVERIFY(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"),
                                              QStringLiteral("_NET_WORKAREA")}));
        QTRY_COMPARE_WITH_TIMEOUT(screen::metrics().workArea, QRect(0, 0, 1920, 1080), 30000);
    }
};

QTEST_MAIN(TestScreenChanges)
#include "tst_screenChanges.moc"
