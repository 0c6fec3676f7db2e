#include "cover/starSprites.h"

#include "cover/dirtyBands.h"
#include "platform/random.h"

#include <QPainter>

namespace cover {

namespace screen = platform::screen;

StarSprites::StarSprites() {
    for (int i = 0; i <= kStarUpper; ++i) {
        DrawnLabel& star = labels[i];
        const bool small = i <= 4 || (i >= 6 && i <= 10);
        star.setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), small ? 12 : 24));
        star.setTextColour(Qt::white);
        star.setCaption(QStringLiteral("・"));
    }
}

void StarSprites::number() {
    for (int i = 0; i <= kStarUpper; ++i)
        labels[i].setCaption(QString::number(i));
}

void StarSprites::layout(QSize size, const screen::Metrics& m) {
    platform::random::seedFromClock();
    layoutStars(field, screen::toTwipsX(size.width(), m), screen::toTwipsY(size.height(), m),
                [] { return double(platform::random::next()); });
    for (int i = 0; i <= kStarUpper; ++i) {
        QFont f = labels[i].font();
        f.setPointSize(field.size[i]);
        labels[i].setFont(f);
        labels[i].move(position(i, m));
    }
}

QRegion StarSprites::step(int width, const screen::Metrics& m) {
    driftStep(field, screen::toTwipsX(width, m));
    std::array<QRect, kStarCount> was, now;
    for (int i = 0; i <= kStarUpper; ++i) {
        was[i] = labels[i].inkRect();
        labels[i].move(position(i, m));
        now[i] = labels[i].inkRect();
    }
    // Only where a dot's ink was and where it is now is drawn again, in few rectangles; they are
    // already in QRegion's own order, so no union is computed. The bands are cheap to group
    // again, which keeps them right whatever changed a caption or a font.
    DirtyBands bands;
    bands.setRows(was);
    DirtyBands::Rects rects;
    const int n = bands.collect(was, now, rects);
    QRegion dirty;
    if (n > 0)
        dirty.setRects(rects.data(), n);
    return dirty;
}

void StarSprites::paint(QPainter& p, const QRegion& region) const {
    // One rectangle at a time: with a clip of one rectangle the fill and the pixmaps take
    // Qt's fast paths, where the whole region would make them clip every scan line.
    std::array<QRect, kStarCount> inks;
    for (int i = 0; i <= kStarUpper; ++i)
        inks[i] = labels[i].inkRect();
    for (const QRect& r : region) {
        p.setClipRect(r);
        p.fillRect(r, Qt::black);
        for (int i = 0; i <= kStarUpper; ++i) {
            const QRect& ink = inks[i];
            // QRect::intersects, inline: it runs rectangles times dots per step.
            if (ink.isEmpty() || ink.left() > r.right() || r.left() > ink.right() ||
                ink.top() > r.bottom() || r.top() > ink.bottom())
                continue;
            p.drawPixmap(ink.topLeft(), labels[i].pixmap(), labels[i].inkSource());
        }
    }
}

bool StarSprites::hitsDot(QPoint pos) const {
    return std::any_of(labels.begin(), labels.end(),
                       [&](const DrawnLabel& star) { return star.rect().contains(pos); });
}

QPoint StarSprites::position(int i, const screen::Metrics& m) const {
    return {screen::toPixelsX(field.left[i], m), screen::toPixelsY(field.top[i], m)};
}

} // namespace cover
