#pragma once

#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QSize>

class QWidget;
class QWindow;
struct wl_surface;
struct zwlr_layer_surface_v1;

// The layer-shell protocol of wlroots compositors (sway, Hyprland, KDE): surfaces placed in a
// layer of one output, the overlay layer lying above every window, panel and notification. Qt
// gives a window no shell role when it carries Qt::BypassWindowManagerHint (with
// QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT set), so its wl_surface can take this role instead.
namespace platform::wayland {

// True when the compositor offers the protocol; asks once.
bool layerShellAvailable();
// The version bound, 0 when there is none; keyboard focus on demand needs 4.
unsigned layerShellVersion();
// True under weston's desktop shell, which stacks new windows in a way of its own.
bool westonDesktopShell();

// Keeps one top-level widget an overlay layer surface each time its window is shown: the role is
// given when the window is first exposed, before Qt attaches a buffer, and goes when it is
// hidden (Qt makes a new wl_surface for the next showing).
class LayerWindow : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        // The whole of one output, panels included; takes the keys when it is shown or clicked.
        Cover,
        // At the window's own place and size (menus, dialogs over a cover).
        Over,
    };

    // Parented to w; also made while w is being shown. For Kind::Cover the output is set with
    // setScreen before showing.
    LayerWindow(QWidget* w, Kind kind);
    ~LayerWindow() override;

    static LayerWindow* of(const QWidget* w);

    Kind kind() const { return m_kind; }
    void setScreen(QScreen* s) { m_screen = s; }
    // Has its role and the compositor's first configure: it may take a buffer.
    bool isConfigured() const { return m_surface != nullptr && m_configured; }
    // Asks the compositor for the keyboard focus: given by the exclusive setting, which is then
    // dropped again at once so other windows can still take it.
    void takeKeyboard();
    // Puts this surface beneath the other overlay surfaces of its output. Compositors differ in
    // how they stack surfaces of one layer (sway draws the newest first, under the older ones):
    // a surface that changes layer is put back as the newest, and this is asked of the covers
    // each time another window of the program appears over them.
    void sendToBack();

    // Compositor events, from the listener.
    void configured(unsigned serial, unsigned width, unsigned height);
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showing();
    void watchWindow();
    void attach();
    void detach();
    void releaseUpdates();
    void place();
    QScreen* outputScreen() const;

    QWidget* m_widget;
    Kind m_kind;
    QPointer<QScreen> m_screen;
    zwlr_layer_surface_v1* m_surface = nullptr;
    wl_surface* m_wlSurface = nullptr;
    bool m_configured = false;
    QSize m_configuredSize;
    bool m_updatesHeld = false; // painting held back until the role is given
    QPointer<QWindow> m_window; // the native window watched for exposure
};

} // namespace platform::wayland
