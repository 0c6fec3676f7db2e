#include "util/cFunc.h"

#include "platform/values/regional.h"
#include "platform/workbook/workbook.h"

#include <optional>

namespace util {
namespace {

namespace workbook = platform::workbook;
using platform::Date;
using platform::toDate;

const int kPeriodColumns[] = {20, 23, 26}; // T, W, Z: first day in row 1, last day in row 2
const int kListedColumns[] = {11, 14, 17}; // K, N, Q
const int kListedRows = 5;

std::int16_t classify(const workbook::Sheet& master, const Date& day) {
    std::int16_t result = 1;
    for (int column : kPeriodColumns) {
        // An empty cell is the date value 0: no lower limit as a first day, nothing as a last.
        // Both cells are read and compared even when the first comparison already fails.
        const bool fromFirst = toDate(master.cell(1, column)) <= day;
        const bool toLast = day <= toDate(master.cell(2, column));
        if (fromFirst && toLast)
            result = 2;
    }
    [&] {
        for (int column : kListedColumns) {
            for (int row = 1; row <= kListedRows; ++row) {
                if (toDate(master.cell(row, column)) == day) {
                    result = 5;
                    return; // the listed cells after the first match are not read
                }
            }
        }
    }();
    const QString weekday = platform::regional::weekdayText(day);
    if (weekday == u"土")
        result = 3;
    else if (weekday == u"日")
        result = 4;
    return result;
}

} // namespace

std::int16_t cFunc::F_CheckDate(platform::Date L_datDate) {
    std::optional<workbook::Workbook> book;
    std::int16_t result = 0;
    try {
        book = workbook::Workbook::open(workbook::masterPath());
        result = classify(book->sheet(QStringLiteral("自社マスタ")), L_datDate);
    } catch (...) {
        // Any failure, an unreadable cell on a Saturday included, leaves no classification.
        result = 0;
    }
    if (book)
        book->close();
    return result;
}

} // namespace util
