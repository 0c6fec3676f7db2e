#include "cover/starSprites.h"

#include "platform/values/random.h"
#include "platform/windowing/windowsystem.h"

namespace cover {

namespace screen = platform::screen;

StarSprites::StarSprites(QWidget* surface)
    : m_layer(platform::windowSystem().spriteLayer(surface, Qt::black)) {
    m_layer->setCount(kStarCount);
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
    showPictures();
}

// The layer gets its pictures only here, so this must follow every change of caption or font.
void StarSprites::showPictures() {
    for (int i = 0; i <= kStarUpper; ++i) {
        m_layer->setPicture(i, labels[i].pixmap());
        m_layer->move(i, labels[i].rect().topLeft());
    }
}

inline QPoint StarSprites::position(int i, const screen::Metrics& m) {
    // The dots move sideways: a row is converted again only when it or the scale changed.
    if (field.top[i] != m_rowTwips[i] || m.twipsPerPixelY != m_rowScale[i]) {
        m_rowTwips[i] = field.top[i];
        m_rowScale[i] = m.twipsPerPixelY;
        m_row[i] = screen::toPixelsY(field.top[i], m);
    }
    return {screen::toPixelsX(field.left[i], m), m_row[i]};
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
    showPictures();
}

void StarSprites::step(int width, const screen::Metrics& m) {
    driftStep(field, screen::toTwipsX(width, m));
    for (int i = 0; i <= kStarUpper; ++i) {
        const QPoint at = position(i, m);
        labels[i].move(at);
        m_layer->move(i, at);
    }
    m_layer->commit();
}

void StarSprites::paint(const QRegion& region) { m_layer->paintSurface(region); }

// Tests the label's whole rectangle, not just its ink.
bool StarSprites::hitsDot(QPoint pos) const {
    return std::any_of(labels.begin(), labels.end(),
                       [&](const DrawnLabel& star) { return star.rect().contains(pos); });
}

} // namespace cover
