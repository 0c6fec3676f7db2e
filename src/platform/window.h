#pragma once

#include <cstdint>

class QWidget;

// Window placement the cover windows and the about box need: stay on top, no frame, no taskbar
// entry, opacity.
namespace platform::window {

// Frameless, above ordinary windows, no taskbar entry. Call before the window is first shown.
void makeCover(QWidget* w);
// Geometry of the whole screen, panels included; works with and without a window manager.
void coverScreen(QWidget* w);
// Above every window that is not itself on top; asserted again on each call.
void setTopmost(QWidget* w);
// Opacity in 1..255 of 255; the window keeps taking mouse input at any opacity. Without a
// compositor the window system draws it opaque all the same.
void setOpacity(QWidget* w, std::uint8_t alpha);
// Keeps the top-level window w out of taskbars and pagers each time it is shown.
void hideFromTaskbar(QWidget* w);

} // namespace platform::window
