/*
 * Fills one record, shared by reference with all callers, from the globals the compositor
 * announces: the first shm() call passes it to the registry listener as its data.
 */
#include "platform/windowing/wayland/shm.h"

#include "platform/windowing/wayland/ownQueue.h"

#include <algorithm>
#include <cstring>
#include <wayland-client.h>

namespace platform::wayland {
namespace {

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
    auto* s = static_cast<Shm*>(data);
    // Each test for null keeps the first global of its kind. Binding above the offered version is
    // a protocol error, hence the minimum: 6 offered binds 4, 3 offered binds 3.
    if (!s->shm && std::strcmp(interface, wl_shm_interface.name) == 0)
        s->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (!s->compositor && std::strcmp(interface, wl_compositor_interface.name) == 0)
        s->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
    else if (!s->subcompositor && std::strcmp(interface, wl_subcompositor_interface.name) == 0)
        s->subcompositor = static_cast<wl_subcompositor*>(
            wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener{onGlobal, onGlobalRemove};

} // namespace

Shm& shm() {
    static Shm s;
    static bool asked = false;
    if (asked)
        return s;
    // Set before the attempt, so one that binds nothing is not repeated: later calls return the
    // same null members.
    asked = true;
    const OwnQueue q = makeOwnQueue(registryListener, &s);
    s.display = q.display;
    s.queue = q.queue;
    if (s.shm)
        dispatchInEventLoop(q);
    return s;
}

} // namespace platform::wayland
