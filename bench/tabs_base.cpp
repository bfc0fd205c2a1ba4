// Cleaning raw tab and window titles: titles per second over a realistic mix.

#include "ax/TabsNames.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The list is built on the first call and shared afterwards; C++ makes that initialisation safe
// when several threads arrive at once, as they can in the threaded benchmark.
const std::vector<std::string>& browserTitles() {
    static const std::vector<std::string> titles = {
        "Inbox (3) - mail@example.com - Gmail",
        "Pull request #4812: Fix race in scheduler by octocat · Pull Request #4812 · acme/server",
        "How to cancel a C++20 coroutine? - Stack Overflow",
        "Quarterly planning – Google Docs",
        "YouTube",
    };
    return titles;
}

// These carry multi-byte symbols, outer spaces and, in the last one, a line break inside the
// title.
const std::vector<std::string>& terminalTitles() {
    static const std::vector<std::string> titles = {
        "✳ Fix the login flow",
        "⠋ Building release artifacts",
        "⠙⠹ Running migrations — api ▸ zsh",
        "· Claude Code — server ▸ node",
        "  ~/src/acme — -zsh — 120×40  ",
        "◐ Refactor scheduler\nsecond line of a long status",
    };
    return titles;
}

const std::vector<std::string>& messengerTitles() {
    static const std::vector<std::string> titles = {
        "Ana Lima (direct message) has unread messages",
        "general (text channel) 12 new",
        "unread, design-review",
        "Budget (has unread messages)",
        "Weekend trip - Part of group Family",
        "Standup, pinned",
    };
    return titles;
}

const std::vector<std::string>& editorTitles() {
    static const std::vector<std::string> titles = {
        "scheduler.cpp, Editor Group 2",
        "README.md — acme",
        "Agent - Permission requested - High memory usage - 1.2 GB",
        "Agent - Memory usage - 512 MB",
    };
    return titles;
}

const std::vector<std::string>& assistantTitles() {
    static const std::vector<std::string> titles = {
        "Open in this window Quarterly plan 5m",
        "Open in a new window Migrate the billing service 2 d",
        "- Running refactor tests",
        "— waiting Add retries to the uploader",
        "Summarise the incident report",
    };
    return titles;
}

// One iteration cleans the whole list, so raw times of lists with different lengths do not compare
// directly; the titles/s counter does.
void cleanTitles(benchmark::State& state, const std::vector<std::string>& titles) {
    std::size_t bytes = 0;
    // `size()` counts bytes, not characters: "✳" alone adds three.
    for (const auto& t : titles)
        bytes += t.size();
    for (auto _ : state) {
        // Keeps the optimiser from dropping a result that nobody reads.
        for (const auto& title : titles)
            benchmark::DoNotOptimize(Tabs::base(title));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    // The library divides a rate counter by the elapsed time: 1000 iterations over 5 titles in
    // 0.01 s report 500,000 titles/s.
    state.counters["titles/s"] = benchmark::Counter(static_cast<double>(state.iterations() * titles.size()),
                                                    benchmark::Counter::kIsRate);
}

void BM_BaseBrowser(benchmark::State& state) {
    cleanTitles(state, browserTitles());
}
void BM_BaseTerminal(benchmark::State& state) {
    cleanTitles(state, terminalTitles());
}
void BM_BaseMessenger(benchmark::State& state) {
    cleanTitles(state, messengerTitles());
}
void BM_BaseEditor(benchmark::State& state) {
    cleanTitles(state, editorTitles());
}
void BM_BaseAssistant(benchmark::State& state) {
    cleanTitles(state, assistantTitles());
}

// Joins the five lists into 26 titles, kind after kind. The copying happens before the timed loop,
// and the loop over pointers avoids copying whole lists on the way.
void BM_BaseMixed(benchmark::State& state) {
    std::vector<std::string> all;
    for (const auto* set :
         {&browserTitles(), &terminalTitles(), &messengerTitles(), &editorTitles(), &assistantTitles()}) {
        all.insert(all.end(), set->begin(), set->end());
    }
    cleanTitles(state, all);
}

// Several threads cleaning at once, as detached probes do beside the main thread.
void BM_BaseMixedThreads(benchmark::State& state) {
    // Each thread joins its own list, so the threads share only the static titles, which they just
    // read.
    BM_BaseMixed(state);
}

} // namespace

BENCHMARK(BM_BaseBrowser);
BENCHMARK(BM_BaseTerminal);
BENCHMARK(BM_BaseMessenger);
BENCHMARK(BM_BaseEditor);
BENCHMARK(BM_BaseAssistant);
BENCHMARK(BM_BaseMixed);
// Wall-clock time is used because the work of four threads overlaps; the rate then tells how many
// titles they clean together per real second.
BENCHMARK(BM_BaseMixedThreads)->Threads(4)->UseRealTime();
