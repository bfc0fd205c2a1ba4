// Window and tab titles from other applications (the title cleaning and the
// view-name test) and regular expressions given from outside (the work limit
// every match runs under).

#include "fuzz/Targets.h"

#include "ax/Tabs.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"

#include <chrono>

namespace fuzz {

namespace {

namespace text = platform::text;

// Whether a cleaned title still starts or ends with something a cleaning
// step removes one at a time (a step takes one decoration off each end, so a
// title carrying two of them in a row loses one per cleaning).
bool stillDecorated(std::string_view cleaned) {
    static const platform::text::Regex decoration{
        R"(^(?:[\s◐◓◑◒✶✻✽✢·✳✦◇\x{2800}-\x{28FF}]|[—–-]\s*(?:running|waiting|idle|done|failed)\s|unread,|Open in )|)"
        R"((?:\s\((?:direct|group) message\)|\sPart of group\s|channel\)|\(has unread messages?\)|Editor Group \d+|)"
        R"(,\s*pinned|Permission requested|emory usage\s*[-–—]\s*[\d.,]+\s*[KMG]B|[◂▸]))",
        {.caseInsensitive = true}};
    return decoration.matchesAnywhere(cleaned);
}

// The text with every byte outside printable ASCII as \xNN, for a failure message.
std::string shown(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out + "\"";
}

} // namespace

void title(Bytes data) {
    const std::string_view raw = asText(data);
    const std::string once = Tabs::base(raw);
    require(text::isValidUtf8(once) && text::isNfc(once), "title", "a cleaned title is valid UTF-8 in NFC");
    // Invalid bytes become U+FFFD (3 bytes for 1) and NFC never triples a
    // text; every cleaning step removes or shortens.
    require(once.size() <= 3 * raw.size(), "title", "cleaning grew the title beyond three times its size");
    const std::string twice = Tabs::base(once);
    require(twice.size() <= once.size(), "title", "cleaning a cleaned title made it longer");
    // Cleaning is idempotent unless what is left still carries a decoration
    // (two trailing segments of one kind, say, of which a pass removes one).
    // White space the later steps leave at the ends stays (there is no trim
    // after them), so a second pass may still collapse and trim it.
    const auto inner = [](std::string_view t) { return text::trim(t, text::whitespacesAndNewlines); };
    if (!stillDecorated(once) && inner(twice) != inner(once))
        require(false, "title",
                "cleaning a plain cleaned title changed it: " + shown(once) + " -> " + shown(twice));
    Tabs::isViewName(once);
}

void regex(Bytes data) {
    // The first line is the pattern with one option byte before it, the rest the subject.
    auto parts = pieces(asText(data), '\n', 2);
    if (parts.size() < 2 || parts[0].empty()) return;
    const unsigned char flags = static_cast<unsigned char>(parts[0][0]);
    platform::text::RegexOptions options{.caseInsensitive = (flags & 1) != 0,
                                         .multiline = (flags & 2) != 0,
                                         .dotMatchesLineSeparators = (flags & 4) != 0,
                                         .allowCommentsAndWhitespace = (flags & 8) != 0};
    auto pattern = platform::text::Regex::compile(parts[0].substr(1), options);
    if (!pattern) return;
    const std::string_view subject = parts[1];
    // One match gives up after its work limit (a fraction of a second); an
    // operation made of many matches may take a few of them, never more than
    // a few seconds even on a loaded machine.
    const auto timed = [&](auto&& operation) {
        const auto start = std::chrono::steady_clock::now();
        operation();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        require(took.count() < 5.0, "regex", "one operation ran past the work limit");
    };
    timed([&] { pattern->matchesAnywhere(subject); });
    timed([&] { pattern->matchesWhole(subject); });
    timed([&] {
        auto all = pattern->allMatches(subject);
        std::size_t last = 0;
        for (const auto& m : all) {
            require(m.begin() <= m.end() && m.end() <= subject.size() && m.begin() >= last, "regex",
                    "matches lie in order inside the subject");
            last = m.end();
        }
    });
    timed([&] {
        const std::string replaced = pattern->replaceAll(subject, "<$1>");
        (void)replaced;
    });
    timed([&] {
        auto split = pattern->split(subject);
        require(!split.empty(), "regex", "a split gives at least one piece");
    });
    timed([&] {
        if (auto first = pattern->firstMatch(subject, subject.size() / 2))
            require(first->begin() >= subject.size() / 2, "regex", "a match from an offset begins there");
    });
}

} // namespace fuzz
