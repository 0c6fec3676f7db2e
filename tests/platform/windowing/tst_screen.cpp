/*
 * Checks the conversion from twips to whole pixels, first on a table of chosen cases and then on a
 * dense sweep. Each test fills a Metrics by hand, so no real monitor takes part in the result.
 */
#include "platform/windowing/screen.h"

#include <QTest>

#include <cmath>

namespace screen = platform::screen;

// Twips to pixels rounds as std::lround does, halves away from zero: the star field's dots
// and the layouts take their pixels from it, and one pixel off moves a dot or a band.
class TestScreen : public QObject {
    Q_OBJECT

private slots:
    void twipsToPixelsRoundsHalvesAwayFromZero_data() {
        QTest::addColumn<double>("twips");
        QTest::addColumn<double>("perPixel");
        QTest::addColumn<int>("pixels");
        QTest::newRow("whole") << 150.0 << 15.0 << 10;
        QTest::newRow("just under a half") << 157.4 << 15.0 << 10;
        QTest::newRow("half") << 7.5 << 15.0 << 1;
        QTest::newRow("one and a half") << 22.5 << 15.0 << 2;
        QTest::newRow("two and a half") << 37.5 << 15.0 << 3;
        QTest::newRow("minus a half") << -7.5 << 15.0 << -1;
        QTest::newRow("minus two and a half") << -37.5 << 15.0 << -3;
        // The largest double below one half: adding 0.5 to it already gives 1.0, so rounding by
        // floor(x + 0.5) would answer 1 here instead of 0.
        QTest::newRow("below a half by one step") << 0.49999999999999994 << 1.0 << 0;
        QTest::newRow("above minus a half by one step") << -0.49999999999999994 << 1.0 << 0;
        QTest::newRow("zero") << 0.0 << 15.0 << 0;
        QTest::newRow("minus zero") << -0.0 << 15.0 << 0;
        QTest::newRow("a 4K screen's width") << 57600.0 << 15.0 << 3840;
        QTest::newRow("120 dpi") << 1000.0 << 12.0 << 83;
        QTest::newRow("120 dpi, a half") << 6.0 << 12.0 << 1;
    }
    void twipsToPixelsRoundsHalvesAwayFromZero() {
        QFETCH(double, twips);
        QFETCH(double, perPixel);
        QFETCH(int, pixels);
        screen::Metrics m;
        m.twipsPerPixelX = perPixel;
        m.twipsPerPixelY = perPixel;
        QCOMPARE(screen::toPixelsX(twips, m), pixels);
        QCOMPARE(screen::toPixelsY(twips, m), pixels);
        // Holds the table itself to std::lround, so a wrong expected number in a row cannot pass.
        QCOMPARE(screen::toPixelsX(twips, m), int(std::lround(twips / perPixel)));
    }

    // Every quarter pixel across a wide range, both signs: the same as std::lround.
    void agreesWithLroundAcrossTheScreen() {
        screen::Metrics m;
        m.twipsPerPixelX = 15;
        for (int q = -80000; q <= 80000; ++q) {
            // q / 4 is the pixel value, up to 20000 either way. The added term has q's sign, so it
            // pushes up to 6e-9 twips away from zero, while multiples of 7 stay exact: q = 14
            // gives 52.5 twips, 3.5 pixels, expected 4.
            const double twips = q * 15 / 4.0 + (q % 7) * 1e-9;
            const long expected = std::lround(twips / 15);
            if (screen::toPixelsX(twips, m) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 twips: %2 instead of %3")
                                     .arg(twips, 0, 'g', 17)
                                     .arg(screen::toPixelsX(twips, m))
                                     .arg(expected)));
        }
    }
};

QTEST_GUILESS_MAIN(TestScreen)
#include "tst_screen.moc"
