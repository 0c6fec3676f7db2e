#pragma once

#include "platform/windowing/windowsystem.h"

// What an X server offers the covers whether or not they can watch it on a connection of their
// own: layers drawn by the server from pictures it holds, and whether a compositing manager
// runs (it owns the selection _NET_WM_CM_S<screen>).
namespace platform::x11 {

class X11Drawing : public WindowSystem {
public:
    std::unique_ptr<window::SpriteLayer> spriteLayer(QWidget* surface,
                                                     const QColor& background) override;
    std::unique_ptr<window::PictureLayer> pictureLayer(QWidget* image) override;
    bool ownLayers() override { return true; }
    bool composites() override;
};

} // namespace platform::x11
