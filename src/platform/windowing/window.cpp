#include "platform/windowing/window.h"

#include "platform/windowing/screen.h"
#include "platform/windowing/windowsystem.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace platform::window {
namespace {

class TaskbarHider : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The show event comes before the native window is mapped.
        if (event->type() == QEvent::Show)
            windowSystem().beforeMap(static_cast<QWidget*>(watched));
        return false;
    }
};

// The covers, in the order they were registered, and the one the user is at.
class Registry : public QObject {
public:
    Registry() {
        if (!qGuiApp)
            return;
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) {
            for (const auto& c : m_covers)
                if (c && w && c->windowHandle() == w && m_current != c) {
                    m_current = c;
                    tell();
                }
        });
        // Qt's own notice that the focus has left the program; window systems that can tell
        // sooner do so themselves.
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state != Qt::ApplicationActive)
                        QTimer::singleShot(0, this, &Registry::takeFocusBack);
                });
    }

    void add(QWidget* w) {
        if (std::find(m_covers.begin(), m_covers.end(), w) != m_covers.end())
            return;
        m_covers.push_back(w);
        w->installEventFilter(this);
        connect(w, &QObject::destroyed, this, [this] { tell(); });
        tell();
    }

    void remove(QWidget* w) {
        m_covers.erase(std::remove(m_covers.begin(), m_covers.end(), w), m_covers.end());
        if (w)
            w->removeEventFilter(this);
        tell();
    }

    std::vector<QWidget*> shown() {
        m_covers.erase(std::remove(m_covers.begin(), m_covers.end(), nullptr), m_covers.end());
        std::vector<QWidget*> list;
        QWidget* current = m_current;
        if (current && current->isVisible() &&
            std::find(m_covers.begin(), m_covers.end(), current) != m_covers.end())
            list.push_back(current);
        for (const auto& c : m_covers)
            if (c->isVisible() && c != current)
                list.push_back(c);
        return list;
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            tell();
        return false;
    }

private:
    void tell() {
        const auto list = shown();
        windowSystem().coversChanged(list);
    }

    void takeFocusBack() {
        // A window of the program (a dialog, a menu) may hold it; then all is well.
        if (QGuiApplication::focusWindow() || QApplication::activePopupWidget() ||
            QApplication::activeModalWidget())
            return;
        const auto list = shown();
        if (!list.empty())
            windowSystem().focus(list.front());
    }

    std::vector<QPointer<QWidget>> m_covers;
    QPointer<QWidget> m_current;
};

Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

} // namespace

void makeCover(QWidget* w) { windowSystem().makeCover(w); }
void coverMonitor(QWidget* w, const QRect& geometry) { windowSystem().coverMonitor(w, geometry); }
void setTopmost(QWidget* w) { windowSystem().setTopmost(w); }
void setOpacity(QWidget* w, std::uint8_t alpha) { windowSystem().setOpacity(w, alpha); }

void hideFromTaskbar(QWidget* w) {
    if (!w->findChild<TaskbarHider*>(QString(), Qt::FindDirectChildrenOnly))
        w->installEventFilter(new TaskbarHider(w));
}

void registerCover(QWidget* w) {
    if (w)
        registry().add(w);
}

void unregisterCover(QWidget* w) { registry().remove(w); }

std::vector<QWidget*> covers() { return registry().shown(); }

QWidget* currentCover() {
    const auto list = covers();
    return list.empty() ? nullptr : list.front();
}

void setOwner(QWidget* dialog, QWidget* owner) { windowSystem().setOwner(dialog, owner); }

void focusCover(QWidget* w) { windowSystem().focus(w); }

} // namespace platform::window

namespace platform {

// What Qt alone does for the covers; the window systems add to it or replace it.
void WindowSystem::makeCover(QWidget* w) {
    w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window::hideFromTaskbar(w);
}

void WindowSystem::coverMonitor(QWidget* w, const QRect& geometry) {
    if (geometry.isEmpty())
        return;
    if (screen::fakeMonitors()) {
        w->setGeometry(geometry);
        return;
    }
    // The window manager fullscreens a window on the monitor it stands on: leave the state
    // while it moves, then ask again.
    const bool full = w->windowState() & Qt::WindowFullScreen;
    if (full && w->geometry() == geometry) {
        placed(w, geometry);
        return;
    }
    if (full && w->isVisible())
        w->setWindowState(w->windowState() & ~Qt::WindowFullScreen);
    // A full-screen request alone does nothing without a window manager: set the geometry too.
    if (QWindow* handle = w->windowHandle())
        for (QScreen* s : QGuiApplication::screens())
            if (s->geometry() == geometry)
                handle->setScreen(s);
    w->setGeometry(geometry);
    w->setWindowState(w->windowState() | Qt::WindowFullScreen);
    placed(w, geometry);
}

void WindowSystem::setTopmost(QWidget* w) {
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

void WindowSystem::setOpacity(QWidget* w, std::uint8_t alpha) {
    // 0 would let clicks through on some window systems; the program never asks for it.
    if (alpha == 0)
        alpha = 1;
    w->setWindowOpacity(alpha / 255.0);
}

} // namespace platform
