#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

// The dots of the star-field window in twips, and the steps that move them, kept apart from the
// window so a test can drive them. The tables are 32-bit: a 16-bit one overflows on screens
// wider or taller than 32,767 twips (2,184 pixels at 15 twips a pixel).
namespace cover {

inline constexpr int kStarUpper = 29; // the upper bound of `lblStar`
inline constexpr int kStarCount = kStarUpper + 1;

struct StarField {
    std::array<std::int32_t, kStarCount> intSpeed{}; // twips per step, 1..100
    std::array<float, kStarCount> left{};
    std::array<float, kStarCount> top{};
    std::array<std::int32_t, kStarCount> size{}; // font size in points, 9..23
};

// A fresh layout for a window of width × height twips, drawing from rnd (uniform in [0, 1)):
// first fifteen random tops for dots 15..29, then for each dot its left, speed and size. Dots
// 0..14 stand on rows height / 14 apart (rounded half to even), starting at 0.
void layoutStars(StarField& field, float width, float height, const std::function<double()>& rnd);

// One drift step: each dot moves left by its speed and comes back at width once its left edge
// is below 0.
void driftStep(StarField& field, float width);

// Whether the command line reads as the number 1 ("1", "01", " 1 ", "1.0").
bool readsAsOne(const QString& commandLine);

} // namespace cover
