#include "platform/windowing/windowsystem.h"

#include "platform/drawing/pictureLayer.h"
#include "platform/drawing/spriteLayer.h"

#include <QWidget>
#include <QWindow>

namespace platform {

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

bool WindowSystem::placesByGeometry() { return true; }

std::optional<QRect> WindowSystem::workArea(const QRect&) { return std::nullopt; }

void WindowSystem::endProgram(int) {}

std::unique_ptr<window::SpriteLayer> WindowSystem::spriteLayer(QWidget* surface,
                                                               const QColor& background) {
    return window::SpriteLayer::byToolkit(surface, background);
}

std::unique_ptr<window::PictureLayer> WindowSystem::pictureLayer(QWidget* image) {
    return window::PictureLayer::byToolkit(image);
}

bool WindowSystem::ownLayers() { return false; }

bool WindowSystem::composites() { return true; }

} // namespace platform
