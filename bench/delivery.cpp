// One background delivery of 200 characters into a chat that stays behind, on
// the simulated desktop: time per delivery on this machine, and per delivery
// the events posted to the chat, the accessibility calls made of it and the
// seconds it takes on the virtual clock (its pauses: settling, typing, the
// look afterwards, the pause before Return and after it).

#include "delivery/PasteRedirect.h"

#include "platform/defaults.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/sim/Desktop.h"
#include "support/MainLoop.h"
#include "support/QuietLog.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using platform::sim::AppDescription;
using platform::sim::Desktop;
using platform::sim::node;

void BM_BackgroundDelivery200(benchmark::State& state) {
    quiet().clear();
    useVirtualMainLoop();
    platform::Defaults::useInMemoryStandardForTesting();
    auto d = Desktop::make();
    Desktop::install(d);
    AppDescription browser;
    browser.pid = 400;
    browser.name = "Browser";
    browser.windows.push_back(node("AXWindow").id("b").frame(0, 0, 900, 700));
    d->addApp(browser);
    AppDescription chat;
    chat.pid = 501;
    chat.name = "ChatGPT";
    chat.bundleID = "com.openai.chat";
    chat.focused = "f";
    chat.windows.push_back(node("AXWindow")
                               .id("w")
                               .frame(0, 0, 800, 600)
                               .child(node("AXTextArea").id("f").frame(0, 500, 800, 100)));
    d->addApp(chat);
    d->activate(400);
    auto& loop = platform::RunLoop::main();
    loop.drain();
    Place place(501, "ChatGPT", std::string("com.openai.chat"), {}, d->element("w"), "ChatGPT");
    place.field = d->element("f");
    std::string words;
    for (int i = 0; words.size() < 200; ++i)
        words += "word" + std::to_string(i % 10) + " ";
    words.resize(200);

    d->resetCalls();
    const std::size_t eventsBefore = d->postedEvents().size();
    double virtualSeconds = 0;
    std::int64_t deliveries = 0;
    bool allSent = true;
    for (auto _ : state) {
        const double start = platform::clock::continuous();
        auto task = PasteRedirect::deliver(words, place, true);
        double end = start;
        while (!task.isDone()) {
            loop.advance(0.0005);
            end = platform::clock::continuous();
        }
        virtualSeconds += end - start;
        allSent = allSent && task.result().reached && d->text(d->find("f"), "AXValue").value_or("x").empty();
        ++deliveries;
        quiet().clear();
    }
    if (!allSent || d->sent(501).size() != static_cast<std::size_t>(deliveries))
        state.SkipWithError("a delivery did not submit its words");
    state.counters["events/delivery"] = double(d->postedEvents().size() - eventsBefore) / double(deliveries);
    state.counters["ax calls/delivery"] = double(d->calls(501)) / double(deliveries);
    state.counters["virtual s/delivery"] = virtualSeconds / double(deliveries);
    loop.reset();
}
BENCHMARK(BM_BackgroundDelivery200)->Unit(benchmark::kMillisecond);

} // namespace
