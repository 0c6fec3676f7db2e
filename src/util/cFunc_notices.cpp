#include "util/cFunc.h"

#include "platform/values/date.h"
#include "platform/values/regional.h"
#include "util/failure.h"
#include "util/positions.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace util {
namespace {

using platform::Date;
namespace regional = platform::regional;

// Date texts keep their time of day: a notice ending at 10:00 today has not yet ended.
Date readDate(const QString& text) { return regional::readDate(text, regional::TimeOfDay::Keep); }

using Arrays = std::array<QStringList*, 6>;

void clearEntry(const Arrays& arrays, qsizetype i) {
    for (QStringList* array : arrays)
        element(*array, i).clear();
}

// Entries that stay keep their order and the empty slots go behind them. The six arrays move
// together by the name alone: an entry that stays with an empty date or title must not have the
// next entry's texts drawn into that slot.
void closeUp(const Arrays& arrays, qsizetype upper) {
    for (QStringList* array : arrays) {
        if (array->size() <= upper)
            platform::raise(platform::ErrorCode::SubscriptOutOfRange);
    }
    const QStringList& names = *arrays[0];
    std::vector<qsizetype> order(size_t(upper + 1));
    std::iota(order.begin(), order.end(), 0);
    std::stable_partition(order.begin(), order.end(),
                          [&](qsizetype k) { return !names[k].isEmpty(); });
    for (QStringList* array : arrays) {
        QStringList moved;
        moved.reserve(upper + 1);
        for (qsizetype k : order)
            moved.append((*array)[k]);
        std::copy(moved.cbegin(), moved.cend(), array->begin());
    }
}

} // namespace

std::int16_t cFunc::F_GetInfomation(QStringList& AryName, QStringList& AryStart,
                                    QStringList& AryEnd, QStringList& AryTitle,
                                    QStringList& AryContent, QStringList& AryCheck) {
    const Arrays arrays{&AryName, &AryStart, &AryEnd, &AryTitle, &AryContent, &AryCheck};
    return resultOf([&]() -> std::int16_t {
        const qsizetype upper = AryName.size() - 1;
        const Date today = regional::today();
        for (qsizetype i = 0; i <= upper; ++i) {
            if (element(AryEnd, i).isEmpty())
                continue;
            // Both tests run, so an end date that is no date fails whatever the flag says.
            bool ended = readDate(element(AryEnd, i)) < today;
            bool removable = element(AryCheck, i) == u"0";
            if (ended && removable)
                clearEntry(arrays, i);
        }
        for (qsizetype i = 0; i <= upper; ++i) {
            if (!element(AryStart, i).isEmpty() && readDate(element(AryStart, i)) > today)
                clearEntry(arrays, i);
        }
        closeUp(arrays, upper);
        for (qsizetype i = upper; i >= 0; --i) {
            if (!AryName[i].isEmpty())
                continue;
            // An array holds at least one element once given any: the last empty slot stays.
            if (i == 0)
                return 9;
            for (QStringList* array : arrays)
                array->resize(i);
        }
        return 0;
    });
}

std::int16_t cFunc::F_SetInforIniFile(const QStringList& AryName, const QStringList& AryStart,
                                      const QStringList& AryEnd, const QStringList& AryTitle,
                                      const QStringList& AryContent, const QStringList& AryCheck,
                                      tInformation& outInfor) {
    const std::array<QString*, 6> members{&outInfor.strName,    &outInfor.strStart,
                                          &outInfor.strEnd,     &outInfor.strTitle,
                                          &outInfor.strContent, &outInfor.strCheck};
    const std::array<const QStringList*, 6> arrays{&AryName,  &AryStart,   &AryEnd,
                                                   &AryTitle, &AryContent, &AryCheck};
    return resultOf([&]() -> std::int16_t {
        const Date today = regional::today();
        bool first = true;
        for (qsizetype i = 0; i < AryName.size(); ++i) {
            if (AryName[i].isEmpty() || readDate(element(AryEnd, i)) <= today)
                continue;
            // All six fields are fetched before any member changes, so a failure never leaves
            // one entry half joined.
            std::array<QString, 6> fields;
            for (size_t f = 0; f < arrays.size(); ++f)
                fields[f] = element(*arrays[f], i);
            for (size_t f = 0; f < members.size(); ++f) {
                if (first)
                    *members[f] = fields[f];
                else
                    *members[f] += u',' + fields[f];
            }
            first = false;
        }
        return 0;
    });
}

} // namespace util
