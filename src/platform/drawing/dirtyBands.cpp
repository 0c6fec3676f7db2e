/*
 * Turns sprite moves into repaint rectangles in two stages. setRows sorts the sprites by top and
 * chains those whose rows overlap into bands. For each band, collect gathers the sideways extents
 * of the sprites that moved and fuses near ones into rectangles as tall as the band. It relies on
 * the order and bands setRows left, so setRows must run first.
 */
#include "platform/drawing/dirtyBands.h"

#include <algorithm>
#include <numeric>

namespace platform::window {

void DirtyBands::setRows(const std::array<QRect, kMaxSprites>& sprites) {
    // Called every step, and the rows seldom change: the sort only when they did.
    Rows rows;
    for (int k = 0; k < kMaxSprites; ++k)
        rows[k] = sprites[k].isEmpty() ? Row{0, -1} : Row{sprites[k].top(), sprites[k].height()};
    if (m_rowsKnown && rows == m_rows)
        return;
    m_rows = rows;
    m_rowsKnown = true;
    std::iota(m_members.begin(), m_members.end(), 0);
    // Sprites that draw nothing go last and into no band: they are never dirty.
    std::sort(m_members.begin(), m_members.end(), [&](int a, int b) {
        if (sprites[a].isEmpty() != sprites[b].isEmpty())
            return sprites[b].isEmpty();
        return sprites[a].top() < sprites[b].top();
    });
    m_bandCount = 0;
    for (int k = 0; k < kMaxSprites; ++k) {
        const QRect& d = sprites[m_members[k]];
        if (d.isEmpty())
            break;
        const int bottom = d.top() + d.height();
        // Strict, so bands that only touch stay apart: sprites covering rows 0 to 10 and 5 to 20
        // (ends exclusive) join, while one with top 20 opens a new band.
        if (m_bandCount > 0 && d.top() < m_bands[m_bandCount - 1].bottom) {
            Band& b = m_bands[m_bandCount - 1];
            b.bottom = std::max(b.bottom, bottom);
            ++b.count;
        } else {
            m_bands[m_bandCount++] = {d.top(), bottom, k, 1};
        }
    }
}

int DirtyBands::collect(const std::array<QRect, kMaxSprites>& before,
                        const std::array<QRect, kMaxSprites>& after, Rects& out) const {
    struct Span {
        int left, right; // right exclusive
    };
    int n = 0;
    for (int b = 0; b < m_bandCount; ++b) {
        const Band& band = m_bands[b];
        std::array<Span, kMaxRects> spans;
        int count = 0;
        const auto add = [&](Span s) {
            // Insertion sort: a band holds a handful of sprites.
            int k = count++;
            for (; k > 0 && spans[k - 1].left > s.left; --k)
                spans[k] = spans[k - 1];
            spans[k] = s;
        };
        for (int m = band.first; m < band.first + band.count; ++m) {
            const QRect& was = before[m_members[m]];
            const QRect& now = after[m_members[m]];
            if (was == now)
                continue;
            const Span w{was.left(), was.left() + was.width()};
            const Span i{now.left(), now.left() + now.width()};
            // A sprite 10 wide moving from 100 to 104 gives one span, 100 to 114; moving to 300 it
            // gives two.
            if (i.left <= w.right && w.left <= i.right) {
                add({std::min(w.left, i.left), std::max(w.right, i.right)});
            } else { // came back in at the other edge
                add(w);
                add(i);
            }
        }
        if (count == 0)
            continue;
        Span run = spans[0];
        // Runs one turn past the last span, so that the final run is written too.
        for (int k = 1; k <= count; ++k) {
            // Spans are sorted by left, so comparing with the current run is enough: one ending at
            // 100 takes in a span starting at 164, not 165.
            if (k < count && spans[k].left <= run.right + kMergeGap) {
                run.right = std::max(run.right, spans[k].right);
                continue;
            }
            out[n++] = QRect(run.left, band.top, run.right - run.left, band.bottom - band.top);
            if (k < count)
                run = spans[k];
        }
    }
    return n;
}

} // namespace platform::window
