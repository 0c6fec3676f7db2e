#include "platform/values/random.h"

#include <chrono>
#include <cstdint>
#include <random>

namespace platform::random {
namespace {

// Until the first seedFromClock() every run draws the same numbers, as the program expects of
// a generator it has not seeded.
std::mt19937& generator() {
    static std::mt19937 gen;
    return gen;
}

} // namespace

void seedFromClock() {
    // Nanoseconds, so that calls close together still get seeds of their own; both halves go into
    // the seed, so that nearby seeds start far apart.
    auto ticks = std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    std::seed_seq seed{std::uint32_t(ticks), std::uint32_t(ticks >> 32)};
    generator().seed(seed);
}

float next() {
    // 24 random bits fit a float exactly; uniform_real_distribution<float> can round up to 1.
    return float(generator()() >> 8) * (1.0f / 16777216.0f);
}

} // namespace platform::random
