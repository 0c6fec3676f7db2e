#pragma once

#include "platform/windowing/windowsystem.h"

#include <memory>

class QWidget;

// The covers on a Wayland compositor. Where it offers the layer shell, each cover is a surface
// of the overlay layer over one whole output, taking the keys on demand, and every other window
// of the program (menus, the about box, dialogs, message boxes) is an overlay surface too, at
// its own place, so it shows above the covers. Elsewhere the covers ask xdg-shell for the
// full-screen state on their output and the dialogs are transient for them. Opacity has no
// protocol: the covers' surfaces are translucent and drawn at the given alpha.
namespace platform::wayland {

std::unique_ptr<WindowSystem> makeWindowSystem();

// Whether the window is drawn at an opacity below 255 now: what lies on surfaces of its own
// would not be dimmed with it.
bool dimmed(const QWidget* window);

} // namespace platform::wayland
