/*
 * Converts between calendar days, serial numbers and one continuous day count, checking the range
 * before a Date is built from either.
 */
#include "platform/values/date.h"

#include "platform/values/error.h"

#include <cmath>

namespace platform {
namespace {

void checkDay(double days) {
    // The day after the last one is the exclusive bound, so times during 9999/12/31 still pass.
    if (!std::isfinite(days) || days < (kFirstDay - kDateZero).count() ||
        days >= (kLastDay - kDateZero).count() + 1)
        raise(ErrorCode::DateOutOfRange);
}

} // namespace

Date Date::fromDay(std::chrono::sys_days day, double timeOfDay) {
    // Written as a negation so that NaN is refused too.
    if (!(timeOfDay >= 0.0 && timeOfDay < 1.0))
        raise(ErrorCode::InvalidCall);
    const double value = double((day - kDateZero).count()) + timeOfDay;
    checkDay(value);
    return Date(value);
}

Date Date::fromSerial(double serial) {
    if (!std::isfinite(serial))
        raise(ErrorCode::DateOutOfRange);
    const double whole = std::trunc(serial);
    // The fraction is added even before day zero: -1.25 becomes -1 + 0.25 = -0.75.
    const double value = whole + std::fabs(serial - whole);
    checkDay(value);
    return Date(value);
}

double Date::serial() const {
    const double whole = std::floor(m_value);
    const double fraction = m_value - whole;
    // Undoes fromSerial(): -0.75 has floor -1 and fraction 0.25, giving -1.25 again.
    return whole < 0 ? whole - fraction : whole + fraction;
}

std::chrono::sys_days Date::day() const {
    return kDateZero + std::chrono::days(static_cast<int>(std::floor(m_value)));
}

double Date::timeOfDay() const { return m_value - std::floor(m_value); }

} // namespace platform
