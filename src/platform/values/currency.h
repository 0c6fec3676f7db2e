#pragma once

#include "platform/values/decimal.h"

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>

namespace platform {

// The platform's fixed-point amount: a signed 64-bit count of ten-thousandths, so
// -922337203685477.5808 to 922337203685477.5807 in steps of 0.0001.
class Currency {
public:
    static constexpr std::int64_t kUnit = 10000;

    Currency() = default;
    static Currency fromCount(std::int64_t count) {
        Currency c;
        c.m_count = count;
        return c;
    }
    // Rounded half to even to four places; Overflow when it leaves the range.
    static Currency fromDecimal(const Decimal& value);
    // The text as the regional number reading takes it, "," group separators included.
    // Raises TypeMismatch when it is no number, Overflow when it leaves the range.
    static Currency fromText(QStringView text);

    std::int64_t count() const { return m_count; }
    Decimal toDecimal() const { return Decimal(m_count) / Decimal(kUnit); }
    // "-1234.5": no group separators, the regional decimal symbol, no trailing zeros.
    QString text() const { return toDecimal().text(); }

    friend bool operator==(const Currency&, const Currency&) = default;
    friend auto operator<=>(const Currency&, const Currency&) = default;

private:
    std::int64_t m_count = 0;
};

} // namespace platform
