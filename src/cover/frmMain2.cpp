#include "cover/frmMain2.h"

#include "about/frmVer.h"
#include "cover/controls.h"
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
    for (int i = 0; i <= kStarUpper; ++i) {
        QFont f = lblStar[i].font();
        f.setPointSize(m_field.size[i]);
        lblStar[i].setFont(f);
        lblStar[i].move(starPosition(i));
    }
    update();
}

void frmMain2::timStar_Timer() {
    driftStep(m_field, screen::toTwipsX(width()));
    // Only where a dot was and where it is now is drawn again.
    QRegion dirty;
    for (int i = 0; i <= kStarUpper; ++i) {
        const QRect before = lblStar[i].rect();
        lblStar[i].move(starPosition(i));
        if (lblStar[i].rect() != before)
            dirty += before.united(lblStar[i].rect());
    }
    if (!dirty.isEmpty())
        update(dirty);
}

QPoint frmMain2::starPosition(int i) const {
    return {screen::toPixelsX(m_field.left[i]), screen::toPixelsY(m_field.top[i])};
}

void frmMain2::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), Qt::black);
    for (const DrawnLabel& star : lblStar)
        if (event->region().intersects(star.rect()))
            p.drawPixmap(star.rect().topLeft(), star.pixmap());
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
