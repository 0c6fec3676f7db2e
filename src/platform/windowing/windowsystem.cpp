#include "platform/windowing/windowsystem.h"

#include "platform/windowing/wayland/waylandwindows.h"
#include "platform/windowing/x11/x11windowsystem.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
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

void WindowSystem::beforeMap(QWidget*) {}

void WindowSystem::coversChanged(const std::vector<QWidget*>&) {}

void WindowSystem::placed(QWidget*, const QRect&) {}

void WindowSystem::setOwner(QWidget* dialog, QWidget* owner) {
    if (!dialog || !owner || dialog == owner)
        return;
    dialog->winId();
    owner->winId();
    if (dialog->windowHandle() && owner->windowHandle())
        dialog->windowHandle()->setTransientParent(owner->windowHandle());
}

void WindowSystem::focus(QWidget* w) {
    if (w && w->isVisible())
        w->activateWindow();
}

std::optional<QRect> WindowSystem::workArea(const QRect&) { return std::nullopt; }

void WindowSystem::endProgram(int) {}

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
