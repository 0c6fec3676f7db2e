#include "platform/forms/desktop.h"
#include "platform/values/currency.h"
#include "platform/values/error.h"
#include "util/cFunc.h"

#include <QTest>

using platform::Currency;
using platform::Decimal;
using platform::Variant;
using util::cFunc;

// Lets Variant serve as a column type in addColumn and QFETCH, which look types up through Qt's
// meta-type system.
Q_DECLARE_METATYPE(platform::Variant)

class tst_cFuncNumbers : public QObject {
    Q_OBJECT

private slots:
    void decimalCuts_data();
    void decimalCuts();
    void getPrice_data();
    void getPrice();
    void setPrice_data();
    void setPrice();
    void setPrice2_data();
    void setPrice2();
};

void tst_cFuncNumbers::decimalCuts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Variant>("dec");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("expected");

    // The values must be streamed in the order of the columns above, which is not the order of the
    // parameters. The error stands last so that rows which succeed can leave it out and get 0.
    auto row = [](const char* tag, const char* name, Variant dec, int pos, const char* expected,
                  int error = 0) {
        QTest::newRow(tag) << QString::fromLatin1(name) << dec << pos << error
                           << QString::fromLatin1(expected);
    };
    // Goes through text so that the Decimal is exact; a literal such as 2.565 would arrive as a
    // double and bring its conversion into the test.
    auto d = [](const char* text) { return Variant(Decimal::fromText(QString::fromLatin1(text))); };

    row("floor cuts toward zero", "DecFloor", d("2.567"), 2, "2.56");
    row("floor of a negative cuts toward zero", "DecFloor", d("-2.567"), 2, "-2.56");
    row("floor with pos 0", "DecFloor", d("2.9"), 0, "2");
    // A negative pos cuts to the left of the point: at -2 the last two digits of 1299 become
    // zeros.
    row("floor of tens", "DecFloor", std::int16_t(1299), -2, "1200");
    // The result must read "0", with neither the sign of the input nor the two places asked for.
    row("floor of a small negative is 0", "DecFloor", d("-0.009"), 2, "0");
    row("ceil raises the magnitude", "DecCeil", d("2.561"), 2, "2.57");
    // A mathematical ceiling would give -2.56 here; DecCeil works on the magnitude and puts the
    // sign back.
    row("ceil of a negative moves away from zero", "DecCeil", d("-2.561"), 2, "-2.57");
    row("ceil of an exact step stays", "DecCeil", d("2.56"), 2, "2.56");
    row("ceil with pos 0", "DecCeil", d("2.1"), 0, "3");
    row("ceil of hundreds", "DecCeil", std::int16_t(1201), -2, "1300");
    row("ceil of a small positive", "DecCeil", d("0.001"), 2, "0.01");
    row("round half up", "DecRound", d("2.565"), 2, "2.57");
    row("round half of a negative away from zero", "DecRound", d("-2.565"), 2, "-2.57");
    row("round below half", "DecRound", d("2.564"), 2, "2.56");
    // Rounding half to even would give 2 here and -2 in the next row, so the pair tells the two
    // rules apart.
    row("round 2.5 with pos 0", "DecRound", d("2.5"), 0, "3");
    row("round -2.5 with pos 0", "DecRound", d("-2.5"), 0, "-3");
    // 1250 is 12.5 hundreds, which rounds to 13 hundreds.
    row("round of hundreds", "DecRound", std::int16_t(1250), -2, "1300");
    row("round 0.005", "DecRound", d("0.005"), 2, "0.01");
    row("round -0.005", "DecRound", d("-0.005"), 2, "-0.01");
    // As doubles these lie just below their halves; converted at 15 digits they are exact.
    row("round the double 1.005", "DecRound", 1.005, 2, "1.01");
    row("round the double -0.005", "DecRound", -0.005, 2, "-0.01");
    row("round the double 2.675", "DecRound", 2.675, 2, "2.68");
    // The double is 0.30000000000000004; if that tail survived the conversion, the ceiling would
    // be 0.4.
    row("ceil the double 0.1 + 0.2", "DecCeil", 0.1 + 0.2, 1, "0.3");
    // The double is 28.999999999999996, which a floor taken without the rounding to 15 digits
    // would turn into 28.
    row("floor the double 0.29 * 100", "DecFloor", 0.29 * 100, 0, "29");
    row("round a number text", "DecRound", QStringLiteral("2.565"), 2, "2.57");
    // A Currency counts in ten-thousandths, so 25650 is 2.5650.
    row("round a currency", "DecRound", Currency::fromCount(25650), 2, "2.57");
    row("round a 32-bit number", "DecRound", std::int32_t(-125), -1, "-130");
    row("zero from floor", "DecFloor", std::int16_t(0), 2, "0");
    row("zero from ceil", "DecCeil", d("0"), 2, "0");
    row("zero from round", "DecRound", d("0.000"), -2, "0");
    row("empty is zero", "DecRound", platform::Empty{}, 2, "0");
    // The largest pos that is accepted; 29 ends in error 6 below.
    row("28 places", "DecRound", d("0.00000000000000000000000000015"), 28,
        "0.0000000000000000000000000002");
    // From here on the calls must fail, so the expected text stays empty. Values that cannot be
    // read as numbers give 13, a pos or an amount out of range gives 6.
    row("text no number", "DecFloor", QStringLiteral("abc"), 2, "", 13);
    row("error value", "DecCeil", platform::ErrorValue{2042}, 2, "", 13);
    row("pos past 28", "DecRound", d("1"), 29, "", 6);
    row("pos below -28", "DecRound", d("1"), -29, "", 6);
    // The input itself fits, as d has already made a Decimal of it; only the scaling by 10 for pos
    // 1 goes past the range.
    row("product past the range", "DecRound", d("70000000000000000000000000000"), 1, "", 6);
    // Passed as a double and not through d, so that the conversion fails inside the tested call,
    // where the error is caught.
    row("double past the range", "DecFloor", 1e30, 0, "", 6);
}

void tst_cFuncNumbers::decimalCuts() {
    QFETCH(QString, name);
    QFETCH(Variant, dec);
    QFETCH(int, pos);
    QFETCH(int, error);
    QFETCH(QString, expected);
    cFunc f;
    const std::int16_t p = std::int16_t(pos);
    try {
        // DecRound is the fallback for every other name, so a further function in the table needs
        // its own branch here.
        const Variant r = name == "DecFloor"  ? f.DecFloor(dec, p)
                          : name == "DecCeil" ? f.DecCeil(dec, p)
                                              : f.DecRound(dec, p);
        // The result is a Decimal whatever type went in. The check also guards std::get, whose
        // exception the catch below would not take.
        QVERIFY(std::holds_alternative<Decimal>(r));
        QCOMPARE(std::get<Decimal>(r).text(), expected);
        QCOMPARE(error, 0);
    } catch (const platform::Error& e) {
        // A row with error 0 fails here if the call throws any other number.
        QCOMPARE(e.number(), error);
    }
}

void tst_cFuncNumbers::getPrice_data() {
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("expected");

    QTest::newRow("groups") << "1,234,567"
                            << "1234567";
    QTest::newRow("fraction kept") << "1,234.50"
                                   << "1234.50";
    QTest::newRow("commas only") << ",,,"
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
    // Only the comma goes; the space after it stays.
    QTest::newRow("other text untouched") << "a, b"
                                          << "a b";
    QTest::newRow("past 32,767 characters") << QString(40000, u',') + "12"
                                            << "12";
}

void tst_cFuncNumbers::getPrice() {
    QFETCH(QString, s);
    QFETCH(QString, expected);
    QCOMPARE(cFunc().getPrice(s), expected);
}

// These rows pin down a narrow rule: one comma goes in, before the last three characters of the
// whole part, and only if that part has four or five characters. The whole part ends at the last
// point, or at the end of a text without one. Anything else comes back unchanged, even 123456.
void tst_cFuncNumbers::setPrice_data() {
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("expected");

    QTest::newRow("four digits") << "1234"
                                 << "1,234";
    QTest::newRow("five digits") << "12345"
                                 << "12,345";
    QTest::newRow("five before the point") << "12345.67"
                                           << "12,345.67";
    QTest::newRow("four before the point") << "1234.5"
                                           << "1,234.5";
    QTest::newRow("three digits unchanged") << "123"
                                            << "123";
    QTest::newRow("six digits unchanged") << "123456"
                                          << "123456";
    // Six characters stand before the last point, so nothing changes; counting up to the first
    // point would find four and give 1,234.5.6.
    QTest::newRow("last point counts") << "1234.5.6"
                                       << "1234.5.6";
    QTest::newRow("one before the point") << "1.2345"
                                          << "1.2345";
    QTest::newRow("no test for digits") << "abcd"
                                        << "a,bcd";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("long text without a point") << QString(40000, u'1') << QString(40000, u'1');
}

void tst_cFuncNumbers::setPrice() {
    QFETCH(QString, s);
    QFETCH(QString, expected);
    QCOMPARE(cFunc().setPrice(s), expected);
}

// The grouped text must read back as the amount it came from, whatever its length.
void tst_cFuncNumbers::setPrice2_data() {
    QTest::addColumn<QString>("amount");

    // The lengths lie on both sides of the group boundaries, and a minus adds a character that is
    // no digit: -123 is as long as 1234. The amount 922337203685477.5807 is the largest a Currency
    // can hold, and -0.0001 is one step below zero.
    for (const char* a : {"0",           "123",
                          "1000",        "1234",
                          "12345",       "99999",
                          "123456",      "1234567",
                          "12345678",    "123456789",
                          "1234567890",  "9999999999",
                          "12345678901", "922337203685477.5807",
                          "-123",        "-1234",
                          "-99999",      "-1234567890",
                          "12.5",        "123.45",
                          "1234.5",      "-12.25",
                          "-0.0001"})
        QTest::newRow(a) << QString::fromLatin1(a);
}

void tst_cFuncNumbers::setPrice2() {
    QFETCH(QString, amount);
    const Currency s = Currency::fromText(amount);
    // The input is its own expected value, which is why the table has a single column.
    QCOMPARE(cFunc().setPrice2(s), s);
}

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(tst_cFuncNumbers)
#include "tst_cfunc_numbers.moc"
