/*
 * Checks how a Variant turns into a Decimal or a Date, depending on which kind of value it holds.
 * Each row wraps one kind, and the matching test converts it and compares the result, or the
 * number of the error thrown. Both conversions share some rules: an empty Variant counts as 0, a
 * held error value is a type mismatch (13), and text has to parse.
 */
#include "platform/values/error.h"
#include "platform/values/regional.h"
#include "platform/values/variant.h"

#include <QTest>

using namespace std::chrono;
using platform::Date;
using platform::Decimal;
using platform::Variant;

// Needed for a Variant to be stored in a table column and fetched again.
Q_DECLARE_METATYPE(platform::Variant)

namespace {

// The time is a fraction of a day added to the calendar date, so 0.25 is 6 o'clock.
Date on(int y, unsigned m, unsigned d, double time = 0.0) {
    return Date::fromDay(sys_days(year(y) / month(m) / day(d)), time);
}

} // namespace

class tst_Variant : public QObject {
    Q_OBJECT

private slots:
    void toDecimal_data();
    void toDecimal();
    void toDate_data();
    void toDate();
};

void tst_Variant::toDecimal_data() {
    QTest::addColumn<Variant>("value");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty is 0") << Variant(platform::Empty{}) << 0 << "0";
    QTest::newRow("16-bit") << Variant(std::int16_t(-1250)) << 0 << "-1250";
    QTest::newRow("32-bit") << Variant(std::int32_t(2147483647)) << 0 << "2147483647";
    // The double nearest to 2.565 is not exact, and rounding to 15 digits recovers the written
    // value.
    QTest::newRow("double to 15 digits") << Variant(2.565) << 0 << "2.565";
    // The count is in ten-thousandths, so -25670 is -2.567.
    QTest::newRow("currency exactly")
        << Variant(platform::Currency::fromCount(-25670)) << 0 << "-2.567";
    QTest::newRow("decimal itself") << Variant(Decimal::fromText(u"1.005")) << 0 << "1.005";
    QTest::newRow("date is its serial") << Variant(on(2007, 1, 5, 0.5)) << 0 << "39087.5";
    QTest::newRow("number text") << Variant(QStringLiteral("1,234.5")) << 0 << "1234.5";
    QTest::newRow("text no number") << Variant(QStringLiteral("abc")) << 13 << "";
    // Empty text is not an Empty value: it fails with 13, where Empty gives 0.
    QTest::newRow("empty text") << Variant(QString()) << 13 << "";
    QTest::newRow("error value") << Variant(platform::ErrorValue{2042}) << 13 << "";
    // 1e30 is above Decimal's maximum of about 7.9e28, so this is an overflow and not a type
    // mismatch.
    QTest::newRow("double beyond the range") << Variant(1e30) << 6 << "";
}

void tst_Variant::toDecimal() {
    QFETCH(Variant, value);
    QFETCH(int, error);
    QFETCH(QString, expected);
    try {
        // In an error row toDecimal throws before its text is compared, so the blank expected text
        // is never used.
        QCOMPARE(platform::toDecimal(value).text(), expected);
        QCOMPARE(error, 0);
    } catch (const platform::Error& e) {
        QCOMPARE(e.number(), error);
    }
}

void tst_Variant::toDate_data() {
    QTest::addColumn<Variant>("value");
    QTest::addColumn<int>("error");
    QTest::addColumn<double>("serial");

    QTest::newRow("empty is the date value 0") << Variant(platform::Empty{}) << 0 << 0.0;
    QTest::newRow("number with time of day") << Variant(39087.75) << 0 << 39087.75;
    QTest::newRow("whole number") << Variant(std::int32_t(39087)) << 0 << 39087.0;
    QTest::newRow("date itself") << Variant(on(2007, 1, 5, 0.25)) << 0 << 39087.25;
    // The time is kept when text becomes a date: 18:00 is three quarters of a day, hence .75.
    QTest::newRow("text keeps its time")
        << Variant(QStringLiteral("2007/01/05 18:00:00")) << 0 << 39087.75;
    QTest::newRow("text no date") << Variant(QStringLiteral("2007/02/30")) << 13 << 0.0;
    QTest::newRow("error value") << Variant(platform::ErrorValue{2042}) << 13 << 0.0;
    // The last allowed day, 9999/12/31, has serial 2958465, so 3000000 is a number but not a date.
    QTest::newRow("number past the dates")
        << Variant(3e6) << int(platform::ErrorCode::DateOutOfRange) << 0.0;
}

void tst_Variant::toDate() {
    QFETCH(Variant, value);
    QFETCH(int, error);
    QFETCH(double, serial);
    try {
        // Comparing serials checks the day and the time of day in one number.
        QCOMPARE(platform::toDate(value).serial(), serial);
        QCOMPARE(error, 0);
    } catch (const platform::Error& e) {
        QCOMPARE(e.number(), error);
    }
}

QTEST_GUILESS_MAIN(tst_Variant)
#include "tst_variant.moc"
