#pragma once

#include "platform/error.h"

#include <QStringList>

#include <cstdint>
#include <exception>
#include <limits>

// What the members of cFunc share: their 16-bit integer positions and counters, growable text
// arrays whose elements are reached with a range check, and the trap of the F_ members that
// report by result.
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

// Runs body, which gives the member's result; any failure in it gives 9 instead.
template <typename Body> std::int16_t resultOf(Body body) {
    try {
        return body();
    } catch (const platform::Error&) {
        return 9;
    } catch (const std::exception&) {
        return 9;
    }
}

} // namespace util
