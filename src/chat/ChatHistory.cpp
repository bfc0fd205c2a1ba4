// The transcript readers: titles, first prompt, past titles, tail and the
// working test, and the label rules. The session searches and the editor link
// are in ChatHistorySearch.cpp.

#include "chat/ChatHistory.h"

#include "chat/ContextFiles.h"
#include "platform/files.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

namespace {

using ContextFiles::contains;
using ContextFiles::Json;
using ContextFiles::lines;
using ContextFiles::member;

// `"type":"<type>"`, as Claude Code writes it (no blank after the colon).
std::string typeMarker(std::string_view type) {
    std::string marker = "\"type\":\"";
    marker.append(type);
    marker.push_back('"');
    return marker;
}

constexpr std::string_view titleMarker = "-title\"";

// The offset of the last occurrence of `needle`, found with forward searches
// (far faster than a backward byte-by-byte compare).
std::size_t lastOccurrence(std::string_view haystack, std::string_view needle) {
    std::size_t last = std::string_view::npos;
    std::size_t from = 0;
    while (from + needle.size() <= haystack.size()) {
        const void* hit =
            ::memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
        if (!hit) break;
        last = static_cast<const char*>(hit) - haystack.data();
        from = last + 1;
    }
    return last;
}

// Parses one line as a JSON object; anything else (a parse error, another kind
// of value) is none. Invalid UTF-8 inside strings fails the parse.
std::optional<Json> parseObject(std::string_view line) {
    Json value = Json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

// The text of a message's "content": the string itself, or the "text" strings
// of a list of parts joined with one blank. None for any other shape (a list
// holding something that is not an object counts as another shape).
std::optional<std::string> contentText(const Json& content) {
    if (content.is_string()) return content.get<std::string>();
    if (!content.is_array()) return std::nullopt;
    std::string text;
    bool first = true;
    for (const Json& part : content) {
        if (!part.is_object()) return std::nullopt;
        const Json* t = member(part, "text");
        if (!t || !t->is_string()) continue;
        if (!first) text.push_back(' ');
        text += t->get_ref<const std::string&>();
        first = false;
    }
    return text;
}

bool isListOfObjects(const Json& value) {
    if (!value.is_array()) return false;
    for (const Json& part : value)
        if (!part.is_object()) return false;
    return true;
}

bool trueBool(const Json& object, const char* key) {
    const Json* v = member(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

// A user line that Claude Code wrote itself rather than the user: the caveat
// before a local command's output ("isMeta": true) and, after a compaction,
// the summary that continues the conversation ("isCompactSummary": true, text
// beginning "This session is being continued…"). Neither is a prompt: not the
// first prompt, and not a prompt that starts a turn in the working test.
bool writtenByClaudeCode(const Json& line) {
    return trueBool(line, "isMeta") || trueBool(line, "isCompactSummary");
}

void appendNew(std::vector<std::string>& into, std::vector<std::string> from) {
    for (std::string& t : from)
        if (std::find(into.begin(), into.end(), t) == into.end()) into.push_back(std::move(t));
}

} // namespace

std::string ChatHistory::defaultRoot() {
    return (platform::files::home() / ".claude" / "projects").string();
}

bool ChatHistory::isSessionID(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (unsigned char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

std::optional<std::string> ChatHistory::lastValue(std::string_view type, std::string_view key,
                                                  std::string_view block) {
    const std::string marker = typeMarker(type);
    const std::size_t at = lastOccurrence(block, marker);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t newlineBefore = at == 0 ? std::string_view::npos : block.rfind('\n', at - 1);
    const std::size_t start = newlineBefore == std::string_view::npos ? 0 : newlineBefore + 1;
    std::size_t end = block.find('\n', at + marker.size());
    if (end == std::string_view::npos) end = block.size();
    auto line = parseObject(block.substr(start, end - start));
    if (!line) return std::nullopt;
    auto value = line->find(std::string(key));
    if (value == line->end() || !value->is_string()) return std::nullopt;
    return platform::text::sanitize(value->get_ref<const std::string&>());
}

std::optional<std::string> ChatHistory::firstPrompt(std::string_view block) {
    const std::string marker = typeMarker("user");
    for (std::string_view piece : lines(block, promptLines)) {
        if (!contains(piece, marker)) continue;
        auto line = parseObject(piece);
        if (!line || writtenByClaudeCode(*line)) continue;
        const Json* message = member(*line, "message");
        if (!message || !message->is_object()) continue;
        const Json* content = member(*message, "content");
        if (!content) continue;
        auto text = contentText(*content);
        if (!text) continue;
        std::string cleaned = platform::text::sanitize(*text);
        std::string_view trimmed = platform::text::trim(cleaned, platform::text::whitespacesAndNewlines);
        if (trimmed.empty() || trimmed.front() == '<') continue;
        return std::string(platform::text::graphemePrefix(trimmed, promptLength));
    }
    return std::nullopt;
}

std::vector<std::string> ChatHistory::titles(std::string_view block) {
    std::vector<std::string> out;
    std::size_t searchFrom = 0;
    while (searchFrom < block.size()) {
        const void* hit = ::memmem(block.data() + searchFrom, block.size() - searchFrom, titleMarker.data(),
                                   titleMarker.size());
        if (!hit) break;
        const std::size_t at = static_cast<const char*>(hit) - block.data();
        const std::size_t newlineBefore = at == 0 ? std::string_view::npos : block.rfind('\n', at - 1);
        const std::size_t start = newlineBefore == std::string_view::npos ? 0 : newlineBefore + 1;
        std::size_t end = block.find('\n', at);
        if (end == std::string_view::npos) end = block.size();
        searchFrom = end + 1; // one look per line, however many markers it holds
        auto line = parseObject(block.substr(start, end - start));
        if (!line) continue;
        for (const char* key : {"customTitle", "aiTitle"}) {
            const Json* v = member(*line, key);
            if (!v || !v->is_string() || v->get_ref<const std::string&>().empty()) continue;
            std::string title = platform::text::sanitize(v->get_ref<const std::string&>());
            if (std::find(out.begin(), out.end(), title) == out.end()) out.push_back(std::move(title));
        }
    }
    return out;
}

std::vector<std::string> ChatHistory::readTitles(const std::string& path) {
    const auto size = platform::files::size(path);
    if (!size) return {};
    std::optional<std::string> custom, ai;
    const std::uint64_t offset = *size > titleWindow ? *size - titleWindow : 0;
    if (auto window = platform::files::readRange(path, offset, titleWindow)) {
        custom = lastValue("custom-title", "customTitle", *window);
        ai = lastValue("ai-title", "aiTitle", *window);
    }
    std::optional<std::string> head;
    if (*size > titleWindow && (!custom || !ai)) {
        head = platform::files::readRange(path, 0, headWindow);
        if (head) {
            if (!custom) custom = lastValue("custom-title", "customTitle", *head);
            if (!ai) ai = lastValue("ai-title", "aiTitle", *head);
        }
    }
    // The first prompt always comes from a fresh read of the head.
    head = platform::files::readRange(path, 0, headWindow);
    std::optional<std::string> prompt = head ? firstPrompt(*head) : std::nullopt;

    std::vector<std::string> out;
    for (auto* known : {&custom, &ai, &prompt})
        if (*known) out.push_back(std::move(**known));
    return out;
}

std::vector<std::string> ChatHistory::pastTitles(const std::string& path) {
    std::vector<std::string> out;
    if (!platform::files::size(path)) return out;
    // The bytes after the last newline read so far: the start of a line that
    // the next chunk finishes. Only a line longer than a chunk makes it grow.
    std::string carry;
    std::uint64_t offset = 0;
    for (;;) {
        auto chunk = platform::files::readRange(path, offset, scanChunk);
        if (!chunk || chunk->empty()) break;
        offset += chunk->size();
        const std::string_view bytes(*chunk);
        const std::size_t lastNewline = bytes.rfind('\n');
        if (lastNewline == std::string_view::npos) {
            carry.append(bytes);
            continue;
        }
        // The carried line ends at the chunk's first newline; the lines after
        // it are scanned where they lie, without copying the chunk.
        const std::size_t firstNewline = bytes.find('\n');
        if (!carry.empty()) {
            carry.append(bytes.substr(0, firstNewline));
            appendNew(out, titles(carry));
            carry.clear();
        } else {
            appendNew(out, titles(bytes.substr(0, firstNewline)));
        }
        if (lastNewline > firstNewline)
            appendNew(out, titles(bytes.substr(firstNewline + 1, lastNewline - firstNewline - 1)));
        carry.assign(bytes.substr(lastNewline + 1));
        if (carry.capacity() > 2 * scanChunk) carry.shrink_to_fit();
    }
    appendNew(out, titles(carry));
    return out;
}

bool ChatHistory::labelMatches(std::string_view label, std::string_view title) {
    namespace text = platform::text;
    const std::string_view trimmed = text::trim(label, text::blanks);
    if (text::equals(trimmed, genericTitle) || text::equals(title, genericTitle) || title.empty())
        return false;
    if (text::hasSuffix(trimmed, "\u2026")) {
        const std::string_view stem = text::trim(text::dropGraphemeSuffix(trimmed, 1), text::blanks);
        if (stem.empty()) return false;
        if (text::hasPrefix(title, stem)) return true;
        return text::graphemeCount(stem) > shortStem && text::contains(title, stem);
    }
    return text::equals(trimmed, title);
}

std::optional<std::size_t> ChatHistory::labelled(const std::vector<std::string>& labels,
                                                 const std::vector<std::string>& titles) {
    for (const std::string& title : titles)
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (labelMatches(labels[i], title)) return i;
    return std::nullopt;
}

std::optional<ChatHistory::Tail> ChatHistory::tail(const std::string& path) {
    const auto modified = platform::files::modified(path);
    if (!modified) return std::nullopt;
    const auto size = platform::files::size(path);
    if (!size) return std::nullopt;
    const std::uint64_t offset = *size > tailWindow ? *size - tailWindow : 0;
    auto bytes = platform::files::readRange(path, offset, tailWindow);
    if (!bytes || bytes->empty()) return std::nullopt;
    Tail out;
    for (std::string_view piece : lines(*bytes))
        out.lines.push_back(platform::text::validUtf8(piece));
    if (*size > tailWindow && !out.lines.empty()) out.lines.erase(out.lines.begin());
    out.idleFor = platform::clock::now() - *modified;
    return out;
}

bool ChatHistory::isWorking(const std::vector<std::string>& tail, double idleFor) {
    if (!(idleFor < idleLimit)) return false; // also for a NaN
    const std::string userMarker = typeMarker("user");
    const std::string assistantMarker = typeMarker("assistant");
    for (auto it = tail.rbegin(); it != tail.rend(); ++it) {
        const std::string& raw = *it;
        if (!contains(raw, userMarker) && !contains(raw, assistantMarker)) continue;
        auto line = parseObject(raw);
        if (!line) continue;
        const Json* type = member(*line, "type");
        if (!type || !type->is_string()) continue;
        const std::string& kind = type->get_ref<const std::string&>();
        if (kind != "user" && kind != "assistant") continue;
        if (trueBool(*line, "isSidechain") || writtenByClaudeCode(*line)) continue;
        const Json* message = member(*line, "message");
        if (!message || !message->is_object()) continue;

        if (kind == "assistant") {
            const Json* stop = member(*message, "stop_reason");
            const std::string reason = stop && stop->is_string() ? stop->get<std::string>() : std::string();
            return reason != "end_turn" && reason != "stop_sequence" && reason != "refusal";
        }

        const Json* content = member(*message, "content");
        if (!content) continue;
        if (isListOfObjects(*content)) {
            for (const Json& part : *content) {
                const Json* partType = member(part, "type");
                if (partType && partType->is_string() &&
                    partType->get_ref<const std::string&>() == "tool_result")
                    return true;
            }
        }
        auto text = contentText(*content);
        if (!text) continue;
        const std::string_view trimmed = platform::text::trim(*text, platform::text::whitespacesAndNewlines);
        if (trimmed.starts_with("<local-command") || trimmed.starts_with("<command-name>")) continue;
        return !trimmed.starts_with("[Request interrupted");
    }
    return false;
}
