#pragma once

#include "platform/forms/desktop.h"
#include "platform/values/error.h"

#include <cstdint>

namespace util {

// The error handler of the members that show their failure: body's result; when any step of it
// fails, a message box with the failure's description and icon, then fallback.
template <class T, class Body>
T showingFailure(platform::MessageIcon icon, T fallback, Body&& body) {
    try {
        return body();
    } catch (...) {
        platform::showFailure(icon);
        return fallback;
    }
}

// The error handler of the F_ members that report by result: body's result; when any step of it
// fails, 9.
template <class Body> std::int16_t resultOf(Body&& body) {
    try {
        return body();
    } catch (...) {
        return 9;
    }
}

} // namespace util
