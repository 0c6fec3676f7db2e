#include "cover/frmMain2.h"

#include "cover/companion.h"
#include "menus/frmVer.h"
#include "platform/system/commandline.h"
#include "platform/windowing/screen.h"
#include "platform/windowing/window.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace cover {

namespace screen = platform::screen;
namespace window = platform::window;

frmMain2::frmMain2()
    : CoverForm(QStringLiteral("frmMain")), lblStar(m_stars.labels), m_stars(this) {
    // The paint event fills its own background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The designed places; the first layout replaces them before anything is seen.
    lblStar[0].move({screen::toPixelsX(1755), screen::toPixelsY(1305)});
    lblStar[5].move({screen::toPixelsX(2610), screen::toPixelsY(1800)});

    timStar = new window::StepTimer([this] { timStar_Timer(); }, this);
    timStar->setInterval(10);
}

void frmMain2::onLoad() {
    m_numbered = readsAsOne(platform::commandline::text());
    if (m_numbered)
        m_stars.number();
    window::setTopmost(this);
    // Drawn straight to the X server, a step costs less than waking the event loop for it.
    timStar->setBesideEventLoop(m_stars.layer().stepsBesideEventLoop());
    timStar->start();
}

void frmMain2::onUnload() {
    timStar->stop();
    CoverForm::onUnload();
}

Companion* frmMain2::makeCompanion(const screen::Metrics& monitor) {
    auto* c = new StarCompanion(*this, monitor);
    if (m_numbered)
        c->stars().number();
    return c;
}

void frmMain2::resizeEvent(QResizeEvent* event) {
    Form::resizeEvent(event);
    m_stars.layout(size(), screen::metrics());
    update();
}

void frmMain2::timStar_Timer() {
    // The screen's metrics once per step, not once per conversion.
    m_stars.step(width(), screen::metrics());
    // One timer for every monitor: one wake-up per step, however many there are.
    for (Companion* c : companions())
        static_cast<StarCompanion*>(c)->step();
}

void frmMain2::paintEvent(QPaintEvent* event) { m_stars.paint(event->region()); }

void frmMain2::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // The dots have no handler of their own, and a click on one is not the window's.
    if (m_stars.hitsDot(event->position().toPoint()))
        return;
    if (event->button() != Qt::RightButton)
        return;
    popupMenu(event->globalPosition().toPoint());
}

void frmMain2::popupMenu(QPoint globalPos) {
    platform::forms::instance<menus::frmVer>().menu2->popup(globalPos);
}

} // namespace cover
