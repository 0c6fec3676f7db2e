#pragma once

#include "platform/drawing/pictureLayer.h"

// The picture layer on a Wayland compositor. While the image, with the layers over it, is all its
// window shows and the window is not dimmed, the window's wl_surface shows one buffer of the
// layer's own: the shown copy is scaled straight into it, once per size, the program unmaps it
// and the compositor keeps it; Qt keeps no copy of the window and the program none of the shown
// picture. The layer then sends the window's widgets their paint events (a band's surface is made
// in its paint). Elsewhere Qt paints the image, as any widget.
namespace platform::window::wayland {

// nullptr when the application does not run on Wayland.
std::unique_ptr<PictureLayer> createPictureLayer(QWidget* image);

} // namespace platform::window::wayland
