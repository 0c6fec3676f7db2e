/*
 * Checks the geometry of the text band and the screen measurements it rests on. Table rows feed
 * one layout function at a time with hand-worked twip values, and the results are compared with
 * the fields of a new PictureLayout. The marquee step is tested as a plain function of three
 * numbers. Only the metrics test touches state outside its own slot, which it puts back itself.
 */
#include "cover/pictureLayout.h"

#include <QTest>

using cover::PictureLayout;
using cover::ScreenTwips;

Q_DECLARE_METATYPE(ScreenTwips)

namespace {

// 1920 × 1080 px at 15 twips a pixel, a 40 px panel at the bottom or at the right.
const ScreenTwips kPanelBottom{28800, 16200, 28800, 15600};
// The panel takes 40 × 15 = 600 twips, so the work width is 28800 - 600 = 28200 while the work
// height stays the full 16200.
const ScreenTwips kPanelRight{28800, 16200, 28200, 16200};
const float kBandTop = float(0.955 * 16200.0); // 15471

// Picks both the function that bandLayouts calls and the flag it passes, so one table covers four
// cases.
enum class Moment { LoadOn, LoadOff, CommandOn, CommandOff };

} // namespace

// The macro specialises a Qt template, so it must stand at global scope, after the unnamed
// namespace has closed.
Q_DECLARE_METATYPE(Moment)

class TestPictureLayout : public QObject {
    Q_OBJECT
private slots:
    void bandLayouts_data() {
        QTest::addColumn<Moment>("moment");
        QTest::addColumn<ScreenTwips>("screen");
        QTest::addColumn<float>("imeHeight");
        QTest::addColumn<float>("top");
        QTest::addColumn<bool>("shown");
        QTest::newRow("load with band: where the bottom panel is")
            << Moment::LoadOn << kPanelBottom << 15600.f << 15600.f << true;
        // With no panel at the bottom, the work height equals the screen height. The band's top is
        // then 16200, just past the last visible twip, yet it still counts as shown.
        QTest::newRow("load with band, panel at the side: below the screen")
            << Moment::LoadOn << kPanelRight << 16200.f << 16200.f << true;
        QTest::newRow("load without band: hidden at 95.5 %")
            << Moment::LoadOff << kPanelBottom << 16200.f << kBandTop << false;
        QTest::newRow("command on: bottom 4.5 % whatever the work area")
            << Moment::CommandOn << kPanelRight << kBandTop << kBandTop << true;
        QTest::newRow("command on, panel at the bottom: still 95.5 %")
            << Moment::CommandOn << kPanelBottom << kBandTop << kBandTop << true;
        // Only the picture's height follows the switch here: it grows to 16200, while the hidden
        // band keeps its top at 15471.
        QTest::newRow("command off: picture as high as the screen")
            << Moment::CommandOff << kPanelBottom << 16200.f << kBandTop << false;
    }
    void bandLayouts() {
        QFETCH(Moment, moment);
        QFETCH(ScreenTwips, screen);
        PictureLayout l;
        switch (moment) {
        case Moment::LoadOn:
            cover::layoutAtLoad(l, true, screen);
            break;
        case Moment::LoadOff:
            cover::layoutAtLoad(l, false, screen);
            break;
        case Moment::CommandOn:
            cover::layoutByCommand(l, true, screen);
            break;
        case Moment::CommandOff:
            cover::layoutByCommand(l, false, screen);
            break;
        }
        QFETCH(float, imeHeight);
        QFETCH(float, top);
        QFETCH(bool, shown);
        QCOMPARE(l.ime.height, imeHeight);
        QCOMPARE(l.textTop, top);
        // Text and background must share one top, or the text would leave its band.
        QCOMPARE(l.back.top, top);
        QCOMPARE(l.bandShown, shown);
    }

    // Load sizes the band to the work area's height and the screen's width; the command leaves
    // widths, the band's height and the text's left edge alone.
    void loadSizesWhatTheCommandLeaves() {
        PictureLayout l;
        cover::layoutAtLoad(l, true, kPanelBottom);
        QCOMPARE(l.ime.width, 28800.f);
        QCOMPARE(l.back.width, 28800.f);
        QCOMPARE(l.back.height, 15600.f);
        QCOMPARE(l.textLeft, 900.f);

        // No load comes first, so the sizes expected below are those a new PictureLayout starts
        // with.
        PictureLayout designed;
        cover::layoutByCommand(designed, true, kPanelBottom);
        QCOMPARE(designed.ime.width, 9480.f);
        QCOMPARE(designed.back.width, 2130.f);
        QCOMPARE(designed.back.height, 1000.f);
        QCOMPARE(designed.ime.height, kBandTop);
    }

    void marquee_data() {
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("workWidth");
        QTest::addColumn<float>("expected");
        QTest::newRow("moves 20 twips left") << 900.f << 2400.f << 28800.f << 880.f;
        // The right edge decides: -2380 - 20 = -2400, and -2400 + 2400 = 0 is not yet past the
        // edge. From -2390 it would be -10, so the text re-enters.
        QTest::newRow("right edge exactly at 0 stays") << -2380.f << 2400.f << 28800.f << -2400.f;
        QTest::newRow("right edge past 0 re-enters at the work area's width")
            << -2390.f << 2400.f << 28800.f << 28800.f;
        QTest::newRow("panel at the right: re-enters at its left edge")
            << -2390.f << 2400.f << 28200.f << 28200.f;
        QTest::newRow("starts right of the screen and keeps coming")
            << 28800.f << 2400.f << 28800.f << 28780.f;
    }
    void marquee() {
        QFETCH(float, left);
        QFETCH(float, width);
        QFETCH(float, workWidth);
        QFETCH(float, expected);
        QCOMPARE(cover::marqueeStep(left, width, workWidth), expected);
    }

    void screenTwipsFromTheFakeScreen() {
        platform::screen::overrideMetrics(platform::screen::Metrics{
            QRect(0, 0, 1920, 1080), QRect(0, 0, 1880, 1080), 15, 15, {}});
        const ScreenTwips s = ScreenTwips::current();
        // Comes before the checks because a failing QCOMPARE returns from the slot at once, which
        // would leave the fake metrics in force for later tests.
        platform::screen::overrideMetrics(std::nullopt);
        QCOMPARE(s.width, 28800.f);
        QCOMPARE(s.height, 16200.f);
        QCOMPARE(s.workWidth, 28200.f);
        QCOMPARE(s.workHeight, 16200.f);
    }
};

QTEST_GUILESS_MAIN(TestPictureLayout)
#include "tst_pictureLayout.moc"
