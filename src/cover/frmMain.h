#pragma once

#include "cover/coverForm.h"
#include "cover/pictureLayout.h"

#include <QPoint>

class QTimer;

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
    QTimer* Timer1;

    const PictureLayout& layout() const { return m_layout; }
    // The text-band command's layout: band and text at 95.5 % of the screen, shown or hidden.
    void setBandByCommand(bool on);
    // One marquee step; Timer1 calls it every 10 ms.
    void Timer1_Timer();

protected:
    void onLoad() override;
    void onUnload() override;

private:
    void controlMouseDown(Qt::MouseButton button, QPoint globalPos);
    void place();

    PictureLayout m_layout;
};

} // namespace cover
