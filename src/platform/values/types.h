#pragma once

#include <cstdint>

namespace platform {

// The program's own truth values: true is -1, false is 0.
using Truth = std::int16_t;
inline constexpr Truth kTrue = -1;
inline constexpr Truth kFalse = 0;

inline constexpr Truth truth(bool b) { return b ? kTrue : kFalse; }

} // namespace platform
