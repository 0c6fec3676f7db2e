#include "platform/drawing/stepTimer.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QtDebug>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <glib.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <time.h>
#include <utility>
#include <vector>

namespace platform::window {
namespace {

thread_local bool tStepThread = false;

// Held by the GUI thread at all times but while it waits in the event loop's poll; a tick
// holds it while it runs. So a tick and the GUI thread never run at once, and each sees what the
// other wrote.
std::timed_mutex& guiLock() {
    static std::timed_mutex lock;
    return lock;
}

GPollFunc gPreviousPoll = nullptr;

gint pollWithoutLock(GPollFD* fds, guint count, gint timeout) {
    guiLock().unlock();
    const gint result = gPreviousPoll(fds, count, timeout);
    guiLock().lock();
    return result;
}

// The timers whose ticks left catching up to the GUI thread; touched under the lock only.
std::vector<StepTimer*>& catchingUp() {
    static std::vector<StepTimer*> timers;
    return timers;
}

// Runs the catching up in the event loop, before anything else the GUI thread wakes for.
gboolean catchUpPrepare(GSource*, gint* timeout) {
    *timeout = -1;
    return !catchingUp().empty();
}
gboolean catchUpCheck(GSource*) { return !catchingUp().empty(); }
gboolean catchUpDispatch(GSource*, GSourceFunc, gpointer) {
    const std::vector<StepTimer*> due = std::exchange(catchingUp(), {});
    for (StepTimer* t : due)
        t->catchUp();
    return G_SOURCE_CONTINUE;
}
GSourceFuncs gCatchUpFuncs{catchUpPrepare, catchUpCheck, catchUpDispatch,
                           nullptr,        nullptr,      nullptr};

// Once, on the GUI thread: from now on it gives the lock up only while it waits. False where
// its waits cannot be known.
bool holdGuiLock() {
    static const bool held = [] {
        auto* app = QCoreApplication::instance();
        auto* dispatcher = app ? QAbstractEventDispatcher::instance(app->thread()) : nullptr;
        if (!dispatcher || QThread::currentThread() != app->thread() ||
            !dispatcher->inherits("QEventDispatcherGlib"))
            return false;
        GMainContext* context = g_main_context_default();
        gPreviousPoll = g_main_context_get_poll_func(context);
        if (!gPreviousPoll)
            return false;
        guiLock().lock();
        g_main_context_set_poll_func(context, pollWithoutLock);
        GSource* source = g_source_new(&gCatchUpFuncs, sizeof(GSource));
        g_source_set_priority(source, G_PRIORITY_HIGH);
        g_source_attach(source, context);
        g_source_unref(source);
        return true;
    }();
    return held;
}

} // namespace

bool onStepThread() { return tStepThread; }

void onGuiThread(QObject* context, std::function<void()> work) {
    if (onStepThread())
        QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
    else
        work();
}

class StepTimer::Thread {
public:
    Thread(const std::function<void()>& tick, int intervalMs)
        : m_tick(tick), m_intervalNs(std::int64_t(intervalMs) * 1'000'000),
          m_thread([this] { run(); }) {}

    // On the GUI thread, which holds the lock: no tick runs after the stop is asked for, and one
    // waiting for the lock gives up. The thread ends when its sleep does, within an interval.
    ~Thread() {
        requestStop();
        m_thread.join();
    }

    void requestStop() { m_stop = true; }
    bool stopRequested() const { return m_stop; }

private:
    static std::int64_t nowNs() {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }

    void run() {
        tStepThread = true;
        pthread_setname_np(pthread_self(), "pavonel-steps");
        // A step is one timed sleep to an absolute time and the tick: no condition to wait on,
        // which costs a futex call more each time it times out, and nothing to hand over.
        std::int64_t next = nowNs() + m_intervalNs;
        for (;;) {
            const timespec until{time_t(next / 1'000'000'000), long(next % 1'000'000'000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
            }
            if (m_stop)
                return;
            {
                // While the GUI thread is awake the tick waits, looking out for a stop now and
                // then: the GUI thread may be the one stopping it.
                // Mostly the lock is free: taken without reading the clock.
                std::unique_lock gui(guiLock(), std::try_to_lock);
                while (!gui.owns_lock() && !gui.try_lock_for(std::chrono::milliseconds(2)))
                    if (m_stop)
                        return;
                if (m_stop)
                    return;
                try {
                    m_tick();
                } catch (const std::exception& e) {
                    qWarning("A step failed: %s", e.what());
                }
            }
            // A step missed while the GUI thread was busy is not made up for, as with QTimer.
            next += m_intervalNs;
            const std::int64_t now = nowNs();
            if (next <= now)
                next = now + m_intervalNs;
        }
    }

    std::function<void()> m_tick;
    std::int64_t m_intervalNs;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

StepTimer::StepTimer(std::function<void()> tick, QObject* parent)
    : QObject(parent), m_tick(std::move(tick)), m_timer(new QTimer(this)) {
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { m_tick(); });
}

StepTimer::~StepTimer() {
    // What a tick left is not done now: the owner may be half gone.
    m_thread.reset();
    auto& list = catchingUp();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void StepTimer::setInterval(int ms) {
    m_interval = ms;
    m_timer->setInterval(ms);
}

void StepTimer::start() {
    if (onStepThread()) {
        // Threads and timers are started from the GUI thread.
        QMetaObject::invokeMethod(this, &StepTimer::start, Qt::QueuedConnection);
        return;
    }
    stop();
    if (m_beside && m_interval > 0 && holdGuiLock())
        m_thread = std::make_unique<Thread>(
            [this] {
                m_tick();
                if (m_catchUp && !m_catchUpDue) {
                    m_catchUpDue = true;
                    catchingUp().push_back(this);
                }
            },
            m_interval);
    else
        m_timer->start();
}

void StepTimer::stop() {
    if (onStepThread()) {
        // From a tick, which cannot wait for its own thread's end: no tick runs after this one,
        // and the thread is ended by the next start or stop, or the destructor.
        if (m_thread)
            m_thread->requestStop();
        return;
    }
    m_timer->stop();
    m_thread.reset();
    catchUp();
}

void StepTimer::catchUp() {
    if (!m_catchUpDue)
        return;
    m_catchUpDue = false;
    auto& list = catchingUp();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_catchUp();
}

bool StepTimer::isActive() const {
    return m_thread ? !m_thread->stopRequested() : m_timer->isActive();
}

} // namespace platform::window

// Compiled here: CMake 3.25 leaves the moc file of an object library out of the targets that
// link it.
#include "moc_stepTimer.cpp"
