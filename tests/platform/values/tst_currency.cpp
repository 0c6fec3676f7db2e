/*
 * Checks Currency's conversions between a 64-bit count of ten-thousandths and its text, up to both
 * ends of the range. Each _data method fills a table whose rows QTest feeds one at a time to the
 * method of the same name, so a new case needs only a new row. A row that must fail carries the
 * number of the expected error, and 0 stands for success.
 */
#include "platform/values/currency.h"
#include "platform/values/error.h"

#include <QTest>

#include <limits>

using platform::Currency;

class tst_Currency : public QObject {
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void fromText_data();
    void fromText();
};

void tst_Currency::text_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("expected");

    // A streamed value must have exactly the column's type, hence qint64(0) instead of a plain 0,
    // which is an int.
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("whole") << qint64(12340000) << "1234";
    QTest::newRow("trailing zeros dropped") << qint64(12345000) << "1234.5";
    QTest::newRow("smallest step below zero") << qint64(-1) << "-0.0001";
    QTest::newRow("highest") << std::numeric_limits<qint64>::max() << "922337203685477.5807";
    QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << "-922337203685477.5808";
}

void tst_Currency::text() {
    QFETCH(qint64, count);
    QFETCH(QString, expected);
    QCOMPARE(Currency::fromCount(count).text(), expected);
}

void tst_Currency::fromText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("error");
    QTest::addColumn<qint64>("count");

    QTest::newRow("groups") << "1,234,567" << 0 << qint64(12345670000);
    QTest::newRow("negative with fraction") << "-1,234.5" << 0 << qint64(-12345000);
    // 1.23455 is 12345.5 steps, and the tie goes to the even 12346; in the next row 12344.5 goes
    // down to 12344.
    QTest::newRow("fifth place tie to even, up") << "1.23455" << 0 << qint64(12346);
    QTest::newRow("fifth place tie to even, down") << "1.23445" << 0 << qint64(12344);
    QTest::newRow("fifth place above a tie") << "1.234451" << 0 << qint64(12345);
    QTest::newRow("lowest") << "-922337203685477.5808" << 0 << std::numeric_limits<qint64>::min();
    QTest::newRow("highest") << "922337203685477.5807" << 0 << std::numeric_limits<qint64>::max();
    QTest::newRow("past the highest") << "922337203685477.5808" << 6 << qint64(0);
    QTest::newRow("past the lowest") << "-922337203685477.5809" << 6 << qint64(0);
    QTest::newRow("no number") << "1,234円" << 13 << qint64(0);
    QTest::newRow("empty") << "" << 13 << qint64(0);
}

void tst_Currency::fromText() {
    QFETCH(QString, text);
    QFETCH(int, error);
    QFETCH(qint64, count);
    try {
        // If fromText throws, neither comparison runs and the handler checks the number. If it
        // returns, the second comparison fails a row that expected an error.
        QCOMPARE(Currency::fromText(text).count(), count);
        QCOMPARE(error, 0);
    } catch (const platform::Error& e) {
        QCOMPARE(e.number(), error);
    }
}

QTEST_GUILESS_MAIN(tst_Currency)
#include "tst_currency.moc"
