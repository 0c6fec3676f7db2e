/*
 * Checks how the dots are laid out and moved, and how a command line is read as the number one.
 * Layout takes its random source as a function, so each test hands it a scripted list or a
 * constant and can work out the exact position, speed and size expected. The drift tests fill the
 * tables by hand instead, except for the wide-screen one, which moves the dots it has just laid
 * out.
 */
#include "cover/starField.h"

#include <QTest>
#include <deque>

using cover::StarField;

namespace {

// Random numbers from a list, then r for ever.
std::function<double()> script(std::deque<double> values, double r) {
    // The lambda is mutable because it uses up its own captured copy of the list; the caller's
    // deque stays whole.
    return [values, r]() mutable {
        if (values.empty())
            return r;
        const double v = values.front();
        values.pop_front();
        return v;
    };
}

} // namespace

class TestStarField : public QObject {
    Q_OBJECT
private slots:
    void layoutRanges_data() {
        QTest::addColumn<double>("r");
        QTest::addColumn<float>("left");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("size");
        QTest::addColumn<float>("randomTop");
        QTest::newRow("r = 0 gives the lowest values") << 0.0 << 1.f << 1 << 9 << 1.f;
        // The expected values fit 1 plus the whole part of r × range: 0.9999999 × 28800 is just
        // under 28800, giving 28799 + 1. Size covers 15 values, 9 to 23.
        QTest::newRow("r just below 1 gives the highest")
            << 0.9999999 << 28800.f << 100 << 23 << 16200.f;
    }
    void layoutRanges() {
        QFETCH(double, r);
        StarField f;
        cover::layoutStars(f, 28800, 16200, script({}, r));
        QFETCH(float, left);
        QFETCH(int, speed);
        QFETCH(int, size);
        QFETCH(float, randomTop);
        QCOMPARE(f.left[0], left);
        QCOMPARE(f.intSpeed[29], speed);
        QCOMPARE(f.size[7], size);
        // Dot 15 is the first with a random top; dots 0 to 14 stand in fixed rows.
        QCOMPARE(f.top[15], randomTop);
    }

    // Rows height / 14 apart, rounded half to even: 16200 / 14 = 1157.14 and 7 / 14 = 0.5.
    void rows_data() {
        QTest::addColumn<float>("height");
        QTest::addColumn<float>("spacing");
        QTest::newRow("1080 px screen") << 16200.f << 1157.f;
        QTest::newRow("half rounds to even, down") << 7.f << 0.f;
        QTest::newRow("half rounds to even, up") << 21.f << 2.f;
        QTest::newRow("4K screen, past the 16-bit range") << 32400.f << 2314.f;
    }
    void rows() {
        QFETCH(float, height);
        QFETCH(float, spacing);
        StarField f;
        cover::layoutStars(f, 1000, height, script({}, 0.5));
        // The spacing is rounded before it is multiplied, so the last row of a 16200 screen is at
        // 14 × 1157 = 16198. With a height of 7 all fifteen rows fall on 0.
        for (int i = 0; i < 15; ++i)
            QCOMPARE(f.top[i], spacing * float(i));
    }

    // The fifteen tops are drawn first, then left, speed and size for each dot in turn.
    void drawingOrder() {
        std::deque<double> values(15, 0.0);
        // The fifteenth draw: 0.5 × 16200 + 1 = 8101.
        values[14] = 0.5;                  // the top of dot 29
        for (double v : {0.25, 0.99, 0.0}) // dot 0: left, speed, size
            values.push_back(v);
        StarField f;
        cover::layoutStars(f, 28800, 16200, script(values, 0.0));
        QCOMPARE(f.top[29], 8101.f);
        QCOMPARE(f.left[0], 7201.f);
        QCOMPARE(f.intSpeed[0], 100);
        QCOMPARE(f.size[0], 9);
        // The list has run out by now, so dot 1 gets the fallback 0.0 and with it the lowest left.
        QCOMPARE(f.left[1], 1.f);
    }

    // A 3840 × 2160 screen is 57,600 × 32,400 twips: no table may wrap round.
    void wideScreenDoesNotOverflow() {
        StarField f;
        cover::layoutStars(f, 57600, 32400, script({}, 0.9999999));
        QCOMPARE(f.left[3], 57600.f);
        QCOMPARE(f.top[14], 14.f * 2314.f);
        cover::driftStep(f, 57600);
        // The same r gave the dot the top speed of 100, hence 57600 - 100.
        QCOMPARE(f.left[3], 57500.f);
    }

    void drift_data() {
        QTest::addColumn<float>("left");
        QTest::addColumn<int>("speed");
        QTest::addColumn<float>("expected");
        QTest::newRow("a slow dot moves one twip") << 500.f << 1 << 499.f;
        QTest::newRow("left edge reaching 0 stays") << 40.f << 40 << 0.f;
        // Unlike the marquee, the left edge decides here: 40 - 41 = -1 wraps to the screen width,
        // while 40 - 40 = 0 stays.
        QTest::newRow("below 0 comes back at the right edge") << 40.f << 41 << 28800.f;
    }
    void drift() {
        QFETCH(float, left);
        QFETCH(int, speed);
        QFETCH(float, expected);
        StarField f;
        f.left.fill(1000);
        f.intSpeed.fill(1);
        f.left[12] = left;
        f.intSpeed[12] = speed;
        f.top[12] = 345;
        cover::driftStep(f, 28800);
        QCOMPARE(f.left[12], expected);
        QCOMPARE(f.top[12], 345.f);
        // A neighbour with speed 1 must move by its own speed, from 1000 to 999, whatever dot 12
        // does.
        QCOMPARE(f.left[11], 999.f);
    }

    void commandLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("one");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("leading zero") << "01" << true;
        QTest::newRow("blanks around") << " 1 " << true;
        QTest::newRow("decimal form") << "1.0" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("another number") << "2" << false;
        QTest::newRow("not a number") << "one" << false;
        // The whole line has to read as one number; a leading 1 is not enough.
        QTest::newRow("two arguments") << "1 1" << false;
    }
    void commandLine() {
        QFETCH(QString, line);
        QFETCH(bool, one);
        QCOMPARE(cover::readsAsOne(line), one);
    }
};

QTEST_GUILESS_MAIN(TestStarField)
#include "tst_starField.moc"
