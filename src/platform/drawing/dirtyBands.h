#pragma once

#include <QRect>
#include <array>

// Where a field of small sprites must be painted again after a step, as few rectangles as it can
// be: each rectangle costs a paint, a clip and a request of its own, a few more background pixels
// cost little. The sprites move only sideways, so sprites whose rows of pixels overlap share a
// band, and each step merges, band by band, what moved.
namespace platform::window {

// The most sprites one field holds.
inline constexpr int kMaxSprites = 32;

class DirtyBands {
public:
    // Rectangles closer than this sideways within a band are drawn as one.
    static constexpr int kMergeGap = 64;
    // At most two rectangles per sprite: where it was and where it came back in.
    static constexpr int kMaxRects = 2 * kMaxSprites;
    using Rects = std::array<QRect, kMaxRects>;

    // Groups the sprites into bands by the rows of pixels they cover; again whenever a sprite's top
    // or height changes. Sprites with empty rectangles draw nothing and join no band.
    void setRows(const std::array<QRect, kMaxSprites>& sprites);

    // What to draw again when the sprites move from `before` to `after` (same tops and heights as
    // given to setRows): written to out in the order QRegion::setRects takes (by top, then
    // left; no overlaps; rectangles of one band share top and height). Returns the count.
    int collect(const std::array<QRect, kMaxSprites>& before,
                const std::array<QRect, kMaxSprites>& after, Rects& out) const;

private:
    struct Band {
        int top = 0;
        int bottom = 0; // exclusive
        int first = 0;  // index into m_members
        int count = 0;
    };
    struct Row {
        int top, height; // height -1: draws nothing
        bool operator==(const Row&) const = default;
    };
    using Rows = std::array<Row, kMaxSprites>;
    Rows m_rows{}; // as last given to setRows
    bool m_rowsKnown = false;
    std::array<Band, kMaxSprites> m_bands{};
    std::array<int, kMaxSprites> m_members{}; // sprite indices, band by band
    int m_bandCount = 0;
};

} // namespace platform::window
