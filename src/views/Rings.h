#pragma once
// Rings around bubbles, drawn as shape layers (platform/gfx/Layer.h):
//
// - `PulseRing`: a thin ring around a working bubble whose opacity breathes.
// - `SlidingRing`: the ring around the bubble in front. When the front bubble changes it flies there
//   (`DropRing`), stretching into a drop on the way; it glows softly outside and, while the place in
//   front is working, a breathing inner ring shows.
//
// Breathing is phase-locked to the wall clock: the opacity animation's time offset is the seconds
// since the reference date (1 January 2001, UTC) modulo the period, so every ring of the same period
// breathes in step with every other, whenever it was made.
//
// The layer objects (`PulseRing::PulseView`, `SlidingRing::RingView`) keep their state between
// builds in the host's view-local state, under a key the caller gives; the value types make and
// update them and show them as layer views that take no hits:
//
//   View ring = SlidingRing{2, Color::white(1), false}.body(local, "ring." + id, {84, 32});
//
// Flights start at the media clock (`platform::clock::mediaTime`), breathing reads the wall clock
// (`platform::clock::now`). Main thread only.

#include "platform/gfx/Color.h"
#include "platform/gfx/Layer.h"
#include "platform/ui/Host.h"
#include "platform/ui/View.h"
#include "views/DropRing.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace rings {

// Seconds from the Unix epoch to the reference date, 2001-01-01 00:00:00 UTC.
inline constexpr double referenceDate = 978307200;
// The time offset that locks a breathing animation of `period` to the wall clock.
double phaseOffset(double period);
// `color` blended `fraction` of the way towards white (every component, opacity included).
platform::gfx::Color towardWhite(platform::gfx::Color color, double fraction);
// The opacity key frames of one breath of `color`: 37 values at phases i / 36.
std::vector<double> breathValues(const platform::gfx::Color& color);

} // namespace rings

struct PulseRing {
    std::optional<platform::gfx::Color> color; // white when absent
    double period = 1.8;

    class PulseView {
      public:
        PulseView();
        // Records and applies a colour and a period; the same pair again changes nothing.
        void show(platform::gfx::Color color, double period);
        // The ring's frame becomes `bounds`, its path the ellipse of the bounds inset by 0.75 pt.
        void layout(platform::gfx::Size bounds);
        // Starts the breathing over (also what happens when the view moves into a window).
        void restartBreathing();

        const platform::gfx::ShapeLayer& ring() const { return *ring_; }
        std::shared_ptr<const platform::gfx::ShapeLayer> layer() const { return ring_; }
        const std::optional<std::pair<platform::gfx::Color, double>>& shown() const { return shown_; }

      private:
        std::shared_ptr<platform::gfx::ShapeLayer> ring_;
        std::optional<std::pair<platform::gfx::Color, double>> shown_;
    };

    // Shows the ring kept under `key` in a frame of `size`.
    platform::ui::View body(platform::ui::Locals& local, const std::string& key,
                            platform::gfx::Size size = {32, 32}) const;
};

struct SlidingRing {
    int slot = 0;
    platform::gfx::Color color = platform::gfx::Color::white(1);
    bool working = false;

    // The ring's geometry in its 32 pt high frame: slot s is centred at x = 26 s + 16, y = 16.
    static constexpr double radius = 15;
    static constexpr double centreY = 16;
    static constexpr double breathPeriod = 1.8;
    static double centreX(int slot);

    class RingView {
      public:
        RingView();
        // Moves the ring to `slot` (flying there from wherever it is, except on the first show), and
        // applies the colour and the working state; repeated values change nothing.
        void show(int slot, platform::gfx::Color color, bool working);
        // Every layer's frame becomes (0, 0, size).
        void layout(platform::gfx::Size size);
        void restartBreathing();

        struct Flight {
            DropRing start;
            double target = 0;
            double began = 0; // media time
        };

        const platform::gfx::ShapeLayer& root() const { return *root_; }
        std::shared_ptr<const platform::gfx::ShapeLayer> layer() const { return root_; }
        const platform::gfx::ShapeLayer& glow() const { return root_->sublayers[0]; }
        const platform::gfx::ShapeLayer& ring() const { return root_->sublayers[1]; }
        const platform::gfx::ShapeLayer& pulse() const { return root_->sublayers[2]; }
        const platform::gfx::ShapeLayer& outside() const { return *outside_; }
        const std::optional<int>& slot() const { return slot_; }
        const std::optional<Flight>& flight() const { return flight_; }
        const std::optional<platform::gfx::Color>& color() const { return color_; }
        bool working() const { return working_; }

      private:
        platform::gfx::ShapeLayer& glowLayer() { return root_->sublayers[0]; }
        platform::gfx::ShapeLayer& ringLayer() { return root_->sublayers[1]; }
        platform::gfx::ShapeLayer& pulseLayer() { return root_->sublayers[2]; }
        void fly(double x, double now);

        std::shared_ptr<platform::gfx::ShapeLayer> root_;
        std::shared_ptr<platform::gfx::ShapeLayer> outside_; // the glow's mask
        std::optional<int> slot_;
        std::optional<Flight> flight_;
        std::optional<platform::gfx::Color> color_;
        bool working_ = false;
    };

    // Shows the ring kept under `key` in a frame of `size`.
    platform::ui::View body(platform::ui::Locals& local, const std::string& key,
                            platform::gfx::Size size) const;
};
