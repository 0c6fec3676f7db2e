#pragma once

#include "platform/values/error.h"

#include <QStringList>

// The growable text arrays of the list, folder and notice members, whose elements are reached
// with a range check.
namespace util {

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
