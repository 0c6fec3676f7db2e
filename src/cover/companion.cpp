/*
 * Covers the monitors beside the primary one with windows that hold little state of their own. The
 * base registers the window as a cover for as long as it lives and hands keys and menu requests to
 * the owning form. The picture variant leaves drawing to a child widget, while the star variant
 * paints its own dots, laid out again at each resize.
 */
#include "cover/companion.h"

#include "cover/coverForm.h"
#include "cover/keyFilter.h"
#include "cover/widgets.h"
#include "platform/windowing/window.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace cover {

namespace window = platform::window;

Companion::Companion(CoverForm& owner, const platform::screen::Metrics& monitor)
    : m_owner(owner), m_monitor(monitor) {
    // Mapped without taking the focus from the form's window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    makeCoverWindow(this, owner.windowTitle(), monitor.geometry);
}

Companion::~Companion() { window::unregisterCover(this); }

void Companion::setMonitor(const platform::screen::Metrics& monitor) {
    // Stored before the window moves, because a resize that follows reads m_monitor to lay out the
    // dots.
    m_monitor = monitor;
    window::coverMonitor(this, monitor.geometry);
}

bool Companion::event(QEvent* event) {
    // The owner is passed rather than this window, so a key acts on the form.
    if (filterKey(m_owner, event))
        return true;
    return QWidget::event(event);
}

void Companion::openMenu(QPoint globalPos) { m_owner.popupMenu(globalPos); }

PictureCompanion::PictureCompanion(CoverForm& owner, const platform::screen::Metrics& monitor)
    : Companion(owner, monitor) {
    ime = new StretchedImage(this);
    ime->setGeometry(rect());
    // The picture is all the window shows.
    ime->setDrawsWindow(true);
    connect(ime, &StretchedImage::mouseDown, this, [this](Qt::MouseButton button, QPoint at) {
        if (button == Qt::RightButton)
            openMenu(at);
    });
}

void PictureCompanion::setPicture(std::shared_ptr<platform::picture::Source> source) {
    // The size goes in ahead of the picture, so that decoding can aim at this monitor's device
    // pixels.
    ime->setHeldSize(platform::screen::devicePixels(m_monitor));
    // One that cannot be read leaves what it shows (the form says why).
    ime->setPicture(std::move(source));
}

void PictureCompanion::resizeEvent(QResizeEvent* event) {
    // Held size is in device pixels, rect() in logical ones: 1920 x 1080 at ratio 1.5 holds 2880 x
    // 1620.
    Companion::resizeEvent(event);
    // A monitor of a new size: the picture decoded once at it, then shown at it.
    ime->setHeldSize((QSizeF(size()) * devicePixelRatioF()).toSize(), rect());
}

StarCompanion::StarCompanion(CoverForm& owner, const platform::screen::Metrics& monitor)
    : Companion(owner, monitor), m_stars(this) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StarCompanion::step() { m_stars.step(width(), m_monitor); }

void StarCompanion::resizeEvent(QResizeEvent* event) {
    Companion::resizeEvent(event);
    m_stars.layout(size(), m_monitor);
    update();
}

void StarCompanion::paintEvent(QPaintEvent* event) { m_stars.paint(event->region()); }

void StarCompanion::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // A press on a dot opens no menu, whichever button it was.
    if (m_stars.hitsDot(event->position().toPoint()) || event->button() != Qt::RightButton)
        return;
    openMenu(event->globalPosition().toPoint());
}

} // namespace cover
