/*
 * Serves wall, continuous, uptime and media time either from the system clocks or from one shared
 * virtual counter. Each reader checks the virtualOn flag first, so a single switch changes them
 * all. In virtual mode they derive from the same nanosecond count and move together, with wall
 * time adding the elapsed part to its own start. The state is atomic, so time can be moved from
 * several threads.
 */
#include "platform/loop/Clock.h"

#include "platform/loop/ClockDetail.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace platform::clock {
namespace {

constexpr std::int64_t nanosPerSecond = 1'000'000'000;
// The virtual continuous, media and uptime clocks start here.
constexpr std::int64_t virtualStartNanos = 1000 * nanosPerSecond;
// Longest duration a deadline may be given: about 31 years.
constexpr std::int64_t longestNanos = 1'000'000'000 * nanosPerSecond;

std::atomic<bool> virtualOn{false};
std::atomic<std::int64_t> virtualNanos{virtualStartNanos};
std::atomic<double> virtualWallStart{0};

std::int64_t readClock(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * nanosPerSecond + ts.tv_nsec;
}

// Elapsed virtual time in seconds since useVirtual.
double virtualElapsed() {
    return static_cast<double>(virtualNanos.load(std::memory_order_acquire) - virtualStartNanos) / 1e9;
}

} // namespace

Date now() {
    // After useVirtual(100) and pass(2.5) this gives 102.5.
    if (virtualOn.load(std::memory_order_acquire))
        return virtualWallStart.load(std::memory_order_acquire) + virtualElapsed();
    return static_cast<double>(readClock(CLOCK_REALTIME)) / 1e9;
}

double continuous() {
    return static_cast<double>(detail::continuousNanos()) / 1e9;
}

std::uint64_t uptimeNanos() {
    if (virtualOn.load(std::memory_order_acquire))
        return static_cast<std::uint64_t>(virtualNanos.load(std::memory_order_acquire));
    // Uptime does not count time the machine spent asleep.
    return static_cast<std::uint64_t>(readClock(CLOCK_MONOTONIC));
}

double mediaTime() {
    if (virtualOn.load(std::memory_order_acquire))
        return static_cast<double>(virtualNanos.load(std::memory_order_acquire)) / 1e9;
    return static_cast<double>(readClock(CLOCK_MONOTONIC)) / 1e9;
}

void useVirtual(Date wallStart) {
    virtualWallStart.store(std::isfinite(wallStart) ? wallStart : 0.0, std::memory_order_release);
    virtualNanos.store(virtualStartNanos, std::memory_order_release);
    // Stored last with release order, so a thread that sees the flag turn on also sees the start
    // values stored above.
    virtualOn.store(true, std::memory_order_release);
}

void useReal() {
    virtualOn.store(false, std::memory_order_release);
}

bool isVirtual() {
    return virtualOn.load(std::memory_order_acquire);
}

void pass(double seconds) {
    if (!virtualOn.load(std::memory_order_acquire)) return;
    // Negative and NaN durations become 0, so virtual time cannot be moved backwards here.
    std::int64_t step = detail::toNanos(seconds);
    std::int64_t current = virtualNanos.load(std::memory_order_acquire);
    // A failed exchange reloads current and adds the step to the new value, so concurrent calls
    // all count. A plain atomic add would wrap instead of stopping at the limit.
    while (!virtualNanos.compare_exchange_weak(current, detail::addNanos(current, step),
                                               std::memory_order_acq_rel)) {
    }
}

namespace detail {

std::int64_t continuousNanos() {
    if (virtualOn.load(std::memory_order_acquire)) return virtualNanos.load(std::memory_order_acquire);
    // The continuous clock keeps counting while the machine sleeps.
    return readClock(CLOCK_BOOTTIME);
}

std::int64_t toNanos(double seconds) {
    if (!(seconds > 0)) return 0; // also NaN
    // Tested before the multiplication, so the rounded result fits in 64 bits.
    if (seconds >= static_cast<double>(longestNanos) / 1e9) return longestNanos;
    // Rounding, unlike truncation, does not lose a nanosecond when the product falls just short of
    // a whole number.
    return std::llround(seconds * 1e9);
}

std::int64_t addNanos(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // Overflow needs both operands to have the same sign, so the sign of b tells which limit was
    // passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

void advanceVirtualTo(std::int64_t nanos) {
    if (!virtualOn.load(std::memory_order_acquire)) return;
    std::int64_t current = virtualNanos.load(std::memory_order_acquire);
    // Stops as soon as another thread has moved time to or past the target, so the clock never
    // goes back.
    while (current < nanos &&
           !virtualNanos.compare_exchange_weak(current, nanos, std::memory_order_acq_rel)) {
    }
}

} // namespace detail
} // namespace platform::clock
