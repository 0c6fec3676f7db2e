#include "platform/windowing/wayland/waylandwindows.h"

#include "platform/windowing/wayland/frameBeforeHide.h"
#include "platform/windowing/wayland/layershell.h"
#include "platform/windowing/wayland/pictureLayer_wayland.h"
#include "platform/windowing/wayland/spriteLayer_wayland.h"
#include "platform/windowing/window.h"
#include "xdg-shell-client-protocol.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <qpa/qplatformnativeinterface.h>
#include <unistd.h>
#include <vector>

namespace platform::wayland {
namespace {

const char* const kCoverProperty = "pavonelCover";
// The geometry of the output a cover asked for.
const char* const kOutputProperty = "pavonelOutput";

bool isCover(const QWidget* w) { return w->property(kCoverProperty).toBool(); }

// The cover whose native window this is, or nullptr.
QWidget* coverOf(const QWindow* window) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (isCover(top) && top->windowHandle() == window)
            return top;
    return nullptr;
}

// Opacity drawn by the program: the last child of a translucent cover, over everything else,
// scales the alpha of whatever was drawn beneath it in each repainted area.
class Dimmer : public QWidget {
public:
    explicit Dimmer(QWidget* cover) : QWidget(cover) {
        setObjectName(QStringLiteral("pavonel-dimmer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        cover->installEventFilter(this);
        setGeometry(cover->rect());
    }

    void setAlpha(std::uint8_t alpha) {
        m_alpha = alpha;
        setVisible(alpha < 255);
        raise();
        parentWidget()->update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        for (const QRect& r : event->region())
            p.fillRect(r, QColor(0, 0, 0, m_alpha));
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget()) {
            if (event->type() == QEvent::Resize)
                setGeometry(parentWidget()->rect());
            else if (event->type() == QEvent::ChildAdded && isVisible())
                QTimer::singleShot(0, this, [this] { raise(); });
        }
        return false;
    }

private:
    std::uint8_t m_alpha = 255;
};

// The widget watched when event is of type; nullptr for any other event or object. Each of the
// program-wide filters below opens with it.
QWidget* widgetOf(QObject* watched, const QEvent* event, QEvent::Type type) {
    return event->type() == type && watched->isWidgetType() ? static_cast<QWidget*>(watched)
                                                            : nullptr;
}

// Puts every window of the program that is not a cover above the covers, as an overlay
// surface at its own place.
class OverWatcher : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* w = widgetOf(watched, event, QEvent::Show);
        if (w && w->isWindow() && !isCover(w) && !LayerWindow::of(w) && w->windowHandle())
            new LayerWindow(w, LayerWindow::Kind::Over);
        return false;
    }
};

// Qt may fit a menu asked from a cover that is a pop-up (see KioskShell) into the screen of
// the cover that one belongs to, away from the click: it is put back where the pointer is, on
// the pop-up cover's output.
void keepOnPopupCover(QWidget* menu) {
    const QPoint pointer = QCursor::pos();
    QRect g = menu->geometry();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const QRect cover = top->geometry();
        if (!isCover(top) || top->windowType() != Qt::ToolTip || !top->isVisible() ||
            !cover.contains(pointer) || cover.contains(g))
            continue;
        g.moveTopLeft(pointer);
        if (g.right() > cover.right())
            g.moveRight(cover.right());
        if (g.bottom() > cover.bottom())
            g.moveBottom(cover.bottom());
        menu->move(g.topLeft());
        return;
    }
}

// Without the layer shell a pop-up is drawn just above the window it is transient for, and Qt
// gives a menu with no shown parent the cover that had the keys: over another output's cover it
// would lie beneath that one. A pop-up of the covers belongs to the cover of its own output.
class PopupParenter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Shown before the native window is mapped, when its role is given.
        QWidget* w = widgetOf(watched, event, QEvent::Show);
        if (!w)
            return false;
        const Qt::WindowType type = w->windowType();
        QWindow* handle = w->windowHandle();
        // A cover may be a pop-up itself, of the cover that has the keys.
        if (!w->isWindow() || (type != Qt::Popup && type != Qt::ToolTip) || !handle || isCover(w))
            return false;
        QWindow* parent = handle->transientParent();
        while (parent && !parent->isVisible())
            parent = parent->transientParent();
        // A pop-up of a dialog stays the dialog's.
        if (parent && !coverOf(parent))
            return false;
        keepOnPopupCover(w);
        const QPoint at = w->geometry().topLeft();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (isCover(top) && top->isVisible() && top->windowHandle() &&
                top->geometry().contains(at)) {
                // A pop-up of a pop-up cover would not be the topmost pop-up: it belongs to
                // the cover that one is a pop-up of.
                QWindow* owner = top->windowHandle();
                if (top->windowType() == Qt::ToolTip && owner->transientParent())
                    owner = owner->transientParent();
                if (handle->transientParent() != owner)
                    handle->setTransientParent(owner);
                break;
            }
        return false;
    }
};

// Weston's desktop shell puts a new window on the pointer's output, but lowers the full-screen
// windows of the output it has on record for that window, which for one that asked for no state
// is the first output: a dialog asked from another output's cover stays beneath that cover.
// Asking for the full-screen state on the output of the cover it belongs to (where the pointer
// is when a menu of that cover is used) and dropping it again before the first frame puts that
// output on record; the window is never shown full screen. Asked on no output, the shell would
// take the output of the surface under the pointer, and there is none while a closed menu's
// surface is being replaced.
class WestonDialogs : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Sent once Qt has given the window its role and sent its first commit, and before the
        // shell's first configure is read, to which Qt answers with the first frame.
        QWidget* w = widgetOf(watched, event, QEvent::ShowToParent);
        if (!w)
            return false;
        const Qt::WindowType type = w->windowType();
        if (w->isWindow() && type != Qt::Popup && type != Qt::ToolTip && !isCover(w) &&
            w->windowHandle())
            putOnCoverOutput(w->windowHandle());
        return false;
    }

private:
    static void putOnCoverOutput(QWindow* window) {
        QWindow* cover = window->transientParent();
        while (cover && !coverOf(cover))
            cover = cover->transientParent();
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        if (!cover || !cover->screen() || !native)
            return;
        auto* toplevel =
            static_cast<xdg_toplevel*>(native->nativeResourceForWindow("xdg_toplevel", window));
        auto* output =
            static_cast<wl_output*>(native->nativeResourceForScreen("output", cover->screen()));
        if (!toplevel || !output)
            return;
        xdg_toplevel_set_fullscreen(toplevel, output);
        xdg_toplevel_unset_fullscreen(toplevel);
    }
};

// A shell that gives every window its output (weston's kiosk shell) gives a dialog the whole
// output's size, but places it from the middle of the size it first had; and once a dialog is
// gone it gives the keys to no window until one is clicked or newly shown.
// Such a shell may also put every new window on the output the pointer is on, whatever output
// it asks for (weston's kiosk shell does, and a full-screen request on another output, sent
// again once mapped, moves nothing), but it draws a pop-up where the window it belongs to puts
// it, on any output. Once a cover is seen on another output than it asked for, the covers
// beside the one that takes the keys become pop-ups of that one, without a grab, each over its
// own output; the keys stay with that one.
class KioskShell : public QObject {
public:
    explicit KioskShell(QObject* parent) : QObject(parent) {
        // The keys are gone the moment the shell says so; the timer below is for a shell that
        // says nothing.
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) {
            if (!w && m_dialogGone.isValid())
                QTimer::singleShot(0, this, &KioskShell::keysBack);
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (QWidget* w = widgetOf(watched, event, QEvent::Resize))
            keepSize(w, static_cast<QResizeEvent*>(event));
        if (QWidget* w = widgetOf(watched, event, QEvent::Hide); w && isDialog(w))
            keysMayGo();
        if (QWidget* w = widgetOf(watched, event, QEvent::Show); w && w->isWindow() && isCover(w))
            coverShown(w);
        if (event->type() == QEvent::Expose && m_misplaces &&
            (watched == m_watchedKeyed || m_unshown.contains(watched))) {
            m_unshown.removeAll(watched);
            relayLater();
        }
        return false;
    }

    // The output a cover asked for has changed.
    void coverMoved(QWidget* w) {
        if (m_misplaces && (!isBeside(w) || isPopup(w)))
            relayLater();
    }

    // A cover was seen on another output than it asked for.
    bool misplaces() const { return m_misplaces; }

    // A cover that is a pop-up keeps out of the full-screen state: it has none.
    static bool isPopup(const QWidget* w) { return w->windowType() == Qt::ToolTip; }

private:
    static constexpr int kKeysBack = 300; // ms the shell is given to hand the keys back itself

    static bool isDialog(const QWidget* w) {
        const Qt::WindowType type = w->windowType();
        return w->isWindow() && type != Qt::Popup && type != Qt::ToolTip && !isCover(w) &&
               w->windowHandle();
    }

    // A cover shown beside the one that takes the keys, without taking them from it.
    static bool isBeside(const QWidget* w) {
        return isCover(w) && w->testAttribute(Qt::WA_ShowWithoutActivating);
    }

    static QRect askedOutput(const QWidget* w) { return w->property(kOutputProperty).toRect(); }

    static QWidget* keyedCover() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (isCover(top) && !isBeside(top) && top->isVisible())
                return top;
        return nullptr;
    }

    void keysMayGo() {
        m_dialogGone.start();
        QTimer::singleShot(kKeysBack, this, &KioskShell::keysBack);
    }

    void coverShown(QWidget* w) {
        QWindow* handle = w->windowHandle();
        if (!handle)
            return;
        if (!handle->property("pavonelWatched").toBool()) {
            handle->setProperty("pavonelWatched", true);
            QPointer<QWidget> cover = w;
            connect(handle, &QWindow::screenChanged, this, [this, cover](QScreen* s) {
                if (cover && cover->isVisible() && !isPopup(cover) && s &&
                    !askedOutput(cover).isEmpty() && s->geometry() != askedOutput(cover)) {
                    m_misplaces = true;
                    relayLater();
                }
            });
        }
        if (!isBeside(w)) {
            // Its pop-ups go before it: a shell may refuse a window that goes while a pop-up
            // of it is still there.
            if (handle != m_watchedKeyed) {
                // Its exposure reaches the program-wide filter above.
                m_watchedKeyed = handle;
                connect(handle, &QWindow::visibleChanged, this, [this, handle](bool visible) {
                    if (!visible && handle == m_watchedKeyed)
                        hidePopupsOf(handle);
                });
            }
            return;
        }
        if (m_misplaces)
            relayLater();
    }

    void hidePopupsOf(QWindow* keyed) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (isBeside(top) && isPopup(top) && top->isVisible() && top->windowHandle() &&
                top->windowHandle()->transientParent() == keyed)
                top->hide();
    }

    void relayLater() {
        if (m_relayPending)
            return;
        m_relayPending = true;
        QTimer::singleShot(0, this, [this] {
            m_relayPending = false;
            relay();
        });
    }

    // Each cover beside the keyed one becomes a pop-up of it over the output it asked for;
    // the output the keyed cover was put on instead is left to it, and the one it asked for
    // is taken by the cover that asked for that one.
    void relay() {
        QWidget* keyed = keyedCover();
        QWindow* parent = keyed ? keyed->windowHandle() : nullptr;
        // A pop-up needs a parent the shell has shown.
        const bool ready = parent && parent->isExposed() && parent->screen();
        std::erase_if(m_waiting, [](const QPointer<QWidget>& w) { return !w; });
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!isBeside(top) || askedOutput(top).isEmpty())
                continue;
            const bool waiting =
                std::find(m_waiting.begin(), m_waiting.end(), top) != m_waiting.end();
            if (!top->isVisible() && !waiting)
                continue;
            if (!ready) {
                if (top->isVisible()) {
                    if (!isPopup(top))
                        keysMayGo();
                    top->hide();
                    if (!waiting)
                        m_waiting.push_back(top);
                }
                continue;
            }
            QRect output = askedOutput(top);
            const QRect keyedAt = parent->screen()->geometry();
            if (output == keyedAt && askedOutput(keyed) != keyedAt && !askedOutput(keyed).isEmpty())
                output = askedOutput(keyed);
            // A pop-up is placed from the window it belongs to, as far from it as Qt has the
            // two apart.
            const QRect target(parent->geometry().topLeft() + output.topLeft() - keyedAt.topLeft(),
                               output.size());
            if (top->isVisible() && isPopup(top) && top->windowHandle() &&
                top->windowHandle()->transientParent() == parent &&
                (top->geometry() == target || m_unshown.contains(top->windowHandle())))
                continue;
            if (top->isVisible() && !isPopup(top))
                keysMayGo();
            top->hide();
            if (!isPopup(top))
                top->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
            top->setWindowState(Qt::WindowNoState);
            top->setGeometry(target);
            top->winId();
            top->windowHandle()->setTransientParent(parent);
            // Hidden again before the shell has configured it, its next surface could be
            // drawn on by the covers' layers while still unconfigured: it is moved only once
            // it has been shown.
            m_unshown.removeAll(nullptr);
            m_unshown.append(top->windowHandle());
            top->show();
        }
        if (ready)
            m_waiting.clear();
    }

    // A dialog given its output's whole size unasked keeps the size it had.
    static void keepSize(QWidget* w, const QResizeEvent* e) {
        if (!isDialog(w) || !w->screen() || e->oldSize().isEmpty() ||
            (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            return;
        // The frame Qt draws itself is part of what the shell sized.
        if (w->frameSize() == w->screen()->size() && e->oldSize() != e->size())
            w->setFixedSize(e->oldSize());
    }

    // With no window of the program's holding the keys once a dialog has gone, the cover the
    // user was at is shown anew: a window newly shown gets them.
    void keysBack() {
        if (!m_dialogGone.isValid() || m_dialogGone.elapsed() > 2 * kKeysBack)
            return;
        if (QGuiApplication::focusWindow() || QApplication::activeModalWidget() ||
            QApplication::activePopupWidget())
            return;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (isDialog(top) && top->isVisible())
                return;
        QWidget* cover = window::currentCover();
        if (!cover)
            return;
        m_dialogGone.invalidate();
        cover->hide();
        // Once the hiding has been handled: a wl_surface of its own, for a window of its own.
        QTimer::singleShot(0, cover, [cover] { cover->show(); });
    }

    QElapsedTimer m_dialogGone; // since a dialog was last hidden, until the keys came back
    bool m_misplaces = false;   // a cover was seen on another output than it asked for
    bool m_relayPending = false;
    QPointer<QWindow> m_watchedKeyed;
    std::vector<QPointer<QWidget>> m_waiting; // hidden until the keyed cover is shown
    QList<QPointer<QObject>> m_unshown;       // pop-up covers shown, not yet exposed
};

class WaylandWindowSystem : public WindowSystem {
public:
    WaylandWindowSystem() {
        waitForLastFrameBeforeHiding();
        if (!layerShellAvailable()) {
            qApp->installEventFilter(new PopupParenter(qApp));
            if (westonDesktopShell()) {
                qApp->installEventFilter(new WestonDialogs(qApp));
            } else {
                m_kiosk = new KioskShell(qApp);
                qApp->installEventFilter(m_kiosk);
            }
            return;
        }
        // Windows with this hint get no xdg-shell role from Qt; the layer shell gives theirs.
        qputenv("QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT", "1");
        // Layer surfaces have no frame, and Qt's check for drawing one loads the GL driver
        // (with a software one, some 45 MB of it resident) though every window is shared memory.
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
        qApp->installEventFilter(new OverWatcher(qApp));
    }

    void makeCover(QWidget* w) override {
        Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
        if (layerShellAvailable())
            flags |= Qt::BypassWindowManagerHint;
        w->setWindowFlags(flags);
        w->setProperty(kCoverProperty, true);
        if (layerShellAvailable() && !LayerWindow::of(w))
            new LayerWindow(w, LayerWindow::Kind::Cover);
    }

    void coverMonitor(QWidget* w, const QRect& geometry) override {
        if (geometry.isEmpty())
            return;
        QScreen* screen = nullptr;
        for (QScreen* s : QGuiApplication::screens())
            if (s->geometry() == geometry)
                screen = s;
        w->setProperty(kOutputProperty, geometry);
        if (KioskShell::isPopup(w)) {
            if (m_kiosk)
                m_kiosk->coverMoved(w);
            return;
        }
        // Where the shell puts a window whatever it asks, what Qt knows of the output the
        // cover was put on is what the pop-ups are placed from.
        if (m_kiosk && m_kiosk->misplaces() && w->isVisible()) {
            m_kiosk->coverMoved(w);
            return;
        }
        if (screen)
            w->setScreen(screen);
        w->setGeometry(geometry);
        if (LayerWindow* lw = LayerWindow::of(w))
            lw->setScreen(screen);
        else
            w->setWindowState(w->windowState() | Qt::WindowFullScreen);
    }

    // A cover is on an output or on none: the compositor places it.
    bool placesByGeometry() override { return false; }

    // The overlay layer lies above every window, and xdg-shell has no stacking request.
    void setTopmost(QWidget*) override {}

    void setOpacity(QWidget* w, std::uint8_t alpha) override {
        if (alpha == 0)
            alpha = 1;
        // The surface needs an alpha channel, which Qt gives only to a window not made yet;
        // the covers that can turn translucent ask before they are first shown. Covers that
        // never ask stay opaque surfaces, which the compositor draws for less.
        if (!w->testAttribute(Qt::WA_TranslucentBackground) && !w->windowHandle()) {
            w->setAttribute(Qt::WA_TranslucentBackground);
            // That also drops the window's own background; the face colour is drawn all the
            // same, and dimmed with the rest.
            w->setAttribute(Qt::WA_NoSystemBackground, false);
        }
        auto* dimmer =
            w->findChild<Dimmer*>(QStringLiteral("pavonel-dimmer"), Qt::FindDirectChildrenOnly);
        if (!dimmer) {
            if (alpha == 255)
                return;
            dimmer = new Dimmer(w);
        }
        dimmer->setAlpha(alpha);
    }

    // Layer surfaces have no taskbar entry; xdg-shell has no request for keeping out of one.
    void beforeMap(QWidget*) override {}

    // A cover newly first gets the keys once it is up; compositors differ in whether they give
    // a layer surface the focus on their own.
    void coversChanged(const std::vector<QWidget*>& covers) override {
        QWidget* first = covers.empty() ? nullptr : covers.front();
        if (first == m_first)
            return;
        m_first = first;
        if (first)
            QTimer::singleShot(0, first, [this, first] { focus(first); });
    }

    void focus(QWidget* w) override {
        if (!w || !w->isVisible())
            return;
        if (LayerWindow* lw = LayerWindow::of(w))
            lw->takeKeyboard();
        else
            WindowSystem::focus(w);
    }

    // Qt 6.4's Wayland teardown can wait forever: its event thread may end still counted as
    // a reader of the connection (a read the main thread prepared for it in the last turn of
    // the event loop), and its frame-event thread, woken by the compositor's answers to the
    // windows just destroyed, then waits in wl_display_read_events for that reader, which the
    // display's destructor in turn waits for. Nothing is left to save here; the compositor
    // frees what the connection held when it closes.
    void endProgram(int status) override {
        const bool flushed = std::fflush(nullptr) == 0;
        ::_exit(flushed ? status : 1);
    }

    // Buffers of the layer's own, on the window's surface or on one beneath it; else the
    // toolkit repaints at the compositor's next frame.
    std::unique_ptr<window::SpriteLayer> spriteLayer(QWidget* surface,
                                                     const QColor& background) override {
        if (auto layer = window::wayland::createSpriteLayer(surface, background))
            return layer;
        return window::SpriteLayer::byToolkit(surface, background,
                                              window::SpriteLayer::Repaint::AtNextFrame);
    }

    // The window drawn from one buffer the compositor keeps; else the toolkit paints.
    std::unique_ptr<window::PictureLayer> pictureLayer(QWidget* image) override {
        if (auto layer = window::wayland::createPictureLayer(image))
            return layer;
        return window::PictureLayer::byToolkit(image);
    }
    bool ownLayers() override { return true; }

private:
    QPointer<QWidget> m_first;
    KioskShell* m_kiosk = nullptr;
};

} // namespace

bool dimmed(const QWidget* window) {
    const auto* dimmer = window->findChild<const Dimmer*>(QStringLiteral("pavonel-dimmer"),
                                                          Qt::FindDirectChildrenOnly);
    return dimmer && !dimmer->isHidden();
}

std::unique_ptr<WindowSystem> makeWindowSystem() { return std::make_unique<WaylandWindowSystem>(); }

} // namespace platform::wayland
