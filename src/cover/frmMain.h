#pragma once

#include "cover/coverForm.h"
#include "cover/pictureLayout.h"
#include "platform/drawing/picture.h"
#include "platform/drawing/spriteLayer.h"
#include "platform/drawing/stepTimer.h"

#include <QPoint>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace cover {

class CaptionLabel;
class ColourBox;
class StretchedImage;

// The picture cover window: covers the whole screen above ordinary windows, shows the chosen
// picture stretched, optionally the light-blue band with the scrolling text, opaque or at
// opacity 1 of 255. Esc closes it and with it every window; other keys beep. A right click on
// the picture, the band or the text opens `menu` of frmVer.
class frmMain : public CoverForm {
    Q_OBJECT
public:
    frmMain();

    StretchedImage* ime;
    ColourBox* lblBack;
    CaptionLabel* lblText;
    platform::window::StepTimer* Timer1;

    const PictureLayout& layout() const { return m_layout; }
    // What draws the text over the band while it runs on the band; for tests.
    const platform::window::SpriteLayer& marquee() const { return *m_marquee; }
    // The text-band command's layout: band and text at 95.5 % of the screen, shown or hidden.
    void setBandByCommand(bool on);
    // Shows the picture in the file at path here and on the companions once it is decoded,
    // beside the event loop; the picture shown so far stays until then. done is called from the
    // event loop with nullptr once it is shown, or with the error (platform::Error) when the
    // file cannot be read as a picture, nothing changed; a later call wins, and the done of an
    // earlier one is then never called.
    void setPicture(const QString& path, std::function<void(std::exception_ptr)> done = {});
    // Whether no picture asked for here or on a companion is still being decoded.
    bool pictureSettled() const;
    // Opacity 1..255 of 255, here and on the companions.
    void setCoverOpacity(std::uint8_t alpha);
    // One marquee step; Timer1 calls it every 10 ms.
    void Timer1_Timer();
    void popupMenu(QPoint globalPos) override;

protected:
    void onLoad() override;
    void onUnload() override;
    Companion* makeCompanion(const platform::screen::Metrics& monitor) override;
    // Lays out again what load and the band command laid out, for the primary monitor's new
    // size and work area.
    void monitorsChanged() override;
    void resizeEvent(QResizeEvent* event) override;
    // The layers draw the window; where they draw it alone, Qt asks for no engine of its own.
    QPaintEngine* paintEngine() const override { return nullptr; }

private:
    // Where the text stands now, in the window.
    QPoint textPosition(const platform::screen::Metrics& m) const;
    void controlMouseDown(Qt::MouseButton button, QPoint globalPos);
    // Says why the picture of load cannot be shown, and lays the window out as such a load
    // leaves it.
    void pictureFailedAtLoad(std::exception_ptr error);
    void place();
    void layOut(const ScreenTwips& screen);
    // Tells the picture whether it and the band's layer are all the window shows.
    void layersAlone();

    PictureLayout m_layout;
    std::uint8_t m_opacity = 255;
    // The layouts this window has had: load's (unless it failed before it), the command's.
    bool m_loadLaidOut = false;
    bool m_loadTextOn = false;
    std::optional<bool> m_commandBand;
    ScreenTwips m_laidOutFor;
    std::unique_ptr<platform::window::SpriteLayer> m_marquee;
    std::shared_ptr<platform::picture::Source> m_asked;      // still decoding for this window
    std::shared_ptr<platform::picture::Source> m_prefetched; // started before Load
};

} // namespace cover
