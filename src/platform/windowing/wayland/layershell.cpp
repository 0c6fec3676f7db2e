#include "platform/windowing/wayland/layershell.h"

#include "platform/windowing/wayland/ownQueue.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <vector>
#include <wayland-client.h>

namespace platform::wayland {
namespace {

// The layer surfaces live on a queue of their own: the first configure can be waited for.
struct Connection {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    zwlr_layer_shell_v1* shell = nullptr;
    unsigned version = 0;
    bool westonDesktop = false;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
    auto* c = static_cast<Connection*>(data);
    // Offered to every client, bound by weston's own panel and background only.
    if (std::strcmp(interface, "weston_desktop_shell") == 0)
        c->westonDesktop = true;
    if (c->shell || std::strcmp(interface, zwlr_layer_shell_v1_interface.name) != 0)
        return;
    c->version = std::min(version, 4u);
    c->shell = static_cast<zwlr_layer_shell_v1*>(
        wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, c->version));
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener{onGlobal, onGlobalRemove};

void* nativeResource(const char* name, QWindow* window) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? native->nativeResourceForWindow(name, window) : nullptr;
}

Connection& connection() {
    static Connection c;
    static bool asked = false;
    if (asked)
        return c;
    asked = true;
    const OwnQueue q = makeOwnQueue(registryListener, &c);
    c.display = q.display;
    c.queue = q.queue;
    if (c.shell)
        dispatchInEventLoop(q);
    return c;
}

void onConfigure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width,
                 uint32_t height) {
    static_cast<LayerWindow*>(data)->configured(serial, width, height);
}

void onClosed(void* data, zwlr_layer_surface_v1*) { static_cast<LayerWindow*>(data)->closed(); }

const zwlr_layer_surface_v1_listener surfaceListener{onConfigure, onClosed};

constexpr uint32_t kAllEdges =
    ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;

std::vector<LayerWindow*>& allLayerWindows() {
    static std::vector<LayerWindow*> all;
    return all;
}

} // namespace

bool layerShellAvailable() { return connection().shell != nullptr; }

unsigned layerShellVersion() { return connection().version; }

bool westonDesktopShell() { return connection().westonDesktop; }

LayerWindow::LayerWindow(QWidget* w, Kind kind) : QObject(w), m_widget(w), m_kind(kind) {
    setObjectName(QStringLiteral("pavonel-layer-window"));
    w->installEventFilter(this);
    allLayerWindows().push_back(this);
    // Made while the window is being shown.
    if (w->isVisible())
        showing();
}

void LayerWindow::showing() {
    // The native window exists now. Its wl_surface does too, unless an earlier hiding dropped
    // it; then the new one is there at the exposure. Qt may draw a window it has shown before
    // before it is exposed, so the role is given as early as possible.
    watchWindow();
    // Qt reads it when it gives the window a role, after this; a widget may have put its own
    // flags back on its window since the last showing.
    if (m_window)
        m_window->setFlag(Qt::BypassWindowManagerHint, true);
    if (!m_surface)
        attach();
    // Without its wl_surface yet, the window must not paint until it has the role: Qt may flush
    // a pending update between making the surface and exposing it, and a buffer committed before
    // the role makes the compositor end the connection.
    if (!m_surface && !m_updatesHeld && layerShellAvailable()) {
        m_updatesHeld = true;
        m_widget->setUpdatesEnabled(false);
    }
}

void LayerWindow::releaseUpdates() {
    if (!m_updatesHeld)
        return;
    m_updatesHeld = false;
    m_widget->setUpdatesEnabled(true);
}

void LayerWindow::watchWindow() {
    if (QWindow* window = m_widget->windowHandle(); window && window != m_window) {
        window->installEventFilter(this);
        m_window = window;
        // Before Qt drops the wl_surface on hiding; the role must go first.
        connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible)
                detach();
        });
    }
}

LayerWindow::~LayerWindow() {
    detach();
    std::erase(allLayerWindows(), this);
}

LayerWindow* LayerWindow::of(const QWidget* w) {
    return w->findChild<LayerWindow*>(QStringLiteral("pavonel-layer-window"),
                                      Qt::FindDirectChildrenOnly);
}

QScreen* LayerWindow::outputScreen() const {
    if (m_kind == Kind::Cover && m_screen)
        return m_screen;
    const QRect g = m_widget->geometry();
    if (QScreen* s = QGuiApplication::screenAt(g.center()))
        return s;
    return m_widget->screen();
}

bool LayerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::Show:
            showing();
            break;
        case QEvent::Hide:
            detach();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_surface && m_kind == Kind::Over) {
                place();
                wl_surface_commit(m_wlSurface);
            }
            break;
        default:
            break;
        }
        return false;
    }
    // Not taken off when the window is merely no longer exposed (Qt says so when frames stop
    // coming): the surface keeps its buffer, and a role given again would be refused.
    if (event->type() == QEvent::Expose) {
        QWindow* window = m_widget->windowHandle();
        if (window && window->isExposed() && !m_surface)
            attach();
    }
    return false;
}

void LayerWindow::place() {
    if (m_kind == Kind::Cover) {
        zwlr_layer_surface_v1_set_anchor(m_surface, kAllEdges);
        zwlr_layer_surface_v1_set_size(m_surface, 0, 0);
        // Over the panels too, not beside them.
        zwlr_layer_surface_v1_set_exclusive_zone(m_surface, -1);
        return;
    }
    const QRect g = m_widget->geometry();
    QScreen* s = outputScreen();
    const QPoint at = g.topLeft() - (s ? s->geometry().topLeft() : QPoint());
    zwlr_layer_surface_v1_set_anchor(m_surface, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    zwlr_layer_surface_v1_set_margin(m_surface, at.y(), 0, 0, at.x());
    zwlr_layer_surface_v1_set_size(m_surface, uint32_t(std::max(1, g.width())),
                                   uint32_t(std::max(1, g.height())));
    zwlr_layer_surface_v1_set_exclusive_zone(m_surface, 0);
}

void LayerWindow::attach() {
    Connection& c = connection();
    QWindow* window = m_widget->windowHandle();
    if (!c.shell || !window)
        return;
    m_wlSurface = static_cast<wl_surface*>(nativeResource("surface", window));
    if (!m_wlSurface)
        return; // comes with the exposure
    QScreen* s = outputScreen();
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* output =
        s ? static_cast<wl_output*>(native->nativeResourceForScreen("output", s)) : nullptr;
    m_surface = zwlr_layer_shell_v1_get_layer_surface(c.shell, m_wlSurface, output,
                                                      ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "pavonel");
    zwlr_layer_surface_v1_add_listener(m_surface, &surfaceListener, this);
    place();
    const Qt::WindowType type = m_widget->windowType();
    const bool wantsKeys = type != Qt::Popup && type != Qt::ToolTip;
    // Menus get their keys through the window they were opened from.
    if (wantsKeys)
        zwlr_layer_surface_v1_set_keyboard_interactivity(
            m_surface, c.version >= 4 ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND
                                      : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    // The role's first commit carries no buffer; Qt attaches one once this is configured.
    m_configured = false;
    wl_surface_commit(m_wlSurface);
    for (int i = 0; i < 4 && !m_configured && m_surface; ++i)
        if (wl_display_roundtrip_queue(c.display, c.queue) < 0)
            break;
    if (m_kind == Kind::Over)
        for (LayerWindow* other : allLayerWindows())
            if (other->m_kind == Kind::Cover)
                other->sendToBack();
    if (m_kind == Kind::Cover && m_configuredSize.isValid() && !m_configuredSize.isEmpty() &&
        m_configuredSize != m_widget->size())
        m_widget->resize(m_configuredSize);
    releaseUpdates();
}

void LayerWindow::detach() {
    if (!m_surface)
        return;
    zwlr_layer_surface_v1_destroy(m_surface);
    m_surface = nullptr;
    m_wlSurface = nullptr;
    m_configured = false;
    if (Connection& c = connection(); c.display)
        wl_display_flush(c.display);
}

void LayerWindow::configured(unsigned serial, unsigned width, unsigned height) {
    if (!m_surface)
        return;
    zwlr_layer_surface_v1_ack_configure(m_surface, serial);
    const bool first = !m_configured;
    m_configured = true;
    m_configuredSize = QSize(int(width), int(height));
    // An output that changed size while covered.
    if (!first && m_kind == Kind::Cover && !m_configuredSize.isEmpty() &&
        m_configuredSize != m_widget->size())
        m_widget->resize(m_configuredSize);
}

void LayerWindow::closed() {
    // The output went away: show the window again, on the output it belongs to now.
    detach();
    QPointer<QWidget> w = m_widget;
    QTimer::singleShot(0, m_widget, [w] {
        if (w && w->isVisible()) {
            w->hide();
            w->show();
        }
    });
}

void LayerWindow::sendToBack() {
    Connection& c = connection();
    if (!m_surface || !m_wlSurface || c.version < ZWLR_LAYER_SURFACE_V1_SET_LAYER_SINCE_VERSION)
        return;
    zwlr_layer_surface_v1_set_layer(m_surface, ZWLR_LAYER_SHELL_V1_LAYER_TOP);
    wl_surface_commit(m_wlSurface);
    zwlr_layer_surface_v1_set_layer(m_surface, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY);
    wl_surface_commit(m_wlSurface);
    wl_display_flush(c.display);
}

void LayerWindow::takeKeyboard() {
    Connection& c = connection();
    if (!m_surface || !m_wlSurface)
        return;
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        m_surface, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    wl_surface_commit(m_wlSurface);
    wl_display_roundtrip_queue(c.display, c.queue);
    if (c.version < 4 || !m_surface)
        return;
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        m_surface, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND);
    wl_surface_commit(m_wlSurface);
    wl_display_flush(c.display);
}

} // namespace platform::wayland

// Compiled here: CMake 3.25 leaves the moc file of an object library out of the targets that
// link it.
#include "moc_layershell.cpp"
