#include "util/cFunc.h"

#include "platform/values/decimal.h"

namespace util {
namespace {

using platform::Decimal;
using platform::Variant;

struct Cut {
    Decimal d;   // dec as a decimal
    Decimal f;   // 10 to the power pos
    Decimal sgn; // -1, 0 or 1 by the sign of dec
};

Cut prepare(const Variant& dec, std::int16_t pos) {
    const Decimal d = platform::toDecimal(dec);
    return {d, Decimal::powerOfTen(pos), Decimal(d.sign())};
}

} // namespace

Variant cFunc::DecFloor(const Variant& dec, const std::int16_t& pos) {
    const auto [d, f, sgn] = prepare(dec, pos);
    return (d * f).fix() / f;
}

Variant cFunc::DecCeil(const Variant& dec, const std::int16_t& pos) {
    const auto [d, f, sgn] = prepare(dec, pos);
    return sgn * -(-(d * f).abs()).floor() / f;
}

Variant cFunc::DecRound(const Variant& dec, const std::int16_t& pos) {
    const auto [d, f, sgn] = prepare(dec, pos);
    const Decimal half(5, false, 1);
    return (d * f + half * sgn).fix() / f;
}

QString cFunc::getPrice(const QString& s) { return QString(s).remove(u','); }

QString cFunc::setPrice(const QString& s) {
    // The characters before the last ".", or all of them.
    qsizetype a = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == u'.')
            a = i;
    if (a == 0)
        a = s.size();
    if (a == 4)
        return s.left(1) + u',' + s.mid(1);
    if (a == 5)
        return s.left(2) + u',' + s.mid(2);
    return s;
}

platform::Currency cFunc::setPrice2(const platform::Currency& s) {
    const QString t = s.text();
    const qsizetype n = t.size();
    if (n < 4 || n > 10)
        return s;
    // A sign or a decimal symbol counts like a digit (-1234 is grouped -1,234); the reading
    // takes such groups back.
    qsizetype first = n % 3 == 0 ? 3 : n % 3;
    QString grouped = t.left(first);
    for (qsizetype i = first; i < n; i += 3)
        grouped += u',' + t.mid(i, 3);
    return platform::Currency::fromText(grouped);
}

} // namespace util
