#pragma once

// Qt 6.4's Wayland plugin handles a window's frame events on a thread of its own, which destroys
// each frame callback there without a lock, while hiding the window destroys the same callback
// on the main thread. When the compositor answers the window's last repaint just as the window
// is hidden, both destroy it and libwayland aborts the program ("wl_proxy_unref: Assertion
// `proxy->refcount > 0' failed"): a menu closed right after an entry was highlighted, a cover
// hidden while its marquee moves.
namespace platform::wayland {

// From now on, before Qt hides any window of the program, waits until Qt has handled the
// compositor's answer to that window's last repaint (about a frame at most; 100 ms where the
// compositor does not answer). Only with the Qt it was checked against, 6.4: does nothing with a
// later Qt, or where Qt's plugin does not offer the wait.
void waitForLastFrameBeforeHiding();

} // namespace platform::wayland
