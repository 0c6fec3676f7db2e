#include "platform/window.h"

#include "platform/screen.h"

#include <QWidget>

namespace platform::window {

void makeCover(QWidget* w) {
    w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

void coverScreen(QWidget* w) {
    // A full-screen request alone does nothing without a window manager: set the geometry too.
    w->setGeometry(screen::metrics().geometry);
    w->setWindowState(w->windowState() | Qt::WindowFullScreen);
}

void setTopmost(QWidget* w) {
    if (!(w->windowFlags() & Qt::WindowStaysOnTopHint)) {
        // Changing the flags of a shown window hides it.
        bool visible = w->isVisible();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (visible)
            w->show();
    }
    if (w->isVisible())
        w->raise();
}

void setOpacity(QWidget* w, std::uint8_t alpha) {
    // 0 would let clicks through on some window systems; the program never asks for it.
    if (alpha == 0)
        alpha = 1;
    w->setWindowOpacity(alpha / 255.0);
}

} // namespace platform::window
