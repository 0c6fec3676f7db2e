#include "cover/frmMain2.h"

#include "about/frmVer.h"
#include "cover/controls.h"
#include "cover/dirtyBands.h"
#include "platform/commandline.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/window.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace cover {

namespace screen = platform::screen;
namespace window = platform::window;

frmMain2::frmMain2() : CoverForm(QStringLiteral("frmMain")) {
    // The paint event fills its own background.
    setAttribute(Qt::WA_OpaquePaintEvent);

    for (int i = 0; i <= kStarUpper; ++i) {
        DrawnLabel& star = lblStar[i];
        const bool small = i <= 4 || (i >= 6 && i <= 10);
        star.setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), small ? 12 : 24));
        star.setTextColour(Qt::white);
        star.setCaption(QStringLiteral("・"));
    }
    // The designed places; the first layout replaces them before anything is seen.
    lblStar[0].move({screen::toPixelsX(1755), screen::toPixelsY(1305)});
    lblStar[5].move({screen::toPixelsX(2610), screen::toPixelsY(1800)});

    timStar = new QTimer(this);
    timStar->setInterval(10);
    timStar->setTimerType(Qt::PreciseTimer);
    connect(timStar, &QTimer::timeout, this, &frmMain2::timStar_Timer);
}

void frmMain2::onLoad() {
    const bool numbered = readsAsOne(platform::commandline::text());
    for (int i = 0; i <= kStarUpper; ++i)
        if (numbered)
            lblStar[i].setCaption(QString::number(i));
    window::setTopmost(this);
    timStar->start();
}

void frmMain2::onUnload() {
    timStar->stop();
    CoverForm::onUnload();
}

void frmMain2::resizeEvent(QResizeEvent* event) {
    Form::resizeEvent(event);
    platform::random::seedFromClock();
    layoutStars(m_field, screen::toTwipsX(width()), screen::toTwipsY(height()),
                [] { return double(platform::random::next()); });
    const screen::Metrics m = screen::metrics();
    for (int i = 0; i <= kStarUpper; ++i) {
        QFont f = lblStar[i].font();
        f.setPointSize(m_field.size[i]);
        lblStar[i].setFont(f);
        lblStar[i].move(starPosition(i, m));
    }
    update();
}

void frmMain2::timStar_Timer() {
    // The screen's metrics once per step, not once per conversion.
    const screen::Metrics m = screen::metrics();
    driftStep(m_field, screen::toTwipsX(width(), m));
    std::array<QRect, kStarCount> was, now;
    for (int i = 0; i <= kStarUpper; ++i) {
        was[i] = lblStar[i].inkRect();
        lblStar[i].move(starPosition(i, m));
        now[i] = lblStar[i].inkRect();
    }
    // Only where a dot's ink was and where it is now is drawn again, in few rectangles; they are
    // already in QRegion's own order, so no union is computed. The bands are cheap to group
    // again, which keeps them right whatever changed a caption or a font.
    DirtyBands bands;
    bands.setRows(was);
    DirtyBands::Rects rects;
    const int n = bands.collect(was, now, rects);
    if (n == 0)
        return;
    QRegion dirty;
    dirty.setRects(rects.data(), n);
    // At once: update() would post an event and wake the event loop once more per step.
    repaint(dirty);
}

QPoint frmMain2::starPosition(int i, const screen::Metrics& m) const {
    return {screen::toPixelsX(m_field.left[i], m), screen::toPixelsY(m_field.top[i], m)};
}

void frmMain2::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // One rectangle at a time: with a clip of one rectangle the fill and the pixmaps take
    // Qt's fast paths, where the whole region would make them clip every scan line.
    std::array<QRect, kStarCount> inks;
    for (int i = 0; i <= kStarUpper; ++i)
        inks[i] = lblStar[i].inkRect();
    for (const QRect& r : event->region()) {
        p.setClipRect(r);
        p.fillRect(r, Qt::black);
        for (int i = 0; i <= kStarUpper; ++i) {
            const QRect& ink = inks[i];
            // QRect::intersects, inline: it runs rectangles times dots per step.
            if (ink.isEmpty() || ink.left() > r.right() || r.left() > ink.right() ||
                ink.top() > r.bottom() || r.top() > ink.bottom())
                continue;
            p.drawPixmap(ink.topLeft(), lblStar[i].pixmap(), lblStar[i].inkSource());
        }
    }
}

void frmMain2::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // The dots have no handler of their own, and a click on one is not the window's.
    for (const DrawnLabel& star : lblStar)
        if (star.rect().contains(event->position().toPoint()))
            return;
    if (event->button() != Qt::RightButton)
        return;
    platform::forms::instance<about::frmVer>().menu2->popup(event->globalPosition().toPoint());
}

} // namespace cover
