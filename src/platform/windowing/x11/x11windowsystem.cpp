#include "platform/windowing/x11/x11windowsystem.h"

#include "platform/drawing/spriteLayer.h"
#include "platform/windowing/screen.h"
#include "platform/windowing/x11/shellOverview.h"
#include "platform/windowing/x11/x11drawing.h"
#include "platform/windowing/x11/x11pixels.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <set>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace platform::x11 {
namespace {

// The X server counts device pixels; Qt's geometry is in device-independent ones, which differ
// where Qt scales (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS, Xft.dpi with high-DPI scaling).
// A monitor's rectangle as Qt gives it, in the server's pixels.
QRect nativeMonitor(const QRect& logical) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry() == logical && s->handle())
            return s->handle()->geometry();
    // Qt scales each monitor about its own top-left corner, which both units share.
    const QScreen* s = QGuiApplication::screenAt(logical.center());
    const qreal f = s ? s->devicePixelRatio() : 1;
    return {logical.topLeft(), (QSizeF(logical.size()) * f).toSize()};
}

// A top-level widget's rectangle in the server's pixels.
QRect nativeGeometry(const QWidget* w) {
    const QWindow* handle = w->windowHandle();
    if (handle && handle->handle())
        return handle->handle()->geometry();
    return nativeMonitor(w->geometry());
}

// A rectangle in the server's pixels as Qt counts it on that monitor.
QRect logicalOf(const QRect& native, const QRect& logicalMonitor) {
    const QRect monitor = nativeMonitor(logicalMonitor);
    if (monitor.size() == logicalMonitor.size())
        return native;
    const qreal fx = qreal(logicalMonitor.width()) / monitor.width();
    const qreal fy = qreal(logicalMonitor.height()) / monitor.height();
    const QPoint o = monitor.topLeft();
    const auto x = [&](int v) { return o.x() + qRound((v - o.x()) * fx); };
    const auto y = [&](int v) { return o.y() + qRound((v - o.y()) * fy); };
    return QRect(QPoint(x(native.left()), y(native.top())),
                 QPoint(x(native.right() + 1) - 1, y(native.bottom() + 1) - 1));
}

template <class T> struct Freed {
    void operator()(T* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, Freed<T>>;

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_get_property_cookie_t askProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                      xcb_atom_t type) {
    return xcb_get_property(c, 0, w, property, type, 0, 4096);
}

// A property's 32-bit values; none when the window has no such property of that type.
std::optional<std::vector<std::uint32_t>>
values32(xcb_connection_t* c, xcb_get_property_cookie_t asked, xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, asked, nullptr));
    if (!reply || reply->format != 32 || reply->type != type)
        return std::nullopt;
    auto* data = static_cast<std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

// The same, empty when there is no such property.
std::vector<std::uint32_t> cardinalsOf(xcb_connection_t* c, xcb_get_property_cookie_t asked,
                                       xcb_atom_t type) {
    return values32(c, asked, type).value_or(std::vector<std::uint32_t>());
}

std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                     xcb_atom_t type) {
    return cardinalsOf(c, askProperty(c, w, property, type), type);
}

// A strip a client reserves along one edge of the root window: how deep it reaches in, and
// the span along the edge it takes, first to last pixel.
struct Reserved {
    int depth = 0, start = 0, end = 0;
};
enum Edge { Left, Right, Top, Bottom };
using Strut = std::array<Reserved, 4>; // by Edge

// A client's struts from its _NET_WM_STRUT_PARTIAL (depths left, right, top, bottom, then each
// edge's start and end), or else from the older _NET_WM_STRUT, which gives the depths only and
// reserves whole edges of a root window of that size. None when it has neither.
std::optional<Strut> parseStrut(const std::vector<std::uint32_t>& partial,
                                const std::vector<std::uint32_t>& older, const QSize& root) {
    std::array<std::uint32_t, 12> v;
    if (partial.size() >= 12) {
        std::copy_n(partial.begin(), 12, v.begin());
    } else if (older.size() >= 4) {
        const auto height = std::uint32_t(root.height() - 1);
        const auto width = std::uint32_t(root.width() - 1);
        v = {older[0], older[1], older[2], older[3], 0, height, 0, height, 0, width, 0, width};
    } else {
        return std::nullopt;
    }
    Strut strut;
    for (std::size_t e = Left; e <= Bottom; ++e)
        strut[e] = {int(v[e]), int(v[4 + 2 * e]), int(v[5 + 2 * e])};
    return strut;
}

// Qt has no flag for _NET_WM_STATE_SKIP_TASKBAR. It merges the states already on an unmapped
// window with its own when it maps it, so the state is put there, on Qt's own connection,
// just before each map.
void addSkipTaskbarState(xcb_connection_t* c, xcb_window_t window) {
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t wanted[] = {internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 internAtom(c, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE)
        return;
    std::vector<xcb_atom_t> atoms = cardinals(c, window, state, XCB_ATOM_ATOM);
    for (xcb_atom_t a : wanted)
        if (a != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), a) == atoms.end())
            atoms.push_back(a);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        uint32_t(atoms.size()), atoms.data());
    xcb_flush(c);
}

class X11WindowSystem : public QObject, public X11Drawing {
public:
    X11WindowSystem(xcb_connection_t* qt, xcb_connection_t* own) : m_qt(qt), m_c(own) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const xcb_query_extension_reply_t* shape = xcb_get_extension_data(m_c, &xcb_shape_id);
        m_shapes = shape && shape->present;
        m_activeWindow = internAtom(m_c, "_NET_ACTIVE_WINDOW");
        m_workArea = internAtom(m_c, "_NET_WORKAREA");
        m_clientList = internAtom(m_c, "_NET_CLIENT_LIST");
        m_currentDesktop = internAtom(m_c, "_NET_CURRENT_DESKTOP");
        m_strut = internAtom(m_c, "_NET_WM_STRUT");
        m_strutPartial = internAtom(m_c, "_NET_WM_STRUT_PARTIAL");
        m_pid = internAtom(m_c, "_NET_WM_PID");
        m_wmState = internAtom(m_c, "WM_STATE");
        m_wmCheck = internAtom(m_c, "_NET_SUPPORTING_WM_CHECK");
        m_frameExtents = internAtom(m_c, "_NET_FRAME_EXTENTS");
        m_gtkFrameExtents = internAtom(m_c, "_GTK_FRAME_EXTENTS");
        // XWayland names its outputs after itself.
        for (QScreen* s : QGuiApplication::screens())
            if (s->name().startsWith(QLatin1String("XWAYLAND")))
                m_overrideRedirect = false;
        // Windows mapped, moved or restacked on the root, and the window manager's notes there
        // (the active window, the work area).
        const std::uint32_t mask =
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_c), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &X11WindowSystem::readEvents);
        // Several events of one change are looked at once, straight after they came in.
        for (QTimer* t : {&m_restack, &m_focusCheck}) {
            t->setSingleShot(true);
            t->setInterval(0);
        }
        connect(&m_restack, &QTimer::timeout, this, &X11WindowSystem::restack);
        connect(&m_focusCheck, &QTimer::timeout, this, &X11WindowSystem::checkFocus);
        m_screenCheck.setInterval(1000);
        connect(&m_screenCheck, &QTimer::timeout, this, &X11WindowSystem::checkScreen);
        // Events read along with a reply of ours wait in xcb's queue, where the socket says
        // nothing of them; looking there costs no system call.
        connect(QCoreApplication::eventDispatcher(), &QAbstractEventDispatcher::aboutToBlock, this,
                &X11WindowSystem::readQueuedEvents);
    }
    ~X11WindowSystem() override { xcb_disconnect(m_c); }

    void beforeMap(QWidget* w) override {
        const auto id = xcb_window_t(w->winId());
        addSkipTaskbarState(m_qt, id);
        // A compositor casts the shadows of other override-redirect windows (menus) from a
        // cover too, onto the monitor beside it; a desktop's window has none.
        if (w->windowFlags() & Qt::BypassWindowManagerHint) {
            const xcb_atom_t desktop = internAtom(m_qt, "_NET_WM_WINDOW_TYPE_DESKTOP");
            xcb_change_property(m_qt, XCB_PROP_MODE_REPLACE, id,
                                internAtom(m_qt, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                                &desktop);
            xcb_flush(m_qt);
        }
    }

    void coversChanged(const std::vector<QWidget*>& covers) override {
        std::vector<QPointer<QWidget>> list(covers.begin(), covers.end());
        for (QWidget* w : covers) {
            // Focus changes of the covers, seen on this connection.
            const auto id = xcb_window_t(w->winId());
            if (m_watched.insert(id).second) {
                const std::uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
                xcb_change_window_attributes(m_c, id, XCB_CW_EVENT_MASK, &mask);
            }
        }
        m_covers = std::move(list);
        xcb_flush(m_c);
        m_restack.start();
        // Only mutter's screen is watched (see checkScreen).
        if (m_covers.empty())
            m_screenCheck.stop();
        else if (!m_screenCheck.isActive() && m_overrideRedirect && underMutter())
            m_screenCheck.start();
        if (m_covers.empty())
            m_overview.reset();
        else if (!m_overview && underMutter() && m_gnomeShell)
            m_overview = std::make_unique<ShellOverview>();
    }

    // The covers are override-redirect windows, as screen savers' are: no window manager moves,
    // iconifies, unmaps (workspaces, show desktop), resizes or restacks them, and none puts them
    // on a monitor of its choosing. What it cannot do is keep them on top and give them the
    // focus: restack and checkFocus do that.
    // Not on XWayland, where the Wayland compositor gives an override-redirect window no keys
    // after a pop-up has had them: there they stay the compositor's managed windows.
    void makeCover(QWidget* w) override {
        WindowSystem::makeCover(w);
        if (m_overrideRedirect)
            w->setWindowFlag(Qt::BypassWindowManagerHint, true);
        // Mutter casts a shadow from an override-redirect window onto the monitor beside it,
        // whatever its type or shape, but none from one with an alpha channel.
        if (m_overrideRedirect && underMutter())
            w->setAttribute(Qt::WA_TranslucentBackground);
    }

    // Steps drawn over a whole window with an alpha channel leave see-through trails: that
    // window keeps the screen's visual (on the animation's black the shadow does not show).
    std::unique_ptr<window::SpriteLayer> spriteLayer(QWidget* surface,
                                                     const QColor& background) override {
        if (surface->isWindow() && !surface->internalWinId() &&
            surface->testAttribute(Qt::WA_TranslucentBackground)) {
            surface->setAttribute(Qt::WA_TranslucentBackground, false);
            surface->setAttribute(Qt::WA_NoSystemBackground, false);
        }
        return X11Drawing::spriteLayer(surface, background);
    }

    void coverMonitor(QWidget* w, const QRect& geometry) override {
        if (!m_overrideRedirect)
            return WindowSystem::coverMonitor(w, geometry);
        if (geometry.isEmpty())
            return;
        if (QWindow* handle = w->windowHandle())
            for (QScreen* s : QGuiApplication::screens())
                if (s->geometry() == geometry)
                    handle->setScreen(s);
        w->setGeometry(geometry);
    }

    void focus(QWidget* w) override {
        if (!w || !w->isVisible())
            return;
        // The window manager hears of it (it raises the window and marks it active) ...
        w->activateWindow();
        // ... and the focus is there at once, whatever it makes of the request. This is no
        // grab: the next click or the window manager's keys move the focus as ever.
        const auto id = xcb_window_t(w->winId());
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
        // An X server inside a Wayland compositor (XWayland) gets the keys only where the
        // compositor sends them: it hears the request that a pager would make.
        askActive(id);
        xcb_flush(m_c);
    }

    std::optional<QRect> workArea(const QRect& monitor) override {
        if (!m_strutsKnown)
            readStruts();
        const QRect native = nativeMonitor(monitor);
        if (m_strutsExplainWorkArea)
            return logicalOf(areaLeftBy(native), monitor);
        // Qt gives a monitor the whole of it when there are several; its share of the
        // announced area is the best there is then.
        if (m_announced.isValid())
            return logicalOf(m_announced & native, monitor);
        return std::nullopt;
    }

private:
    // What the struts of the clients leave of rect.
    QRect areaLeftBy(const QRect& monitor) const {
        QRect area = monitor;
        for (const Strut& s : m_struts) {
            // Each strut reserves a strip along one edge of the root window; it takes from the
            // monitor only where the strip lies on it.
            const Reserved &l = s[Left], &r = s[Right], &t = s[Top], &b = s[Bottom];
            if (l.depth && QRect(0, l.start, l.depth, l.end - l.start + 1).intersects(monitor))
                area.setLeft(std::max(area.left(), l.depth));
            if (r.depth && QRect(m_rootWidth - r.depth, r.start, r.depth, r.end - r.start + 1)
                               .intersects(monitor))
                area.setRight(std::min(area.right(), m_rootWidth - r.depth - 1));
            if (t.depth && QRect(t.start, 0, t.end - t.start + 1, t.depth).intersects(monitor))
                area.setTop(std::max(area.top(), t.depth));
            if (b.depth && QRect(b.start, m_rootHeight - b.depth, b.end - b.start + 1, b.depth)
                               .intersects(monitor))
                area.setBottom(std::min(area.bottom(), m_rootHeight - b.depth - 1));
        }
        return area;
    }

    void readEvents() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
            handle(e);
            std::free(e);
        }
        if (xcb_connection_has_error(m_c))
            m_notifier->setEnabled(false);
    }

    void readQueuedEvents() {
        while (xcb_generic_event_t* e = xcb_poll_for_queued_event(m_c)) {
            handle(e);
            std::free(e);
        }
    }

    void handle(xcb_generic_event_t* e) {
        switch (e->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY: {
            // A dialog's frame moved: its hole follows at once, before the restack looks at
            // every window again.
            auto* c = reinterpret_cast<xcb_configure_notify_event_t*>(e);
            if (c->window == m_clipNudge)
                break;
            if (const auto f = m_holeInFrame.find(c->window); f != m_holeInFrame.end()) {
                m_holes[f->second.first] = f->second.second.translated(c->x, c->y);
                cutHoles();
            }
            if (!m_covers.empty())
                m_restack.start();
            break;
        }
        case XCB_UNMAP_NOTIFY:
            closeHole(reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window);
            if (!m_covers.empty())
                m_restack.start();
            break;
        case XCB_MAP_NOTIFY:
        case XCB_CIRCULATE_NOTIFY:
            if (!m_covers.empty())
                m_restack.start();
            break;
        case XCB_CREATE_NOTIFY:
            // A new child of the root: nothing known of an old window of that id holds for it.
            forget(reinterpret_cast<xcb_create_notify_event_t*>(e)->window);
            m_tops.insert(reinterpret_cast<xcb_create_notify_event_t*>(e)->window);
            break;
        case XCB_DESTROY_NOTIFY: {
            const xcb_window_t w = reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window;
            closeHole(w);
            m_holeWatched.erase(w);
            forget(w);
            m_tops.erase(w);
            if (!m_covers.empty())
                m_restack.start();
            break;
        }
        case XCB_REPARENT_NOTIFY:
            reparented(*reinterpret_cast<xcb_reparent_notify_event_t*>(e));
            if (!m_covers.empty())
                m_restack.start();
            break;
        case XCB_FOCUS_OUT: {
            auto* f = reinterpret_cast<xcb_focus_out_event_t*>(e);
            // A grab (a menu, the window manager's window switcher) leaves the focus where it
            // is; a move to a window inside the cover is no loss.
            if (f->mode == XCB_NOTIFY_MODE_GRAB || f->mode == XCB_NOTIFY_MODE_UNGRAB ||
                f->detail == XCB_NOTIFY_DETAIL_INFERIOR)
                break;
            m_focusCheck.start();
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            if (m_holeWatched.count(p->window)) {
                // A dialog's borders or its toolkit's shadow changed: its hole is measured anew.
                if ((p->atom == m_frameExtents || p->atom == m_gtkFrameExtents) &&
                    !m_covers.empty())
                    m_restack.start();
                break;
            }
            if (p->window != m_root) {
                // A panel moved or resized its strip: the window manager need not announce a
                // new work area when the whole of it stays the same.
                if (p->atom == m_strut || p->atom == m_strutPartial) {
                    m_strutsKnown = false;
                    screen::notifyChanged();
                }
                break;
            }
            if (p->atom == m_wmCheck)
                m_wmKnown = false;
            if (p->atom == m_activeWindow && !m_covers.empty())
                m_focusCheck.start();
            if (p->atom == m_clientList || p->atom == m_workArea || p->atom == m_currentDesktop) {
                m_strutsKnown = false;
                screen::workAreaMayHaveChanged();
            }
            // The window manager changes the work area when panels come, go or move.
            if (p->atom == m_workArea || p->atom == m_currentDesktop)
                screen::notifyChanged();
            break;
        }
        default:
            break;
        }
    }

    // What is known of a window that went (or of an old one of a new window's id), and of the
    // windows inside it.
    void forget(xcb_window_t w) {
        std::erase_if(m_frames, [&](const auto& f) { return f.first == w || f.second == w; });
        m_ownFrames.erase(w);
        m_clientFrames.erase(w);
    }

    // A window moved into another or out to the root (a window manager framing a client, or
    // letting it go as it ends or restarts). What was known of the windows that took part is
    // kept where it still holds, so that the restack this calls for asks the server no more
    // than it must: i3's restart lets every client go and frames it anew at once, and each
    // round trip leaves another program's window above the covers that much longer.
    void reparented(const xcb_reparent_notify_event_t& r) {
        const xcb_window_t w = r.window;
        const bool wasTop = m_tops.count(w) > 0;
        const bool intoTop = r.parent != m_root && m_tops.count(r.parent) > 0;
        if (!(r.parent == m_root || (wasTop && intoTop))) {
            // Somewhere deeper: which frame holds what is asked again.
            m_frames.clear();
            m_ownFrames.clear();
            m_clientFrames.clear();
            if (wasTop)
                m_tops.erase(w);
            return;
        }
        const auto known = m_frames.find(w);
        const xcb_window_t oldTop = known != m_frames.end() ? known->second : w;
        std::erase_if(m_frames, [&](const auto& f) {
            return f.first == w || f.second == w || f.second == oldTop;
        });
        if (r.parent == m_root) {
            // Out to the root: whether it holds a window of the program's is still known.
            m_tops.insert(w);
            return;
        }
        m_tops.erase(w);
        m_ownFrames.erase(r.parent);
        m_clientFrames.erase(r.parent);
        const auto own = m_ownFrames.find(w);
        if (own == m_ownFrames.end() || own->second != XCB_WINDOW_NONE)
            return;
        // Another program's window that stood on the root went into a frame: the frame holds
        // nothing of the program's, and only a window manager frames a client (a screen
        // locker's window holds none).
        m_ownFrames[r.parent] = XCB_WINDOW_NONE;
        if (!r.override_redirect)
            m_clientFrames.insert(r.parent);
    }

    // The program's windows shown now, by X11 id.
    std::set<xcb_window_t> ownWindows() const {
        std::set<xcb_window_t> ids;
        for (QWindow* w : QGuiApplication::allWindows())
            if (w->handle() && w->isVisible())
                ids.insert(xcb_window_t(w->winId()));
        return ids;
    }

    // The child of the root that holds w: a window manager's frame, or w itself.
    xcb_window_t frameOf(xcb_window_t w) {
        const auto known = m_frames.find(w);
        if (known != m_frames.end())
            return known->second;
        xcb_window_t at = w;
        for (int depth = 0; depth < 8; ++depth) {
            Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_c, xcb_query_tree(m_c, at), nullptr));
            if (!tree)
                return w;
            if (tree->parent == m_root || tree->parent == XCB_WINDOW_NONE)
                break;
            at = tree->parent;
        }
        m_frames[w] = at;
        return at;
    }

    // Whether the child of the root frame holds a window of this process: one of Qt's, or one
    // that a toolkit of its own put up (GTK's file chooser through the platform theme), known by
    // its _NET_WM_PID. Looked at once per frame.
    // Returns that window, or none.
    xcb_window_t ownClient(xcb_window_t frame,
                           const std::map<xcb_window_t, xcb_window_t>& qtFrames) {
        if (const auto qt = qtFrames.find(frame); qt != qtFrames.end())
            return qt->second;
        const auto known = m_ownFrames.find(frame);
        if (known != m_ownFrames.end())
            return known->second;
        // The client lies at most a few levels down (frame, wrapper, client).
        xcb_window_t own = XCB_WINDOW_NONE;
        std::vector<xcb_window_t> level{frame}, seen;
        for (int depth = 0; depth < 3 && own == XCB_WINDOW_NONE && !level.empty(); ++depth) {
            seen.insert(seen.end(), level.begin(), level.end());
            std::vector<xcb_get_property_cookie_t> pids;
            std::vector<xcb_query_tree_cookie_t> trees;
            for (xcb_window_t w : level) {
                pids.push_back(xcb_get_property(m_c, 0, w, m_pid, XCB_ATOM_CARDINAL, 0, 1));
                trees.push_back(xcb_query_tree(m_c, w));
            }
            std::vector<xcb_window_t> next;
            for (std::size_t k = 0; k < level.size(); ++k) {
                Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(m_c, pids[k], nullptr));
                if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) == 4 &&
                    *static_cast<std::uint32_t*>(xcb_get_property_value(pid.get())) ==
                        std::uint32_t(QCoreApplication::applicationPid()))
                    own = level[k];
                Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c, trees[k], nullptr));
                if (tree) {
                    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
                    next.insert(next.end(), kids,
                                kids + xcb_query_tree_children_length(tree.get()));
                }
            }
            level = std::move(next);
        }
        m_ownFrames[frame] = own;
        // None of the windows looked at is the program's: known so when the window manager lets
        // one go to the root or frames it anew.
        if (own == XCB_WINDOW_NONE)
            for (xcb_window_t w : seen)
                m_ownFrames.emplace(w, XCB_WINDOW_NONE);
        return own;
    }

    // The children of the root that hold the covers shown now, the monitors those take, and the
    // children that hold the program's windows, each with the window it holds.
    struct Ours {
        std::set<xcb_window_t> coverFrames;
        std::vector<QRect> coverRects;
        std::map<xcb_window_t, xcb_window_t> qtFrames;
    };

    // Nothing when no cover is shown.
    Ours ourWindows() {
        Ours ours;
        for (const auto& c : m_covers)
            if (c && c->isVisible()) {
                ours.coverFrames.insert(frameOf(xcb_window_t(c->winId())));
                ours.coverRects.push_back(nativeGeometry(c));
            }
        if (!ours.coverFrames.empty())
            ours.qtFrames = framesOf(ownWindows());
        return ours;
    }

    // The children of the root that hold windows, with the window each holds.
    std::map<xcb_window_t, xcb_window_t> framesOf(const std::set<xcb_window_t>& windows) {
        std::map<xcb_window_t, xcb_window_t> frames;
        for (xcb_window_t w : windows)
            frames[frameOf(w)] = w;
        return frames;
    }

    // The children of the root, bottom to top; none when the server gives no tree.
    std::optional<std::vector<xcb_window_t>> rootChildren() {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr));
        if (!tree)
            return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        return std::vector<xcb_window_t>(children,
                                         children + xcb_query_tree_children_length(tree.get()));
    }

    // What a child of the root is to the covers. Beneath: another program's window that they
    // must hide. Other: one that need not lie beneath them (unmapped, beside them, or another
    // program's override-redirect window over a whole cover that is no window manager's frame,
    // as a screen locker's is).
    enum Kind { Other, Cover, Own, Beneath };

    // Each child of the root by its kind. Every request first, then the replies: one round
    // trip for all the windows. The program's managed windows go into dialogs, by client,
    // with their frame's rectangle.
    std::vector<Kind> classify(const std::vector<xcb_window_t>& children, const Ours& ours,
                               std::map<xcb_window_t, QRect>& dialogs) {
        m_overrides.clear();
        m_frameOfDialog.clear();
        struct Child {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_geometry_cookie_t geometry;
        };
        std::vector<Child> asked;
        asked.reserve(children.size());
        for (xcb_window_t w : children)
            asked.push_back({xcb_get_window_attributes(m_c, w), xcb_get_geometry(m_c, w)});
        std::vector<Kind> kinds(children.size(), Other);
        for (std::size_t i = 0; i < children.size(); ++i) {
            Reply<xcb_get_window_attributes_reply_t> attr(
                xcb_get_window_attributes_reply(m_c, asked[i].attributes, nullptr));
            Reply<xcb_get_geometry_reply_t> geo(
                xcb_get_geometry_reply(m_c, asked[i].geometry, nullptr));
            kinds[i] = kindOf(children[i], attr.get(), geo.get(), ours, dialogs);
        }
        return kinds;
    }

    Kind kindOf(xcb_window_t child, const xcb_get_window_attributes_reply_t* attr,
                const xcb_get_geometry_reply_t* geo, const Ours& ours,
                std::map<xcb_window_t, QRect>& dialogs) {
        if (ours.coverFrames.count(child))
            return Cover;
        if (!attr || !geo || attr->map_state != XCB_MAP_STATE_VIEWABLE ||
            attr->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            return Other;
        const QRect r(geo->x, geo->y, geo->width + 2 * geo->border_width,
                      geo->height + 2 * geo->border_width);
        const std::vector<QRect>& covers = ours.coverRects;
        if (std::none_of(covers.begin(), covers.end(),
                         [&](const QRect& c) { return c.intersects(r); }))
            return Other;
        if (const xcb_window_t client = ownClient(child, ours.qtFrames)) {
            // Managed: in a frame (some window managers' frames are override-redirect
            // themselves, as i3's are), or without one where none reparents. A menu is
            // override-redirect and its own frame.
            if (client != child || !attr->override_redirect)
                dialogs[client] = r;
            m_frameOfDialog[client] = child;
            return Own;
        }
        if (!attr->override_redirect)
            return Beneath;
        if (std::none_of(covers.begin(), covers.end(),
                         [&](const QRect& c) { return r.contains(c); })) {
            m_overrides[child] = r;
            return Beneath;
        }
        // i3's frames are override-redirect: one over a whole monitor holds another program's
        // full-screen window.
        return holdsClient(child) ? Beneath : Other;
    }

    // Whether a window a level or two below the child of the root is a managed client (has
    // WM_STATE): the child is then a window manager's frame. A screen locker's window holds
    // none. Only a yes is kept, as a window manager may set WM_STATE after reparenting.
    bool holdsClient(xcb_window_t frame) {
        if (m_clientFrames.count(frame))
            return true;
        std::vector<xcb_window_t> level{frame};
        for (int depth = 0; depth < 2 && !level.empty(); ++depth) {
            std::vector<xcb_query_tree_cookie_t> trees;
            for (xcb_window_t w : level)
                trees.push_back(xcb_query_tree(m_c, w));
            std::vector<xcb_window_t> kids;
            for (const auto& t : trees) {
                Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c, t, nullptr));
                if (tree) {
                    const xcb_window_t* k = xcb_query_tree_children(tree.get());
                    kids.insert(kids.end(), k, k + xcb_query_tree_children_length(tree.get()));
                }
            }
            std::vector<xcb_get_property_cookie_t> states;
            for (xcb_window_t k : kids)
                states.push_back(
                    xcb_get_property(m_c, 0, k, m_wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0));
            bool managed = false;
            for (const auto& st : states) {
                Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(m_c, st, nullptr));
                managed = managed || (state && state->type != XCB_ATOM_NONE);
            }
            if (managed) {
                m_clientFrames.insert(frame);
                return true;
            }
            level = std::move(kids);
        }
        return false;
    }

    // Where the covers stand among the children of the root (by their index, bottom to top),
    // and what is out of place.
    struct Order {
        bool anyCover = false;
        int highestBeneath = -1;
        int lowestOwn = -1;     // the lowest own window above every window that must lie beneath
        bool coverLow = false;  // a cover below a window that must lie beneath the covers
        bool coverHigh = false; // a cover above that lowest own window
        // Own windows below a window that must lie beneath the covers: the window manager is
        // asked to raise them, and the covers go above that window all the same.
        bool ownHidden = false;

        bool outOfPlace() const { return anyCover && (coverLow || coverHigh || ownHidden); }
    };

    static Order orderOf(const std::vector<Kind>& kinds) {
        const int count = int(kinds.size());
        Order o;
        int lowestCover = count, highestCover = -1;
        for (int i = 0; i < count; ++i) {
            if (kinds[i] == Beneath)
                o.highestBeneath = i;
            if (kinds[i] == Cover) {
                lowestCover = std::min(lowestCover, i);
                highestCover = i;
            }
        }
        o.anyCover = highestCover >= 0;
        for (int i = o.highestBeneath + 1; i < count && o.lowestOwn < 0; ++i)
            if (kinds[i] == Own)
                o.lowestOwn = i;
        for (int i = 0; i < o.highestBeneath; ++i)
            o.ownHidden = o.ownHidden || kinds[i] == Own;
        o.coverLow = lowestCover < o.highestBeneath;
        o.coverHigh = o.lowestOwn >= 0 && highestCover > o.lowestOwn;
        return o;
    }

    // The covers go just above the highest window that must lie beneath them, else just below
    // the lowest of the program's own, else on top.
    void moveCovers(const Order& o, const std::vector<xcb_window_t>& children,
                    const std::set<xcb_window_t>& coverFrames) {
        if (!o.coverLow && !o.coverHigh)
            return;
        if (!m_overrideRedirect) {
            // A request the compositor carries out as it sees fit.
            const std::uint32_t top = XCB_STACK_MODE_ABOVE;
            for (const auto& c : m_covers)
                if (c && c->isVisible())
                    xcb_configure_window(m_c, xcb_window_t(c->winId()),
                                         XCB_CONFIG_WINDOW_STACK_MODE, &top);
            return;
        }
        std::uint32_t values[2];
        std::uint16_t mask = XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE;
        if (o.highestBeneath >= 0) {
            values[0] = children[std::size_t(o.highestBeneath)];
            values[1] = XCB_STACK_MODE_ABOVE;
        } else if (o.lowestOwn >= 0) {
            values[0] = children[std::size_t(o.lowestOwn)];
            values[1] = XCB_STACK_MODE_BELOW;
        } else {
            mask = XCB_CONFIG_WINDOW_STACK_MODE;
            values[0] = XCB_STACK_MODE_ABOVE;
        }
        for (xcb_window_t c : coverFrames)
            if (c != values[0])
                xcb_configure_window(m_c, c, mask, values);
    }

    // Puts the covers above every other window and beneath the program's own (dialogs, menus,
    // GTK's file chooser). The covers are the only windows here whose place no window manager
    // takes over, so they are what moves: just above the highest window that must lie beneath
    // them. A window of another program that covers a whole monitor without the window
    // manager (a screen locker's, a screensaver's) stays above them.
    void restack() {
        const Ours ours = ourWindows();
        if (ours.coverFrames.empty())
            return;
        const std::optional<std::vector<xcb_window_t>> children = rootChildren();
        if (!children)
            return;
        m_tops = std::set<xcb_window_t>(children->begin(), children->end());
        std::map<xcb_window_t, QRect> dialogs;
        const std::vector<Kind> kinds = classify(*children, ours, dialogs);
        showDialogsThrough(dialogs, beneathCovers(*children, kinds, ours));
        activateNew(dialogs);
        const Order o = orderOf(kinds);
        if (underMutter())
            bringToFront(*children, kinds);
        if (!o.outOfPlace())
            return;
        pace();
        moveCovers(o, *children, ours.coverFrames);
        if (o.ownHidden)
            raiseOwnDialogs();
        m_focusCheck.start();
        xcb_flush(m_c);
    }

    // What shows of a dialog on screen, in root coordinates: its client with the window
    // manager's borders (_NET_FRAME_EXTENTS) and without the see-through margins a toolkit
    // draws its own shadow in (_GTK_FRAME_EXTENTS). A frame's invisible borders for resizing
    // are no part of it. The frame's rectangle when the client cannot be asked.
    QRect visibleFrame(xcb_window_t client, const QRect& frame) {
        const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(m_c, client);
        const xcb_translate_coordinates_cookie_t at =
            xcb_translate_coordinates(m_c, client, m_root, 0, 0);
        const xcb_get_property_cookie_t wm =
            askProperty(m_c, client, m_frameExtents, XCB_ATOM_CARDINAL);
        const xcb_get_property_cookie_t toolkit =
            askProperty(m_c, client, m_gtkFrameExtents, XCB_ATOM_CARDINAL);
        Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(m_c, geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(m_c, at, nullptr));
        const std::vector<std::uint32_t> borders = cardinalsOf(m_c, wm, XCB_ATOM_CARDINAL);
        const std::vector<std::uint32_t> margins = cardinalsOf(m_c, toolkit, XCB_ATOM_CARDINAL);
        if (!geo || !origin)
            return frame;
        QRect r(origin->dst_x, origin->dst_y, geo->width, geo->height);
        // left, right, top, bottom
        if (borders.size() == 4)
            r.adjust(-int(borders[0]), -int(borders[2]), int(borders[1]), int(borders[3]));
        if (margins.size() == 4)
            r.adjust(int(margins[0]), int(margins[2]), -int(margins[1]), -int(margins[3]));
        return r.intersected(frame);
    }

    // The program's windows that lie beneath a cover in the X stacking: a window manager keeps
    // its panels (icewm's taskbar) and windows in the above state above every dialog, and the
    // covers go above those.
    std::set<xcb_window_t> beneathCovers(const std::vector<xcb_window_t>& children,
                                         const std::vector<Kind>& kinds, const Ours& ours) {
        std::set<xcb_window_t> beneath;
        const auto top = std::find(kinds.rbegin(), kinds.rend(), Cover);
        const std::ptrdiff_t highestCover = (kinds.rend() - top) - 1; // -1: none
        for (std::ptrdiff_t i = 0; i < highestCover; ++i)
            if (kinds[std::size_t(i)] == Own)
                if (const xcb_window_t client = ownClient(children[std::size_t(i)], ours.qtFrames))
                    beneath.insert(client);
        return beneath;
    }

    // A dialog of the program's that a cover would hide is seen through a hole cut in each
    // cover exactly where the dialog shows, while it is open; the hole follows the frame as the
    // window manager moves it and closes when the dialog goes. A compositing manager draws
    // override-redirect windows (the covers) above every window it manages, whatever their
    // stacking, so there every dialog has one; elsewhere only those the window manager keeps
    // beneath a window the covers must hide. This works for any toolkit's dialog (GTK's file
    // chooser too) and leaves the window manager's focus, moving and Alt+F4 to it.
    void showDialogsThrough(const std::map<xcb_window_t, QRect>& dialogs,
                            const std::set<xcb_window_t>& beneath) {
        const bool all = m_overrideRedirect && m_shapes && !dialogs.empty() && composites();
        m_holes.clear();
        m_holeInFrame.clear();
        for (const auto& [d, frame] : dialogs)
            if (all || (m_overrideRedirect && m_shapes && beneath.count(d))) {
                const QRect hole = visibleFrame(d, frame);
                m_holes[d] = hole;
                // Its own unmap comes before the window manager's of its frame.
                if (m_holeWatched.insert(d).second) {
                    const std::uint32_t mask =
                        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(m_c, d, XCB_CW_EVENT_MASK, &mask);
                }
                if (const auto f = m_frameOfDialog.find(d); f != m_frameOfDialog.end())
                    m_holeInFrame[f->second] = {d, hole.translated(-frame.topLeft())};
            }
        cutHoles();
    }

    // A dialog going, or its frame: its hole closes at once, before the restack looks at every
    // window again.
    void closeHole(xcb_window_t w) {
        xcb_window_t dialog = w;
        if (const auto f = m_holeInFrame.find(w); f != m_holeInFrame.end()) {
            dialog = f->second.first;
            m_holeInFrame.erase(f);
        }
        if (m_holes.erase(dialog))
            cutHoles();
    }

    // Each cover's shape: the whole cover but for the holes.
    void cutHoles() {
        bool changed = false;
        for (const auto& c : m_covers) {
            if (!c || !c->internalWinId())
                continue;
            const auto id = xcb_window_t(c->winId());
            const QRect r = nativeGeometry(c);
            const QRegion whole(QRect(QPoint(), r.size()));
            QRegion shown = whole;
            for (const auto& [d, h] : m_holes)
                shown -= h.translated(-r.topLeft());
            const auto was = m_shaped.find(id);
            const QRegion before = was == m_shaped.end() ? whole : was->second;
            if (shown == before)
                continue;
            // A shape of the whole window rather than none, once no hole is left (the size it
            // follows is the cover's own, looked at each time): mutter goes on clipping a window
            // to the last shape it had when the shape is taken away, for seconds.
            m_shaped[id] = shown;
            std::vector<xcb_rectangle_t> rects;
            for (const QRect& p : shown)
                rects.push_back({std::int16_t(p.x()), std::int16_t(p.y()), std::uint16_t(p.width()),
                                 std::uint16_t(p.height())});
            xcb_shape_rectangles(m_c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                                 XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, uint32_t(rects.size()),
                                 rects.data());
            redraw(id, shown - before);
            changed = true;
        }
        if (!changed)
            return;
        if (composites())
            recomputeClips();
        xcb_flush(m_c);
    }

    // Marco's compositor never asks to hear of an override-redirect window's shape changing:
    // it reads the covers' shapes again only once some window moves, is restacked or unmapped,
    // and till then clips what lies beneath a cover by the shape it read last. A hidden window
    // of the program's own is moved one pixel, off screen, for that.
    void recomputeClips() {
        if (m_clipNudge == XCB_WINDOW_NONE) {
            m_clipNudge = xcb_generate_id(m_c);
            const std::uint32_t overrideRedirect = 1;
            xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_clipNudge, m_root, -2, -2, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                              XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        }
        m_clipNudged = !m_clipNudged;
        const std::uint32_t x = m_clipNudged ? std::uint32_t(-3) : std::uint32_t(-2);
        xcb_configure_window(m_c, m_clipNudge, XCB_CONFIG_WINDOW_X, &x);
    }

    // The cover's own pixels where a hole has closed are still the picture, but a compositor
    // may go on showing the hole there until they change (mutter does, for seconds): they are
    // copied onto themselves, which it counts as drawn.
    void redraw(xcb_window_t cover, const QRegion& closed) {
        if (closed.isEmpty())
            return;
        const xcb_gcontext_t gc = xcb_generate_id(m_c);
        const std::uint32_t noExposures = 0;
        xcb_create_gc(m_c, gc, cover, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        for (const QRect& p : closed)
            xcb_copy_area(m_c, cover, cover, gc, std::int16_t(p.x()), std::int16_t(p.y()),
                          std::int16_t(p.x()), std::int16_t(p.y()), std::uint16_t(p.width()),
                          std::uint16_t(p.height()));
        xcb_free_gc(m_c, gc);
    }

    // A window manager that never saw the covers take the focus may leave a dialog of the
    // program's unfocused (kwin does), so that its keys and close box do not reach it: each one
    // just mapped is asked for as the user's choice, as a pager or taskbar would.
    // i3 gives a new dialog the focus with the time of the last event it saw, and the server
    // keeps a later focus that Qt gave a cover as the menu closed: the focus is set here too.
    void activateNew(const std::map<xcb_window_t, QRect>& dialogs) {
        xcb_window_t newest = XCB_WINDOW_NONE;
        std::set<xcb_window_t> shown;
        for (const auto& [d, frame] : dialogs) {
            shown.insert(d);
            if (!m_dialogs.count(d)) {
                askActive(d);
                keepOnOwnersMonitor(d, frame);
                newest = d;
            }
        }
        // Mutter may go on showing a cover as it was while a dialog lay above it, after the
        // dialog has gone and the cover has been drawn anew; a cover mapped again is shown as
        // it is.
        const bool closed = dialogs.empty() && !m_dialogs.empty();
        m_dialogs = std::move(shown);
        if (closed && underMutter()) {
            for (const auto& c : m_covers)
                if (c && c->isVisible())
                    mapAgain(xcb_window_t(c->winId()), nativeGeometry(c));
            xcb_flush(m_c);
        }
        if (newest != XCB_WINDOW_NONE) {
            xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, newest, XCB_CURRENT_TIME);
            xcb_flush(m_c);
        }
    }

    // A window manager may put a new window on the monitor it last gave the focus to, whatever
    // place the program asked for (i3 does: the covers are no windows of its); a dialog that
    // lies off its cover's monitor is moved to the middle of it.
    void keepOnOwnersMonitor(xcb_window_t id, const QRect& frame) {
        for (QWindow* w : QGuiApplication::allWindows()) {
            if (!w->handle() || xcb_window_t(w->winId()) != id)
                continue;
            QWindow* owner = w->transientParent();
            QWidget* cover = nullptr;
            for (; owner && !cover; owner = owner->transientParent())
                for (const auto& c : m_covers)
                    if (c && c->windowHandle() == owner)
                        cover = c;
            if (!cover)
                return;
            const QRect monitor = nativeGeometry(cover);
            if (monitor.contains(frame.center()))
                return;
            QRect wanted(QPoint(), frame.size());
            wanted.moveCenter(monitor.center());
            w->setFramePosition(logicalOf(wanted, cover->geometry()).topLeft());
            return;
        }
    }

    // Whether the window manager is mutter (or GNOME Shell, which is mutter inside), by the name
    // on its check window; looked at again when another one takes over.
    bool underMutter() {
        if (m_wmKnown)
            return m_mutter;
        m_wmKnown = true;
        m_mutter = m_gnomeShell = false;
        const std::vector<std::uint32_t> check = cardinals(m_c, m_root, m_wmCheck, XCB_ATOM_WINDOW);
        if (check.empty())
            return false;
        const xcb_atom_t utf8 = internAtom(m_c, "UTF8_STRING");
        Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(
            m_c, askProperty(m_c, check[0], internAtom(m_c, "_NET_WM_NAME"), utf8), nullptr));
        if (!name || name->format != 8)
            return false;
        const QByteArray text(static_cast<const char*>(xcb_get_property_value(name.get())),
                              xcb_get_property_value_length(name.get()));
        m_gnomeShell = text.startsWith("GNOME Shell");
        m_mutter = text.startsWith("Mutter") || m_gnomeShell;
        return m_mutter;
    }

    // Mutter has gone on showing its own background over a cover that stood mapped on top with
    // its pixels whole, for good (seen with every core busy; a part of the cover drawn anew then
    // showed, and the cover mapped anew showed whole). So now and then what the screen shows at
    // a few spots of each cover with an alpha channel is read and compared with the cover's own
    // pixels there: where they differ, the cover is drawn again whole (a copy onto itself, which
    // mutter draws anew), and if they still differ a second later, it is mapped again. Where
    // they go on differing after both, the screen is not read back as shown here: left alone.
    // Not while a window of the program's own is shown (it lies above the covers there), nor
    // where another window lies above a cover in the stacking (a screen locker's).
    void checkScreen() {
        if (!m_overrideRedirect || !underMutter()) {
            m_shownWrong.clear();
            return;
        }
        const xcb_setup_t* setup = xcb_get_setup(m_c);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
        if (!window::x11::takesImageBytes(setup, screen->root_visual, screen->root_depth))
            return;
        std::set<xcb_window_t> coverIds;
        std::vector<std::pair<xcb_window_t, QRect>> covers;
        for (const auto& c : m_covers) {
            if (!c)
                continue;
            coverIds.insert(xcb_window_t(c->winId()));
            // A see-through cover shows the desktop by design.
            if (c->isVisible() && c->testAttribute(Qt::WA_TranslucentBackground) &&
                c->windowOpacity() >= 1.0)
                covers.push_back({xcb_window_t(c->winId()), nativeGeometry(c)});
        }
        const std::set<xcb_window_t> own = ownWindows();
        const bool ownShown =
            std::any_of(own.begin(), own.end(), [&](xcb_window_t w) { return !coverIds.count(w); });
        const std::optional<std::vector<xcb_window_t>> children = rootChildren();
        if (covers.empty() || ownShown || !children) {
            m_shownWrong.clear();
            return;
        }
        const std::vector<QRect> above = windowsAbove(*children, coverIds);
        struct Spot {
            std::size_t cover;
            xcb_get_image_cookie_t screen, window;
        };
        std::vector<Spot> spots;
        for (std::size_t k = 0; k < covers.size(); ++k) {
            const QRect& r = covers[k].second;
            // Above the band, which moves.
            for (const int fy : {1, 2})
                for (const int fx : {1, 2, 3}) {
                    const QPoint at(r.width() * fx / 4, r.height() * fy / 4);
                    const QPoint onScreen = r.topLeft() + at;
                    if (std::any_of(above.begin(), above.end(),
                                    [&](const QRect& a) { return a.contains(onScreen); }))
                        continue;
                    spots.push_back(
                        {k,
                         xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root,
                                       std::int16_t(onScreen.x()), std::int16_t(onScreen.y()), 1, 1,
                                       ~0u),
                         xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, covers[k].first,
                                       std::int16_t(at.x()), std::int16_t(at.y()), 1, 1, ~0u)});
                }
        }
        std::vector<bool> differs(covers.size(), false), read(covers.size(), false);
        for (const Spot& spot : spots) {
            Reply<xcb_get_image_reply_t> shown(xcb_get_image_reply(m_c, spot.screen, nullptr));
            Reply<xcb_get_image_reply_t> held(xcb_get_image_reply(m_c, spot.window, nullptr));
            if (!shown || !held || xcb_get_image_data_length(shown.get()) < 4 ||
                xcb_get_image_data_length(held.get()) < 4 || held->depth != 32)
                continue;
            std::uint32_t a = 0, b = 0;
            std::memcpy(&a, xcb_get_image_data(shown.get()), 4);
            std::memcpy(&b, xcb_get_image_data(held.get()), 4);
            read[spot.cover] = true;
            if ((a & 0xFFFFFFu) != (b & 0xFFFFFFu))
                differs[spot.cover] = true;
        }
        std::map<xcb_window_t, int> wrong;
        for (std::size_t k = 0; k < covers.size(); ++k) {
            const auto [id, r] = covers[k];
            if (!read[k] || !differs[k])
                continue;
            const auto before = m_shownWrong.find(id);
            const int times = (before == m_shownWrong.end() ? 0 : before->second) + 1;
            wrong[id] = times;
            if (times == 1)
                redraw(id, QRect(QPoint(), r.size()));
            else if (times == 2)
                mapAgain(id, r);
        }
        m_shownWrong = std::move(wrong);
        xcb_flush(m_c);
    }

    // The rectangles of the windows that stand above the lowest of the covers in the stacking
    // and show there (none of them covers).
    std::vector<QRect> windowsAbove(const std::vector<xcb_window_t>& children,
                                    const std::set<xcb_window_t>& coverIds) {
        const auto lowest = std::find_if(children.begin(), children.end(),
                                         [&](xcb_window_t w) { return coverIds.count(w); });
        struct Asked {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_geometry_cookie_t geometry;
        };
        std::vector<Asked> asked;
        for (auto it = lowest; it != children.end(); ++it)
            if (!coverIds.count(*it))
                asked.push_back({xcb_get_window_attributes(m_c, *it), xcb_get_geometry(m_c, *it)});
        std::vector<QRect> rects;
        for (const Asked& a : asked) {
            Reply<xcb_get_window_attributes_reply_t> attr(
                xcb_get_window_attributes_reply(m_c, a.attributes, nullptr));
            Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(m_c, a.geometry, nullptr));
            if (attr && geo && attr->map_state == XCB_MAP_STATE_VIEWABLE &&
                attr->_class != XCB_WINDOW_CLASS_INPUT_ONLY)
                rects.emplace_back(geo->x, geo->y, geo->width + 2 * geo->border_width,
                                   geo->height + 2 * geo->border_width);
        }
        return rects;
    }

    // Mutter draws override-redirect windows in the order they were mapped, whatever their
    // X stacking, until a managed window's restacking makes it sort them all again: another
    // program's pop-up mapped after the covers shows above them. A window mapped anew is drawn
    // on top, so each cover such a pop-up lies on is mapped again; a spare window showing the
    // same pixels is mapped above it first and goes once the cover is back, so that no frame
    // shows the monitor bare. The program's own windows shown at the time would go beneath
    // the covers too: it waits until they have gone.
    void bringToFront(const std::vector<xcb_window_t>& children, const std::vector<Kind>& kinds) {
        std::set<xcb_window_t> mapped;
        std::vector<QRect> fresh;
        bool ownShown = false;
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (kinds[i] == Own)
                ownShown = true;
            if (kinds[i] != Beneath || !m_overrides.count(children[i]))
                continue;
            mapped.insert(children[i]);
            if (!m_overridesFronted.count(children[i]))
                fresh.push_back(m_overrides[children[i]]);
        }
        if (ownShown || fresh.empty()) {
            // Those mapped meanwhile wait; those gone are forgotten.
            std::erase_if(m_overridesFronted, [&](xcb_window_t w) { return !mapped.count(w); });
            return;
        }
        m_overridesFronted = std::move(mapped);
        for (const auto& c : m_covers) {
            if (!c || !c->isVisible())
                continue;
            const QRect r = nativeGeometry(c);
            if (std::any_of(fresh.begin(), fresh.end(),
                            [&](const QRect& f) { return f.intersects(r); }))
                mapAgain(xcb_window_t(c->winId()), r);
        }
        xcb_flush(m_c);
    }

    void mapAgain(xcb_window_t cover, const QRect& r) {
        Reply<xcb_get_geometry_reply_t> geo(
            xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, cover), nullptr));
        Reply<xcb_get_window_attributes_reply_t> attr(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, cover), nullptr));
        if (!geo || !attr || r.isEmpty())
            return;
        const auto w = std::uint16_t(r.width()), h = std::uint16_t(r.height());
        // What the cover shows now, from its own buffer (the compositor keeps it whole).
        const xcb_pixmap_t copy = xcb_generate_id(m_c);
        xcb_create_pixmap(m_c, geo->depth, copy, cover, w, h);
        const xcb_gcontext_t gc = xcb_generate_id(m_c);
        const std::uint32_t noExposures = 0;
        xcb_create_gc(m_c, gc, copy, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        xcb_copy_area(m_c, cover, copy, gc, 0, 0, 0, 0, w, h);
        const xcb_colormap_t colours = xcb_generate_id(m_c);
        xcb_create_colormap(m_c, XCB_COLORMAP_ALLOC_NONE, colours, m_root, attr->visual);
        const xcb_window_t spare = xcb_generate_id(m_c);
        const std::uint32_t values[] = {copy, 0, 1, colours};
        xcb_create_window(m_c, geo->depth, spare, m_root, std::int16_t(r.x()), std::int16_t(r.y()),
                          w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, attr->visual,
                          XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                              XCB_CW_COLORMAP,
                          values);
        xcb_map_window(m_c, spare);
        xcb_unmap_window(m_c, cover);
        // The server draws the copy as it maps the cover, before the program repaints it.
        xcb_change_window_attributes(m_c, cover, XCB_CW_BACK_PIXMAP, &copy);
        xcb_map_window(m_c, cover);
        const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
        xcb_change_window_attributes(m_c, cover, XCB_CW_BACK_PIXMAP, &none);
        xcb_destroy_window(m_c, spare);
        xcb_free_colormap(m_c, colours);
        xcb_free_gc(m_c, gc);
        xcb_free_pixmap(m_c, copy);
    }

    void askActive(xcb_window_t w) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = m_activeWindow;
        m.data.data32[0] = 2; // from a pager: the user's own request
        m.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
    }

    // Another program that puts itself on top whenever anything moves (another cover, say)
    // would make this a race without end: past 20 restacks in a second, one per 250 ms at
    // most. A single window mapped or raised is still undone at once.
    void pace() {
        if (!m_pacing.isValid() || m_pacing.elapsed() > 1000) {
            m_pacing.start();
            m_restacks = 0;
        }
        m_restack.setInterval(++m_restacks > 20 ? 250 : 0);
    }

    // The window manager is asked to raise the program's windows that are no covers (dialogs);
    // it does so within their layer.
    void raiseOwnDialogs() {
        std::set<xcb_window_t> coverIds;
        for (const auto& c : m_covers)
            if (c)
                coverIds.insert(xcb_window_t(c->winId()));
        const std::uint32_t top = XCB_STACK_MODE_ABOVE;
        for (QWindow* w : QGuiApplication::allWindows()) {
            if (!w->handle() || !w->isVisible() || coverIds.count(xcb_window_t(w->winId())))
                continue;
            xcb_configure_window(m_c, xcb_window_t(w->winId()), XCB_CONFIG_WINDOW_STACK_MODE, &top);
        }
    }

    // When the focus has left the program for a window the covers hide (or for none), the
    // cover the user was at takes it back. The program's own windows keep it, whichever toolkit
    // made them.
    void checkFocus() {
        QWidget* cover = nullptr;
        for (const auto& c : m_covers)
            if (c && c->isVisible()) {
                cover = c;
                break;
            }
        if (!cover)
            return;
        Reply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        if (!reply)
            return;
        const std::set<xcb_window_t> ours = ownWindows();
        if (ours.count(reply->focus))
            return;
        if (reply->focus != XCB_WINDOW_NONE && reply->focus != m_root &&
            reply->focus != XCB_INPUT_FOCUS_POINTER_ROOT) {
            const std::map<xcb_window_t, xcb_window_t> qtFrames = framesOf(ours);
            if (ownClient(frameOf(reply->focus), qtFrames))
                return;
        }
        focus(cover);
    }

    // The root window's size, which the struts are measured against.
    void readRootSize() {
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        Reply<xcb_get_geometry_reply_t> root(
            xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, m_root), nullptr));
        m_rootWidth = root ? root->width : s->width_in_pixels;
        m_rootHeight = root ? root->height : s->height_in_pixels;
    }

    // The work area the window manager announces for the current virtual desktop (it gives one
    // rectangle per desktop); none when it announces none.
    QRect announcedWorkArea() {
        const std::vector<std::uint32_t> announced =
            cardinals(m_c, m_root, m_workArea, XCB_ATOM_CARDINAL);
        const std::vector<std::uint32_t> current =
            cardinals(m_c, m_root, m_currentDesktop, XCB_ATOM_CARDINAL);
        std::size_t at = current.empty() ? 0 : 4 * std::size_t(current[0]);
        if (at + 4 > announced.size())
            at = 0;
        if (announced.size() < at + 4)
            return {};
        return QRect(int(announced[at]), int(announced[at + 1]), int(announced[at + 2]),
                     int(announced[at + 3]));
    }

    // The struts of those clients that have any. Both properties are asked of every client
    // first, then the replies read: one round trip for all (asking for the older one only where
    // the newer is missing would take a second).
    std::vector<Strut> strutsOf(const std::vector<std::uint32_t>& clients) {
        struct Asked {
            xcb_get_property_cookie_t partial, older;
        };
        std::vector<Asked> asked;
        asked.reserve(clients.size());
        for (xcb_window_t w : clients)
            asked.push_back({askProperty(m_c, w, m_strutPartial, XCB_ATOM_CARDINAL),
                             askProperty(m_c, w, m_strut, XCB_ATOM_CARDINAL)});
        const QSize root(m_rootWidth, m_rootHeight);
        std::vector<Strut> struts;
        for (std::size_t k = 0; k < asked.size(); ++k) {
            const std::vector<std::uint32_t> partial =
                cardinalsOf(m_c, asked[k].partial, XCB_ATOM_CARDINAL);
            const std::vector<std::uint32_t> older =
                cardinalsOf(m_c, asked[k].older, XCB_ATOM_CARDINAL);
            if (const std::optional<Strut> strut = parseStrut(partial, older, root)) {
                struts.push_back(*strut);
                watchStruts(clients[k]);
            }
        }
        return struts;
    }

    // Changes of a panel's struts, which it may make with no change of the list of clients.
    // Only clients with struts: every property change of every client would wake the program.
    void watchStruts(xcb_window_t panel) {
        if (!m_strutWatched.insert(panel).second)
            return;
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, panel, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
    }

    void readStruts() {
        m_strutsKnown = true;
        m_struts.clear();
        readRootSize();
        const xcb_get_property_cookie_t clientList =
            askProperty(m_c, m_root, m_clientList, XCB_ATOM_WINDOW);
        const std::optional<std::vector<std::uint32_t>> clients =
            values32(m_c, clientList, XCB_ATOM_WINDOW);
        m_strutsExplainWorkArea = false;
        m_announced = announcedWorkArea();
        // Forgotten once gone from the list, whose ids the server may give to new windows.
        std::erase_if(m_strutWatched, [&](xcb_window_t w) {
            return !clients || std::find(clients->begin(), clients->end(), w) == clients->end();
        });
        if (!clients)
            return;
        m_struts = strutsOf(*clients);
        // Some window managers reserve room for panels of their own that are no clients with
        // struts (fluxbox's toolbar, icewm's taskbar). The struts are trusted only when they
        // account for the whole work area the manager announces; else Qt's share of it holds.
        const QRect whole(0, 0, m_rootWidth, m_rootHeight);
        m_strutsExplainWorkArea = m_announced.isValid() && areaLeftBy(whole) == m_announced;
    }

    xcb_connection_t* m_qt;
    xcb_connection_t* m_c;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE, m_workArea = XCB_ATOM_NONE,
               m_clientList = XCB_ATOM_NONE, m_strut = XCB_ATOM_NONE,
               m_strutPartial = XCB_ATOM_NONE, m_currentDesktop = XCB_ATOM_NONE;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_restack, m_focusCheck, m_screenCheck;
    QElapsedTimer m_pacing;
    int m_restacks = 0;
    xcb_atom_t m_pid = XCB_ATOM_NONE, m_wmState = XCB_ATOM_NONE;
    bool m_overrideRedirect = true; // the covers are override-redirect windows
    xcb_atom_t m_wmCheck = XCB_ATOM_NONE;
    bool m_wmKnown = false, m_mutter = false, m_gnomeShell = false;
    std::unique_ptr<ShellOverview> m_overview; // while covers are shown under GNOME Shell
    // The frame extents, and the covers cut open over the program's dialogs, with what shows
    // of each.
    xcb_atom_t m_frameExtents = XCB_ATOM_NONE, m_gtkFrameExtents = XCB_ATOM_NONE;
    bool m_shapes = false;
    std::map<xcb_window_t, QRegion> m_shaped;
    xcb_window_t m_clipNudge = XCB_WINDOW_NONE; // moved so that a compositor reads the shapes
    bool m_clipNudged = false;
    // The holes by dialog, and by frame each hole's place in it; the frame of each dialog.
    std::map<xcb_window_t, QRect> m_holes;
    std::map<xcb_window_t, std::pair<xcb_window_t, QRect>> m_holeInFrame;
    std::map<xcb_window_t, xcb_window_t> m_frameOfDialog;
    std::set<xcb_window_t> m_holeWatched; // dialogs whose unmap is heard
    // Other programs' override-redirect windows on a cover, and those the covers were mapped
    // again for (under mutter).
    std::map<xcb_window_t, QRect> m_overrides;
    std::set<xcb_window_t> m_overridesFronted;
    // Covers whose pixels the screen did not show, by how many checks in a row (under mutter).
    std::map<xcb_window_t, int> m_shownWrong;
    // Children of the root, by whether they hold a window of this process.
    std::map<xcb_window_t, xcb_window_t> m_ownFrames;
    std::set<xcb_window_t> m_clientFrames;   // override-redirect ones that hold a managed client
    std::set<xcb_window_t> m_dialogs;        // the program's managed windows shown now
    std::vector<QPointer<QWidget>> m_covers; // the one the user is at first
    std::set<xcb_window_t> m_watched;
    std::map<xcb_window_t, xcb_window_t> m_frames;
    std::set<xcb_window_t> m_tops; // the children of the root, as last seen and heard of since
    bool m_strutsKnown = false, m_strutsExplainWorkArea = false;
    std::vector<Strut> m_struts;
    std::set<xcb_window_t> m_strutWatched; // clients whose struts' changes are heard
    QRect m_announced;                     // _NET_WORKAREA of the current desktop
    int m_rootWidth = 0, m_rootHeight = 0;
};

} // namespace

std::unique_ptr<WindowSystem> makeWindowSystem() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* qt = x11 ? x11->connection() : nullptr;
    if (!qt)
        return nullptr;
    xcb_connection_t* own = xcb_connect(qgetenv("DISPLAY").constData(), nullptr);
    if (xcb_connection_has_error(own)) {
        xcb_disconnect(own);
        return std::make_unique<X11Drawing>();
    }
    return std::make_unique<X11WindowSystem>(qt, own);
}

} // namespace platform::x11
