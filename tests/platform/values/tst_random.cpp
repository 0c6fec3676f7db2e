/*
 * Checks that the random source draws from 0 up to but not including 1, fills both halves about
 * evenly, and starts a different sequence when it is seeded again.
 */
#include "platform/values/random.h"

#include <QTest>

#include <vector>

class TestRandom : public QObject {
    Q_OBJECT

private slots:
    void drawsLieInTheHalfOpenUnitRange() {
        platform::random::seedFromClock();
        int low = 0, high = 0;
        for (int i = 0; i < 200000; ++i) {
            float x = platform::random::next();
            QVERIFY2(x >= 0.0f && x < 1.0f, qPrintable(QString::number(double(x), 'g', 9)));
            (x < 0.5f ? low : high)++;
        }
        // An even spread puts about 100000 draws in each half, so 90000 leaves wide room for
        // chance.
        QVERIFY(low > 90000 && high > 90000);
    }

    void reseedingStartsAFreshSequence() {
        auto draw = [] {
            platform::random::seedFromClock();
            std::vector<float> xs;
            for (int i = 0; i < 8; ++i)
                xs.push_back(platform::random::next());
            return xs;
        };
        QVERIFY(draw() != draw());
    }
};

QTEST_GUILESS_MAIN(TestRandom)
#include "tst_random.moc"
