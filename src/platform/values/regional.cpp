#include "platform/values/regional.h"

#include "platform/values/error.h"

#include <QDate>

#include <array>
#include <charconv>
#include <cmath>

namespace platform::regional {
namespace {

using namespace std::chrono;

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// QChar::isDigit would also take digits of other scripts, such as full-width ones, and the
// callers' subtraction of u'0' would give wrong values for those.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

QStringView trimBlanks(QStringView s) {
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.mid(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

// Reads from at..., moving at.
class Cursor {
public:
    explicit Cursor(QStringView s) : m_s(s) {}

    bool atEnd() const { return m_at == m_s.size(); }
    // Moves only on a match, so a failed take can stand for an absent optional part, as with the
    // seconds in parseDate.
    bool take(QChar c) {
        if (atEnd() || m_s[m_at] != c)
            return false;
        ++m_at;
        return true;
    }
    // Between min and max ASCII digits as a number.
    bool number(int min, int max, int& out) {
        // Stops at max and leaves further digits unread: with max 2, "123" gives 12 and the 3
        // remains. A failed call may already have moved, so callers give up instead of trying
        // another reading.
        int n = 0;
        out = 0;
        while (n < max && !atEnd() && isAsciiDigit(m_s[m_at])) {
            out = out * 10 + (m_s[m_at].unicode() - u'0');
            ++m_at;
            ++n;
        }
        return n >= min;
    }
    bool blanks() {
        const qsizetype start = m_at;
        while (!atEnd() && isBlank(m_s[m_at]))
            ++m_at;
        return m_at > start;
    }

private:
    QStringView m_s;
    qsizetype m_at = 0;
};

std::optional<Date> parseDate(QStringView text, TimeOfDay time) {
    Cursor c(trimBlanks(text));
    int y, m, d;
    if (!c.number(4, 4, y) || !c.take(kDateSeparator) || !c.number(1, 2, m) ||
        !c.take(kDateSeparator) || !c.number(1, 2, d))
        return std::nullopt;
    int hh = 0, mm = 0, ss = 0;
    // Whatever follows the day must start with a blank, so 2007/1/123 fails here on its 3.
    if (!c.atEnd()) {
        if (!c.blanks() || !c.number(1, 2, hh) || !c.take(u':') || !c.number(1, 2, mm))
            return std::nullopt;
        if (c.take(u':') && !c.number(1, 2, ss))
            return std::nullopt;
        if (!c.atEnd() || hh > 23 || mm > 59 || ss > 59)
            return std::nullopt;
    }
    const year_month_day ymd{year(y), month(unsigned(m)), day(unsigned(d))};
    if (y < 100 || !ymd.ok())
        return std::nullopt;
    // 06:00 gives 21600 / 86400 = 0.25. The time has been checked even for Drop, so 2007/1/1 25:00
    // is no date in either mode.
    const double fraction = time == TimeOfDay::Keep ? (hh * 3600 + mm * 60 + ss) / 86400.0 : 0.0;
    return Date::fromDay(sys_days(ymd), fraction);
}

QString twoDigits(unsigned v) { return QString::number(v).rightJustified(2, u'0'); }

QString fourDigitYear(const year_month_day& ymd) {
    return QString::number(int(ymd.year())).rightJustified(4, u'0');
}

std::optional<Date>& todayOverride() {
    static std::optional<Date> d;
    return d;
}

// The parts as a double; nullopt when they are too large for one (too small is 0).
std::optional<double> toDouble(const NumberParts& parts) {
    // Digits "1234" with exponent -2 become "1234e-2", that is 12.34.
    const std::string plain = parts.digits + 'e' + std::to_string(parts.exponent);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value,
                                           std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Out of range with digits before the point is too large; else too small.
        const auto first = parts.digits.find_first_not_of('0');
        // Digits "0012" with exponent 400 give 2 + 400, too large; "1" with exponent -400 gives
        // -399 and becomes 0.
        if ((long long)(parts.digits.size() - first) + parts.exponent > 0)
            return std::nullopt;
        value = 0.0;
    }
    return parts.negative ? -value : value;
}

} // namespace

Date readDate(QStringView text, TimeOfDay time) {
    if (auto d = parseDate(text, time))
        return *d;
    raise(ErrorCode::TypeMismatch);
}

bool isDate(QStringView text) { return parseDate(text, TimeOfDay::Drop).has_value(); }

QString shortDateText(const Date& date) {
    const auto ymd = date.ymd();
    return fourDigitYear(ymd) + kDateSeparator + twoDigits(unsigned(ymd.month())) + kDateSeparator +
           twoDigits(unsigned(ymd.day()));
}

QString compactDateText(const Date& date) {
    const auto ymd = date.ymd();
    return fourDigitYear(ymd) + twoDigits(unsigned(ymd.month())) + twoDigits(unsigned(ymd.day()));
}

QString weekdayText(const Date& date) {
    // Sunday comes first because c_encoding() counts from Sunday as 0.
    static const std::array<QChar, 7> names{u'日', u'月', u'火', u'水', u'木', u'金', u'土'};
    return QString(names[date.weekday().c_encoding()]);
}

Date buildDate(int yearNumber, int monthNumber, int dayNumber) {
    // Months counted from January of year 0, in long long so that the product cannot overflow:
    // 2007 and 14 give 24097, which is year 2008 with 1 left over, February.
    const long long months = (long long)yearNumber * 12 + (monthNumber - 1LL);
    // Division truncates towards zero, so negative counts are rounded down by hand: -1 gives year
    // -1 and month 12.
    const long long y = months >= 0 ? months / 12 : -((-months + 11) / 12);
    const int m = int(months - y * 12) + 1;
    // Far outside the calendar's own range no day offset can bring it back.
    if (y < -30000 || y > 30000)
        raise(ErrorCode::DateOutOfRange);
    const sys_days first{year(int(y)) / month(unsigned(m)) / 1};
    // 2007, 2, 30 lands 29 days after February 1, on 2007/03/02.
    return Date::fromDay(first + days(dayNumber - 1LL));
}

Date addDays(const Date& date, int n) {
    return Date::fromDay(date.day() + days(n), date.timeOfDay());
}

Date today() {
    if (todayOverride())
        return *todayOverride();
    const QDate now = QDate::currentDate();
    return Date::fromDay(
        sys_days(year(now.year()) / month(unsigned(now.month())) / day(unsigned(now.day()))));
}

void overrideToday(std::optional<Date> day) {
    todayOverride() = day ? std::optional<Date>(day->dateOnly()) : std::nullopt;
}

// One pass, i moving over sign, whole part, fraction and exponent; anything left over makes it no
// number. "-1,234.50E3" gives negative, digits "123450" and exponent -2 + 3 = 1.
std::optional<NumberParts> scanNumber(QStringView text) {
    const QStringView s = trimBlanks(text);
    NumberParts parts;
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        parts.negative = s[i++] == u'-';
    for (; i < s.size() && (isAsciiDigit(s[i]) || s[i] == kGroupSymbol); ++i)
        if (s[i] != kGroupSymbol)
            parts.digits += char(s[i].unicode());
    if (i < s.size() && s[i] == kDecimalSymbol) {
        for (++i; i < s.size() && (isAsciiDigit(s[i]) || s[i] == kGroupSymbol); ++i) {
            if (s[i] == kGroupSymbol)
                continue;
            parts.digits += char(s[i].unicode());
            --parts.exponent;
        }
    }
    // Checked after both runs of digits, so "5." and ".5" pass while "." and "-," do not.
    if (parts.digits.empty())
        return std::nullopt;
    if (i < s.size() && (s[i] == u'E' || s[i] == u'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
            negativeExponent = s[i++] == u'-';
        if (i == s.size() || !isAsciiDigit(s[i]))
            return std::nullopt;
        int e = 0;
        // Clamped: far beyond any double or decimal the exact figure no longer matters.
        for (; i < s.size() && isAsciiDigit(s[i]); ++i)
            e = std::min(e * 10 + (s[i].unicode() - u'0'), 1'000'000);
        parts.exponent += negativeExponent ? -e : e;
    }
    if (i != s.size())
        return std::nullopt;
    return parts;
}

double readNumber(QStringView text) {
    const auto parts = scanNumber(text);
    if (!parts)
        raise(ErrorCode::TypeMismatch);
    const auto value = toDouble(*parts);
    if (!value)
        raise(ErrorCode::Overflow);
    return *value;
}

// Without exceptions: S_CutNum asks this of every character of a text.
bool isNumeric(QStringView text) {
    const auto parts = scanNumber(text);
    // Tests whether there is a value, not whether it is nonzero: "0" is numeric, while "1E400"
    // scans but fits no double.
    return parts && toDouble(*parts);
}

QString numberText(double value) {
    if (value == 0.0)
        return QStringLiteral("0");
    char buffer[64];
    // 15 digits hide binary rounding: 0.1 + 0.2 comes out as 0.3.
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    QString text = QString::fromLatin1(buffer, ec == std::errc() ? end - buffer : 0);
    text.replace(u'e', u'E').replace(u'.', kDecimalSymbol);
    return text;
}

} // namespace platform::regional
