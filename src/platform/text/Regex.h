#pragma once
// Regular expressions in the ICU dialect, run directly over UTF-8.
//
// Syntax and semantics are ICU's: \s is Unicode White_Space (tab, the line
// breaks U+000A-U+000D, U+0085, U+2028, U+2029, and the space separators such
// as U+00A0 and U+3000), \x{2800} is a code point, \d and \w are
// Unicode-aware, "$" matches at the end of the input (and before a final line
// break), "." does not match line breaks unless asked to. Replacement
// templates use "$1" / "${name}" for capture groups and "\" to take the next
// character literally.
//
// Our own patterns are literals compiled once, as function-local statics:
//
//   static const platform::text::Regex modelSuffix{R"(-\d{8}$)"};
//   std::string key = modelSuffix.replaceAll(identifier, "");
//
// A Regex is an immutable shared handle to the compiled pattern: copying it is
// cheap, and one Regex may be used from several threads at the same time.
// All offsets are byte offsets into the UTF-8 input.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

struct RegexOptions {
    bool caseInsensitive = false;
    // "^" and "$" also match at line starts and ends.
    bool multiline = false;
    // "." also matches line breaks.
    bool dotMatchesLineSeparators = false;
    // White space and "#" comments in the pattern are ignored.
    bool allowCommentsAndWhitespace = false;
};

// One capture group of a match: its text and its byte range in the input.
struct RegexGroup {
    std::string text;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// A match. groups[0] is the whole match; a group that did not take part in
// the match is absent.
struct RegexMatch {
    std::vector<std::optional<RegexGroup>> groups;

    std::size_t begin() const { return groups.at(0)->begin; }
    std::size_t end() const { return groups.at(0)->end; }
    const std::string& text() const { return groups.at(0)->text; }
    // The text of group `index`, or nothing when it did not take part (or
    // there is no such group).
    std::optional<std::string> group(std::size_t index) const;
};

class Regex {
  public:
    // Compiles a pattern that may come from outside: nothing (and one log line)
    // when it does not compile.
    static std::optional<Regex> compile(std::string_view pattern, RegexOptions options = {});

    // For literal patterns of our own code. A pattern that does not compile is
    // a programming error: it asserts in debug builds and, in release builds,
    // logs once and gives a regex that never matches (replacements leave the
    // text unchanged).
    explicit Regex(std::string_view pattern, RegexOptions options = {});

    const std::string& pattern() const;
    // The number of capture groups in the pattern.
    std::size_t groupCount() const;
    // False for a literal pattern that did not compile.
    bool isValid() const;

    // True when the whole input matches.
    bool matchesWhole(std::string_view input) const;
    // True when the pattern matches anywhere in the input.
    bool matchesAnywhere(std::string_view input) const;
    // The first match that begins at or after byte offset `from` (which must
    // lie on a scalar boundary; a larger offset gives nothing).
    std::optional<RegexMatch> firstMatch(std::string_view input, std::size_t from = 0) const;
    // Every non-overlapping match, left to right.
    std::vector<RegexMatch> allMatches(std::string_view input) const;

    // The input with every match (or the first) replaced by the template.
    std::string replaceAll(std::string_view input, std::string_view replacementTemplate) const;
    std::string replaceFirst(std::string_view input, std::string_view replacementTemplate) const;

    // The pieces between matches, in order, empty pieces included: n matches
    // give n + 1 pieces. An empty match does not split.
    std::vector<std::string_view> split(std::string_view input) const;

    struct State;

  private:
    explicit Regex(std::shared_ptr<const State> state) : state_(std::move(state)) {}
    std::shared_ptr<const State> state_;
};

} // namespace platform::text
