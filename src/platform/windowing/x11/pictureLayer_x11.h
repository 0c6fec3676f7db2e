#pragma once

#include "platform/drawing/pictureLayer.h"

// The picture layer on X11: the held and the shown copies are pixmaps in the X server, shared by
// every window of the program that shows the same source at the same size; the program keeps
// none of their pixels, and a window the layers draw alone has no copy in Qt either.
namespace platform::window::x11 {

// nullptr when the application does not run on an X server.
std::unique_ptr<PictureLayer> createPictureLayer(QWidget* image);

// Whether the server has been given picture's memory (made by picture::allocate() while a cover
// was up) and has readied a pixmap for it, ahead of its first drawing.
bool readiedAhead(const QImage& picture);

} // namespace platform::window::x11
