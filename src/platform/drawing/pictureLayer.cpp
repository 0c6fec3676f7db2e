#include "platform/drawing/pictureLayer.h"

#include <QPainter>
#include <QWidget>

namespace platform::window {

std::unique_ptr<PictureLayer> PictureLayer::byToolkit(QWidget* image) {
    return std::unique_ptr<PictureLayer>(new PictureLayer(image));
}

PictureLayer::~PictureLayer() = default;

void PictureLayer::setHeld(const std::shared_ptr<picture::Source>& source, QSize size) {
    QImage held = source->at(size);
    m_held = std::move(held);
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
    p.drawImage(r, m_shown, r);
}

} // namespace platform::window
