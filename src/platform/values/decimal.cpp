/*
 * Does exact decimal arithmetic on integer magnitudes with a power-of-ten scale. Sums and products
 * are formed in 256 bits and quotients digit by digit in 128; fit() then brings them to 96 bits
 * and 28 places, rounding once. Text and doubles take the same way: they are first split into
 * digits and an exponent, which fromParts() gathers into a wide integer for fit(). The public
 * constructor checks the limits again and keeps zero from being negative.
 */
#include "platform/values/decimal.h"

#include "platform/values/error.h"
#include "platform/values/regional.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace platform {
namespace {

using u128 = Decimal::Magnitude;
using u64 = std::uint64_t;

// 256 bits: room for the exact sum, difference or product of two decimals before it is rounded.
struct Wide {
    // Least significant word first.
    std::array<u64, 4> w{};

    static Wide of(u128 v) {
        Wide r;
        r.w[0] = u64(v);
        r.w[1] = u64(v >> 64);
        return r;
    }
    bool fits96() const { return w[3] == 0 && w[2] == 0 && (w[1] >> 32) == 0; }
    u128 low() const { return (u128(w[1]) << 64) | w[0]; }

    void mulSmall(u64 m) {
        u128 carry = 0;
        for (auto& x : w) {
            const u128 p = u128(x) * m + carry;
            x = u64(p);
            carry = p >> 64;
        }
    }
    u64 divSmall(u64 d) {
        u128 rem = 0;
        for (int i = 3; i >= 0; --i) {
            // The remainder is below d, so the quotient of each step fits in 64 bits.
            const u128 cur = (rem << 64) | w[i];
            w[i] = u64(cur / d);
            rem = cur % d;
        }
        return u64(rem);
    }
    void add(const Wide& o) {
        u128 carry = 0;
        for (int i = 0; i < 4; ++i) {
            const u128 s = u128(w[i]) + o.w[i] + carry;
            w[i] = u64(s);
            carry = s >> 64;
        }
    }
    // Needs *this >= o.
    void sub(const Wide& o) {
        u64 borrow = 0;
        for (int i = 0; i < 4; ++i) {
            // When the subtraction goes below zero, the 128-bit result wraps and its upper half is
            // nonzero; that is the borrow for the next word.
            const u128 d = u128(w[i]) - o.w[i] - borrow;
            w[i] = u64(d);
            borrow = (d >> 64) ? 1 : 0;
        }
    }
    void scaleUp(int places) {
        for (; places > 0; --places)
            mulSmall(10);
    }
    static Wide product(u128 a, u128 b) {
        Wide low = of(a);
        low.mulSmall(u64(b));
        Wide high = of(a);
        high.mulSmall(u64(b >> 64));
        // Moves the partial product up by 64 bits. The word that falls off is zero for 96-bit
        // factors, whose product needs at most 192 bits.
        high.w = {0, high.w[0], high.w[1], high.w[2]};
        low.add(high);
        return low;
    }
    friend std::strong_ordering operator<=>(const Wide& a, const Wide& b) {
        for (int i = 3; i >= 0; --i)
            if (a.w[i] != b.w[i])
                return a.w[i] <=> b.w[i];
        return std::strong_ordering::equal;
    }
};

u128 pow10(int n) {
    u128 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// The exact value m / 10^scale, plus a nonzero tail below it when sticky, made to fit: places
// beyond 28 and beyond 96 bits are dropped, rounding half to even.
Decimal fit(Wide m, int scale, bool sticky, bool negative) {
    // A negative scale stands for trailing zeros not yet written out, as in 12 x 10^2. Checking
    // before each step keeps the product far below 256 bits; an excess after the last step is
    // caught by the loop below.
    for (; scale < 0; ++scale) {
        if (!m.fits96())
            raise(ErrorCode::Overflow);
        m.mulSmall(10);
    }
    unsigned roundDigit = 0;
    for (;;) {
        while (scale > Decimal::kMaxScale || !m.fits96()) {
            if (scale == 0)
                raise(ErrorCode::Overflow);
            // The digit dropped before now lies below the new rounding digit and only matters as a
            // nonzero tail. Dropping 51 yields first 1, then 5 with sticky set, so it counts as
            // more than half.
            sticky = sticky || roundDigit != 0;
            roundDigit = unsigned(m.divSmall(10));
            --scale;
        }
        // Below half stays, and so does an exact half on an even magnitude: 2|5 gives 2, 3|5 gives
        // 4.
        if (roundDigit < 5 || (roundDigit == 5 && !sticky && (m.w[0] & 1) == 0))
            break;
        // Rounding up can carry past 96 bits (to exactly 2^96); then one more place goes.
        m.add(Wide::of(1));
        // The carry made the value exactly 2^96, so what was dropped earlier is already accounted
        // for and the next pass starts afresh.
        roundDigit = 0;
        sticky = false;
        if (m.fits96())
            break;
    }
    return Decimal(m.low(), negative, scale);
}

// digits x 10^exponent, rounded to what fits.
Decimal fromParts(const regional::NumberParts& parts) {
    const std::string& d = parts.digits;
    const auto first = d.find_first_not_of('0');
    if (first == std::string::npos)
        return {};
    const auto last = d.find_last_not_of('0');
    // Trailing zeros move into the exponent: "1200" with exponent 0 becomes 12 with exponent 2.
    long long exponent = parts.exponent + (long long)(d.size() - 1 - last);
    long long count = (long long)(last - first + 1);
    if (count + exponent > 29) // more whole digits than 96 bits hold
        raise(ErrorCode::Overflow);
    // One place beyond 28 decides the rounding; what lies further only says "not a tie".
    bool sticky = false;
    const long long lowest = -(Decimal::kMaxScale + 1);
    if (exponent < lowest) {
        const long long drop = std::min(count, lowest - exponent);
        sticky = true; // the digits dropped end in a nonzero one
        count -= drop;
        exponent += drop;
        // With no digit left, the value is below 10^-29, less than half of the last place, and
        // rounds to zero.
        if (count == 0)
            return {};
    }
    Wide m;
    // At most 58 digits arrive here (29 whole, 29 fractional), which is under 2^193 and fits in
    // Wide.
    for (long long i = 0; i < count; ++i) {
        m.mulSmall(10);
        m.add(Wide::of(u128(d[first + i] - '0')));
    }
    return fit(m, int(-exponent), sticky, parts.negative);
}

} // namespace

// Adding one before negating keeps the lowest int64 from overflowing; the one is given back in 128
// bits.
Decimal::Decimal(std::int64_t value)
    : m_magnitude(value < 0 ? u128(-(value + 1)) + 1 : u128(value)), m_negative(value < 0) {}

Decimal::Decimal(Magnitude magnitude, bool negative, int scale)
    : m_magnitude(magnitude), m_negative(negative && magnitude != 0), m_scale(std::uint8_t(scale)) {
    if (magnitude > kMaxMagnitude || scale < 0 || scale > kMaxScale)
        raise(ErrorCode::Overflow);
}

Decimal Decimal::fromDouble(double value) {
    if (!std::isfinite(value))
        raise(ErrorCode::Overflow);
    if (value == 0.0)
        return {};
    char buffer[64];
    // Precision 14 means 14 digits after the point, 15 significant digits in all.
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    // d.ddddddddddddddde[+-]x
    const std::string text(buffer, end);
    const auto e = text.find('e');
    regional::NumberParts parts;
    for (char c : text.substr(0, e))
        if (c >= '0' && c <= '9')
            parts.digits += c;
    parts.negative = text[0] == '-';
    // The digits are gathered as one whole number, so the exponent drops by the 14 places. 0.1
    // prints as 1.00000000000000e-01, giving exponent -15, and fromParts() reduces it to 1 x
    // 10^-1.
    parts.exponent = std::stoi(text.substr(e + 1)) - 14;
    return fromParts(parts);
}

Decimal Decimal::fromText(QStringView text) {
    const auto parts = regional::scanNumber(text);
    if (!parts)
        raise(ErrorCode::TypeMismatch);
    return fromParts(*parts);
}

Decimal Decimal::powerOfTen(int n) {
    if (n < -kMaxScale || n > kMaxScale)
        raise(ErrorCode::Overflow);
    return n >= 0 ? Decimal(pow10(n), false, 0) : Decimal(1, false, -n);
}

Decimal Decimal::operator-() const {
    Decimal r = *this;
    r.m_negative = !m_negative && m_magnitude != 0;
    return r;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    const int scale = std::max(a.scale(), b.scale());
    Wide x = Wide::of(a.magnitude()), y = Wide::of(b.magnitude());
    // Both are brought to the larger scale; at most 28 places on a 96-bit magnitude stay within
    // 190 bits.
    x.scaleUp(scale - a.scale());
    y.scaleUp(scale - b.scale());
    if (a.isNegative() == b.isNegative()) {
        x.add(y);
        return fit(x, scale, false, a.isNegative());
    }
    // Signs differ, so the smaller magnitude is taken from the larger, whose sign the result gets;
    // sub() could not go below zero.
    if (x >= y) {
        x.sub(y);
        return fit(x, scale, false, a.isNegative());
    }
    y.sub(x);
    return fit(y, scale, false, b.isNegative());
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + -b; }

Decimal operator*(const Decimal& a, const Decimal& b) {
    return fit(Wide::product(a.magnitude(), b.magnitude()), a.scale() + b.scale(), false,
               a.isNegative() != b.isNegative());
}

Decimal operator/(const Decimal& a, const Decimal& b) {
    if (b.magnitude() == 0)
        raise(ErrorCode::DivisionByZero);
    const u128 divisor = b.magnitude();
    u128 q = a.magnitude() / divisor;
    u128 r = a.magnitude() % divisor;
    // May be negative when b has more places than a; fit() then multiplies the places back in.
    int scale = a.scale() - b.scale();
    // Long division, one place at a time, until the quotient ends or holds one digit more than
    // fits; fit() then rounds it.
    const u128 enough = u128(10) << 96;
    // 1/8 ends with q = 125 at scale 3. 1/3 runs to scale 29, and fit() drops the extra 3. The
    // bound on q also keeps the next step within 128 bits.
    while (r != 0 && scale <= Decimal::kMaxScale && q < enough) {
        r *= 10;
        q = q * 10 + r / divisor;
        r %= divisor;
        ++scale;
    }
    // A remainder left over is passed on as the sticky tail, so a last digit of 5 is not mistaken
    // for a tie.
    return fit(Wide::of(q), scale, r != 0, a.isNegative() != b.isNegative());
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    if (a.sign() != b.sign())
        return a.sign() <=> b.sign();
    const int scale = std::max(a.scale(), b.scale());
    Wide x = Wide::of(a.magnitude()), y = Wide::of(b.magnitude());
    x.scaleUp(scale - a.scale());
    y.scaleUp(scale - b.scale());
    // Among negatives the larger magnitude is the smaller number, hence the swapped operands.
    return a.sign() < 0 ? y <=> x : x <=> y;
}

Decimal Decimal::fix() const { return Decimal(m_magnitude / pow10(m_scale), m_negative, 0); }

Decimal Decimal::floor() const {
    const u128 unit = pow10(m_scale);
    u128 whole = m_magnitude / unit;
    // Away from zero is down for negatives: -2.5 has whole part 2 and becomes -3.
    if (m_negative && m_magnitude % unit != 0)
        ++whole;
    return Decimal(whole, m_negative, 0);
}

Decimal Decimal::abs() const { return Decimal(m_magnitude, false, m_scale); }

Decimal Decimal::rounded(int places) const {
    if (places < 0 || places > kMaxScale)
        raise(ErrorCode::InvalidCall);
    // Returned unchanged, so the result may have fewer places than asked for;
    // Currency::fromDecimal() pads them itself.
    if (m_scale <= places)
        return *this;
    const u128 unit = pow10(m_scale - places);
    u128 q = m_magnitude / unit;
    const u128 rest = m_magnitude % unit;
    // To four places, 2.50005 is a tie on an even 25000 and stays 2.5; 0.00015 is a tie on 1 and
    // becomes 0.0002.
    if (rest > unit / 2 || (rest == unit / 2 && (q & 1)))
        ++q;
    return Decimal(q, m_negative, places);
}

QString Decimal::text() const {
    std::string digits;
    for (u128 m = m_magnitude; m != 0; m /= 10)
        digits.insert(digits.begin(), char('0' + int(m % 10)));
    // Guarantees a digit before the decimal symbol: 5 at scale 2 becomes "005", split into "0" and
    // "05". Zero, which yields no digits above, becomes "0" here.
    if (digits.size() <= m_scale)
        digits.insert(0, m_scale + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - m_scale);
    std::string fraction = digits.substr(digits.size() - m_scale);
    // For a fraction of zeros only, find_last_not_of() returns npos; npos + 1 wraps to 0 and the
    // whole fraction goes.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    QString t = QString::fromLatin1(whole);
    if (!fraction.empty())
        t += regional::kDecimalSymbol + QString::fromLatin1(fraction);
    return m_negative ? QLatin1Char('-') + t : t;
}

double Decimal::toDouble() const {
    if (m_magnitude == 0)
        return 0.0;
    std::string digits;
    for (u128 m = m_magnitude; m != 0; m /= 10)
        digits.insert(digits.begin(), char('0' + int(m % 10)));
    // Parsing digits and exponent together, such as "25e-1", rounds to a double just once;
    // dividing by a power of ten could round more than once.
    digits += "e-" + std::to_string(m_scale);
    double value = 0.0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return m_negative ? -value : value;
}

} // namespace platform
