#pragma once

struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_subcompositor;

// The compositor's shared-memory and surface interfaces, bound once on a queue of the program's
// own, for the layers that put buffers of their own on the screen: what the compositor sends
// about them (buffer releases) is handled by the layers, without Qt's event handling in the
// middle of their own work, and surfaces made here (a band's sub-surface of its window's) have
// their events there too.
namespace platform::wayland {

struct Shm {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_shm* shm = nullptr;                     // nullptr when not on Wayland
    wl_compositor* compositor = nullptr;       // version 4 where offered
    wl_subcompositor* subcompositor = nullptr; // nullptr where not offered
};

// Bound at the first call.
Shm& shm();

} // namespace platform::wayland
