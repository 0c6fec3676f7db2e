#include "platform/x11/x11windowsystem.h"

#include "platform/screen.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <set>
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

std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                     xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 4096), nullptr));
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    auto* data = static_cast<std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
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

class X11WindowSystem : public QObject, public WindowSystem {
public:
    X11WindowSystem(xcb_connection_t* qt, xcb_connection_t* own) : m_qt(qt), m_c(own) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_activeWindow = internAtom(m_c, "_NET_ACTIVE_WINDOW");
        m_workArea = internAtom(m_c, "_NET_WORKAREA");
        m_clientList = internAtom(m_c, "_NET_CLIENT_LIST");
        m_currentDesktop = internAtom(m_c, "_NET_CURRENT_DESKTOP");
        m_strut = internAtom(m_c, "_NET_WM_STRUT");
        m_strutPartial = internAtom(m_c, "_NET_WM_STRUT_PARTIAL");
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
        // Long enough for the window manager to have carried out the last request.
        m_verify.setSingleShot(true);
        m_verify.setInterval(150);
        connect(&m_verify, &QTimer::timeout, this, &X11WindowSystem::verifyPlaces);
        m_state = internAtom(m_c, "_NET_WM_STATE");
        m_fullScreen = internAtom(m_c, "_NET_WM_STATE_FULLSCREEN");
        // Events read along with a reply of ours wait in xcb's queue, where the socket says
        // nothing of them; looking there costs no system call.
        connect(QCoreApplication::eventDispatcher(), &QAbstractEventDispatcher::aboutToBlock, this,
                &X11WindowSystem::readQueuedEvents);
    }
    ~X11WindowSystem() override { xcb_disconnect(m_c); }

    void beforeMap(QWidget* w) override { addSkipTaskbarState(m_qt, xcb_window_t(w->winId())); }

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
    }

    void placed(QWidget* w, const QRect& geometry) override {
        m_wanted[w] = {w, nativeMonitor(geometry), 0};
        m_verify.start();
    }

    void focus(QWidget* w) override {
        if (!w || !w->isVisible())
            return;
        // The window manager hears of it (it raises the window and marks it active) ...
        w->activateWindow();
        // ... and the focus is there at once, whatever it makes of the request. This is no
        // grab: the next click or the window manager's keys move the focus as ever.
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(w->winId()),
                            XCB_CURRENT_TIME);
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
            if (s.left &&
                QRect(0, s.leftStart, s.left, s.leftEnd - s.leftStart + 1).intersects(monitor))
                area.setLeft(std::max(area.left(), int(s.left)));
            if (s.right &&
                QRect(m_rootWidth - s.right, s.rightStart, s.right, s.rightEnd - s.rightStart + 1)
                    .intersects(monitor))
                area.setRight(std::min(area.right(), m_rootWidth - int(s.right) - 1));
            if (s.top && QRect(s.topStart, 0, s.topEnd - s.topStart + 1, s.top).intersects(monitor))
                area.setTop(std::max(area.top(), int(s.top)));
            if (s.bottom && QRect(s.bottomStart, m_rootHeight - s.bottom,
                                  s.bottomEnd - s.bottomStart + 1, s.bottom)
                                .intersects(monitor))
                area.setBottom(std::min(area.bottom(), m_rootHeight - int(s.bottom) - 1));
        }
        return area;
    }

    struct Strut {
        int left = 0, right = 0, top = 0, bottom = 0;
        int leftStart = 0, leftEnd = 0, rightStart = 0, rightEnd = 0;
        int topStart = 0, topEnd = 0, bottomStart = 0, bottomEnd = 0;
    };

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
        case XCB_CONFIGURE_NOTIFY:
            // The window manager may have moved a cover (monitors changed).
            if (!m_wanted.empty() && !m_verify.isActive())
                m_verify.start();
            [[fallthrough]];
        case XCB_MAP_NOTIFY:
        case XCB_CIRCULATE_NOTIFY:
            if (!m_covers.empty())
                m_restack.start();
            break;
        case XCB_REPARENT_NOTIFY:
            m_frames.clear();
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
            if (p->window != m_root)
                break;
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

    // Puts every cover back above every other window: override-redirect pop-ups go below the
    // covers (no window manager can restack them), and the covers are raised above managed
    // windows; then the program's own dialogs and menus above the covers again.
    void restack() {
        std::vector<xcb_window_t> coverFrames;
        std::vector<QRect> coverRects;
        for (const auto& c : m_covers)
            if (c && c->isVisible()) {
                coverFrames.push_back(frameOf(xcb_window_t(c->winId())));
                coverRects.push_back(nativeGeometry(c));
            }
        if (coverFrames.empty())
            return;
        std::set<xcb_window_t> ours;
        for (xcb_window_t w : ownWindows())
            ours.insert(frameOf(w));

        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr));
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        int lowest = -1;
        for (int i = 0; i < count && lowest < 0; ++i)
            if (std::find(coverFrames.begin(), coverFrames.end(), children[i]) != coverFrames.end())
                lowest = i;
        if (lowest < 0)
            return;

        // Every request first, then the replies: one round trip for all the windows above.
        struct Above {
            xcb_window_t id;
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_geometry_cookie_t geometry;
        };
        std::vector<Above> above;
        for (int i = lowest + 1; i < count; ++i) {
            if (ours.count(children[i]))
                continue;
            above.push_back({children[i], xcb_get_window_attributes(m_c, children[i]),
                             xcb_get_geometry(m_c, children[i])});
        }
        bool raiseCovers = false, lowered = false;
        for (const Above& a : above) {
            Reply<xcb_get_window_attributes_reply_t> attr(
                xcb_get_window_attributes_reply(m_c, a.attributes, nullptr));
            Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(m_c, a.geometry, nullptr));
            if (!attr || !geo || attr->map_state != XCB_MAP_STATE_VIEWABLE ||
                attr->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
                continue;
            const QRect r(geo->x, geo->y, geo->width + 2 * geo->border_width,
                          geo->height + 2 * geo->border_width);
            if (std::none_of(coverRects.begin(), coverRects.end(),
                             [&](const QRect& c) { return c.intersects(r); }))
                continue;
            if (attr->override_redirect) {
                // One that covers a whole monitor is no pop-up but a screen locker's or a
                // screensaver's window: the desktop's own lock must stay in sight.
                if (std::any_of(coverRects.begin(), coverRects.end(),
                                [&](const QRect& c) { return r.contains(c); }))
                    continue;
                lowered = true;
                const std::uint32_t values[] = {children[lowest], XCB_STACK_MODE_BELOW};
                xcb_configure_window(
                    m_c, a.id, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
            } else {
                raiseCovers = true;
            }
        }
        if (raiseCovers || lowered)
            pace();
        if (raiseCovers) {
            // Without a window manager this restacks at once; with one it is a request that
            // the manager carries out within the covers' layer.
            const std::uint32_t top = XCB_STACK_MODE_ABOVE;
            for (auto it = m_covers.rbegin(); it != m_covers.rend(); ++it)
                if (*it && (*it)->isVisible())
                    xcb_configure_window(m_c, xcb_window_t((*it)->winId()),
                                         XCB_CONFIG_WINDOW_STACK_MODE, &top);
            raiseOwnDialogs();
            m_focusCheck.start();
        }
        xcb_flush(m_c);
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

    // The program's windows that are no covers (dialogs, menus) go above the covers again.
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
    // cover the user was at takes it back.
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
        focus(cover);
    }

    // Covers that do not stand where they were put are moved there again: out of the full-screen
    // state, to the monitor, into it again, as a person would drag a window over. A few tries
    // per request, so that a window manager with other ideas is not fought for ever.
    void verifyPlaces() {
        bool again = false;
        for (auto it = m_wanted.begin(); it != m_wanted.end();) {
            QWidget* w = it->second.widget;
            if (!w || !w->isVisible()) {
                it = m_wanted.erase(it);
                continue;
            }
            Wanted& want = it->second;
            const auto id = xcb_window_t(w->winId());
            Reply<xcb_get_geometry_reply_t> geo(
                xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, id), nullptr));
            Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
                m_c, xcb_translate_coordinates(m_c, id, m_root, 0, 0), nullptr));
            if (!geo || !at) {
                ++it;
                continue;
            }
            const QRect now(at->dst_x, at->dst_y, geo->width, geo->height);
            if (now == want.geometry || want.tries >= 5) {
                ++it;
                continue;
            }
            ++want.tries;
            again = true;
            setFullScreen(id, false);
            const std::uint32_t values[] = {
                std::uint32_t(want.geometry.x()), std::uint32_t(want.geometry.y()),
                std::uint32_t(want.geometry.width()), std::uint32_t(want.geometry.height())};
            xcb_configure_window(m_c, id,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                     XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 values);
            setFullScreen(id, true);
            ++it;
        }
        xcb_flush(m_c);
        if (again)
            m_verify.start();
    }

    void setFullScreen(xcb_window_t id, bool on) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = id;
        m.type = m_state;
        m.data.data32[0] = on ? 1 : 0; // add, remove
        m.data.data32[1] = m_fullScreen;
        m.data.data32[3] = 1; // from an application
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
    }

    void readStruts() {
        m_strutsKnown = true;
        m_struts.clear();
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        Reply<xcb_get_geometry_reply_t> root(
            xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, m_root), nullptr));
        m_rootWidth = root ? root->width : s->width_in_pixels;
        m_rootHeight = root ? root->height : s->height_in_pixels;
        Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, m_root, m_clientList, XCB_ATOM_WINDOW, 0, 4096),
            nullptr));
        m_strutsExplainWorkArea = false;
        m_announced = {};
        // One rectangle per virtual desktop; the current one's counts.
        const std::vector<std::uint32_t> announced =
            cardinals(m_c, m_root, m_workArea, XCB_ATOM_CARDINAL);
        const std::vector<std::uint32_t> current =
            cardinals(m_c, m_root, m_currentDesktop, XCB_ATOM_CARDINAL);
        std::size_t at = current.empty() ? 0 : 4 * std::size_t(current[0]);
        if (at + 4 > announced.size())
            at = 0;
        if (announced.size() >= at + 4)
            m_announced = QRect(int(announced[at]), int(announced[at + 1]), int(announced[at + 2]),
                                int(announced[at + 3]));
        if (!list || list->type != XCB_ATOM_WINDOW || list->format != 32)
            return;
        auto* ids = static_cast<xcb_window_t*>(xcb_get_property_value(list.get()));
        const int n = xcb_get_property_value_length(list.get()) / 4;
        for (int i = 0; i < n; ++i) {
            std::vector<std::uint32_t> v =
                cardinals(m_c, ids[i], m_strutPartial, XCB_ATOM_CARDINAL);
            if (v.size() < 12) {
                // The older form reserves whole edges.
                v = cardinals(m_c, ids[i], m_strut, XCB_ATOM_CARDINAL);
                if (v.size() < 4)
                    continue;
                v.resize(12, 0);
                v[4] = v[6] = 0;
                v[5] = v[7] = std::uint32_t(m_rootHeight - 1);
                v[8] = v[10] = 0;
                v[9] = v[11] = std::uint32_t(m_rootWidth - 1);
            }
            Strut st;
            st.left = int(v[0]);
            st.right = int(v[1]);
            st.top = int(v[2]);
            st.bottom = int(v[3]);
            st.leftStart = int(v[4]);
            st.leftEnd = int(v[5]);
            st.rightStart = int(v[6]);
            st.rightEnd = int(v[7]);
            st.topStart = int(v[8]);
            st.topEnd = int(v[9]);
            st.bottomStart = int(v[10]);
            st.bottomEnd = int(v[11]);
            m_struts.push_back(st);
        }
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
    QTimer m_restack, m_focusCheck, m_verify;
    QElapsedTimer m_pacing;
    int m_restacks = 0;
    xcb_atom_t m_state = XCB_ATOM_NONE, m_fullScreen = XCB_ATOM_NONE;
    struct Wanted {
        QPointer<QWidget> widget;
        QRect geometry;
        int tries = 0;
    };
    std::map<QWidget*, Wanted> m_wanted;
    std::vector<QPointer<QWidget>> m_covers; // the one the user is at first
    std::set<xcb_window_t> m_watched;
    std::map<xcb_window_t, xcb_window_t> m_frames;
    bool m_strutsKnown = false, m_strutsExplainWorkArea = false;
    std::vector<Strut> m_struts;
    QRect m_announced; // _NET_WORKAREA of the current desktop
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
        return nullptr;
    }
    return std::make_unique<X11WindowSystem>(qt, own);
}

} // namespace platform::x11
