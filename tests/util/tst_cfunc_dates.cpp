/*
 * Feeds date and time texts to the members of cFunc and checks both the result and the way a
 * failure comes out. There are three ways: the separator members show a message and return an
 * empty text, the check members answer false in silence, and the rest throw platform::Error to the
 * caller. Rows name a text member by a string, which member() turns into a callable, so one test
 * body serves many members. S_SetTime is tested apart because it returns its result through three
 * 16-bit references.
 */
#include "platform/forms/desktop.h"
#include "platform/values/error.h"
#include "util/cFunc.h"

#include <QTest>

#include <functional>
#include <map>

using platform::ErrorCode;
using util::cFunc;

namespace {

using TextMember = std::function<QString(cFunc&, const QString&)>;

// Finds the callable for a name used in the tables. The map is built on the first call and kept. A
// name missing from it makes at() throw std::out_of_range, so a new row may need a new entry here.
// A pointer to member held in std::function takes the object as its first argument, which is why
// TextMember begins with cFunc&.
TextMember member(const QString& name) {
    static const std::map<QString, TextMember> members{
        {"getYYYYMM", &cFunc::getYYYYMM},
        {"getYYYYMMDD", &cFunc::getYYYYMMDD},
        {"getHHMMSS", &cFunc::getHHMMSS},
        {"getTransYYYYMM", &cFunc::getTransYYYYMM},
        {"getTransYYYYMMDD", &cFunc::getTransYYYYMMDD},
        {"getTransHHMMSS", &cFunc::getTransHHMMSS},
        {"GetDay", &cFunc::GetDay},
        {"GetFirstDayOfMonth", &cFunc::GetFirstDayOfMonth},
        {"GetLastDayOfMonth", &cFunc::GetLastDayOfMonth},
        {"MonthCheck", [](cFunc& f, const QString& s) { return f.MonthCheck(s); }},
    };
    return members.at(name);
}

// The text is asked from the platform, not spelled out, so the tests follow a change of its
// wording.
const QString kTypeMismatch = platform::errorDescription(ErrorCode::TypeMismatch);

} // namespace

// Qt Test pairs each slot with the slot of the same name plus _data, and runs it once for each row
// that one adds. Renaming one of a pair means renaming both.
class tst_cFuncDates : public QObject {
    Q_OBJECT

private slots:
    void textForms_data();
    void textForms();
    void dateChecks_data();
    void dateChecks();
    void failuresReachTheCaller_data();
    void failuresReachTheCaller();
    void setTime_data();
    void setTime();
};

// The members that show their failure: separators taken out and put in.
void tst_cFuncDates::textForms_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("shown");

    // Rows that expect no message can leave out the last argument.
    auto row = [](const char* tag, const char* name, const QString& s, const QString& expected,
                  bool shown = false) {
        QTest::newRow(tag) << QString::fromLatin1(name) << s << expected << shown;
    };
    // Length alone decides here. Seven characters lose the fifth, whatever it is, so "2007/05" and
    // "2007-05" both give "200705"; other lengths come back as they went in.
    row("YYYYMM: 7 characters", "getYYYYMM", "2007/05", "200705");
    row("YYYYMM: 6 characters unchanged", "getYYYYMM", "2007/5", "2007/5");
    row("YYYYMM: 8 characters unchanged", "getYYYYMM", "2007/055", "2007/055");
    row("YYYYMM: separator not inspected", "getYYYYMM", "2007-05", "200705");
    row("YYYYMM: empty", "getYYYYMM", "", "");
    // Only 10 and 19 characters are converted in these rows. A text of 11 or 18 characters, one
    // off from either, comes back whole, time and trailing space included.
    row("YYYYMMDD: with time", "getYYYYMMDD", "2007/01/05 13:45:09", "20070105");
    row("YYYYMMDD: date", "getYYYYMMDD", "2007/01/05", "20070105");
    // This text has the eight characters of a compact date but keeps its slashes, so the length of
    // a result does not tell whether it was converted.
    row("YYYYMMDD: 8 characters unchanged", "getYYYYMMDD", "2007/1/5", "2007/1/5");
    row("YYYYMMDD: 11 characters unchanged", "getYYYYMMDD", "2007/01/05 ", "2007/01/05 ");
    row("YYYYMMDD: 18 characters unchanged", "getYYYYMMDD", "2007/01/05 13:45:0",
        "2007/01/05 13:45:0");
    row("YYYYMMDD: separators not inspected", "getYYYYMMDD", "2007-01-05", "20070105");
    row("YYYYMMDD: empty", "getYYYYMMDD", "", "");
    // Three lengths are converted: 19, where the date part is dropped, 8 and 7.
    row("HHMMSS: from date and time", "getHHMMSS", "2007/01/05 13:45:09", "134509");
    row("HHMMSS: 8 characters", "getHHMMSS", "13:45:09", "134509");
    // The hour is not padded, so the result has five digits. getTransHHMMSS accepts five for this
    // reason and turns "94509" back into "9:45:09".
    row("HHMMSS: 7 characters", "getHHMMSS", "9:45:09", "94509");
    row("HHMMSS: separators not inspected", "getHHMMSS", "13.45.09", "134509");
    row("HHMMSS: 6 characters unchanged", "getHHMMSS", "134509", "134509");
    row("HHMMSS: 9 characters unchanged", "getHHMMSS", "13:45:099", "13:45:099");
    row("HHMMSS: empty", "getHHMMSS", "", "");
    row("TransHHMMSS: 6 characters", "getTransHHMMSS", "134509", "13:45:09");
    row("TransHHMMSS: 5 characters", "getTransHHMMSS", "94509", "9:45:09");
    row("TransHHMMSS: 4 characters unchanged", "getTransHHMMSS", "1345", "1345");
    row("TransHHMMSS: 7 characters unchanged", "getTransHHMMSS", "1345090", "1345090");
    row("TransHHMMSS: empty", "getTransHHMMSS", "", "");
    // Unlike the members that take separators out, this one checks the date when the length is 8.
    // An impossible date gives an empty text and a message, while a wrong length is returned
    // unchanged without one.
    row("TransYYYYMMDD: date", "getTransYYYYMMDD", "20070105", "2007/01/05");
    row("TransYYYYMMDD: leap day", "getTransYYYYMMDD", "20080229", "2008/02/29");
    row("TransYYYYMMDD: last date", "getTransYYYYMMDD", "99991231", "9999/12/31");
    row("TransYYYYMMDD: impossible day", "getTransYYYYMMDD", "20070230", "", true);
    row("TransYYYYMMDD: leap day of a common year", "getTransYYYYMMDD", "20070229", "", true);
    row("TransYYYYMMDD: no digits", "getTransYYYYMMDD", "abcdefgh", "", true);
    row("TransYYYYMMDD: 7 characters unchanged", "getTransYYYYMMDD", "2007010", "2007010");
    row("TransYYYYMMDD: 9 characters unchanged", "getTransYYYYMMDD", "200701050", "200701050");
    row("TransYYYYMMDD: empty", "getTransYYYYMMDD", "", "");
    row("TransYYYYMM: month", "getTransYYYYMM", "200705", "2007/05");
    row("TransYYYYMM: last month", "getTransYYYYMM", "999912", "9999/12");
    // Exactly one message may appear, so an error shown both by a helper and by its caller would
    // fail this row.
    row("TransYYYYMM: month 13 shown once", "getTransYYYYMM", "200713", "", true);
    row("TransYYYYMM: 5 characters unchanged", "getTransYYYYMM", "20075", "20075");
    row("TransYYYYMM: 7 characters unchanged", "getTransYYYYMM", "2007051", "2007051");
    row("TransYYYYMM: empty", "getTransYYYYMM", "", "");
}

void tst_cFuncDates::textForms() {
    QFETCH(QString, name);
    QFETCH(QString, s);
    QFETCH(QString, expected);
    QFETCH(bool, shown);
    // Made anew for each row and before the call, so that messages are caught and none carries
    // over from an earlier row.
    platform::ScopedRecordingDesktop desktop;
    cFunc f;
    QCOMPARE(member(name)(f, s), expected);
    QCOMPARE(desktop.messages.size(), shown ? 1u : 0u);
    // A failed QCOMPARE returns from the slot, so messages[0] is read only when the count above
    // was 1.
    if (shown) {
        QCOMPARE(desktop.messages[0].text, kTypeMismatch);
        QCOMPARE(desktop.messages[0].icon, platform::MessageIcon::Critical);
    }
}

// The column split picks the member: true calls YYYYMM_Check with year and month, false calls
// YYYYMMDD_Check with s alone and leaves m unused.
void tst_cFuncDates::dateChecks_data() {
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("m");
    QTest::addColumn<bool>("split");
    QTest::addColumn<platform::Truth>("expected");

    const auto T = platform::kTrue, F = platform::kFalse;
    // 2008 is divisible by 4 and has a 29 February; 2007 in the next row does not.
    QTest::newRow("YYYYMMDD: leap day") << "20080229"
                                        << "" << false << T;
    QTest::newRow("YYYYMMDD: leap day of a common year") << "20070229"
                                                         << "" << false << F;
    QTest::newRow("YYYYMMDD: impossible day, no message") << "20070230"
                                                          << "" << false << F;
    QTest::newRow("YYYYMMDD: month 13") << "20071301"
                                        << "" << false << F;
    QTest::newRow("YYYYMMDD: 7 characters") << "2007010"
                                            << "" << false << F;
    QTest::newRow("YYYYMMDD: 9 characters") << "200701050"
                                            << "" << false << F;
    // Eight characters long and a readable date, yet refused: the eight must be the compact form.
    QTest::newRow("YYYYMMDD: separated date of 8 characters") << "2007/1/5"
                                                              << "" << false << F;
    QTest::newRow("YYYYMMDD: empty") << ""
                                     << "" << false << F;
    // The month may have one digit or two, whereas the year needs all four, as the row with "07"
    // shows.
    QTest::newRow("YYYYMM: one-digit month") << "2007"
                                             << "5" << true << T;
    QTest::newRow("YYYYMM: two-digit month") << "2007"
                                             << "05" << true << T;
    QTest::newRow("YYYYMM: month 13") << "2007"
                                      << "13" << true << F;
    QTest::newRow("YYYYMM: month 0") << "2007"
                                     << "0" << true << F;
    QTest::newRow("YYYYMM: two-digit year") << "07"
                                            << "5" << true << F;
    QTest::newRow("YYYYMM: empty") << ""
                                   << "" << true << F;
}

void tst_cFuncDates::dateChecks() {
    QFETCH(QString, s);
    QFETCH(QString, m);
    QFETCH(bool, split);
    QFETCH(platform::Truth, expected);
    platform::ScopedRecordingDesktop desktop;
    cFunc f;
    QCOMPARE(split ? f.YYYYMM_Check(s, m) : f.YYYYMMDD_Check(s), expected);
    QVERIFY(desktop.messages.empty());
}

// A row holds either error 0 and the expected text, or an error number and an empty text that
// plays no part once the member throws.
void tst_cFuncDates::failuresReachTheCaller_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("s");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("expected");

    // 13 is the number of a type mismatch, as e.number() reports it.
    const int ok = 0, mismatch = 13;
    // Month and day are padded to two digits, so "2007/1/5" gives "20070105".
    QTest::newRow("GetDay: one-digit month and day") << "GetDay"
                                                     << "2007/1/5" << ok << "20070105";
    QTest::newRow("GetDay: time dropped") << "GetDay"
                                          << "2007/01/05 13:45:09" << ok << "20070105";
    // GetDay does not accept its own output: eight digits without separators raise a mismatch.
    QTest::newRow("GetDay: compact form is no date") << "GetDay"
                                                     << "20070105" << mismatch << "";
    QTest::newRow("GetDay: empty") << "GetDay"
                                   << "" << mismatch << "";
    QTest::newRow("first day") << "GetFirstDayOfMonth"
                               << "2007/02/14" << ok << "20070201";
    // The year is padded to four digits as well.
    QTest::newRow("first day of year 100") << "GetFirstDayOfMonth"
                                           << "0100/01/31" << ok << "01000101";
    QTest::newRow("first day: impossible day") << "GetFirstDayOfMonth"
                                               << "2007/02/30" << mismatch << "";
    // The day in the input only has to be valid; the 14th, the first and the last day of a month
    // all lead to the same result.
    QTest::newRow("last day of February") << "GetLastDayOfMonth"
                                          << "2007/02/14" << ok << "20070228";
    QTest::newRow("last day of a leap February") << "GetLastDayOfMonth"
                                                 << "2008/02/01" << ok << "20080229";
    QTest::newRow("last day from the leap day") << "GetLastDayOfMonth"
                                                << "2008/02/29" << ok << "20080229";
    QTest::newRow("last day of December") << "GetLastDayOfMonth"
                                          << "2007/12/05" << ok << "20071231";
    QTest::newRow("last day of November 9999") << "GetLastDayOfMonth"
                                               << "9999/11/30" << ok << "99991130";
    // Stepping back one day from the first of the next month would need year 10000 here, beyond a
    // four-digit year. November, in the row above, still has a next month within range.
    QTest::newRow("last day of December 9999") << "GetLastDayOfMonth"
                                               << "9999/12/01" << ok << "99991231";
    QTest::newRow("last day from the last date") << "GetLastDayOfMonth"
                                                 << "9999/12/31" << ok << "99991231";
    QTest::newRow("last day: empty") << "GetLastDayOfMonth"
                                     << "" << mismatch << "";
    // January borrows from the year: "2007/01" gives "200612", not "200700".
    QTest::newRow("month before January") << "MonthCheck"
                                          << "2007/01" << ok << "200612";
    QTest::newRow("month before, compact") << "MonthCheck"
                                           << "200705" << ok << "200704";
    QTest::newRow("month before December") << "MonthCheck"
                                           << "2007/12" << ok << "200711";
    QTest::newRow("compact January") << "MonthCheck"
                                     << "200801" << ok << "200712";
    // Only month 01 is treated apart. Any other number simply loses one, so 200700 becomes 200699
    // although neither is a real month.
    QTest::newRow("month 00 not checked") << "MonthCheck"
                                          << "200700" << ok << "200699";
    QTest::newRow("separator not inspected") << "MonthCheck"
                                             << "2007-01" << ok << "200612";
    // Six characters are taken as the compact form and keep their slash, so the text is no number
    // and raises a mismatch. With seven characters the fifth is dropped instead.
    QTest::newRow("6 characters with a slash") << "MonthCheck"
                                               << "2007/5" << mismatch << "";
    QTest::newRow("month before: empty") << "MonthCheck"
                                         << "" << mismatch << "";
}

void tst_cFuncDates::failuresReachTheCaller() {
    QFETCH(QString, name);
    QFETCH(QString, s);
    QFETCH(int, error);
    QFETCH(QString, expected);
    platform::ScopedRecordingDesktop desktop;
    cFunc f;
    // An error of another type than platform::Error is not caught here and is left to end the
    // test.
    try {
        QCOMPARE(member(name)(f, s), expected);
        // Needed for the mismatch rows: a member that returned an empty text instead of throwing
        // would pass the comparison above and fail only here.
        QCOMPARE(error, 0);
    } catch (const platform::Error& e) {
        // Also catches a throw from a row that expects a value, since the number is then compared
        // with 0.
        QCOMPARE(e.number(), error);
    }
    // A thrown error must not be shown as well; showing it is left to the caller.
    QVERIFY(desktop.messages.empty());
}

void tst_cFuncDates::setTime_data() {
    QTest::addColumn<qint32>("seconds");
    QTest::addColumn<bool>("overflow");
    QTest::addColumn<qint16>("hour");
    QTest::addColumn<qint16>("minute");
    QTest::addColumn<qint16>("second");

    // When the hour does not fit into 16 bits the call throws and the hour keeps its old value,
    // but minute and second are expected to be stored. The value must match the starting one in
    // setTime().
    const qint16 kept = 77; // what the hour held before the call
    // 3725 is 1 * 3600 + 2 * 60 + 5.
    QTest::newRow("hour, minutes, seconds") << 3725 << false << qint16(1) << qint16(2) << qint16(5);
    QTest::newRow("not wrapped at 24") << 90000 << false << qint16(25) << qint16(0) << qint16(0);
    // Division cuts toward zero, so all three parts take the sign: -3725 leaves -125 after -1
    // hour, then -5 after -2 minutes.
    QTest::newRow("negative toward zero")
        << -3725 << false << qint16(-1) << qint16(-2) << qint16(-5);
    QTest::newRow("zero") << 0 << false << qint16(0) << qint16(0) << qint16(0);
    // 32767 * 3600 + 3599 is 117964799, the last count whose hour fits. One second more makes hour
    // 32768.
    QTest::newRow("highest hour") << 117964799 << false << qint16(32767) << qint16(59)
                                  << qint16(59);
    QTest::newRow("one past the highest hour")
        << 117964800 << true << kept << qint16(0) << qint16(0);
    // The negative side reaches one hour further: -32768 * 3600 - 3599 is -117968399.
    QTest::newRow("lowest hour") << -117968399 << false << qint16(-32768) << qint16(-59)
                                 << qint16(-59);
    QTest::newRow("one past the lowest hour")
        << -117968400 << true << kept << qint16(0) << qint16(0);
    // -2147483648 is -596523 hours and -848 seconds, and the rest splits into -14 minutes and -8
    // seconds.
    QTest::newRow("lowest 32-bit count")
        << std::numeric_limits<qint32>::min() << true << kept << qint16(-14) << qint16(-8);
}

void tst_cFuncDates::setTime() {
    QFETCH(qint32, seconds);
    QFETCH(bool, overflow);
    QFETCH(qint16, hour);
    QFETCH(qint16, minute);
    QFETCH(qint16, second);
    // 77 is no possible minute or second, so a part the call failed to store would show.
    std::int16_t h = 77, m = 77, s = 77;
    int error = 0;
    try {
        cFunc().S_SetTime(seconds, h, m, s);
    } catch (const platform::Error& e) {
        error = e.number();
    }
    // 6 is the number of an overflow.
    QCOMPARE(error, overflow ? 6 : 0);
    QCOMPARE(h, hour);
    QCOMPARE(m, minute);
    QCOMPARE(s, second);
}

QTEST_GUILESS_MAIN(tst_cFuncDates)
#include "tst_cfunc_dates.moc"
