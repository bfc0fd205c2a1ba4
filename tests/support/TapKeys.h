#pragma once
// The user's keys through the session's key taps on the simulated desktop: a key pressed at the
// HID level, and the main loop answering the taps' hand-overs until every key has passed.

#include <chrono>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "platform/events.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/Desktop.h"

// The user presses a key: down and up enter the event stream at the HID level.
inline void pressAtHID(std::uint16_t code, platform::events::Flags flags = 0) {
    namespace events = platform::events;
    for (bool down : {true, false}) {
        auto e = events::Event::keyboard(nullptr, code, down);
        ASSERT_TRUE(e);
        e->setFlags(flags);
        events::post(events::TapLocation::hid, *e);
    }
}

// Answers hand-overs until the taps hold no event, then lets the applications take what passed.
// Bounded by real time (a loaded machine).
inline void answerTaps(platform::sim::Desktop& desktop) {
    auto& loop = platform::RunLoop::main();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (desktop.tapsInFlight() > 0 && std::chrono::steady_clock::now() < until) {
        loop.drain();
        std::this_thread::yield();
    }
    EXPECT_EQ(desktop.tapsInFlight(), 0u);
    loop.drain();
}
