#include "platform/drawing/pictureLayer.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace platform::window {

std::unique_ptr<PictureLayer> PictureLayer::byToolkit(QWidget* image) {
    return std::unique_ptr<PictureLayer>(new PictureLayer(image));
}

PictureLayer::~PictureLayer() = default;

bool PictureLayer::adoptHeld(const std::shared_ptr<picture::Source>& source, QSize size) {
    if (!source->holds(size))
        return false;
    setHeld(source, source->at(size));
    return true;
}

void PictureLayer::setHeld(const std::shared_ptr<picture::Source>&, const QImage& picture) {
    m_held = picture;
    m_heldSize = m_held.size();
}

void PictureLayer::showAt(QSize size) {
    // The previous size's copy goes before the new one is made.
    m_shown = {};
    m_shown = picture::scaled(m_held, size);
    m_shownSize = m_shown.size();
}

void PictureLayer::dropShown() {
    m_shown = {};
    m_shownSize = {};
}

void PictureLayer::clear() {
    dropShown();
    m_held = {};
    m_heldSize = {};
}

void PictureLayer::paint(const QRegion& region) {
    if (m_shown.isNull())
        return;
    QPainter p(m_image);
    const QRect r = region.boundingRect();
    // The shown copy is at the image's device pixels: drawn one to one where the screen scales.
    const qreal fx = qreal(m_shown.width()) / std::max(1, m_image->width());
    const qreal fy = qreal(m_shown.height()) / std::max(1, m_image->height());
    p.drawImage(QRectF(r), m_shown,
                QRectF(r.x() * fx, r.y() * fy, r.width() * fx, r.height() * fy));
}

} // namespace platform::window
