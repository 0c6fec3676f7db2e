#pragma once

struct wl_display;
struct wl_event_queue;
struct wl_registry_listener;

namespace platform::wayland {

// A queue of the program's own on Qt's Wayland connection: its events can be waited for and
// handled without Qt's event handling in the middle of its own work.
struct OwnQueue {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
};

// A new queue, once the compositor's globals have been announced on it to listener (data);
// empty when the program does not run on Wayland.
OwnQueue makeOwnQueue(const wl_registry_listener& listener, void* data);

// Qt reads the connection; what it read for q is handled before the program's event loop sleeps
// again, and when it wakes (an event loop that only polls never sleeps).
void dispatchInEventLoop(OwnQueue q);

} // namespace platform::wayland
