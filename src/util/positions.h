#pragma once

#include "platform/error.h"

#include <QStringList>

#include <cstdint>
#include <limits>

// The 16-bit integer positions and counters of the list, folder and notice members, and their
// growable text arrays, whose elements are reached with a range check.
namespace util {

// value as a 16-bit integer; raises Overflow when it does not fit.
inline std::int16_t toInteger(long long value) {
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max())
        platform::raise(platform::ErrorCode::Overflow);
    return std::int16_t(value);
}

// Element index of array; raises SubscriptOutOfRange when the array has no such element.
inline QString& element(QStringList& array, qsizetype index) {
    if (index < 0 || index >= array.size())
        platform::raise(platform::ErrorCode::SubscriptOutOfRange);
    return array[index];
}

inline const QString& element(const QStringList& array, qsizetype index) {
    if (index < 0 || index >= array.size())
        platform::raise(platform::ErrorCode::SubscriptOutOfRange);
    return array[index];
}

} // namespace util
