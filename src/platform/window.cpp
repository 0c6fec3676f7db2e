#include "platform/window.h"

#include "platform/screen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>

namespace platform::window {
namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

// Qt has no flag for _NET_WM_STATE_SKIP_TASKBAR. It merges the states already on an unmapped
// window with its own when it maps it, so the state is put there just before each map.
void addSkipTaskbarState(QWidget* w) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const auto window = xcb_window_t(w->winId());
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t wanted[] = {internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 internAtom(c, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE)
        return;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        auto* data = static_cast<xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    for (xcb_atom_t a : wanted)
        if (a != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), a) == atoms.end())
            atoms.push_back(a);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        uint32_t(atoms.size()), atoms.data());
    xcb_flush(c);
}

class TaskbarHider : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The show event comes before the native window is mapped.
        if (event->type() == QEvent::Show)
            addSkipTaskbarState(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

void makeCover(QWidget* w) {
    w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    hideFromTaskbar(w);
}

void coverScreen(QWidget* w) {
    // A full-screen request alone does nothing without a window manager: set the geometry too.
    w->setGeometry(screen::metrics().geometry);
    w->setWindowState(w->windowState() | Qt::WindowFullScreen);
}

void setTopmost(QWidget* w) {
    if (!(w->windowFlags() & Qt::WindowStaysOnTopHint)) {
        // Changing the flags of a shown window hides it.
        bool visible = w->isVisible();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (visible)
            w->show();
    }
    if (w->isVisible())
        w->raise();
}

void setOpacity(QWidget* w, std::uint8_t alpha) {
    // 0 would let clicks through on some window systems; the program never asks for it.
    if (alpha == 0)
        alpha = 1;
    w->setWindowOpacity(alpha / 255.0);
}

void hideFromTaskbar(QWidget* w) {
    if (!w->findChild<TaskbarHider*>(QString(), Qt::FindDirectChildrenOnly))
        w->installEventFilter(new TaskbarHider(w));
}

} // namespace platform::window
