#pragma once

#include "platform/values/date.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <string>

// The Japanese regional settings the program works in, in one place: how dates and numbers are
// read and written, the weekday names, today's date.
namespace platform::regional {

inline constexpr QChar kDecimalSymbol = u'.';
inline constexpr QChar kGroupSymbol = u',';
inline constexpr QChar kDateSeparator = u'/';

enum class TimeOfDay { Drop, Keep };

// Reads a date: a four-digit year, a one- or two-digit month and day joined by "/", optionally
// followed by blanks and a time of day H:MM or H:MM:SS (one or two digits each); blanks around
// the text are allowed. The time of day is dropped or kept as time says. Raises TypeMismatch
// for anything else, the empty text and days that the month does not have (2007/02/30).
Date readDate(QStringView text, TimeOfDay time = TimeOfDay::Drop);
// True when readDate(text) would succeed; never raises.
bool isDate(QStringView text);

// yyyy/MM/dd, always 10 characters.
QString shortDateText(const Date& date);
// yyyyMMdd, the same on every system.
QString compactDateText(const Date& date);
// The weekday format "aaa": one of 日 月 火 水 木 金 土.
QString weekdayText(const Date& date);

// The date of year, month and day at 00:00. Months and days past their ends roll over: month 13
// is January of the next year, month 0 December of the year before, day 0 the last day of the
// month before. Raises DateOutOfRange when the date leaves 100..9999.
Date buildDate(int year, int month, int day);
// date moved by days (back when negative), its time of day kept. Raises DateOutOfRange.
Date addDays(const Date& date, int days);

// Today at 00:00 by the local clock.
Date today();
// Lets tests fix what today() gives; nullopt restores the clock.
void overrideToday(std::optional<Date> day);

// A number text taken apart; its value is (negative ? -1 : 1) x digits x 10^exponent. digits
// holds ASCII digits only, possibly with leading or trailing zeros.
struct NumberParts {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Takes a number text apart: blanks around it, a sign, digits, a fraction after ".", an exponent
// E or e with an optional sign; at least one digit. "," may stand anywhere among the digits of
// the whole part and the fraction ("1,234", also "-,123" and "1.2,345"), so that whatever
// grouping an amount's text was given reads back as that amount. nullopt for anything else.
std::optional<NumberParts> scanNumber(QStringView text);

// The number of the text as scanNumber reads it. Raises TypeMismatch when it is no number and
// Overflow when it is too large for a double.
double readNumber(QStringView text);
// True when readNumber(text) would succeed; never raises.
bool isNumeric(QStringView text);
// The text of a number: up to 15 significant digits, "-" when negative, no group separators, no
// decimal symbol for whole numbers; E notation from 1E+15 up and below 0.0001 (1E-05).
QString numberText(double value);

} // namespace platform::regional
