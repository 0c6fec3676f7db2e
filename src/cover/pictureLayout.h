#pragma once

#include "platform/windowing/screen.h"

// The geometry of the picture cover window in twips, and the steps that change it, kept apart
// from the window so a test can drive them.
namespace cover {

using platform::screen::TwipRect;

// The screen's and the work area's sizes in twips.
struct ScreenTwips {
    float width = 0;
    float height = 0;
    float workWidth = 0;
    float workHeight = 0;

    static ScreenTwips current();
};

// The places of the picture `ime`, the band `lblBack` and the text `lblText`, as designed until a
// layout changes them.
struct PictureLayout {
    TwipRect ime{0, 0, 9480, 7290};
    TwipRect back{0, 5670, 2130, 1000};
    float textLeft = 900;
    float textTop = 5805;
    bool bandShown = false;
};

// The layout the window's Load gives: band height the work area's, band width the screen's, and
// band and text at the work area's bottom (textOn) or at 95.5 % of the screen, hidden.
void layoutAtLoad(PictureLayout& layout, bool textOn, const ScreenTwips& screen);

// The layout the text-band command gives: band and text at 95.5 % of the screen, the picture
// that high (bandOn) or as high as the screen.
void layoutByCommand(PictureLayout& layout, bool bandOn, const ScreenTwips& screen);

// One marquee step of a text width twips wide at left: 20 twips to the left, and back at the
// work area's width once its right edge has passed 0. Returns the new left.
float marqueeStep(float left, float width, float workWidth);

} // namespace cover
