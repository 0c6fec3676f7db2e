/*
 * Keeps text and pictures drawn ahead, so that a repaint mostly copies pixels. The two label
 * classes render into a pixmap whenever caption, font or colour changes. A picture goes from
 * setPicture through fetch to its source, and the answer passes to the layer and then by showHeld
 * to scaleToSize, which fits it to the widget. The requests of one image share m_ticket: each
 * raises it, and an answer that finds it changed is dropped. m_heldSize is what gets decoded,
 * while the widget's own size only decides the scaling.
 */
#include "cover/widgets.h"

#include "platform/drawing/picture.h"
#include "platform/drawing/pictureLayer.h"
#include "platform/drawing/spriteLayer.h"
#include "platform/windowing/windowsystem.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

namespace cover {

void Pressable::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit mouseDown(event->button(), event->globalPosition().toPoint());
}

CaptionLabel::CaptionLabel(QWidget* parent) : Pressable(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Gives the label a size and a pixmap before any caption arrives, so setCaption may return
    // early for an equal caption, even an empty one.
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
    // An empty caption has an advance of 0, and a pixmap without width is null and cannot be
    // painted on; hence at least 1.
    const QSize s(std::max(1, fm.horizontalAdvance(m_caption)), fm.height());
    const qreal dpr = devicePixelRatioF();
    // At a ratio of 1.5 a label of 100 by 20 gets 150 by 30 pixels. With the ratio set on the
    // pixmap the painter still works in label units, so the text is placed by s and not by the
    // pixel size.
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
    // A font set through QWidget arrives only as this event; without rendering here the old pixmap
    // and size would remain.
    if (event->type() == QEvent::FontChange)
        render();
}

void DrawnLabel::setCaption(const QString& caption) {
    // No constructor renders this label, so a first caption of "" equals m_caption while there is
    // still no pixmap. The null test lets that call through.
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
    // Changes the size only: the top left corner given by move() stays.
    m_rect.setSize(QSize(std::max(1, fm.horizontalAdvance(m_caption)), fm.height()));
    // No ratio is set here, so one pixel is one unit of m_rect. Ink starting at (2, 3) in a label
    // moved to (10, 20) is therefore at (12, 23) for inkRect().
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

// Defined here because the header only declares PictureLayer, and deleting the layer needs its
// full type.
StretchedImage::~StretchedImage() = default;

bool StretchedImage::hasPicture() const { return m_layer->hasHeld(); }

const QImage& StretchedImage::shown() const { return m_layer->shown(); }

QSize StretchedImage::scaledSize() const { return m_layer->shownSize(); }

void StretchedImage::setDrawsWindow(bool alone) { m_layer->setDrawsWindow(alone); }

void StretchedImage::setHeldSize(QSize size) {
    if (size == m_heldSize)
        return;
    m_heldSize = size;
    refetch();
}

// A picture still coming is taken at the size it was asked for and decoded again at the new
// one once it is shown, unless it came through a pipe; else the one shown is decoded again.
void StretchedImage::refetch() {
    if (!m_pending && m_source)
        fetch(m_source, {});
}

void StretchedImage::setHeldSize(QSize size, const QRect& geometry) {
    const bool again = size != m_heldSize;
    m_heldSize = size;
    // Placed before the refetch, so that a copy the layer can adopt at once is scaled for the new
    // place, not the old one.
    setGeometry(geometry);
    if (again)
        refetch();
}

void StretchedImage::setPicture(const QString& path, Done done) {
    setPicture(path.isEmpty() ? nullptr : std::make_shared<platform::picture::Source>(path),
               std::move(done));
}

void StretchedImage::setPicture(std::shared_ptr<platform::picture::Source> source, Done done) {
    if (!source) {
        // Makes an answer still under way stale, so it cannot bring a picture back after the
        // clearing.
        ++m_ticket;
        m_loading = false;
        m_pending.reset();
        m_source.reset();
        m_layer->clear();
        update();
        if (done)
            done(nullptr);
        return;
    }
    if (m_heldSize.isEmpty())
        m_heldSize = deviceSize();
    fetch(std::move(source), std::move(done));
}

void StretchedImage::fetch(std::shared_ptr<platform::picture::Source> source, Done done) {
    const int ticket = ++m_ticket;
    // Kept by value, as m_heldSize may change while the picture is decoded; the answer compares
    // the two.
    const QSize size = m_heldSize;
    m_pending.reset();
    // On success nothing is requested, and done runs before this call returns.
    if (m_layer->adoptHeld(source, size)) {
        m_loading = false;
        showHeld(std::move(source));
        if (done)
            done(nullptr);
        return;
    }
    m_loading = true;
    m_pending = source;
    source->request(size, this,
                    [this, ticket, source, size, done = std::move(done)](const QImage& picture,
                                                                         std::exception_ptr error) {
                        // If request 4 is followed by request 5, the answer to 4 finds m_ticket at
                        // 5 and leaves everything alone, its done included.
                        if (ticket != m_ticket)
                            return;
                        m_loading = false;
                        m_pending.reset();
                        if (!error) {
                            m_layer->setHeld(source, picture);
                            showHeld(source);
                        }
                        if (done)
                            done(error);
                        // A pipe gave its picture once: that copy serves at every size.
                        if (!error && size != m_heldSize && source->rereadable())
                            fetch(source, {});
                    });
}

void StretchedImage::showHeld(std::shared_ptr<platform::picture::Source> source) {
    m_source = std::move(source);
    // The scaled copy is still of the former picture. If it stayed, scaleToSize could find its
    // size already right and keep showing it.
    m_layer->dropShown();
    // Before the widget is shown its size is not final: the resize event that showing delivers
    // scales it then.
    if (!testAttribute(Qt::WA_PendingResizeEvent))
        scaleToSize();
    update();
}

// Rounds to whole pixels: a width of 101 at a ratio of 1.5 is 151.5 and becomes 152.
QSize StretchedImage::deviceSize() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

void StretchedImage::scaleToSize() {
    const QSize device = deviceSize();
    if (!m_layer->hasHeld() || device.isEmpty() || m_layer->shownSize() == device)
        return;
    m_layer->showAt(device);
    ++m_scalings;
}

// Qt holds a hidden widget's resize events back until it is shown, so this runs once per size.
void StretchedImage::resizeEvent(QResizeEvent*) { scaleToSize(); }

void StretchedImage::paintEvent(QPaintEvent* event) { m_layer->paint(event->region()); }

ColourBox::ColourBox(QWidget* parent, const QColor& colour) : Pressable(parent), m_colour(colour) {
    // Tells Qt not to clear the area first, so paintEvent has to cover all of what is exposed.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void ColourBox::setOverlay(platform::window::SpriteLayer* overlay) {
    if (overlay == m_overlay)
        return;
    // The old layer is told to stop before the new one starts. The box does not own either, so a
    // layer must be taken off with nullptr before it is destroyed.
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
