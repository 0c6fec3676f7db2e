#include "platform/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace platform::screen {
namespace {

std::optional<Metrics>& installed() {
    static std::optional<Metrics> m;
    return m;
}

} // namespace

Metrics metrics() {
    if (installed())
        return *installed();
    Metrics m;
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        m.geometry = s->geometry();
        m.workArea = s->availableGeometry();
        if (s->logicalDotsPerInchX() > 0)
            m.twipsPerPixelX = 1440.0 / s->logicalDotsPerInchX();
        if (s->logicalDotsPerInchY() > 0)
            m.twipsPerPixelY = 1440.0 / s->logicalDotsPerInchY();
    }
    return m;
}

void overrideMetrics(std::optional<Metrics> m) { installed() = std::move(m); }

float screenWidth() {
    Metrics m = metrics();
    return float(m.geometry.width() * m.twipsPerPixelX);
}

float screenHeight() {
    Metrics m = metrics();
    return float(m.geometry.height() * m.twipsPerPixelY);
}

float workAreaWidth() {
    Metrics m = metrics();
    return float(m.workArea.width() * m.twipsPerPixelX);
}

float workAreaHeight() {
    Metrics m = metrics();
    return float(m.workArea.height() * m.twipsPerPixelY);
}

int toPixelsX(double twips) { return toPixelsX(twips, metrics()); }
int toPixelsY(double twips) { return toPixelsY(twips, metrics()); }
float toTwipsX(int pixels) { return toTwipsX(pixels, metrics()); }
int toPixelsX(double twips, const Metrics& m) { return int(std::lround(twips / m.twipsPerPixelX)); }
int toPixelsY(double twips, const Metrics& m) { return int(std::lround(twips / m.twipsPerPixelY)); }
float toTwipsX(int pixels, const Metrics& m) { return float(pixels * m.twipsPerPixelX); }
float toTwipsY(int pixels) { return float(pixels * metrics().twipsPerPixelY); }

QRect toPixels(const TwipRect& r) {
    const Metrics m = metrics();
    const auto px = [](double twips, double perPixel) {
        return int(std::lround(twips / perPixel));
    };
    const int left = px(r.left, m.twipsPerPixelX);
    const int top = px(r.top, m.twipsPerPixelY);
    const int right = px(double(r.left) + r.width, m.twipsPerPixelX);
    const int bottom = px(double(r.top) + r.height, m.twipsPerPixelY);
    return QRect(left, top, right - left, bottom - top);
}

} // namespace platform::screen
