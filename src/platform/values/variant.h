#pragma once

#include "platform/values/currency.h"
#include "platform/values/date.h"
#include "platform/values/decimal.h"

#include <QString>

#include <cstdint>
#include <variant>

namespace platform {

// No value at all: an unset variant, an empty cell.
struct Empty {
    friend bool operator==(Empty, Empty) { return true; }
};

// An error value, as a spreadsheet cell holds one (#N/A); code is its number.
struct ErrorValue {
    std::int32_t code = 0;
    friend bool operator==(const ErrorValue&, const ErrorValue&) = default;
};

// The value that carries its own type.
using Variant = std::variant<Empty, std::int16_t, std::int32_t, double, Currency, Decimal, Date,
                             QString, ErrorValue>;

inline bool isEmpty(const Variant& v) { return std::holds_alternative<Empty>(v); }

// The value as a decimal: Empty is 0, whole numbers and amounts convert exactly, a double to 15
// significant digits, a date to its serial number, a text by the number reading. Raises
// TypeMismatch for a text that is no number and for an error value, Overflow beyond the range.
Decimal toDecimal(const Variant& v);

// The value as a date: Empty is the date value 0 (1899/12/30 00:00), a number is a serial
// number, a text is read with its time of day. Raises TypeMismatch for a text that is no date and
// for an error value, DateOutOfRange for a number outside the dates.
Date toDate(const Variant& v);

} // namespace platform
