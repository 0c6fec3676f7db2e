#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QTimer;

// A timer for steps that draw straight to the window system, every few milliseconds. Each time
// the toolkit's event loop wakes costs the program about as much again as a small step itself, so
// where it can, the timer keeps its ticks out of the loop: they run on a thread of their own
// while the GUI thread sleeps in the loop's wait, and never while the GUI thread is awake, so a
// tick sees the program as a handler on the GUI thread would. Elsewhere it is a precise QTimer.
namespace platform::window {

class StepTimer : public QObject {
    Q_OBJECT
public:
    StepTimer(std::function<void()> tick, QObject* parent);
    ~StepTimer() override;

    void setInterval(int ms);
    int interval() const { return m_interval; }
    // Whether the ticks may run beside the event loop: only when all they do is safe while the
    // GUI thread waits (no widget painted, nothing sent, no timer started; posting is). Used
    // at the next start(), and only where the GUI thread's waits can be known (Qt's event loop
    // on GLib's, the usual one on Linux); otherwise the ticks run in the loop.
    void setBesideEventLoop(bool beside) { m_beside = beside; }
    void start();
    void stop();
    bool isActive() const;
    // Whether the ticks run beside the event loop now.
    bool besideEventLoop() const { return m_thread != nullptr; }
    // What ticks beside the event loop leave to the GUI thread (moving a widget, say): run in
    // the event loop after one or more ticks, before anything else the GUI thread woke for is
    // handled, and at stop(); so the GUI thread never sees it left undone. No wake-up of its own.
    void setCatchUp(std::function<void()> catchUp) { m_catchUp = std::move(catchUp); }
    // Runs the catching up now if a tick left it; on the GUI thread.
    void catchUp();

private:
    class Thread;
    std::function<void()> m_tick;
    std::function<void()> m_catchUp;
    bool m_catchUpDue = false;
    int m_interval = 0;
    bool m_beside = false;
    QTimer* m_timer;
    std::unique_ptr<Thread> m_thread;
};

// Whether the caller is a tick running beside the event loop: it may not paint or send events
// then, only post them.
bool onStepThread();

} // namespace platform::window
