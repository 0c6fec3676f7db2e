#pragma once

#include <QRect>
#include <cstdint>
#include <vector>

class QWidget;

// Window placement the cover windows and the about box need: stay on top, no frame, no taskbar
// entry, opacity; and the covers, one per monitor, that nothing may stay above and that get the
// keyboard focus back.
namespace platform::window {

// Frameless, above ordinary windows, no taskbar entry. Call before the window is first shown.
void makeCover(QWidget* w);
// Geometry of the monitor at geometry (desktop pixels), panels included; works with and without a
// window manager.
void coverMonitor(QWidget* w, const QRect& geometry);
// Above every window that is not itself on top; asserted again on each call.
void setTopmost(QWidget* w);
// Opacity in 1..255 of 255; the window keeps taking mouse input at any opacity. Without a
// compositor the window system draws it opaque all the same. Where the window system has no
// window opacity (Wayland) the window draws itself translucent: call this once before the window
// is first shown, whatever the alpha, so it gets a surface with an alpha channel.
void setOpacity(QWidget* w, std::uint8_t alpha);
// Keeps the top-level window w out of taskbars and pagers each time it is shown.
void hideFromTaskbar(QWidget* w);

// w is a cover while it is shown: the window system keeps it above every other window and
// brings the keyboard focus back to the covers when it leaves the program for a window they
// hide. Grabs neither keyboard nor pointer. Safe to call again; unregisterCover ends it, and so
// does w's destruction.
void registerCover(QWidget* w);
void unregisterCover(QWidget* w);
// The covers registered now, the one the user is at first.
std::vector<QWidget*> covers();
// The cover the user is at: the one that last had the keyboard focus, else the first
// registered; nullptr when there is none.
QWidget* currentCover();
// Makes dialog belong to owner (transient for it, above it); call before showing it.
void setOwner(QWidget* dialog, QWidget* owner);
// Gives the cover w the keyboard focus, as when one of its dialogs has closed.
void focusCover(QWidget* w);

} // namespace platform::window
