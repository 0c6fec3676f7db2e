#include "cover/frmMain.h"

#include "cover/companion.h"
#include "cover/widgets.h"
#include "menus/frmVer.h"
#include "platform/forms/desktop.h"
#include "platform/windowing/screen.h"
#include "platform/windowing/window.h"
#include "platform/windowing/windowsystem.h"
#include "startup/mSubMain.h"

#include <QAction>
#include <QMenu>
#include <QRegion>
#include <utility>

namespace cover {

using startup::gSetting;
namespace screen = platform::screen;
namespace window = platform::window;

frmMain::frmMain() : CoverForm(QStringLiteral("Form1")) {
    // The picture's decode starts before the window is made; Load's step takes it over.
    if (!gSetting.strImage.isEmpty()) {
        m_prefetched = std::make_shared<platform::picture::Source>(gSetting.strImage);
        m_prefetched->request(screen::devicePixels(screen::metrics()), this,
                              [](const QImage&, std::exception_ptr) {});
    }
    // Created back to front: the text over the band, the band over the picture.
    ime = new StretchedImage(this);
    lblBack = new ColourBox(this, QColor(128, 128, 255));
    lblText = new CaptionLabel(this);
    lblText->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    lblText->setTextColour(Qt::white);
    lblText->setCaption(tr("Pavonel起動中．．．"));
    // The text's steps are drawn by a layer over the band that can put them on the screen past
    // Qt's painting.
    m_marquee = platform::windowSystem().spriteLayer(lblBack, QColor(128, 128, 255));
    m_marquee->setCount(1);
    m_marquee->setPicture(0, lblText->pixmap());
    connect(ime, &StretchedImage::mouseDown, this, &frmMain::controlMouseDown);
    connect(lblBack, &ColourBox::mouseDown, this, &frmMain::controlMouseDown);
    connect(lblText, &CaptionLabel::mouseDown, this, &frmMain::controlMouseDown);
    place();

    Timer1 = new window::StepTimer([this] { Timer1_Timer(); }, this);
    Timer1->setInterval(10);
    // Steps beside the event loop leave the label, which only takes clicks while the band draws
    // the text, where it was; it follows before the GUI thread handles anything else.
    Timer1->setCatchUp([this] { lblText->move(textPosition(screen::metrics())); });
}

void frmMain::onLoad() {
    // Drawn straight to the X server, a step costs less than waking the event loop for it.
    Timer1->setBesideEventLoop(m_marquee->stepsBesideEventLoop());
    Timer1->start();
    try {
        window::setTopmost(this);
        // Every top-level window takes an opacity here; there is no layered style to add.
        auto& ver = platform::forms::instance<menus::frmVer>();
        const bool transparent = gSetting.bytTransparent == 1;
        setCoverOpacity(transparent ? 1 : 255);
        ver.btnBack->setChecked(transparent);

        // Decoded once at the screen's device pixels; the band's layouts scale from that copy.
        // The window is up and running meanwhile: the picture shows when it is ready.
        ime->setHeldSize(screen::devicePixels(screen::metrics()));
        setPicture(gSetting.strImage, [this](std::exception_ptr error) {
            if (error)
                pictureFailedAtLoad(error);
        });

        if (transparent)
            ver.btnBack->setChecked(true);
        const bool textOn = gSetting.bytText == 1;
        m_laidOutFor = ScreenTwips::current();
        layoutAtLoad(m_layout, textOn, m_laidOutFor);
        m_loadLaidOut = true;
        m_loadTextOn = textOn;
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
    m_laidOutFor = ScreenTwips::current();
    layoutByCommand(m_layout, on, m_laidOutFor);
    m_commandBand = on;
    place();
}

void frmMain::pictureFailedAtLoad(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (...) {
        platform::showFailure();
    }
    // As a load that failed at the picture leaves the window: the designed places, with what
    // the band command did since laid over them, and the band's check mark clear unless the
    // command set it.
    m_loadLaidOut = false;
    m_layout = PictureLayout{};
    if (m_commandBand) {
        layoutByCommand(m_layout, *m_commandBand, m_laidOutFor);
    } else if (auto* ver = platform::forms::loadedInstance<menus::frmVer>()) {
        ver->btnText->setChecked(false);
    }
    place();
}

void frmMain::setPicture(const QString& path, std::function<void(std::exception_ptr)> done) {
    // One source for every monitor, each decoding its own size at once.
    auto source = m_prefetched && m_prefetched->path() == path
                      ? std::exchange(m_prefetched, nullptr)
                  : path.isEmpty() ? nullptr
                                   : std::make_shared<platform::picture::Source>(path);
    m_prefetched.reset();
    m_asked = source;
    ime->setPicture(source, [this, done = std::move(done)](std::exception_ptr error) {
        m_asked.reset();
        if (done)
            done(error);
    });
    for (Companion* c : companions())
        static_cast<PictureCompanion*>(c)->setPicture(source);
}

bool frmMain::pictureSettled() const {
    if (ime->loading())
        return false;
    for (Companion* c : companions())
        if (static_cast<PictureCompanion*>(c)->ime->loading())
            return false;
    return true;
}

void frmMain::setCoverOpacity(std::uint8_t alpha) {
    m_opacity = alpha;
    window::setOpacity(this, alpha);
    for (Companion* c : companions())
        window::setOpacity(c, alpha);
}

Companion* frmMain::makeCompanion(const screen::Metrics& monitor) {
    auto* c = new PictureCompanion(*this, monitor);
    window::setOpacity(c, m_opacity);
    c->setPicture(ime->source());
    // The picture still decoding follows, as on the monitors that were there.
    if (m_asked)
        c->setPicture(m_asked);
    return c;
}

void frmMain::monitorsChanged() {
    const ScreenTwips now = ScreenTwips::current();
    if (now.width == m_laidOutFor.width && now.height == m_laidOutFor.height &&
        now.workWidth == m_laidOutFor.workWidth && now.workHeight == m_laidOutFor.workHeight)
        return;
    m_laidOutFor = now;
    // Load's layout first, for the widths only it sets, then the command's over it, as they
    // came; a load that failed at the picture kept the designed places and still does.
    if (m_loadLaidOut)
        layoutAtLoad(m_layout, m_loadTextOn, now);
    if (m_commandBand)
        layoutByCommand(m_layout, *m_commandBand, now);
    // The picture decoded once at the monitor's new size and scaled once, to its new place.
    ime->setHeldSize(screen::devicePixels(screen::metrics()), screen::toPixels(m_layout.ime));
    if (m_loadLaidOut || m_commandBand)
        place();
}

void frmMain::Timer1_Timer() {
    // The screen's metrics once per step, not once per conversion.
    const screen::Metrics m = screen::metrics();
    m_layout.textLeft = marqueeStep(m_layout.textLeft, screen::toTwipsX(lblText->width(), m),
                                    screen::workAreaWidth(m));
    const QPoint at = textPosition(m);
    if (!lblBack->overlay()) {
        // The label draws itself: Qt moves and repaints it, on the GUI thread.
        window::onGuiThread(lblText, [l = lblText, at] { l->move(at); });
        return;
    }
    if (!window::onStepThread())
        lblText->move(at);
    m_marquee->move(0, at - lblBack->pos());
    m_marquee->commit();
}

QPoint frmMain::textPosition(const screen::Metrics& m) const {
    return {screen::toPixelsX(m_layout.textLeft, m), screen::toPixelsY(m_layout.textTop, m)};
}

void frmMain::controlMouseDown(Qt::MouseButton button, QPoint globalPos) {
    if (button != Qt::RightButton)
        return;
    popupMenu(globalPos);
}

void frmMain::popupMenu(QPoint globalPos) {
    // Popped up, not run in a nested loop: a command may unload this window and frmVer.
    platform::forms::instance<menus::frmVer>().menu->popup(globalPos);
}

void frmMain::place() {
    ime->setGeometry(screen::toPixels(m_layout.ime));
    lblBack->setGeometry(screen::toPixels(m_layout.back));
    lblText->move(screen::toPixelsX(m_layout.textLeft), screen::toPixelsY(m_layout.textTop));
    lblBack->setVisible(m_layout.bandShown);
    lblText->setVisible(m_layout.bandShown);
    // The band draws the text itself where the text's whole way across the window lies on it,
    // as after every layout but the designed one.
    const QRect band = lblBack->geometry();
    const QRect text = lblText->geometry();
    const bool onBand = band.left() <= 0 && band.right() >= width() - 1 &&
                        band.top() <= text.top() && text.bottom() <= band.bottom();
    m_marquee->move(0, text.topLeft() - band.topLeft());
    lblText->setDrawnElsewhere(onBand);
    lblBack->setOverlay(onBand ? m_marquee.get() : nullptr);
    layersAlone();
}

void frmMain::layersAlone() {
    // The picture, with the band drawn by its layer over it, may be all the window shows; the
    // label draws itself only off the band.
    const bool band = m_layout.bandShown;
    QRegion rest = QRegion(rect()) - ime->geometry();
    if (band)
        rest -= lblBack->geometry();
    ime->setDrawsWindow(rest.isEmpty() && (!band || lblBack->overlay()));
}

void frmMain::resizeEvent(QResizeEvent* event) {
    CoverForm::resizeEvent(event);
    layersAlone();
}

} // namespace cover
