#pragma once

#include <optional>

// Whether the window system composites the windows, so that a nearly transparent window shows
// the desktop behind it. On X11 that takes a compositing manager, which owns the selection
// _NET_WM_CM_S<screen>; a Wayland compositor always composites.
namespace platform::compositor {

// Asked of the window system at each call; true where it cannot be told (offscreen).
bool running();
// Lets tests decide running(); nullopt asks the window system again.
void overrideRunning(std::optional<bool> running);

} // namespace platform::compositor
