/*
 * Checks the regional functions that read and write dates and numbers as text, build and shift
 * dates, and convert them to and from serial day numbers. Most tests are a table of rows plus a
 * method that runs one row; today() stands alone because it changes a process-wide override and
 * has to take it off again. Error rows hold the expected error number and a placeholder result
 * that is not compared, since the call throws first. The allowed dates run from 0100/01/01 to
 * 9999/12/31.
 */
#include "platform/values/date.h"
#include "platform/values/error.h"
#include "platform/values/regional.h"
#include "support/errors.h"

#include <QTest>

#include <functional>

using support::errorNumber;
using namespace std::chrono;
using platform::Date;
namespace regional = platform::regional;

// Lets QTest keep a Date in a table column and hand it back through QFETCH.
Q_DECLARE_METATYPE(platform::Date)

namespace platform {
// QCOMPARE finds this overload because it sits in Date's own namespace, and prints its text when
// two dates differ, such as "2007/01/05 +0.5". QTest frees the result with delete[], so it must
// come from qstrdup.
char* toString(const Date& d) {
    return qstrdup(
        qPrintable(regional::shortDateText(d) + QStringLiteral(" +%1").arg(d.timeOfDay())));
}
} // namespace platform

namespace {

// Builds the expected dates from std::chrono, independently of the regional functions under test.
// The time is a fraction of a day, so 0.5 is noon.
Date on(int y, unsigned m, unsigned d, double time = 0.0) {
    return Date::fromDay(sys_days(year(y) / month(m) / day(d)), time);
}

const int kTypeMismatch = 13;
const int kOverflow = 6;
// Kept as an int so that it fits the error column and the result of errorNumber.
const int kDateOutOfRange = int(platform::ErrorCode::DateOutOfRange);

} // namespace

class tst_Regional : public QObject {
    Q_OBJECT

private slots:
    void readDate_data();
    void readDate();
    void dateTexts_data();
    void dateTexts();
    void buildDate_data();
    void buildDate();
    void addDays_data();
    void addDays();
    void serial_data();
    void serial();
    void today();
    void readNumber_data();
    void readNumber();
    void numberText_data();
    void numberText();
};

void tst_Regional::readDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keepTime");
    QTest::addColumn<int>("error");
    QTest::addColumn<Date>("expected");

    QTest::newRow("two-digit month and day") << "2007/01/05" << false << 0 << on(2007, 1, 5);
    QTest::newRow("one-digit month and day") << "2007/1/5" << false << 0 << on(2007, 1, 5);
    QTest::newRow("blanks around") << "  2007/1/5 " << false << 0 << on(2007, 1, 5);
    QTest::newRow("leap day") << "2008/02/29" << false << 0 << on(2008, 2, 29);
    QTest::newRow("first date") << "0100/01/01" << false << 0 << on(100, 1, 1);
    QTest::newRow("last date") << "9999/12/31" << false << 0 << on(9999, 12, 31);
    QTest::newRow("time dropped") << "2007/01/05 13:45:09" << false << 0 << on(2007, 1, 5);
    // 13:45:09 is 49509 seconds, and divided by the 86400 seconds of a day that is about 0.573.
    QTest::newRow("time kept") << "2007/01/05 13:45:09" << true << 0
                               << on(2007, 1, 5, (13 * 3600 + 45 * 60 + 9) / 86400.0);
    QTest::newRow("time without seconds kept")
        << "2007/1/5 9:05" << true << 0 << on(2007, 1, 5, (9 * 3600 + 5 * 60) / 86400.0);
    QTest::newRow("empty") << "" << false << kTypeMismatch << Date();
    QTest::newRow("blanks only") << "   " << false << kTypeMismatch << Date();
    QTest::newRow("day the month lacks") << "2007/02/30" << false << kTypeMismatch << Date();
    QTest::newRow("leap day of a common year") << "2007/02/29" << false << kTypeMismatch << Date();
    // 1900 is divisible by 100 but not by 400, so it is no leap year, although it is divisible by
    // 4.
    QTest::newRow("leap day of 1900") << "1900/02/29" << false << kTypeMismatch << Date();
    QTest::newRow("month 13") << "2007/13/01" << false << kTypeMismatch << Date();
    QTest::newRow("day 0") << "2007/01/00" << false << kTypeMismatch << Date();
    // A short year is refused, not completed with a century.
    QTest::newRow("two-digit year") << "07/01/05" << false << kTypeMismatch << Date();
    // As text, a year before 100 is a type mismatch, whereas buildDate reports the same day as out
    // of range.
    QTest::newRow("year 99") << "0099/12/31" << false << kTypeMismatch << Date();
    QTest::newRow("other separator") << "2007-01-05" << false << kTypeMismatch << Date();
    QTest::newRow("three-digit day") << "2007/01/005" << false << kTypeMismatch << Date();
    QTest::newRow("trailing text") << "2007/01/05x" << false << kTypeMismatch << Date();
    QTest::newRow("hour 24") << "2007/01/05 24:00" << false << kTypeMismatch << Date();
    QTest::newRow("time without minutes") << "2007/01/05 13" << false << kTypeMismatch << Date();
    QTest::newRow("compact form") << "20070105" << false << kTypeMismatch << Date();
}

void tst_Regional::readDate() {
    QFETCH(QString, text);
    QFETCH(bool, keepTime);
    QFETCH(int, error);
    QFETCH(Date, expected);
    const auto time = keepTime ? regional::TimeOfDay::Keep : regional::TimeOfDay::Drop;
    // If readDate throws, the inner comparison never runs and errorNumber supplies the number. If
    // the inner comparison fails, it returns from the lambda only, but QTest has already recorded
    // the failure.
    QCOMPARE(errorNumber([&] { QCOMPARE(regional::readDate(text, time), expected); }), error);
    // isDate must accept exactly the texts that readDate accepts, including those with a time,
    // whichever way the time is treated.
    QCOMPARE(regional::isDate(text), error == 0);
}

void tst_Regional::dateTexts_data() {
    QTest::addColumn<Date>("date");
    QTest::addColumn<QString>("shortText");
    QTest::addColumn<QString>("compact");
    QTest::addColumn<QString>("weekday");

    QTest::newRow("padded month and day") << on(2007, 1, 5) << "2007/01/05"
                                          << "20070105"
                                          << "金";
    QTest::newRow("Saturday") << on(2007, 1, 6) << "2007/01/06"
                              << "20070106"
                              << "土";
    QTest::newRow("Sunday") << on(2007, 1, 7) << "2007/01/07"
                            << "20070107"
                            << "日";
    QTest::newRow("Monday") << on(2007, 1, 8) << "2007/01/08"
                            << "20070108"
                            << "月";
    // 0.99 is shortly before midnight, and the day must not be rounded up to the 10th.
    QTest::newRow("Tuesday, time ignored") << on(2007, 1, 9, 0.99) << "2007/01/09"
                                           << "20070109"
                                           << "火";
    QTest::newRow("Wednesday") << on(2007, 1, 10) << "2007/01/10"
                               << "20070110"
                               << "水";
    QTest::newRow("Thursday") << on(2007, 1, 11) << "2007/01/11"
                              << "20070111"
                              << "木";
    // The year is padded to four digits in both forms, which keeps the compact text at eight
    // characters.
    QTest::newRow("three-digit year padded") << on(100, 1, 1) << "0100/01/01"
                                             << "01000101"
                                             << "金";
    QTest::newRow("last date") << on(9999, 12, 31) << "9999/12/31"
                               << "99991231"
                               << "金";
}

void tst_Regional::dateTexts() {
    QFETCH(Date, date);
    QFETCH(QString, shortText);
    QFETCH(QString, compact);
    QFETCH(QString, weekday);
    QCOMPARE(regional::shortDateText(date), shortText);
    QCOMPARE(regional::compactDateText(date), compact);
    QCOMPARE(regional::weekdayText(date), weekday);
}

void tst_Regional::buildDate_data() {
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("d");
    QTest::addColumn<int>("error");
    QTest::addColumn<Date>("expected");

    QTest::newRow("plain") << 2007 << 2 << 14 << 0 << on(2007, 2, 14);
    QTest::newRow("month 13 is January of the next year") << 2007 << 13 << 1 << 0 << on(2008, 1, 1);
    // Months count on backwards through 0: month 0 of 2007 is December 2006, and month -12 is
    // twelve months before that, December 2005.
    QTest::newRow("month 0 is December before") << 2007 << 0 << 1 << 0 << on(2006, 12, 1);
    QTest::newRow("month 25") << 2007 << 25 << 1 << 0 << on(2009, 1, 1);
    QTest::newRow("month -12") << 2007 << -12 << 1 << 0 << on(2005, 12, 1);
    // February 2008 has 29 days, so day 30 is one day past its end and becomes March 1.
    QTest::newRow("day past the end rolls") << 2008 << 2 << 30 << 0 << on(2008, 3, 1);
    // Day 0 is the day before the 1st, here February 29 as 2008 is a leap year.
    QTest::newRow("day 0 is the last day before") << 2008 << 3 << 0 << 0 << on(2008, 2, 29);
    QTest::newRow("last date") << 9999 << 12 << 31 << 0 << on(9999, 12, 31);
    // The range applies to the date after rolling over: month 13 of 9999 would be January 10000.
    // In the next row, day 0 of January 100 would fall in year 99.
    QTest::newRow("after the last date") << 9999 << 13 << 1 << kDateOutOfRange << Date();
    QTest::newRow("before the first date") << 100 << 1 << 0 << kDateOutOfRange << Date();
    QTest::newRow("year 99") << 99 << 12 << 31 << kDateOutOfRange << Date();
    // This is far more than std::chrono::year can hold, so it must end in the error and not wrap
    // round to some other year.
    QTest::newRow("far-off year") << 2000000000 << 1 << 1 << kDateOutOfRange << Date();
}

void tst_Regional::buildDate() {
    QFETCH(int, y);
    QFETCH(int, m);
    QFETCH(int, d);
    QFETCH(int, error);
    QFETCH(Date, expected);
    QCOMPARE(errorNumber([&] { QCOMPARE(regional::buildDate(y, m, d), expected); }), error);
}

void tst_Regional::addDays_data() {
    QTest::addColumn<Date>("from");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("error");
    QTest::addColumn<Date>("expected");

    QTest::newRow("back into a leap day") << on(2008, 3, 1) << -1 << 0 << on(2008, 2, 29);
    QTest::newRow("back over a year") << on(2008, 1, 1) << -1 << 0 << on(2007, 12, 31);
    // Only the day moves; the fraction for noon is carried over unchanged.
    QTest::newRow("time of day kept") << on(2007, 1, 5, 0.5) << 1 << 0 << on(2007, 1, 6, 0.5);
    QTest::newRow("before the first date") << on(100, 1, 1) << -1 << kDateOutOfRange << Date();
    QTest::newRow("after the last date") << on(9999, 12, 31) << 1 << kDateOutOfRange << Date();
}

void tst_Regional::addDays() {
    QFETCH(Date, from);
    QFETCH(int, days);
    QFETCH(int, error);
    QFETCH(Date, expected);
    QCOMPARE(errorNumber([&] { QCOMPARE(regional::addDays(from, days), expected); }), error);
}

void tst_Regional::serial_data() {
    QTest::addColumn<double>("serial");
    QTest::addColumn<int>("error");
    QTest::addColumn<Date>("expected");

    QTest::newRow("0 is 1899/12/30") << 0.0 << 0 << on(1899, 12, 30);
    // 39087 whole days after 1899/12/30 is 2007/01/05, and the fraction .5 is noon.
    QTest::newRow("a day with noon") << 39087.5 << 0 << on(2007, 1, 5, 0.5);
    // The whole part and the fraction are read separately: -1 is the day before 1899/12/30, and
    // .25 is 6 o'clock on that day. Rounding -1.25 down instead would give December 28 at 18:00.
    QTest::newRow("before 1899 the fraction is still the time")
        << -1.25 << 0 << on(1899, 12, 29, 0.25);
    QTest::newRow("first date") << -657434.0 << 0 << on(100, 1, 1);
    // The limit is on the day, so a time during the last date is still valid, while 2958466 is the
    // next day and fails.
    QTest::newRow("last date late at night") << 2958465.75 << 0 << on(9999, 12, 31, 0.75);
    QTest::newRow("past the last date") << 2958466.0 << kDateOutOfRange << Date();
    QTest::newRow("before the first date") << -657435.0 << kDateOutOfRange << Date();
}

void tst_Regional::serial() {
    QFETCH(double, serial);
    QFETCH(int, error);
    QFETCH(Date, expected);
    QCOMPARE(errorNumber([&] {
                 // Both directions are checked on one row, so the serial must survive the round
                 // trip. In an error row fromSerial throws and the second comparison is skipped.
                 QCOMPARE(Date::fromSerial(serial), expected);
                 QCOMPARE(expected.serial(), serial);
             }),
             error);
}

void tst_Regional::today() {
    // Dates before 1899 still order by time of day.
    QVERIFY(Date::fromSerial(-1.25) > Date::fromSerial(-1.0));
    // The override carries a time of day on purpose, as today() must return the bare date.
    regional::overrideToday(on(2007, 1, 5, 0.75));
    QCOMPARE(regional::today(), on(2007, 1, 5));
    // The override outlives this method, so it is removed here. The real date is not predictable,
    // which leaves only its zero time to check.
    regional::overrideToday(std::nullopt);
    QCOMPARE(regional::today().timeOfDay(), 0.0);
}

void tst_Regional::readNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("error");
    QTest::addColumn<double>("expected");

    QTest::newRow("compact month") << "200705" << 0 << 200705.0;
    QTest::newRow("groups") << "1,234,567" << 0 << 1234567.0;
    // Group commas are skipped wherever they stand before the exponent, even right after the sign
    // or right before the point, and need not mark off thousands.
    QTest::newRow("group after the sign") << "-,123" << 0 << -123.0;
    QTest::newRow("group before the point") << "123,.45" << 0 << 123.45;
    QTest::newRow("blanks and fraction") << " 12.5 " << 0 << 12.5;
    QTest::newRow("exponent") << "1e3" << 0 << 1000.0;
    // A value too small for a double quietly becomes 0, while one too large, in the last row, is
    // an overflow.
    QTest::newRow("tiny is zero") << "1e-400" << 0 << 0.0;
    QTest::newRow("empty") << "" << kTypeMismatch << 0.0;
    QTest::newRow("letters") << "abc" << kTypeMismatch << 0.0;
    // A comma, a point or a sign without a digit is not a number.
    QTest::newRow("group alone") << "," << kTypeMismatch << 0.0;
    QTest::newRow("point alone") << "." << kTypeMismatch << 0.0;
    QTest::newRow("sign alone") << "-" << kTypeMismatch << 0.0;
    // Commas are skipped in the fraction too, so this reads as -0.0001. In the exponent, as the
    // next row shows, they are an error.
    QTest::newRow("group in the fraction") << "-0.0,001" << 0 << -0.0001;
    QTest::newRow("group in the exponent") << "1e1,0" << kTypeMismatch << 0.0;
    QTest::newRow("exponent without digits") << "1e" << kTypeMismatch << 0.0;
    QTest::newRow("blank inside") << "12 3" << kTypeMismatch << 0.0;
    // Only ASCII digits count, although Unicode classes the full-width form as a digit too.
    QTest::newRow("full-width digit") << "１" << kTypeMismatch << 0.0;
    QTest::newRow("slash of a date") << "2007/05" << kTypeMismatch << 0.0;
    QTest::newRow("beyond a double") << "1e400" << kOverflow << 0.0;
}

void tst_Regional::readNumber() {
    QFETCH(QString, text);
    QFETCH(int, error);
    QFETCH(double, expected);
    QCOMPARE(errorNumber([&] { QCOMPARE(regional::readNumber(text), expected); }), error);
    // isNumeric must agree with readNumber, so it is also false for 1e400, which is well formed
    // but overflows.
    QCOMPARE(regional::isNumeric(text), error == 0);
}

void tst_Regional::numberText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole") << 200612.0 << "200612";
    QTest::newRow("negative whole") << -5.0 << "-5";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("fraction") << 2.5 << "2.5";
    // The sum is 0.30000000000000004 as a double, and 15 significant digits bring it back to 0.3.
    QTest::newRow("binary fraction at 15 digits") << 0.1 + 0.2 << "0.3";
    QTest::newRow("15 digits whole") << 123456789012345.0 << "123456789012345";
    // This has 16 digits before the point, one more than the 15 kept, so the text changes to an
    // exponent with a sign and at least two digits.
    QTest::newRow("1E+15") << 1e15 << "1E+15";
    QTest::newRow("0.0001") << 0.0001 << "0.0001";
    // 0.0001 is still written out in full; one place further the exponent form begins, padded to
    // -05.
    QTest::newRow("1E-05") << 0.00001 << "1E-05";
}

void tst_Regional::numberText() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(regional::numberText(value), expected);
}

QTEST_GUILESS_MAIN(tst_Regional)
#include "tst_regional.moc"
