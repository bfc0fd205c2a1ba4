#pragma once
// The four clocks of the system. In tests the clocks can be switched to a
// virtual clock that only moves when the test (or a simulated cost) moves it.

#include <cstdint>

namespace platform {

// Seconds since the Unix epoch.
using Date = double;

namespace clock {

// Wall clock.
Date now();
// Continuous clock in seconds: monotonic, used for sleeps and deadlines.
double continuous();
// Raw uptime in nanoseconds (event timestamps are on this clock).
std::uint64_t uptimeNanos();
// Media time in seconds, for animations.
double mediaTime();

// --- virtual clock (tests) -------------------------------------------------
// Switches every clock above to virtual time. The wall clock starts at
// `wallStart`, the continuous and media clocks at 1000 s, uptime at the
// matching nanoseconds. Virtual time only moves through `pass` (or through
// RunLoop::advance, which also fires what falls due).
void useVirtual(Date wallStart = 1'800'000'000.0);
// Back to the real clocks.
void useReal();
bool isVirtual();
// Moves virtual time forward by `seconds` without running anything: time
// spent inside a call (a stalled application's time-out, a simulated cost).
// Does nothing on the real clocks. Thread-safe.
void pass(double seconds);

} // namespace clock
} // namespace platform
