// Claude Code transcripts and settings, Codex indexes and logs.

#include "fuzz/Targets.h"

#include "chat/AgentContext.h"
#include "chat/ChatContext.h"
#include "chat/ChatHistory.h"
#include "chat/ContextFiles.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace fuzz {

namespace {

namespace text = platform::text;

// Compares every pair, so repeats are found wherever they stand and the list keeps its order. An
// empty or one-item list counts as distinct.
bool distinct(const std::vector<std::string>& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j)
            if (list[i] == list[j]) return false;
    return true;
}

// True for an empty list too, so a transcript without titles passes.
bool cleanText(const std::vector<std::string>& list) {
    return std::all_of(list.begin(), list.end(), [](const std::string& t) { return text::isNfc(t); });
}

// Having no reading is a valid outcome and passes. A count of 0 tokens is accepted here, but the
// window must be at least 1.
void checkReading(const std::optional<ChatContext>& reading, std::string_view target) {
    if (!reading) return;
    require(reading->tokens >= 0 && reading->window >= 1, target, "a reading has a count and a window");
    const double share = reading->fraction();
    // A NaN share fails both comparisons, so it is reported as well.
    require(share >= 0 && share <= 1, target, "the fill share lies in 0...1");
    // The results of these three calls are dropped: they run only so that a crash inside them
    // shows.
    reading->compactAt();
    reading->mark();
    reading->isBig();
}

// Stricter than checkReading, which accepts 0 tokens and compaction values; the share check is
// left to it.
void checkAgentReading(const std::optional<ChatContext>& reading, std::string_view target) {
    if (!reading) return;
    require(reading->tokens >= 1 && reading->window >= 1, target, "tokens and window are at least 1");
    require(!reading->compactWindow && !reading->autoCompact && !reading->compactable, target,
            "an assistant reading has no compaction");
    checkReading(reading, target);
}

// Copies each line into a string of its own, so the list doesn't depend on the block's storage.
std::vector<std::string> lineList(std::string_view block) {
    std::vector<std::string> out;
    for (std::string_view line : ContextFiles::lines(block))
        out.emplace_back(line);
    return out;
}

} // namespace

// The same bytes are read twice, as a block in memory and as a scratch file, so the two ways of
// reading can be compared.
void transcript(Bytes data) {
    const std::string_view block = asText(data);
    const auto titles = ChatHistory::titles(block);
    require(distinct(titles) && cleanText(titles), "transcript", "titles are distinct and in NFC");
    for (const auto& t : titles)
        require(!t.empty(), "transcript", "no empty title");

    const std::string path = scratchFile("transcript");
    if (!writeScratch(path, block)) return;
    const auto read = ChatHistory::readTitles(path);
    require(read.size() <= 3 && cleanText(read), "transcript", "at most three titles, in NFC");
    // Over a file shorter than a chunk, the chunked scan sees exactly the lines of the block.
    const auto past = ChatHistory::pastTitles(path);
    // Compares whole vectors, so the order of the titles counts too.
    require(past == titles, "transcript", "the chunked title scan gives the titles of the whole block");
    if (auto tail = ChatHistory::tail(path)) {
        for (const auto& line : tail->lines)
            require(text::isValidUtf8(line), "transcript", "tail lines are valid UTF-8");
        ChatHistory::isWorking(tail->lines, 0);
    }
    ::unlink(path.c_str());

    const auto lines = lineList(block);
    // An empty block must therefore give no lines at all.
    require(lines.size() <= block.size(), "transcript", "no more lines than bytes");
    // No settings file here, and a single known window; settings() covers the readings that depend
    // on those.
    checkReading(ChatContext::read(lines, std::nullopt, {{"claude-opus-4-5", 200000}}), "transcript");
    for (const auto& t : titles) {
        ChatHistory::labelMatches(t, t);
        // The label as a tab might shorten it: the first 12 graphemes and an ellipsis, added even
        // when the title is shorter than that.
        ChatHistory::labelMatches(std::string(text::graphemePrefix(t, 12)) + "\u2026", t);
    }
}

void settings(Bytes data) {
    // Pieces at NUL bytes: a settings file, a global configuration, the model
    // identifier, then catalogs.
    auto parts = pieces(asText(data), '\0', 8);
    // Present even when its piece is empty, while the configuration and the model are nullopt when
    // the input has too few NUL bytes. This relies on pieces() giving at least one piece for empty
    // input.
    const std::optional<std::string> settingsFile = std::string(parts[0]);
    const std::optional<std::string> config =
        parts.size() > 1 ? std::optional<std::string>(std::string(parts[1])) : std::nullopt;
    const std::optional<std::string> model =
        parts.size() > 2 ? std::optional<std::string>(std::string(parts[2])) : std::nullopt;
    std::vector<std::string> catalogs;
    // With the limit of 8 pieces there are at most five catalogs, parts 3 to 7; the last keeps any
    // further NUL bytes.
    for (std::size_t i = 3; i < parts.size(); ++i)
        catalogs.emplace_back(parts[i]);

    if (auto window = ChatContext::compactWindowOf(model, settingsFile))
        require(*window >= 1, "settings", "a compaction window is at least 1");
    const bool on = ChatContext::autoCompactOn({settingsFile, config});
    const auto windows = ChatContext::windows(catalogs);
    for (const auto& [key, window] : windows)
        require(window >= 1, "settings", "a catalog window is at least 1");
    if (model) {
        const std::string key = ChatContext::modelKey(*model);
        // Measured against the NFC form because normalizing can lengthen text: U+0958 takes 3
        // bytes, its NFC form 6.
        require(key.size() <= text::nfc(*model).size(), "settings",
                "a model key is no longer than the identifier");
        ChatContext::windowOf(model, windows);
    }
    // The two literals join into one transcript line. It is fixed, so the reading varies only with
    // the settings, windows and switch taken from the input.
    const std::vector<std::string> lines = {
        R"({"type":"assistant","message":{"model":"claude-opus-4-5-20251101","usage":{"input_tokens":5000,)"
        R"("cache_read_input_tokens":1000,"cache_creation_input_tokens":10,"output_tokens":7}}})"};
    checkReading(ChatContext::read(lines, settingsFile, windows, on), "settings");
}

void codex(Bytes data) {
    // The first line is the chat name; then the index, a NUL byte, and a log.
    auto parts = pieces(asText(data), '\0', 2);
    auto head = pieces(parts[0], '\n', 2);
    const std::string name(head[0]);
    const auto index = head.size() > 1 ? lineList(head[1]) : std::vector<std::string>{};
    if (auto id = AgentContext::codexSession(index, name))
        require(!index.empty(), "codex", "a session identifier comes from the index");
    // Without a NUL byte the input exercises the index alone.
    if (parts.size() < 2) return;
    const std::string_view log = parts[1];
    const auto fromLines = AgentContext::codex(lineList(log));
    checkAgentReading(fromLines, "codex");
    const std::string path = scratchFile("codex");
    if (!writeScratch(path, log)) return;
    const auto fromFile = AgentContext::codexContext(path);
    ::unlink(path.c_str());
    // Two missing readings count as equal. The check comes after the unlink, so a handler that
    // aborts leaves no scratch file behind.
    require(fromFile == fromLines, "codex", "a short log reads the same from its file and from its lines");
}

} // namespace fuzz
