/*
 * Works out places in twips by changing the caller's PictureLayout in place, so what a function
 * does not assign keeps its earlier value. layoutByCommand sets neither the widths nor the band's
 * height and relies on an earlier layoutAtLoad for them.
 */
#include "cover/pictureLayout.h"

namespace cover {
namespace {

// The factor multiplies in double precision; the twip value is kept in single precision.
float bandTop(const ScreenTwips& s) { return float(0.955 * double(s.height)); }

} // namespace

ScreenTwips ScreenTwips::current() {
    namespace screen = platform::screen;
    return {screen::screenWidth(), screen::screenHeight(), screen::workAreaWidth(),
            screen::workAreaHeight()};
}

void layoutAtLoad(PictureLayout& l, bool textOn, const ScreenTwips& s) {
    l.back.height = s.workHeight;
    l.ime.width = s.width;
    if (textOn) {
        l.ime.height = s.workHeight;
        l.bandShown = true;
        l.textTop = s.workHeight;
        l.back.top = s.workHeight;
    } else {
        l.ime.height = s.height;
        l.bandShown = false;
        l.textTop = bandTop(s);
        l.back.top = bandTop(s);
    }
    l.back.width = s.width;
}

void layoutByCommand(PictureLayout& l, bool bandOn, const ScreenTwips& s) {
    l.ime.height = bandOn ? bandTop(s) : s.height;
    l.bandShown = bandOn;
    l.textTop = bandTop(s);
    l.back.top = bandTop(s);
}

float marqueeStep(float left, float width, float workWidth) {
    left -= 20;
    // With width 900, a left of -890 becomes -910, the right edge stands at -10, and the text
    // restarts at workWidth. A right edge at exactly 0 does not restart it.
    if (left + width < 0)
        left = workWidth;
    return left;
}

} // namespace cover
