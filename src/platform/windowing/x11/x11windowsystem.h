#pragma once

#include "platform/windowing/windowsystem.h"

#include <memory>

// The covers on X11, with or without a window manager: no taskbar entry, nothing left above a
// cover (ordinary windows, windows in the above state, override-redirect pop-ups), the keyboard
// focus brought back when it leaves the program, each monitor's own work area from the panels'
// struts. Watches the root window on a connection of its own, so Qt never sees those events.
namespace platform::x11 {

// nullptr when Qt's X11 connection cannot be had; only the X server's drawing when a second
// connection to the same display cannot.
std::unique_ptr<WindowSystem> makeWindowSystem();

} // namespace platform::x11
