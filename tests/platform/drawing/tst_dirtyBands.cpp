#include "platform/drawing/dirtyBands.h"

#include <QRegion>
#include <QTest>

using platform::window::DirtyBands;
using platform::window::kMaxSprites;
using Sprites = std::array<QRect, kMaxSprites>;
using Moves = QList<QPair<QRect, QRect>>; // a sprite's ink before and after the step

Q_DECLARE_METATYPE(Moves)

namespace {

// Sprites beyond the listed ones stand still far below, each on its own row.
Sprites place(const Moves& moves, bool after) {
    Sprites d;
    for (int i = 0; i < kMaxSprites; ++i)
        d[i] = i < moves.size() ? (after ? moves[i].second : moves[i].first)
                                : QRect(0, 5000 + 100 * i, 4, 4);
    return d;
}

} // namespace

class TestDirtyBands : public QObject {
    Q_OBJECT
private slots:
    void collect_data() {
        QTest::addColumn<Moves>("moves");
        QTest::addColumn<QList<QRect>>("expected");
        QTest::newRow("nothing moves")
            << Moves{{QRect(10, 10, 4, 4), QRect(10, 10, 4, 4)}} << QList<QRect>{};
        QTest::newRow("one sprite: where it was and is")
            << Moves{{QRect(10, 10, 4, 4), QRect(7, 10, 4, 4)}} << QList<QRect>{QRect(7, 10, 7, 4)};
        QTest::newRow("back in at the right edge: two pieces, left first")
            << Moves{{QRect(0, 10, 4, 4), QRect(1920, 10, 4, 4)}}
            << QList<QRect>{QRect(0, 10, 4, 4), QRect(1920, 10, 4, 4)};
        QTest::newRow("near on one row: one rectangle")
            << Moves{{QRect(10, 10, 4, 4), QRect(8, 10, 4, 4)},
                     {QRect(60, 10, 4, 4), QRect(58, 10, 4, 4)}}
            << QList<QRect>{QRect(8, 10, 56, 4)};
        QTest::newRow("far apart on one row: two")
            << Moves{{QRect(10, 10, 4, 4), QRect(8, 10, 4, 4)},
                     {QRect(500, 10, 4, 4), QRect(498, 10, 4, 4)}}
            << QList<QRect>{QRect(8, 10, 6, 4), QRect(498, 10, 6, 4)};
        QTest::newRow("overlapping rows share a band as high as both")
            << Moves{{QRect(10, 10, 4, 4), QRect(8, 10, 4, 4)},
                     {QRect(500, 12, 6, 6), QRect(498, 12, 6, 6)}}
            << QList<QRect>{QRect(8, 10, 6, 8), QRect(498, 10, 8, 8)};
        QTest::newRow("rows apart: bands by top, lower first")
            << Moves{{QRect(10, 40, 4, 4), QRect(8, 40, 4, 4)},
                     {QRect(10, 10, 4, 4), QRect(9, 10, 4, 4)}}
            << QList<QRect>{QRect(9, 10, 5, 4), QRect(8, 40, 6, 4)};
        QTest::newRow("a sprite without ink is never drawn")
            << Moves{{QRect(), QRect()}, {QRect(10, 10, 4, 4), QRect(8, 10, 4, 4)}}
            << QList<QRect>{QRect(8, 10, 6, 4)};
    }
    void collect() {
        QFETCH(Moves, moves);
        QFETCH(QList<QRect>, expected);
        DirtyBands bands;
        bands.setRows(place(moves, false));
        DirtyBands::Rects out;
        const int n = bands.collect(place(moves, false), place(moves, true), out);
        QCOMPARE(QList<QRect>(out.begin(), out.begin() + n), expected);
    }

    // One field step after step, as the layers keep it: what it collects always follows the rows
    // given last, whether they changed (a sprite to another row, one without ink, one with ink
    // again) or only the sprites' lefts did.
    void rowsGivenAgain() {
        Sprites a = place({{QRect(10, 10, 4, 4), {}}, {QRect(300, 10, 4, 4), {}}}, false);
        DirtyBands bands;
        DirtyBands::Rects out;
        const auto step = [&](Sprites from, Sprites to) {
            bands.setRows(from);
            const int n = bands.collect(from, to, out);
            return QList<QRect>(out.begin(), out.begin() + n);
        };
        Sprites b = a;
        b[0].translate(-2, 0);
        b[1].translate(-2, 0);
        QCOMPARE(step(a, b), (QList<QRect>{QRect(8, 10, 6, 4), QRect(298, 10, 6, 4)}));
        // Sprite 1 now on a row of its own, lower down: two bands.
        Sprites c = b;
        c[1].moveTop(40);
        Sprites d = c;
        d[0].translate(-2, 0);
        d[1].translate(-2, 0);
        QCOMPARE(step(c, d), (QList<QRect>{QRect(6, 10, 6, 4), QRect(296, 40, 6, 4)}));
        // Sprite 0 without ink: only sprite 1 is drawn.
        Sprites e = d;
        e[0] = QRect();
        Sprites f = e;
        f[1].translate(-2, 0);
        f[0] = QRect();
        QCOMPARE(step(e, f), (QList<QRect>{QRect(294, 40, 6, 4)}));
        // Ink again, on sprite 1's row: one band as high as both.
        Sprites g = f;
        g[0] = QRect(50, 38, 4, 8);
        Sprites h = g;
        h[0].translate(-1, 0);
        h[1].translate(-1, 0);
        QCOMPARE(step(g, h), (QList<QRect>{QRect(49, 38, 5, 8), QRect(293, 38, 5, 8)}));
    }

    // Thirty-two sprites, most of them moving: the rectangles cover every change, overlap nowhere
    // and come in QRegion's order, so setRects gives the same region as adding them one by one.
    void allMovingMakeAValidRegion() {
        Sprites before, after;
        for (int i = 0; i < kMaxSprites; ++i) {
            before[i] = QRect((i * 397) % 1900, (i * 131) % 1000, 3 + i % 5, 3 + i % 7);
            after[i] = before[i].translated(-(i % 6), 0);
        }
        after[3].moveLeft(1920);
        DirtyBands bands;
        bands.setRows(before);
        DirtyBands::Rects out;
        const int n = bands.collect(before, after, out);
        QVERIFY(n > 0 && n <= DirtyBands::kMaxRects);
        QRegion added;
        for (int k = 0; k < n; ++k) {
            QVERIFY(!out[k].isEmpty());
            QVERIFY(!added.intersects(out[k]));
            if (k > 0)
                QVERIFY(
                    out[k].top() > out[k - 1].top() ||
                    (out[k].top() == out[k - 1].top() && out[k].left() > out[k - 1].right() + 1));
            added += out[k];
        }
        QRegion set;
        set.setRects(out.data(), n);
        QCOMPARE(set.boundingRect(), added.boundingRect());
        QVERIFY((set ^ added).isEmpty());
        for (int i = 0; i < kMaxSprites; ++i)
            if (before[i] != after[i])
                QVERIFY(added.contains(before[i]) && added.contains(after[i]));
    }
};

QTEST_GUILESS_MAIN(TestDirtyBands)
#include "tst_dirtyBands.moc"
