#pragma once
// ThinScrollView: a vertical scroll area without a system scroll bar. A thin
// capsule thumb at the trailing edge fades in (0.15 s) when the pointer enters
// the view or the content moves by more than half a point, and fades out (0.4 s)
// once the view has been idle for 1.2 s. The thumb only shows where the content
// stands; it takes no clicks. The view can open with a chosen item of its
// content (the descendant marked `.id(startAt)`) centred.
//
//   View grid = ThinScrollView{"glyphs", cells, "doc.on.doc.fill"}.body(local);
//
// Its state (the measured metrics, whether the thumb shows, the pending fade) is
// view-local state of the host under `key`. Main thread only.

#include "platform/loop/Task.h"
#include "platform/ui/Host.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

struct ThinScrollView {
    std::string key; // names the view's local state; unique within its host
    platform::ui::View content;
    std::string startAt; // empty: open at the top

    static constexpr double thumbWidth = 3;
    static constexpr double thumbMinHeight = 20;
    static constexpr double inset = 3;
    static constexpr double idleDelay = 1.2;
    static constexpr double fadeIn = 0.15;
    static constexpr double fadeOut = 0.4;
    // Moves of at most this many points between two measurements are not activity.
    static constexpr double stillness = 0.5;

    // Where the thumb stands for a viewport V, content height H and offset s: its height and how
    // far it is moved down from its top position (`inset`). None when the content fits.
    struct Thumb {
        double height = 0;
        double travel = 0; // the most it can move
        double moved = 0;
        bool operator==(const Thumb&) const = default;
    };
    static std::optional<Thumb> thumb(double viewport, double contentHeight, double offset);

    // What the view keeps between builds.
    struct State {
        platform::ui::ScrollMetrics metrics;
        bool measured = false;
        platform::ui::Locals* local = nullptr;
        platform::ui::LocalKey<bool> visibleKey;
        platform::ui::LocalKey<platform::ui::ScrollMetrics> metricsKey;
        platform::ui::LocalKey<std::shared_ptr<State>> stateKey;
        std::optional<platform::Task<>> fadeTask;
        // Shows the thumb and restarts the idle countdown.
        void noteActivity();
        // A new measurement from the scroll area.
        void measure(const platform::ui::ScrollMetrics& now);
    };

    // The key of the thumb's visibility among the host's locals.
    platform::ui::LocalKey<bool> visibleKey() const { return {key + ".thumb"}; }

    // The view; the scroll area is marked `.id(key)`, the thumb `.id(key + ".thumb")` and its
    // capsule, before it is moved along the track, `.id(key + ".thumb.bar")`.
    platform::ui::View body(platform::ui::Locals& local) const;
};
