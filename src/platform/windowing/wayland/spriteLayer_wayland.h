#pragma once

#include "platform/drawing/spriteLayer.h"

// The sprite layer on a Wayland compositor, for a surface that is a whole window: the window's
// wl_surface shows buffers of the layer's own in shared memory, and Qt paints nothing of it. A
// step redraws, in a buffer the compositor has given back, only what changed since that buffer
// was last shown, and tells the compositor only what changed since the last step.
namespace platform::window::wayland {

// nullptr when the application does not run on Wayland or surface is no window of its own.
std::unique_ptr<SpriteLayer> createSpriteLayer(QWidget* surface, const QColor& background);

} // namespace platform::window::wayland
