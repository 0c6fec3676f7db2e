#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <cmath>
#include <optional>
#include <vector>

// The monitors in the units the windows are designed in. One twip is 1/1440 inch; the platform
// says how many make one pixel (15 at 96 dots per inch). Geometry is kept in twips and turned
// into pixels only here. Every layout in twips comes from the primary monitor, never from the
// whole virtual desktop.
namespace platform::screen {

// A place and size in twips, as the windows are designed.
struct TwipRect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

// One monitor.
struct Metrics {
    QRect geometry; // the whole monitor, pixels, in desktop coordinates
    QRect workArea; // its own part of the work area (less docked panels), pixels
    double twipsPerPixelX = 15;
    double twipsPerPixelY = 15;
    QString name;                // the window system's name for it; "" when it gives none
    double devicePixelRatio = 1; // device pixels per pixel above, where the toolkit scales
};

// The monitor's size in device pixels: what a picture over it is decoded at.
QSize devicePixels(const Metrics& m);

// The primary monitor, unless a test installed other metrics.
Metrics metrics();
// Every monitor, the primary first; empty only when there is no screen at all.
std::vector<Metrics> monitors();
// Installs fixed metrics of one monitor for tests; nullopt restores the real screens.
void overrideMetrics(std::optional<Metrics> m);
// Installs fixed monitors for tests, the primary first, and tells the watcher at once (not
// deferred as with real screens); nullopt restores the real screens.
void overrideMonitors(std::optional<std::vector<Metrics>> list);

// Whether a test installed the monitors. The window system knows nothing of them then, so
// windows are placed by geometry alone, not by a full-screen request.
bool fakeMonitors();

// Tells when monitors were added, removed or resized, the primary changed, or a monitor's work
// area changed. Changes that come together (one xrandr call adds, removes and renames) are
// told once, from the event loop.
class Watcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};
Watcher& watcher();
// For the window-system layer: something the watcher cannot see changed the monitors or their
// work areas (panels' struts, say).
void notifyChanged();
// For the window-system layer: the work area it answers may differ from now on, though nothing
// was announced (a panel's struts came or went with the list of clients).
void workAreaMayHaveChanged();

float screenWidth();   // twips, of the primary monitor
float screenHeight();  // twips
float workAreaWidth(); // twips, of the primary monitor's own work area
float workAreaWidth(const Metrics& m);
float workAreaHeight();

// Twips to pixels, rounded to the nearest pixel.
int toPixelsX(double twips);
int toPixelsY(double twips);
float toTwipsX(int pixels);
float toTwipsY(int pixels);
// std::lround, halves away from zero, without a call into the maths library: the star field
// converts every dot's place at each step.
inline int roundToInt(double v) {
    if (!(std::fabs(v) < 1e15))
        return int(std::lround(v));
    const auto whole = static_cast<long long>(v); // towards zero
    const double rest = v - double(whole);        // exact below 2^53
    return int(rest >= 0.5 ? whole + 1 : rest <= -0.5 ? whole - 1 : whole);
}
// The same with metrics the caller fetched once, for many conversions in a row; inline, as
// the star field's steps convert thirty places each.
inline int toPixelsX(double twips, const Metrics& m) {
    return roundToInt(twips / m.twipsPerPixelX);
}
inline int toPixelsY(double twips, const Metrics& m) {
    return roundToInt(twips / m.twipsPerPixelY);
}
float toTwipsX(int pixels, const Metrics& m);
float toTwipsY(int pixels, const Metrics& m);
// The pixel rectangle of r: each edge rounded to the nearest pixel, so rectangles that meet in
// twips meet in pixels.
QRect toPixels(const TwipRect& r);

} // namespace platform::screen
