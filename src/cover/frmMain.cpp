#include "cover/frmMain.h"

#include "about/frmVer.h"
#include "cover/controls.h"
#include "platform/desktop.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "startup/mSubMain.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace cover {

using startup::gSetting;
namespace screen = platform::screen;
namespace window = platform::window;

frmMain::frmMain() : CoverForm(QStringLiteral("Form1")) {
    // Created back to front: the text over the band, the band over the picture.
    ime = new StretchedImage(this);
    lblBack = new ColourBox(this, QColor(128, 128, 255));
    lblText = new CaptionLabel(this);
    lblText->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    lblText->setTextColour(Qt::white);
    lblText->setCaption(tr("Pavonel起動中．．．"));
    connect(ime, &StretchedImage::mouseDown, this, &frmMain::controlMouseDown);
    connect(lblBack, &ColourBox::mouseDown, this, &frmMain::controlMouseDown);
    connect(lblText, &CaptionLabel::mouseDown, this, &frmMain::controlMouseDown);
    place();

    Timer1 = new QTimer(this);
    Timer1->setInterval(10);
    // The coarse timer lets 10 ms ticks drift to 9.5..10.5 ms.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
}

void frmMain::onLoad() {
    Timer1->start();
    try {
        window::setTopmost(this);
        // Every top-level window takes an opacity here; there is no layered style to add.
        auto& ver = platform::forms::instance<about::frmVer>();
        const bool transparent = gSetting.bytTransparent == 1;
        window::setOpacity(this, transparent ? 1 : 255);
        ver.btnBack->setChecked(transparent);

        // Decoded once at the screen's size; the band's layouts scale from that copy.
        ime->setHeldSize(screen::metrics().geometry.size());
        ime->setPicture(gSetting.strImage);

        if (transparent)
            ver.btnBack->setChecked(true);
        const bool textOn = gSetting.bytText == 1;
        layoutAtLoad(m_layout, textOn, ScreenTwips::current());
        if (textOn)
            ver.btnText->setChecked(true);
        place();
    } catch (...) {
        platform::showFailure();
    }
}

void frmMain::onUnload() {
    Timer1->stop();
    // The screen-sized picture goes now, not when the window is deleted after the next window
    // has been shown.
    ime->setPicture(QString());
    CoverForm::onUnload();
}

void frmMain::setBandByCommand(bool on) {
    layoutByCommand(m_layout, on, ScreenTwips::current());
    place();
}

void frmMain::Timer1_Timer() {
    m_layout.textLeft =
        marqueeStep(m_layout.textLeft, screen::toTwipsX(lblText->width()), screen::workAreaWidth());
    lblText->move(screen::toPixelsX(m_layout.textLeft), screen::toPixelsY(m_layout.textTop));
}

void frmMain::controlMouseDown(Qt::MouseButton button, QPoint globalPos) {
    if (button != Qt::RightButton)
        return;
    // Popped up, not run in a nested loop: a command may unload this window and frmVer.
    platform::forms::instance<about::frmVer>().menu->popup(globalPos);
}

void frmMain::place() {
    ime->setGeometry(screen::toPixels(m_layout.ime));
    lblBack->setGeometry(screen::toPixels(m_layout.back));
    lblText->move(screen::toPixelsX(m_layout.textLeft), screen::toPixelsY(m_layout.textTop));
    lblBack->setVisible(m_layout.bandShown);
    lblText->setVisible(m_layout.bandShown);
}

} // namespace cover
