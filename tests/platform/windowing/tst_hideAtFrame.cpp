// Windows hidden just as the compositor answers their last repaint, on a Wayland compositor:
// Qt's Wayland plugin handles that answer on a thread of its own, and a window going at that
// moment must not end the program. Each round repaints a window, asks the compositor for a
// frame event of the test's own on the same surface (sent in the same frame, right after Qt's)
// and hides the window the moment that event is read, while Qt's thread handles its own. That
// thread is slowed down where it lets go of the frame callback, as on a loaded machine, so the
// two meet every round rather than now and then.
#include "platform/windowing/wayland/layershell.h"
#include "platform/windowing/windowsystem.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <qpa/qplatformnativeinterface.h>
#include <thread>
#include <wayland-client.h>

namespace {
std::atomic_bool slowFrameThread = false;
} // namespace

// Found before libwayland's by the plugin, as the test exports its symbols.
extern "C" void wl_proxy_destroy(wl_proxy* proxy) {
    static const auto real =
        reinterpret_cast<void (*)(wl_proxy*)>(dlsym(RTLD_NEXT, "wl_proxy_destroy"));
    if (slowFrameThread && qApp && QThread::currentThread() != qApp->thread() &&
        std::strcmp(wl_proxy_get_class(proxy), "wl_callback") == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    real(proxy);
}

namespace {

// Counts the paints of the window it watches.
class Paints : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Another face at each paint, so each repaint is a new picture for the compositor.
class Painted : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        m_odd = !m_odd;
        QPainter(this).fillRect(rect(), m_odd ? Qt::darkCyan : Qt::darkMagenta);
    }

private:
    bool m_odd = false;
};

// A frame event of the test's own on window's surface, waited for on a queue of its own.
class OwnFrame {
public:
    OwnFrame() {
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        m_display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
        m_queue = wl_display_create_queue(m_display);
    }
    ~OwnFrame() { wl_event_queue_destroy(m_queue); }

    // False when no frame event came within a second.
    bool request(QWindow* window) {
        auto* surface = static_cast<wl_surface*>(
            QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", window));
        if (!surface)
            return false;
        auto* wrapper = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), m_queue);
        wl_callback* callback = wl_surface_frame(wrapper);
        wl_proxy_wrapper_destroy(wrapper);
        bool done = false;
        static const wl_callback_listener listener = {
            [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
        wl_callback_add_listener(callback, &listener, &done);
        wl_surface_commit(surface);
        QDeadlineTimer deadline(1000);
        while (!done && !deadline.hasExpired()) {
            if (wl_display_prepare_read_queue(m_display, m_queue) != 0) {
                wl_display_dispatch_queue_pending(m_display, m_queue);
                continue;
            }
            wl_display_flush(m_display);
            pollfd fd{wl_display_get_fd(m_display), POLLIN, 0};
            if (poll(&fd, 1, int(deadline.remainingTime())) > 0)
                wl_display_read_events(m_display);
            else
                wl_display_cancel_read(m_display);
            wl_display_dispatch_queue_pending(m_display, m_queue);
        }
        wl_callback_destroy(callback);
        return done;
    }

private:
    wl_display* m_display = nullptr;
    wl_event_queue* m_queue = nullptr;
};

constexpr int kRounds = 20;

} // namespace

class tst_HideAtFrame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        if (!native || !native->nativeResourceForIntegration("wl_display"))
            QSKIP("needs a Wayland compositor (tests/cover/run_under_sway.sh)");
        platform::windowSystem();
        slowFrameThread = true;
    }
    void cleanupTestCase() { slowFrameThread = false; }

    void hiddenAtTheFrameEvent_data() {
        QTest::addColumn<bool>("menu");
        QTest::newRow("window") << false;
        QTest::newRow("menu") << true;
    }

    void hiddenAtTheFrameEvent() {
        QFETCH(bool, menu);
        // An xdg-shell pop-up is shown only for a real click, which the test cannot give.
        if (menu && !platform::wayland::layerShellAvailable())
            QSKIP("pop-up menus are overlay surfaces only with the layer shell");
        QWidget cover;
        platform::windowSystem().makeCover(&cover);
        platform::windowSystem().coverMonitor(&cover, QGuiApplication::primaryScreen()->geometry());
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover, 30000));
        Painted window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 300, 200);
        QMenu popup(&cover);
        for (int i = 0; i < 5; ++i)
            popup.addAction(QStringLiteral("entry %1").arg(i));
        QWidget* shown = menu ? static_cast<QWidget*>(&popup) : &window;
        Paints paints;
        shown->installEventFilter(&paints);
        OwnFrame frame;
        for (int round = 0; round < kRounds; ++round) {
            if (menu)
                popup.popup(QPoint(200, 200));
            else
                window.show();
            QVERIFY(QTest::qWaitForWindowExposed(shown, 30000));
            QTRY_VERIFY2_WITH_TIMEOUT(paints.count > 0, qPrintable(QString::number(round)), 30000);
            const int before = paints.count;
            // A repaint that reaches the compositor: an entry highlighted, or a new face.
            if (menu)
                popup.setActiveAction(popup.actions().at(round % 5));
            else
                window.update();
            QTRY_VERIFY_WITH_TIMEOUT(paints.count > before, 30000);
            QVERIFY2(frame.request(shown->windowHandle()), qPrintable(QString::number(round)));
            shown->hide();
            paints.count = 0;
        }
    }
};

QTEST_MAIN(tst_HideAtFrame)
#include "tst_hideAtFrame.moc"
