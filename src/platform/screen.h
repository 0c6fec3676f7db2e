#pragma once

#include <QRect>
#include <optional>

// The screen in the units the windows are designed in. One twip is 1/1440 inch; the platform
// says how many make one pixel (15 at 96 dots per inch). Geometry is kept in twips and turned
// into pixels only here.
namespace platform::screen {

// A place and size in twips, as the windows are designed.
struct TwipRect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

struct Metrics {
    QRect geometry; // the whole screen, pixels
    QRect workArea; // the screen less docked panels, pixels
    double twipsPerPixelX = 15;
    double twipsPerPixelY = 15;
};

// The primary screen, unless a test installed other metrics.
Metrics metrics();
// Installs fixed metrics for tests; nullopt restores the real screen.
void overrideMetrics(std::optional<Metrics> m);

float screenWidth();   // twips
float screenHeight();  // twips
float workAreaWidth(); // twips
float workAreaHeight();

// Twips to pixels, rounded to the nearest pixel.
int toPixelsX(double twips);
int toPixelsY(double twips);
float toTwipsX(int pixels);
float toTwipsY(int pixels);
// The same with metrics the caller fetched once, for many conversions in a row.
int toPixelsX(double twips, const Metrics& m);
int toPixelsY(double twips, const Metrics& m);
float toTwipsX(int pixels, const Metrics& m);
// The pixel rectangle of r: each edge rounded to the nearest pixel, so rectangles that meet in
// twips meet in pixels.
QRect toPixels(const TwipRect& r);

} // namespace platform::screen
