#pragma once
// The run loop's view of the continuous clock: whole nanoseconds, so that
// deadlines computed from the same durations compare exactly on the virtual
// clock (0.149 s + 0.001 s lands on the same tick as 0.15 s).

#include <cstdint>

namespace platform::clock::detail {

// The continuous clock in nanoseconds (virtual or real).
std::int64_t continuousNanos();
// A duration in seconds as nanoseconds: NaN and negative give 0, very long
// durations are capped (about 31 years), so sums of deadlines never overflow.
std::int64_t toNanos(double seconds);
// Adds two nanosecond counts without overflowing.
std::int64_t addNanos(std::int64_t a, std::int64_t b);
// Moves the virtual continuous clock to `nanos` when that is later than now;
// nothing on the real clocks.
void advanceVirtualTo(std::int64_t nanos);

} // namespace platform::clock::detail
