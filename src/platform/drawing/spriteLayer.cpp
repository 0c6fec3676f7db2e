#include "platform/drawing/spriteLayer.h"

#include "platform/drawing/stepTimer.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace platform::window {

QRect inkBounds(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

namespace {

class QtSpriteLayer : public SpriteLayer {
public:
    QtSpriteLayer(QWidget* surface, const QColor& background, Repaint when)
        : SpriteLayer(surface, background), m_when(when) {}
    void commit() override { repaintMoved(m_when); }

private:
    Repaint m_when;
};

} // namespace

std::unique_ptr<SpriteLayer> SpriteLayer::byToolkit(QWidget* surface, const QColor& background,
                                                    Repaint when) {
    return std::unique_ptr<SpriteLayer>(new QtSpriteLayer(surface, background, when));
}

SpriteLayer::SpriteLayer(QWidget* surface, const QColor& background)
    : m_surface(surface), m_background(background) {}

SpriteLayer::~SpriteLayer() = default;

void SpriteLayer::setCount(int count) {
    count = std::clamp(count, 0, kMaxSprites);
    for (int k = count; k < m_count; ++k)
        m_sprites[k] = {};
    m_count = count;
}

void SpriteLayer::setPicture(int k, const QPixmap& picture) {
    Sprite& s = m_sprites[k];
    s.picture = picture;
    const qreal dpr = picture.devicePixelRatio();
    const QRect ink = inkBounds(picture.toImage());
    // Scaled pictures keep their whole logical size: a fraction of a pixel is not worth it.
    s.ink = dpr == 1 || ink.isEmpty()
                ? ink
                : QRect(QPoint(0, 0), picture.deviceIndependentSize().toSize());
    pictureChanged(k);
}

void SpriteLayer::paint(QPainter& p, const QRegion& region) const {
    // One rectangle at a time: with a clip of one rectangle the fill and the pixmaps take Qt's
    // fast paths, where the whole region would make them clip every scan line.
    std::array<QRect, kMaxSprites> inks;
    for (int k = 0; k < m_count; ++k)
        inks[k] = inkNow(k);
    for (const QRect& r : region) {
        p.setClipRect(r);
        p.fillRect(r, m_background);
        for (int k = 0; k < m_count; ++k) {
            const QRect& ink = inks[k];
            // QRect::intersects, inline: it runs rectangles times sprites per step.
            if (ink.isEmpty() || ink.left() > r.right() || r.left() > ink.right() ||
                ink.top() > r.bottom() || r.top() > ink.bottom())
                continue;
            const Sprite& s = m_sprites[k];
            if (s.picture.devicePixelRatio() == 1)
                p.drawPixmap(ink.topLeft(), s.picture, s.ink);
            else
                p.drawPixmap(s.pos, s.picture);
        }
    }
    p.setClipping(false);
}

void SpriteLayer::updateSurface() {
    if (onStepThread())
        QMetaObject::invokeMethod(
            m_surface, [s = m_surface] { s->update(); }, Qt::QueuedConnection);
    else
        m_surface->update();
}

void SpriteLayer::paintSurface(const QRegion& region) {
    QPainter p(m_surface);
    paint(p, region);
}

void SpriteLayer::repaintMoved(Repaint when) {
    if (onStepThread()) {
        // Painting is the GUI thread's; the surface outlives its layer.
        QMetaObject::invokeMethod(
            m_surface, [this, when] { repaintMoved(when); }, Qt::QueuedConnection);
        return;
    }
    std::array<QRect, kMaxSprites> was, now;
    bool rowsChanged = false;
    bool moved = false;
    for (int k = 0; k < m_count; ++k) {
        was[k] = m_sprites[k].drawn;
        now[k] = inkNow(k);
        m_sprites[k].drawn = now[k];
        moved = moved || was[k] != now[k];
        rowsChanged = rowsChanged || was[k].isEmpty() != now[k].isEmpty() ||
                      (!was[k].isEmpty() &&
                       (was[k].top() != now[k].top() || was[k].height() != now[k].height()));
    }
    if (!moved || !m_surface->isVisible())
        return;
    if (rowsChanged) {
        // A new layout or picture: rare, and the bands would not hold.
        updateSurface();
        return;
    }
    // Only where a sprite's ink was and where it is now is drawn again, in few rectangles; they
    // are already in QRegion's own order, so no union is computed. The bands are cheap to group
    // again, which keeps them right whatever changed a picture.
    m_bands.setRows(was);
    DirtyBands::Rects rects;
    const int n = m_bands.collect(was, now, rects);
    if (n == 0)
        return;
    QRegion dirty;
    dirty.setRects(rects.data(), n);
    if (when == Repaint::AtOnce)
        m_surface->repaint(dirty);
    else
        m_surface->update(dirty);
}

} // namespace platform::window
