// The one place that picks the window system. A third one gets its folder beside x11/ and
// wayland/, a WindowSystem of its own there, and a line here.
#include "platform/windowing/windowsystem.h"

#include "platform/windowing/wayland/waylandwindows.h"
#include "platform/windowing/x11/x11windowsystem.h"

#include <QGuiApplication>
#include <memory>

namespace platform {
namespace {

WindowSystem*& installed() {
    static WindowSystem* ws = nullptr;
    return ws;
}

std::unique_ptr<WindowSystem> forPlatform() {
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        if (auto x11 = x11::makeWindowSystem())
            return x11;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return wayland::makeWindowSystem();
    return std::make_unique<WindowSystem>();
}

} // namespace

WindowSystem& windowSystem() {
    if (installed())
        return *installed();
    // Before the application object exists there is no platform to choose from yet.
    if (!qGuiApp) {
        static WindowSystem none;
        return none;
    }
    // Never deleted: its event filter may be asked until the application object goes.
    static WindowSystem* chosen = forPlatform().release();
    return *chosen;
}

void setWindowSystem(WindowSystem* ws) { installed() = ws; }

} // namespace platform
