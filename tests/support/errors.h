#pragma once

#include "platform/values/error.h"

#include <functional>

namespace support {

// The error that f raised, or ErrorCode(0) when it raised none.
inline platform::ErrorCode errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const platform::Error& e) {
        return e.code();
    }
    return platform::ErrorCode(0);
}

// The same as a number, for tables that list error numbers.
inline int errorNumber(const std::function<void()>& f) { return int(errorOf(f)); }

} // namespace support
