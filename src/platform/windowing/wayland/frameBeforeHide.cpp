#include "platform/windowing/wayland/frameBeforeHide.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPlatformSurfaceEvent>
#include <QVersionNumber>
#include <QWindow>
#include <cstddef>
#include <dlfcn.h>
#include <qpa/qplatformwindow.h>

// The fault, and the private member of Qt's plugin that the wait calls, were checked in Qt 6.4
// (6.4.2). A later Qt may have neither, and calling a private member it changed could do
// anything: a build for a later Qt leaves the wait out, and a build for 6.4 that meets a later
// Qt at run time does not wait either (tst_hideAtFrame shows whether that Qt still needs it).
#define PAVONEL_WAIT_FOR_FRAME (QT_VERSION < QT_VERSION_CHECK(6, 5, 0))

namespace platform::wayland {

#if PAVONEL_WAIT_FOR_FRAME
namespace {

bool checkedQt() {
    const QVersionNumber running = QLibraryInfo::version();
    return running.majorVersion() == 6 && running.minorVersion() == 4;
}

// QtWaylandClient::QWaylandWindow::waitForFrameSync(int): waits under the window's frame lock
// until the pending frame callback has been handled, which Qt's frame thread marks only after it
// has destroyed the callback and forgotten it. Qt keeps the class in private headers only, so
// the exported member is looked up by name, in the library the platform plugin has loaded.
using WaitForFrameSync = bool (*)(void* qtWindow, int timeoutMs);

WaitForFrameSync waitForFrameSync() {
    static const WaitForFrameSync fn = [] {
        void* library = dlopen("libQt6WaylandClient.so.6", RTLD_NOW | RTLD_NOLOAD);
        return library ? reinterpret_cast<WaitForFrameSync>(dlsym(
                             library, "_ZN15QtWaylandClient14QWaylandWindow16waitForFrameSyncEi"))
                       : nullptr;
    }();
    return fn;
}

// The plugin's window object behind window, or nullptr when it is not the class whose member is
// called: QWaylandWindow derives from QObject first and from QPlatformWindow right after it, so
// the QObject is where the member expects its object.
void* qtWaylandWindow(QWindow* window) {
    QPlatformWindow* platform = window->handle();
    auto* object = platform ? dynamic_cast<QObject*>(platform) : nullptr;
    if (!object || !object->inherits("QtWaylandClient::QWaylandWindow"))
        return nullptr;
    if (reinterpret_cast<char*>(platform) - reinterpret_cast<char*>(object) !=
        static_cast<std::ptrdiff_t>(sizeof(QObject)))
        return nullptr;
    return object;
}

// Qt's own limit for a compositor that stops answering frame callbacks.
constexpr int kFrameWaitMs = 100;

void waitForLastFrame(QWindow* window) {
    if (void* qtWindow = qtWaylandWindow(window))
        waitForFrameSync()(qtWindow, kFrameWaitMs);
}

// QWindow::visibleChanged(false) comes before Qt hides the native window; a window destroyed
// while shown is hidden first the same way.
class FrameWaiter : public QObject {
public:
    using QObject::QObject;

    void watch(QWindow* window) {
        connect(window, &QWindow::visibleChanged, this, &FrameWaiter::visibleChanged,
                Qt::UniqueConnection);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PlatformSurface && watched->isWindowType() &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated)
            watch(static_cast<QWindow*>(watched));
        return false;
    }

private:
    void visibleChanged(bool visible) {
        if (!visible)
            if (auto* window = qobject_cast<QWindow*>(sender()))
                waitForLastFrame(window);
    }
};

} // namespace
#endif

void waitForLastFrameBeforeHiding() {
#if PAVONEL_WAIT_FOR_FRAME
    if (!checkedQt() || !waitForFrameSync() || !qApp)
        return;
    auto* waiter = new FrameWaiter(qApp);
    qApp->installEventFilter(waiter);
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle())
            waiter->watch(window);
#endif
}

} // namespace platform::wayland
