/*
 * Prefers layers drawn by the X server and falls back to the base WindowSystem's when the X11
 * factory gives none. It also tells whether a compositing manager runs, by asking the server who
 * owns that manager's selection. No state is kept here, so each such question goes to the server
 * anew.
 */
#include "platform/windowing/x11/x11drawing.h"

#include "platform/windowing/x11/pictureLayer_x11.h"
#include "platform/windowing/x11/spriteLayer_x11.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform::x11 {

std::unique_ptr<window::SpriteLayer> X11Drawing::spriteLayer(QWidget* surface,
                                                             const QColor& background) {
    if (auto layer = window::x11::createSpriteLayer(surface, background))
        return layer;
    return WindowSystem::spriteLayer(surface, background);
}

std::unique_ptr<window::PictureLayer> X11Drawing::pictureLayer(QWidget* image) {
    if (auto layer = window::x11::createPictureLayer(image))
        return layer;
    return WindowSystem::pictureLayer(image);
}

// Takes up to two blocking round trips on Qt's own connection. Without a connection or a reply the
// answer is true; false needs a reply saying that the atom or the owner is missing.
bool X11Drawing::composites() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return true;
    // The screen the program's windows are on is the one DISPLAY names.
    int screen = 0;
    char* host = nullptr;
    int displayNumber = 0;
    // xcb allocates host only when the parse succeeds; the name itself is not used.
    if (xcb_parse_display(nullptr, &host, &displayNumber, &screen))
        std::free(host);
    // With DISPLAY=:0.1 screen is 1, which gives _NET_WM_CM_S1.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return true;
    // Only if exists: without the atom nobody ever owned the selection.
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!owner)
        return true;
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

} // namespace platform::x11
