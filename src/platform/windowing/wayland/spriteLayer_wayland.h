#pragma once

#include "platform/drawing/spriteLayer.h"

// The sprite layer on a Wayland compositor. For a surface that is a whole window, the window's
// wl_surface shows a buffer of the layer's own in shared memory, and Qt paints nothing of it; for
// a surface within a window (a band), a sub-surface of the window's shows it, made in the band's
// paint, and the clicks go through it to the window. A step redraws only what changed since the
// buffer was last shown, and tells the compositor only that; it may run beside the event loop.
// While the window is dimmed, Qt paints a band.
namespace platform::window::wayland {

// nullptr when the application does not run on Wayland, or the compositor has no sub-surfaces
// for a surface within a window.
std::unique_ptr<SpriteLayer> createSpriteLayer(QWidget* surface, const QColor& background);

} // namespace platform::window::wayland
