#include "cover/widgets.h"

#include "platform/drawing/picture.h"
#include "platform/drawing/pictureLayer.h"
#include "platform/drawing/spriteLayer.h"
#include "platform/windowing/windowsystem.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace cover {

void Pressable::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit mouseDown(event->button(), event->globalPosition().toPoint());
}

CaptionLabel::CaptionLabel(QWidget* parent) : Pressable(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    render();
}

void CaptionLabel::setCaption(const QString& caption) {
    if (caption == m_caption)
        return;
    m_caption = caption;
    render();
}

void CaptionLabel::setTextColour(const QColor& colour) {
    m_colour = colour;
    render();
}

void CaptionLabel::render() {
    const QFontMetrics fm(font());
    const QSize s(std::max(1, fm.horizontalAdvance(m_caption)), fm.height());
    const qreal dpr = devicePixelRatioF();
    m_pixmap = QPixmap(s * dpr);
    m_pixmap.setDevicePixelRatio(dpr);
    m_pixmap.fill(Qt::transparent);
    QPainter p(&m_pixmap);
    p.setFont(font());
    p.setPen(m_colour);
    p.drawText(QRect(QPoint(0, 0), s), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
    p.end();
    resize(s);
    update();
}

void CaptionLabel::setDrawnElsewhere(bool elsewhere) {
    if (elsewhere == m_drawnElsewhere)
        return;
    m_drawnElsewhere = elsewhere;
    // Qt moves a widget with this attribute without repainting where it was and where it goes.
    setAttribute(Qt::WA_DontShowOnScreen, elsewhere);
    update();
}

void CaptionLabel::paintEvent(QPaintEvent*) {
    if (m_drawnElsewhere)
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, m_pixmap);
}

void CaptionLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        render();
}

void DrawnLabel::setCaption(const QString& caption) {
    if (caption == m_caption && !m_pixmap.isNull())
        return;
    m_caption = caption;
    render();
}

void DrawnLabel::setFont(const QFont& font) {
    m_font = font;
    render();
}

void DrawnLabel::setTextColour(const QColor& colour) {
    m_colour = colour;
    render();
}

void DrawnLabel::render() {
    const QFontMetrics fm(m_font);
    m_rect.setSize(QSize(std::max(1, fm.horizontalAdvance(m_caption)), fm.height()));
    m_pixmap = QPixmap(m_rect.size());
    m_pixmap.fill(Qt::transparent);
    QPainter p(&m_pixmap);
    p.setFont(m_font);
    p.setPen(m_colour);
    p.drawText(QRect(QPoint(0, 0), m_rect.size()), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
    p.end();
    m_ink = platform::window::inkBounds(m_pixmap.toImage());
}

StretchedImage::StretchedImage(QWidget* parent)
    : Pressable(parent), m_layer(platform::windowSystem().pictureLayer(this)) {
    setFocusPolicy(Qt::NoFocus);
}

StretchedImage::~StretchedImage() = default;

bool StretchedImage::hasPicture() const { return m_layer->hasHeld(); }

const QImage& StretchedImage::shown() const { return m_layer->shown(); }

QSize StretchedImage::scaledSize() const { return m_layer->shownSize(); }

void StretchedImage::setDrawsWindow(bool alone) { m_layer->setDrawsWindow(alone); }

void StretchedImage::setHeldSize(QSize size) {
    if (size == m_heldSize)
        return;
    m_heldSize = size;
    if (!m_source)
        return;
    try {
        m_layer->setHeld(m_source, size);
    } catch (const std::exception&) {
        // The file has gone since it was chosen: the copy at the old size still serves.
    }
    m_layer->dropShown();
    if (!testAttribute(Qt::WA_PendingResizeEvent))
        scaleToSize();
}

void StretchedImage::setHeldSize(QSize size, const QRect& geometry) {
    if (size == m_heldSize || !m_source) {
        m_heldSize = size;
        setGeometry(geometry);
        return;
    }
    m_heldSize = size;
    try {
        m_layer->setHeld(m_source, size);
    } catch (const std::exception&) {
        // The file has gone since it was chosen: the copy at the old size still serves.
    }
    m_layer->dropShown();
    const QSize before = this->size();
    setGeometry(geometry);
    // A hidden widget gets its resize event when shown; a shown one got it just now, unless
    // the size stayed.
    if (!testAttribute(Qt::WA_PendingResizeEvent) && before == geometry.size())
        scaleToSize();
    update();
}

void StretchedImage::setPicture(const QString& path) {
    setPicture(path.isEmpty() ? nullptr : std::make_shared<platform::picture::Source>(path));
}

void StretchedImage::setPicture(std::shared_ptr<platform::picture::Source> source) {
    if (!source) {
        m_source.reset();
        m_layer->clear();
        update();
        return;
    }
    if (m_heldSize.isEmpty())
        m_heldSize = size();
    // The copy at the image's size goes first when it is one of its own (the band shortens the
    // image); the held copy stays, to show again when the new picture cannot be read.
    m_layer->dropShown();
    try {
        m_layer->setHeld(source, m_heldSize);
    } catch (...) {
        scaleToSize();
        throw;
    }
    m_source = std::move(source);
    // Before the widget is shown its size is not final: the resize event that showing delivers
    // scales it then.
    if (!testAttribute(Qt::WA_PendingResizeEvent))
        scaleToSize();
    update();
}

void StretchedImage::scaleToSize() {
    if (!m_layer->hasHeld() || size().isEmpty() || m_layer->shownSize() == size())
        return;
    m_layer->showAt(size());
    ++m_scalings;
}

// Qt holds a hidden widget's resize events back until it is shown, so this runs once per size.
void StretchedImage::resizeEvent(QResizeEvent*) { scaleToSize(); }

void StretchedImage::paintEvent(QPaintEvent* event) { m_layer->paint(event->region()); }

ColourBox::ColourBox(QWidget* parent, const QColor& colour) : Pressable(parent), m_colour(colour) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void ColourBox::setOverlay(platform::window::SpriteLayer* overlay) {
    if (overlay == m_overlay)
        return;
    if (m_overlay)
        m_overlay->setDrawing(false);
    m_overlay = overlay;
    if (m_overlay)
        m_overlay->setDrawing(true);
    update();
}

void ColourBox::paintEvent(QPaintEvent* event) {
    if (m_overlay)
        return m_overlay->paintSurface(event->region());
    QPainter p(this);
    p.fillRect(event->rect(), m_colour);
}

} // namespace cover
