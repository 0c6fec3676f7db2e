#pragma once

#include <QString>

// Reaching the window system. Without a display Qt gives up with an abort and a hint to reinstall;
// the program says instead, in one sentence, that it found no display it can use, and ends with
// status 1.
namespace platform::display {

// The sentence for a start without a usable display, naming DISPLAY and WAYLAND_DISPLAY as the
// environment sets them.
QString noDisplaySentence();

// Held while the application object is constructed: when no platform plugin can be started, the
// sentence goes to stderr and the program ends with status 1 at once. Qt's warnings from the
// attempt are kept back and shown only when the start succeeds after all.
class StartGuard {
public:
    StartGuard();
    ~StartGuard();
    StartGuard(const StartGuard&) = delete;
    StartGuard& operator=(const StartGuard&) = delete;
};

} // namespace platform::display
