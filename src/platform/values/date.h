#pragma once

#include <chrono>

namespace platform {

// The platform's date value: a calendar day from 100/01/01 to 9999/12/31 with a time of day.
// Counted in days after 1899/12/30 with the time of day as the fraction, so the date value 0 is
// 1899/12/30 00:00. Everything that would leave the range raises DateOutOfRange.
class Date {
public:
    Date() = default;

    // The day at timeOfDay (a fraction of a day, 0 <= timeOfDay < 1).
    static Date fromDay(std::chrono::sys_days day, double timeOfDay = 0.0);
    // From the platform's serial number, as spreadsheets store dates: the whole part counts days
    // from 1899/12/30, the fraction is the time of day even before that day (-1.25 is
    // 1899/12/29 06:00).
    static Date fromSerial(double serial);

    double serial() const;
    std::chrono::sys_days day() const;
    std::chrono::year_month_day ymd() const { return std::chrono::year_month_day(day()); }
    std::chrono::weekday weekday() const { return std::chrono::weekday(day()); }
    double timeOfDay() const;
    Date dateOnly() const { return fromDay(day()); }

    // Time of day counts: a date at 00:00 is before the same date at noon. (No <=>: moc cannot
    // parse <compare> when a file reaches it before any Qt header.)
    friend bool operator==(const Date& a, const Date& b) { return a.m_value == b.m_value; }
    friend bool operator<(const Date& a, const Date& b) { return a.m_value < b.m_value; }
    friend bool operator<=(const Date& a, const Date& b) { return a.m_value <= b.m_value; }
    friend bool operator>(const Date& a, const Date& b) { return a.m_value > b.m_value; }
    friend bool operator>=(const Date& a, const Date& b) { return a.m_value >= b.m_value; }

private:
    explicit Date(double value) : m_value(value) {}

    // Days after 1899/12/30 on one continuous line, so that ordering holds before that day too
    // (the serial number's negative form does not order).
    double m_value = 0.0;
};

inline constexpr std::chrono::sys_days kDateZero{std::chrono::year(1899) / 12 / 30};
inline constexpr std::chrono::sys_days kFirstDay{std::chrono::year(100) / 1 / 1};
inline constexpr std::chrono::sys_days kLastDay{std::chrono::year(9999) / 12 / 31};

} // namespace platform
