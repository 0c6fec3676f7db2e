#pragma once

#include "cover/starField.h"

#include <QRect>
#include <array>

// Where the star field must be drawn again after a step, as few rectangles as it can be: each
// rectangle costs a paint, a clip and an X request of its own, a few more black pixels cost
// little. The dots move only sideways, so dots whose rows of pixels overlap share a band, and
// each step merges, band by band, what moved.
namespace cover {

class DirtyBands {
public:
    // Rectangles closer than this sideways within a band are drawn as one.
    static constexpr int kMergeGap = 64;
    // At most two rectangles per dot: where it was and where it came back in.
    static constexpr int kMaxRects = 2 * kStarCount;
    using Rects = std::array<QRect, kMaxRects>;

    // Groups the dots into bands by the rows of pixels they cover; again whenever a dot's top or
    // height changes. Dots with empty rectangles draw nothing and join no band.
    void setRows(const std::array<QRect, kStarCount>& dots);

    // What to draw again when the dots move from `before` to `after` (same tops and heights as
    // given to setRows): written to out in the order QRegion::setRects takes (by top, then
    // left; no overlaps; rectangles of one band share top and height). Returns the count.
    int collect(const std::array<QRect, kStarCount>& before,
                const std::array<QRect, kStarCount>& after, Rects& out) const;

private:
    struct Band {
        int top = 0;
        int bottom = 0; // exclusive
        int first = 0;  // index into m_members
        int count = 0;
    };
    std::array<Band, kStarCount> m_bands{};
    std::array<int, kStarCount> m_members{}; // dot indices, band by band
    int m_bandCount = 0;
};

} // namespace cover
