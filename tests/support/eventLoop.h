#pragma once

#include <QEventLoop>
#include <QTimer>
#include <chrono>

namespace support {

// Runs the event loop for ms milliseconds, the GUI thread waiting in it as it does in the
// program. QTest::qWait sleeps beside the loop instead, and steps that run beside the loop (the
// step timer's) would wait all that time.
inline void runLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The same until done() or 30 seconds (plenty on a loaded machine) have passed; whether done()
// holds.
template <typename Done> bool waitInLoop(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < until)
        runLoopFor(5);
    return done();
}

} // namespace support
