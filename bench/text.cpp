// The cost of the text primitives that every title passes through: one
// replace-all of a cleaning pattern over a typical 60-character tab title,
// a first match with groups, and the clean-up of text read from outside.

#include "platform/text/Text.h"
#include "platform/text/Regex.h"
#include "platform/text/Url.h"

#include <benchmark/benchmark.h>

namespace {

namespace text = platform::text;

// About 60 characters, with the decorations the cleaning removes.
const std::string title = "✳ Refactor the login flow — Claude Code ▸ src/app (⌘1) - Part of group X";
// 61 characters of one byte each, as a counterpart to title, whose symbols take several bytes in
// UTF-8.
const std::string asciiTitle = "Refactor the login flow and the session cache - Google Chrome";

void replaceAllLeadingGlyphs(benchmark::State& state) {
    // Static, so the pattern is built on the first call only and stays outside the timed loop. The
    // class includes white space, so the leading "✳ " goes in one match, and the anchor allows no
    // second one.
    static const text::Regex glyphs{R"(^[\s◐◓◑◒✶✻✽✢·✳✦◇\x{2800}-\x{28FF}]+)"};
    for (auto _ : state)
        benchmark::DoNotOptimize(glyphs.replaceAll(title, ""));
}
BENCHMARK(replaceAllLeadingGlyphs);

void replaceAllWhiteSpaceRuns(benchmark::State& state) {
    // Neither title holds two white-space characters in a row, so this times a full scan that
    // replaces nothing.
    static const text::Regex runs{R"(\s{2,})"};
    const std::string& input = state.range(0) ? title : asciiTitle;
    for (auto _ : state)
        benchmark::DoNotOptimize(runs.replaceAll(input, " "));
}
BENCHMARK(replaceAllWhiteSpaceRuns)->Arg(0)->Arg(1);

void replaceAllTrailingSegment(benchmark::State& state) {
    // No match in title: after ▸ no dash may occur before the end, and " - Part of group X" has
    // one. The time is that of a failed search.
    static const text::Regex segment{R"(\s+[—–-]\s+[^—–-]*\s[◂▸]\s[^—–-]*$)"};
    for (auto _ : state)
        benchmark::DoNotOptimize(segment.replaceAll(title, ""));
}
BENCHMARK(replaceAllTrailingSegment);

void replaceAllCaselessWithTemplate(benchmark::State& state) {
    // The lazy group grows until the age fits at the end: "Open in a new window … team 5m" becomes
    // "Open in a new window … team".
    static const text::Regex age{R"(^(Open in (?:this|a new) window.*?)\s+(?:now|\d+\s?(?:s|m|h|d|w|mo|y))$)",
                                 {.caseInsensitive = true}};
    const std::string input = "Open in a new window Quarterly planning for the design team 5m";
    for (auto _ : state)
        benchmark::DoNotOptimize(age.replaceAll(input, "$1"));
}
BENCHMARK(replaceAllCaselessWithTemplate);

void firstMatchWithGroups(benchmark::State& state) {
    // Unanchored, so the search passes over "Kimi K2 · ". The groups are 84.5, k, 200 and k; the
    // percentage is not captured.
    static const text::Regex label{R"(Context used: \d+% \(([\d.]+)([kM]?) of ([\d.]+)([kM]?)\))"};
    const std::string input = "Kimi K2 · Context used: 42% (84.5k of 200k)";
    for (auto _ : state)
        benchmark::DoNotOptimize(label.firstMatch(input));
}
BENCHMARK(firstMatchWithGroups);

void sanitizeTitle(benchmark::State& state) {
    // Argument 0 takes the ASCII title, 1 the one with symbols.
    const std::string& input = state.range(0) ? title : asciiTitle;
    for (auto _ : state)
        benchmark::DoNotOptimize(text::sanitize(input));
}
BENCHMARK(sanitizeTitle)->Arg(0)->Arg(1);

void sanitizeDecomposedAndBroken(benchmark::State& state) {
    // Four accents as separate combining marks, and a byte that is never valid in UTF-8. The space
    // after \xFF ends the escape, which would otherwise take in following hex digits.
    const std::string input = "Cafe\u0301 re\u0301sume\u0301 \xFF notes for the te\u0301am meeting today";
    for (auto _ : state)
        benchmark::DoNotOptimize(text::sanitize(input));
}
BENCHMARK(sanitizeDecomposedAndBroken);

void graphemeCountTitle(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(text::graphemeCount(title));
}
BENCHMARK(graphemeCountTitle);

void lowercaseTitle(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(text::lowercased(title));
}
BENCHMARK(lowercaseTitle);

void parseUrl(benchmark::State& state) {
    // Has a scheme, host, path, query and fragment, but no port or user.
    const std::string input = "https://docs.example.com/document/d/1AbC-xyz/edit?tab=t.0#heading=h.1";
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::Url::parse(input));
}
BENCHMARK(parseUrl);

} // namespace
