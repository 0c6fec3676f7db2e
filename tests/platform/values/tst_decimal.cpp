/*
 * Checks Decimal, a number made of a magnitude of up to 96 bits, a sign and a scale of 0 to 28
 * decimal places: its arithmetic, limits, rounding, parsing and ordering. Values go in and come
 * out as text, so that no expected result passes through a double. Each _data method supplies the
 * rows for the test of the same name. Failures are compared by error number through errorNumber,
 * which turns a call into the number it raised, or 0 if it raised none.
 */
#include "platform/values/decimal.h"
#include "platform/values/error.h"
#include "support/errors.h"

#include <QTest>

#include <functional>

using platform::Decimal;
using support::errorNumber;

namespace {

// Reads a value too long or too precise for a C++ literal. The conversion is Latin-1, so the text
// must stay within that character set.
Decimal dec(const char* text) { return Decimal::fromText(QString::fromLatin1(text)); }

// This is 2^96 - 1, the greatest magnitude, with 29 digits. Any 29-digit number above it is out of
// range, so the count of digits alone does not decide whether a value fits.
const char* kMax = "79228162514264337593543950335";

} // namespace

class tst_Decimal : public QObject {
    Q_OBJECT

private slots:
    void arithmetic_data();
    void arithmetic();
    void outOfRange_data();
    void outOfRange();
    void fixAndFloor_data();
    void fixAndFloor();
    void fromDouble_data();
    void fromDouble();
    void fromText_data();
    void fromText();
    void ordering_data();
    void ordering();
};

void tst_Decimal::arithmetic_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<char>("op");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("expected");

    // The operands have three places and one, so 0.5 has to count as 0.500 before the magnitudes
    // are added.
    QTest::newRow("sum aligns scales") << "2.567" << '+' << "0.5"
                                       << "3.067";
    QTest::newRow("sum of opposite signs") << "-2.5" << '+' << "1.25"
                                           << "-1.25";
    // The operands are equal but differ in scale. The result must read as a bare 0, with neither a
    // sign nor leftover places.
    QTest::newRow("difference to zero has no sign") << "1.10" << '-' << "1.1"
                                                    << "0";
    QTest::newRow("difference crosses zero") << "0.1" << '-' << "0.3"
                                             << "-0.2";
    QTest::newRow("binary-inexact sum is exact") << "0.1" << '+' << "0.2"
                                                 << "0.3";
    // The places of the factors add up: 2567 with three places times 100 with none is 256700 with
    // three, and its text drops the trailing zeros.
    QTest::newRow("product adds places") << "2.567" << '*' << "100"
                                         << "256.7";
    QTest::newRow("product of negatives") << "-0.25" << '*' << "-0.5"
                                          << "0.125";
    QTest::newRow("product of max by one") << kMax << '*' << "1" << kMax;
    // 1e-14 times 2.5e-14 is 2.5e-28, halfway between 2 and 3 in the 28th place, so it goes to the
    // even 2. The next row has 2.6 there, which is no tie and rounds up to 3.
    QTest::newRow("product past 28 places rounds a tie to even")
        << "0.00000000000001" << '*' << "0.000000000000025"
        << "0.0000000000000000000000000002";
    QTest::newRow("product past 28 places rounds up")
        << "0.00000000000001" << '*' << "0.000000000000026"
        << "0.0000000000000000000000000003";
    // The exact product is 1e-30, a hundredth of the smallest step, so it rounds to zero and
    // raises no error.
    QTest::newRow("product below the last place is zero")
        << "0.000000000000001" << '*' << "0.000000000000001"
        << "0";
    QTest::newRow("ending quotient is exact") << "257" << '/' << "100"
                                              << "2.57";
    QTest::newRow("quotient by a fraction grows") << "13" << '/' << "0.01"
                                                  << "1300";
    QTest::newRow("one third rounds at 28 places") << "1" << '/' << "3"
                                                   << "0.3333333333333333333333333333";
    QTest::newRow("two thirds rounds up") << "2" << '/' << "3"
                                          << "0.6666666666666666666666666667";
    // 28 places after one whole digit make a 29-digit magnitude of threes, which is still below
    // the 96-bit limit.
    QTest::newRow("quotient keeps 28 places while 96 bits hold")
        << "10" << '/' << "3"
        << "3.3333333333333333333333333333";
    // With two whole digits, 28 places would need 30 digits and could not fit, so the quotient
    // stops at 27 places.
    QTest::newRow("large quotient keeps fewer places") << "100" << '/' << "3"
                                                       << "33.333333333333333333333333333";
    QTest::newRow("negative quotient") << "-1" << '/' << "8"
                                       << "-0.125";
    // The magnitude stays the maximum itself and only the scale becomes 1, so no digit is lost.
    QTest::newRow("max divided by ten is exact") << kMax << '/' << "10"
                                                 << "7922816251426433759354395033.5";
    // The exact sum needs one place, and ten times the maximum does not fit in 96 bits. The place
    // is dropped, and 0.4 rounds down to leave the maximum.
    QTest::newRow("sum past 96 bits drops its places, rounding") << kMax << '+' << "0.4" << kMax;
}

void tst_Decimal::arithmetic() {
    QFETCH(QString, a);
    QFETCH(char, op);
    QFETCH(QString, b);
    QFETCH(QString, expected);
    const Decimal x = Decimal::fromText(a), y = Decimal::fromText(b);
    // Whatever is not '+', '-' or '*' divides, so a row with a new operator needs its own branch
    // here.
    const Decimal r = op == '+' ? x + y : op == '-' ? x - y : op == '*' ? x * y : x / y;
    QCOMPARE(r.text(), expected);
}

void tst_Decimal::outOfRange_data() {
    QTest::addColumn<std::function<void()>>("call");
    QTest::addColumn<int>("error");

    using F = std::function<void()>;
    // The column holds std::function, and a bare lambda has a type of its own, so each call is
    // wrapped in F. Results are discarded, as only the error number counts.
    QTest::newRow("max plus one") << F([] { dec(kMax) + Decimal(1); }) << 6;
    // The maximum is odd, so a tie to even goes up to 2^96, which no longer fits. Compare the row
    // that adds 0.4 in arithmetic_data, which rounds down and succeeds.
    QTest::newRow("max plus a half rounds past 96 bits") << F([] { dec(kMax) + dec("0.5"); }) << 6;
    QTest::newRow("min minus one") << F([] { -dec(kMax) - Decimal(1); }) << 6;
    QTest::newRow("product too large") << F([] { dec(kMax) * Decimal(2); }) << 6;
    // The quotient is 1e29, above the maximum of about 7.9e28.
    QTest::newRow("quotient too large")
        << F([] { Decimal(10) / dec("0.0000000000000000000000000001"); }) << 6;
    QTest::newRow("text of 30 digits") << F([] { dec("100000000000000000000000000000"); }) << 6;
    QTest::newRow("text just past max") << F([] { dec("79228162514264337593543950336"); }) << 6;
    QTest::newRow("magnitude past 96 bits")
        << F([] { Decimal(Decimal::kMaxMagnitude + 1, false, 0); }) << 6;
    QTest::newRow("scale 29") << F([] { Decimal(1, false, 29); }) << 6;
    QTest::newRow("power 29") << F([] { Decimal::powerOfTen(29); }) << 6;
    QTest::newRow("power -29") << F([] { Decimal::powerOfTen(-29); }) << 6;
    // A zero written with places is still a zero divisor, and it gives 11, not the 6 of an
    // overflow.
    QTest::newRow("division by zero") << F([] { Decimal(1) / dec("0.00"); }) << 11;
    QTest::newRow("text no number") << F([] { dec("1.2.3"); }) << 13;
    // The last three rows stand exactly on the limits and must succeed, which catches a check that
    // is one step too strict.
    QTest::newRow("max itself") << F([] { dec(kMax) - Decimal(0); }) << 0;
    QTest::newRow("power 28") << F([] { Decimal::powerOfTen(28); }) << 0;
    QTest::newRow("power -28") << F([] { Decimal::powerOfTen(-28); }) << 0;
}

void tst_Decimal::outOfRange() {
    QFETCH(std::function<void()>, call);
    QFETCH(int, error);
    QCOMPARE(errorNumber(call), error);
}

void tst_Decimal::fixAndFloor_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("fix");
    QTest::addColumn<QString>("floor");

    QTest::newRow("positive fraction") << "2.9"
                                       << "2"
                                       << "2";
    // fix() cuts towards zero and floor() goes down, so they part only for negative values with a
    // fraction: -2.9 gives -2 and -3.
    QTest::newRow("negative fraction") << "-2.9"
                                       << "-2"
                                       << "-3";
    // The places hold only zeros, so floor() must not step down to -3 merely because the scale is
    // not 0.
    QTest::newRow("negative whole with zero places") << "-2.000"
                                                     << "-2"
                                                     << "-2";
    // The smallest negative value there is: cutting it leaves 0 without a sign, while floor()
    // still reaches -1.
    QTest::newRow("small negative") << "-0.0000000000000000000000000001"
                                    << "0"
                                    << "-1";
    QTest::newRow("zero") << "0"
                          << "0"
                          << "0";
    QTest::newRow("max") << kMax << kMax << kMax;
}

void tst_Decimal::fixAndFloor() {
    QFETCH(QString, value);
    QFETCH(QString, fix);
    QFETCH(QString, floor);
    const Decimal d = Decimal::fromText(value);
    QCOMPARE(d.fix().text(), fix);
    QCOMPARE(d.floor().text(), floor);
    // A whole number's text does not reveal whether zero places are still stored, so the scale is
    // checked separately.
    QCOMPARE(d.fix().scale(), 0);
}

void tst_Decimal::fromDouble_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0.1 is exactly one tenth") << 0.1 << "0.1";
    // The nearest double is slightly below 1.005. Taking 15 significant digits restores the 5,
    // which a later rounding to two places depends on.
    QTest::newRow("1.005 keeps its last 5") << 1.005 << "1.005";
    QTest::newRow("-0.005") << -0.005 << "-0.005";
    QTest::newRow("15 significant digits") << 1.0 / 3.0 << "0.333333333333333";
    // The 15 digits kept are 123456789012345, the following 6 rounds them up to ...346, and zeros
    // fill the three remaining positions.
    QTest::newRow("16th digit rounds") << 123456789012345678.0 << "123456789012346000";
    QTest::newRow("tiny") << 1e-20 << "0.00000000000000000001";
    QTest::newRow("below the last place") << 1e-30 << "0";
    // A double can carry a sign on zero, which must not show up in the text.
    QTest::newRow("negative zero") << -0.0 << "0";
}

void tst_Decimal::fromDouble() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(Decimal::fromDouble(value).text(), expected);
}

void tst_Decimal::fromText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("groups and blanks") << " 1,234.50 "
                                       << "1234.5";
    QTest::newRow("exponent") << "1.5E3"
                              << "1500";
    QTest::newRow("leading point") << "-.5"
                                   << "-0.5";
    // The digits at the 28th and 29th places are 2 and 5, a tie that stays at the even 2. In the
    // next row 3 and 5 go up to 4.
    QTest::newRow("29th place rounds half to even (down)") << "0.00000000000000000000000000025"
                                                           << "0.0000000000000000000000000002";
    QTest::newRow("29th place rounds half to even (up)") << "0.00000000000000000000000000035"
                                                         << "0.0000000000000000000000000004";
    // The 1 far behind the 5 breaks the tie, so digits past the 29th place must still count when
    // rounding.
    QTest::newRow("beyond a tie rounds up") << "0.000000000000000000000000000250001"
                                            << "0.0000000000000000000000000003";
    // 29 whole digits leave no room for a place, so .6 rounds the last digit up and ...789 becomes
    // ...790.
    QTest::newRow("whole part of 29 digits keeps no places") << "12345678901234567890123456789.6"
                                                             << "12345678901234567890123456790";
}

void tst_Decimal::fromText() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Decimal::fromText(text).text(), expected);
}

void tst_Decimal::ordering_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");

    QTest::newRow("equal across scales") << "2.50"
                                         << "2.5" << 0;
    QTest::newRow("negative below positive") << "-1"
                                             << "0.5" << -1;
    QTest::newRow("more negative is less") << "-2.5"
                                           << "-2.4" << -1;
    QTest::newRow("longer fraction larger") << "0.0000000000000000000000000002"
                                            << "0.0000000000000000000000000001" << 1;
    QTest::newRow("zero and negative zero") << "-0"
                                            << "0" << 0;
}

void tst_Decimal::ordering() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    const auto c = Decimal::fromText(a) <=> Decimal::fromText(b);
    // The result of <=> is an ordering type, not an int, so it is mapped to -1, 0 or 1 for the
    // column.
    QCOMPARE(c < 0 ? -1 : c > 0 ? 1 : 0, order);
    // Equality is checked on the same pair, so == cannot disagree with <=>, for instance by
    // treating 2.50 and 2.5 as different.
    QCOMPARE(Decimal::fromText(a) == Decimal::fromText(b), order == 0);
}

QTEST_GUILESS_MAIN(tst_Decimal)
#include "tst_decimal.moc"
