/*
 * Opens a separate event queue on Qt's Wayland connection, collects the compositor's globals
 * through it, and later hooks its dispatching into the main thread's event loop.
 */
#include "platform/windowing/wayland/ownQueue.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

namespace platform::wayland {

OwnQueue makeOwnQueue(const wl_registry_listener& listener, void* data) {
    OwnQueue q;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    // Elsewhere there is no display of that name.
    if (!native)
        return q;
    q.display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (!q.display)
        return q;
    q.queue = wl_display_create_queue(q.display);
    // New proxies inherit their parent's queue, so the registry is requested through a wrapper
    // already moved to q.queue; set afterwards, Qt could dispatch the first globals on its own
    // queue.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(q.display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), q.queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(registry, &listener, data);
    wl_display_roundtrip_queue(q.display, q.queue);
    // Objects the listener bound outlive the registry and stay on q.queue.
    wl_registry_destroy(registry);
    return q;
}

void dispatchInEventLoop(OwnQueue q) {
    auto* dispatcher = QAbstractEventDispatcher::instance(qApp->thread());
    if (!dispatcher || !q.queue)
        return;
    // Handles only events already read into the queue, so it never blocks the loop.
    const auto dispatch = [q] { wl_display_dispatch_queue_pending(q.display, q.queue); };
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp, dispatch);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, qApp, dispatch);
}

} // namespace platform::wayland
