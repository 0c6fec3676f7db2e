#pragma once

// The program's one pseudo-random generator. Cannot fail.
namespace platform::random {

// Reseeds the generator from the system clock.
void seedFromClock();

// The next number, uniform in [0, 1), single precision.
float next();

} // namespace platform::random
