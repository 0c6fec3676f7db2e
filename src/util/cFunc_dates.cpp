#include "util/cFunc.h"

#include "platform/values/error.h"
#include "platform/values/regional.h"
#include "util/failure.h"

#include <limits>

namespace util {
namespace {

namespace regional = platform::regional;
using platform::MessageIcon;

const QChar kSlash = regional::kDateSeparator;

} // namespace

void cFunc::S_SetTime(const std::int32_t& L_Second, std::int16_t& L_outHour,
                      std::int16_t& L_outMinute, std::int16_t& L_outSecond) {
    // Stored one by one, so that an overflow of the hours leaves the first two written.
    L_outSecond = std::int16_t(L_Second % 60);
    // Whole minutes, hours included: 3725 seconds give 62, which leaves 2 minutes and 1 hour.
    const std::int32_t minutes = L_Second / 60;
    L_outMinute = std::int16_t(minutes % 60);
    const std::int32_t hours = minutes / 60;
    if (hours < std::numeric_limits<std::int16_t>::min() ||
        hours > std::numeric_limits<std::int16_t>::max())
        platform::raise(platform::ErrorCode::Overflow);
    L_outHour = std::int16_t(hours);
}

QString cFunc::GetDay(const QString& aDate) {
    return regional::compactDateText(regional::readDate(aDate));
}

QString cFunc::GetFirstDayOfMonth(const QString& aDate) {
    const auto ymd = regional::readDate(aDate).ymd();
    return regional::compactDateText(
        regional::buildDate(int(ymd.year()), int(unsigned(ymd.month())), 1));
}

QString cFunc::GetLastDayOfMonth(const QString& aDate) {
    const platform::Date d = regional::readDate(aDate);
    // The first day after December 9999 cannot be built.
    if (regional::shortDateText(d).left(7) == QLatin1String("9999/12"))
        return QStringLiteral("99991231");
    const auto ymd = d.ymd();
    // The last day is found as the day before the next month's first, so leap years need no case:
    // 2007/2/10 builds 2007/3/1 and gives 20070228. In December the month passed is 13, which
    // buildDate must carry into January.
    const platform::Date next =
        regional::buildDate(int(ymd.year()), int(unsigned(ymd.month())) + 1, 1);
    return regional::compactDateText(regional::addDays(next, -1));
}

QString cFunc::MonthCheck(QString s) {
    QString r = getYYYYMM(s);
    // Both accepted forms are plain digits by now, so the month before is a subtraction: 200705
    // gives 200704.
    const double n = regional::readNumber(r);
    // January steps back to December of the year before: 200801 - 89 = 200712.
    r = regional::numberText(r.endsWith(QLatin1String("01")) ? n - 89 : n - 1);
    return r;
}

QString cFunc::getYYYYMM(const QString& s) {
    // The character at index 4 is dropped whatever it is.
    if (s.size() == 7)
        return s.mid(0, 4) + s.mid(5, 2);
    return s;
}

QString cFunc::getYYYYMMDD(const QString& s) {
    return showingFailure(MessageIcon::Critical, QString(), [&] {
        // Length 19 carries a time of day, which the slices leave out.
        if (s.size() == 19 || s.size() == 10)
            return s.mid(0, 4) + s.mid(5, 2) + s.mid(8, 2);
        return s;
    });
}

QString cFunc::getHHMMSS(const QString& s) {
    switch (s.size()) {
    case 19:
        return s.mid(11, 2) + s.mid(14, 2) + s.mid(17, 2);
    case 8:
        return s.mid(0, 2) + s.mid(3, 2) + s.mid(6, 2);
    case 7:
        // A one-digit hour stays one digit: 9:08:07 gives 90807.
        return s.mid(0, 1) + s.mid(2, 2) + s.mid(5, 2);
    default:
        return s;
    }
}

QString cFunc::getTransYYYYMM(const QString& s) {
    return showingFailure(MessageIcon::Critical, QString(), [&] {
        // Day 01 is lent to the month so that the full-date check can judge it, then cut off:
        // 200705 becomes 2007/05/01 and returns as 2007/05.
        if (s.size() != 6)
            return s;
        // An impossible date has been shown there already and comes back as "".
        return getTransYYYYMMDD(s + QLatin1String("01")).left(7);
    });
}

QString cFunc::getTransYYYYMMDD(const QString& s) {
    return showingFailure(MessageIcon::Critical, QString(), [&] {
        if (s.size() != 8)
            return s;
        const QString t = s.mid(0, 4) + kSlash + s.mid(4, 2) + kSlash + s.mid(6, 2);
        // Read and written again, so that only real dates pass.
        return regional::shortDateText(regional::readDate(t));
    });
}

QString cFunc::getTransHHMMSS(const QString& s) {
    const QChar colon = u':';
    // Only the length decides, so 256199 becomes 25:61:99.
    if (s.size() == 6)
        return s.mid(0, 2) + colon + s.mid(2, 2) + colon + s.mid(4, 2);
    if (s.size() == 5)
        return s.mid(0, 1) + colon + s.mid(1, 2) + colon + s.mid(3, 2);
    return s;
}

platform::Truth cFunc::YYYYMM_Check(const QString& Y, const QString& m) {
    return showingFailure(MessageIcon::Critical, platform::kFalse, [&] {
        // A month alone is no date to test, so its first day stands in for it.
        return platform::truth(regional::isDate(Y + kSlash + m + kSlash + QLatin1String("01")));
    });
}

platform::Truth cFunc::YYYYMMDD_Check(const QString& s) {
    return showingFailure(MessageIcon::Critical, platform::kFalse, [&] {
        // Without this test a ninth character would go unnoticed, since the slices below stop
        // after eight.
        if (s.size() != 8)
            return platform::kFalse;
        return platform::truth(
            regional::isDate(s.mid(0, 4) + kSlash + s.mid(4, 2) + kSlash + s.mid(6, 2)));
    });
}

} // namespace util
