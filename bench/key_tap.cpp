// The key tap's callback: an ordinary key answered on the tap thread, and a
// Command chord handed to the main thread and back (real threads).

#include <benchmark/benchmark.h>

#include <thread>

#include "delivery/KeyTap.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "support/MainLoop.h"
#include "support/QuietLog.h"

namespace events = platform::events;

namespace {

events::Event keyDown(std::uint16_t key, events::Flags flags) {
    auto e = events::Event::keyboard(nullptr, key, true);
    e->setFlags(flags);
    return *e;
}

// A letter: no thread hop. The timestamp is renewed each time so the key
// never counts as late (that clock read is part of the figure).
void BM_TapOrdinaryKey(benchmark::State& state) {
    useRealMainLoop();
    quiet().clear();
    KeyTap tap;
    tap.setHandler([](events::Type, const events::Event&) { return false; });
    auto event = keyDown(0, events::shiftFlag);
    std::int64_t passed = 0;
    for (auto _ : state) {
        event.setTimestamp(platform::clock::uptimeNanos());
        passed += KeyTap::callback(nullptr, events::Type::keyDown, &event, &tap) == &event;
    }
    if (passed != static_cast<std::int64_t>(state.iterations())) state.SkipWithError("a letter was held");
    state.SetItemsProcessed(passed);
}
BENCHMARK(BM_TapOrdinaryKey);

// Command-V handed to the main thread, which answers "not consumed": the
// callback runs on a tap thread while the main loop runs here. 1000 keys per
// iteration.
void BM_TapCommandChordHandOver(benchmark::State& state) {
    auto& loop = useRealMainLoop();
    quiet().clear();
    KeyTap tap;
    std::int64_t handled = 0;
    tap.setHandler([&handled](events::Type, const events::Event&) {
        ++handled;
        return false;
    });
    auto chord = keyDown(events::key::v, events::commandFlag);
    std::int64_t passed = 0;
    for (auto _ : state) {
        std::thread tapThread([&] {
            auto event = chord;
            for (int i = 0; i < 1000; ++i) {
                event.setTimestamp(platform::clock::uptimeNanos());
                passed += KeyTap::callback(nullptr, events::Type::keyDown, &event, &tap) == &event;
            }
            loop.post([&] { loop.stop(); });
        });
        loop.run();
        tapThread.join();
    }
    if (handled != passed) state.SkipWithError("a chord skipped the main thread");
    state.SetItemsProcessed(passed);
    loop.reset();
}
BENCHMARK(BM_TapCommandChordHandOver)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
