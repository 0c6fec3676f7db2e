// The primary monitor's metrics follow the X server's changes while the program runs: the covers
// ask at every step, and the answer is kept between changes, so a change that does not reach it
// would leave a cover laid out for a monitor that is gone. Run under Xvfb (run_under_xvfb.sh);
// elsewhere it skips.
#include "platform/windowing/screen.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>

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

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

void set32(xcb_connection_t* c, xcb_window_t w, const char* name, xcb_atom_t type,
           const std::vector<std::uint32_t>& values) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, name), type, 32,
                        std::uint32_t(values.size()), values.data());
}

// Returns once the server has carried out every request sent on c.
void sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

QRect workAreaOf(const QRect& monitor) {
    for (const screen::Metrics& m : screen::monitors())
        if (m.geometry == monitor)
            return m.workArea;
    return {};
}

} // namespace

class TestScreenChanges : public QObject {
    Q_OBJECT

private:
    xcb_connection_t* m_x = nullptr; // the panel's connection
    xcb_window_t m_panel = XCB_WINDOW_NONE;

    // One monitor again, and no panel, as a window manager leaves it once the panel has gone.
    void restore() {
        if (!m_x)
            return;
        run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("B")});
        run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("A")});
        QTRY_COMPARE_WITH_TIMEOUT(screen::metrics().geometry, QRect(0, 0, 1920, 1080), 30000);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        xcb_delete_property(m_x, root, atom(m_x, "_NET_CLIENT_LIST"));
        set32(m_x, root, "_NET_WORKAREA", XCB_ATOM_CARDINAL, {0, 0, 1920, 1080});
        // The server may drop what it has not yet read of a connection that closes.
        sync(m_x);
        xcb_disconnect(m_x); // its windows go with it
        m_x = nullptr;
    }

    // A panel with these struts and a client without any, as every desktop has, listed on the
    // root with the work area the window manager announces.
    void putPanel(const std::vector<std::uint32_t>& partial,
                  const std::vector<std::uint32_t>& older, const QRect& announced) {
        xcb_connection_t* c = m_x = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(c));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        std::vector<xcb_window_t> clients{xcb_generate_id(c), xcb_generate_id(c)};
        for (xcb_window_t w : clients)
            xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 10, 10, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_panel = clients[1];
        set32(c, m_panel, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, partial);
        if (!older.empty())
            set32(c, m_panel, "_NET_WM_STRUT", XCB_ATOM_CARDINAL, older);
        set32(c, root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, {clients.begin(), clients.end()});
        set32(c, root, "_NET_WORKAREA", XCB_ATOM_CARDINAL,
              {std::uint32_t(announced.x()), std::uint32_t(announced.y()),
               std::uint32_t(announced.width()), std::uint32_t(announced.height())});
        sync(c);
    }

    // The screen as two monitors side by side, A the primary.
    static bool split() {
        return run(QStringLiteral("xrandr"),
                   {QStringLiteral("--setmonitor"), QStringLiteral("A"),
                    QStringLiteral("960/254x1080/286+0+0"), QStringLiteral("screen")}) &&
               run(QStringLiteral("xrandr"),
                   {QStringLiteral("--setmonitor"), QStringLiteral("B"),
                    QStringLiteral("960/254x1080/286+960+0"), QStringLiteral("none")});
    }

private slots:
    void cleanup() { restore(); }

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

    // A panel's strut along part of an edge takes only from the monitor it lies on, although
    // the announced work area (one rectangle for the whole screen) lacks that strip everywhere.
    // Each client is a window with the struts a panel would set; the older form reserves a
    // whole edge and gives way to the newer where a client has both.
    void strutsOnOneMonitor_data() {
        QTest::addColumn<std::vector<std::uint32_t>>("partial");
        QTest::addColumn<std::vector<std::uint32_t>>("older");
        QTest::addColumn<QRect>("announced");
        QTest::addColumn<QRect>("a");
        QTest::addColumn<QRect>("b");
        using V = std::vector<std::uint32_t>;
        QTest::newRow("bottom of A")
            << V{0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 959} << V{} << QRect(0, 0, 1920, 1040)
            << QRect(0, 0, 960, 1040) << QRect(960, 0, 960, 1080);
        QTest::newRow("top of B") << V{0, 0, 30, 0, 0, 0, 0, 0, 960, 1919, 0, 0} << V{}
                                  << QRect(0, 30, 1920, 1050) << QRect(0, 0, 960, 1080)
                                  << QRect(960, 30, 960, 1050);
        QTest::newRow("newer over older")
            << V{0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 959} << V{0, 0, 0, 100}
            << QRect(0, 0, 1920, 1040) << QRect(0, 0, 960, 1040) << QRect(960, 0, 960, 1080);
    }
    void strutsOnOneMonitor() {
        QFETCH(std::vector<std::uint32_t>, partial);
        QFETCH(std::vector<std::uint32_t>, older);
        QFETCH(QRect, announced);
        QFETCH(QRect, a);
        QFETCH(QRect, b);
        putPanel(partial, older, announced);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(split());
        const QRect monitorA(0, 0, 960, 1080), monitorB(960, 0, 960, 1080);
        QTRY_COMPARE_WITH_TIMEOUT(workAreaOf(monitorA), a, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(workAreaOf(monitorB), b, 30000);
        restore();
        // Joined again, and the panel gone: the whole screen once more.
        QTRY_COMPARE_WITH_TIMEOUT(screen::metrics().workArea, QRect(0, 0, 1920, 1080), 30000);
    }

    // The panel moves its strip from B to A: the work area announced for the whole screen stays
    // the same, so the window manager may leave it be, and the list of clients stays too.
    void panelMovesItsStrip() {
        putPanel({0, 0, 30, 0, 0, 0, 0, 0, 960, 1919, 0, 0}, {}, QRect(0, 30, 1920, 1050));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(split());
        const QRect monitorA(0, 0, 960, 1080), monitorB(960, 0, 960, 1080);
        QTRY_COMPARE_WITH_TIMEOUT(workAreaOf(monitorB), QRect(960, 30, 960, 1050), 30000);
        QCOMPARE(workAreaOf(monitorA), monitorA);
        // The covers lay themselves out again when told.
        QSignalSpy told(&screen::watcher(), &screen::Watcher::changed);
        set32(m_x, m_panel, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL,
              {0, 0, 30, 0, 0, 0, 0, 0, 0, 959, 0, 0});
        sync(m_x);
        QTRY_COMPARE_WITH_TIMEOUT(workAreaOf(monitorA), QRect(0, 30, 960, 1050), 30000);
        QCOMPARE(workAreaOf(monitorB), monitorB);
        QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty(), 30000);
    }
};

QTEST_MAIN(TestScreenChanges)
#include "tst_screenChanges.moc"
