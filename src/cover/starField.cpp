/*
 * Fills and advances the dots' tables in twips, and tests the command line for the number 1. The
 * order of the rnd calls is part of the result: changing it gives another field for the same
 * random sequence.
 */
#include "cover/starField.h"

#include <QLocale>
#include <cmath>

namespace cover {

void layoutStars(StarField& f, float width, float height, const std::function<double()>& rnd) {
    // std::nearbyint rounds half to even in the default rounding mode.
    const auto s = std::int32_t(std::nearbyint(double(height) / 14.0));
    std::array<std::int32_t, 15> tops{};
    for (auto& t : tops)
        t = std::int32_t(std::floor(double(height) * rnd() + 1));
    std::int32_t t = 0;
    for (int i = 0; i < kStarCount; ++i) {
        f.left[i] = float(std::floor(double(width) * rnd() + 1));
        if (i < 15) {
            // At height 16200 the spacing s is 1157, so dot 14 stands at 16198.
            f.top[i] = float(t);
            t += s;
        } else {
            f.top[i] = float(tops[i - 15]);
        }
        f.intSpeed[i] = std::int32_t(std::floor(100 * rnd() + 1));
        f.size[i] = std::int32_t(std::floor(15 * rnd() + 9));
    }
}

void driftStep(StarField& f, float width) {
    for (int i = 0; i < kStarCount; ++i) {
        f.left[i] -= float(f.intSpeed[i]);
        // A dot at 30 with speed 50 reaches -20 and restarts at exactly width; the overshoot is
        // dropped.
        if (f.left[i] < 0)
            f.left[i] = width;
    }
}

bool readsAsOne(const QString& commandLine) {
    bool ok = false;
    const double value = QLocale::c().toDouble(commandLine.trimmed(), &ok);
    return ok && value == 1.0;
}

} // namespace cover
