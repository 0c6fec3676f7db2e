#pragma once

#include "platform/drawing/spriteLayer.h"

// The sprite layer on X11: the sprites are pixmaps in the X server, composed over the background
// once per picture, and a step is a few copy requests into the window and one write.
namespace platform::window::x11 {

// nullptr when the application does not run on an X server.
std::unique_ptr<SpriteLayer> createSpriteLayer(QWidget* surface, const QColor& background);

} // namespace platform::window::x11
