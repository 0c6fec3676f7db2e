#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <concepts>
#include <cstdint>

namespace platform {

// The platform's exact decimal number: a 96-bit magnitude, a sign and a scale of 0 to 28 decimal
// places (value = magnitude / 10^scale). + - x are exact while the result fits; a result with
// more places than fit (a quotient that does not end, a product of many places) is rounded half
// to even to the places that fit, 28 at most. A result whose whole part leaves the 96 bits
// raises Overflow; division by zero raises DivisionByZero.
class Decimal {
public:
    using Magnitude = unsigned __int128;
    static constexpr int kMaxScale = 28;
    static constexpr Magnitude kMaxMagnitude = (Magnitude(1) << 96) - 1;

    Decimal() = default;
    Decimal(std::int64_t value); // implicit, as whole numbers convert without loss
    // fromDouble() says how a double is rounded.
    template <std::floating_point F> Decimal(F) = delete;
    // Raises Overflow when magnitude exceeds 96 bits or scale lies outside 0..28.
    Decimal(Magnitude magnitude, bool negative, int scale);

    // The double as the platform converts it: rounded to 15 significant digits first (0.1 is
    // exactly 0.1). Raises Overflow for values beyond the range, infinities and NaN.
    static Decimal fromDouble(double value);
    // The text as the regional number reading takes it (groups "," allowed), rounded to the
    // places that fit. Raises TypeMismatch when it is no number, Overflow when too large.
    static Decimal fromText(QStringView text);
    // 10 to the power n, for n in -28..28; Overflow otherwise.
    static Decimal powerOfTen(int n);

    Magnitude magnitude() const { return m_magnitude; }
    bool isNegative() const { return m_negative; }
    int scale() const { return m_scale; }
    int sign() const { return m_magnitude == 0 ? 0 : (m_negative ? -1 : 1); }

    Decimal operator-() const;
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    friend Decimal operator/(const Decimal& a, const Decimal& b);

    // By value, whatever the scale: 2.50 equals 2.5.
    friend bool operator==(const Decimal& a, const Decimal& b) {
        return (a <=> b) == std::strong_ordering::equal;
    }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

    // Drops the fraction (toward zero), as the platform's Fix.
    Decimal fix() const;
    // Rounds down (toward minus infinity), as the platform's Int.
    Decimal floor() const;
    Decimal abs() const;
    // Rounded half to even to at most places decimal places (0..28).
    Decimal rounded(int places) const;

    // "-1234.5": no group separators, the regional decimal symbol, no trailing zeros.
    QString text() const;
    double toDouble() const;

private:
    Magnitude m_magnitude = 0;
    bool m_negative = false;
    std::uint8_t m_scale = 0;
};

} // namespace platform
