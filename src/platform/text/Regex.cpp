/*
 * Compiles patterns with ICU and runs them over UTF-8 text, with positions counted in bytes. A
 * compiled pattern lives in a shared, constant State. Each operation sets up a Run, which borrows
 * a matcher from the thread's cache or builds one, points it at the input and hands it back at the
 * end. When a match call fails, for instance at the time limit, the Run stops being ok and the
 * operation answers as if nothing had matched: false, none, an empty list, the text unchanged or a
 * single piece.
 */
#include "platform/text/Regex.h"

#include "platform/log.h"
#include "platform/text/Utf8.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <array>
#include <cassert>
#include <cstdint>

namespace platform::text {

namespace {

// A bound on the work of one match, in ICU's match-engine time units (each
// some ten thousand steps, well under a millisecond): a pathological input
// gives up after a fraction of a second and counts as no match rather than
// holding the main thread. Ordinary titles need a tiny part of it.
constexpr int32_t matchTimeLimit = 250;

uint32_t icuFlags(const RegexOptions& o) {
    // `multiline` changes where ^ and $ match, `dotMatchesLineSeparators` what a dot matches;
    // either can be set without the other.
    uint32_t flags = 0;
    if (o.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (o.multiline) flags |= UREGEX_MULTILINE;
    if (o.dotMatchesLineSeparators) flags |= UREGEX_DOTALL;
    if (o.allowCommentsAndWhitespace) flags |= UREGEX_COMMENTS;
    return flags;
}

} // namespace

struct Regex::State {
    // The source as given, kept even when it does not compile.
    std::string pattern;
    std::unique_ptr<icu::RegexPattern> compiled; // null when the pattern did not compile
    // Capturing groups without the whole match: "(a)(b)" has 2, so valid group numbers run from 0
    // to 2.
    std::size_t groups = 0;
};

namespace {

// ICU patterns are safe to share between threads; matchers are not. Each
// thread keeps the matchers of the patterns it used last, so that an operation
// borrows one instead of building it (which costs about as much as matching a
// title). A borrowed matcher leaves the cache, so a nested use of the same
// pattern simply builds another.
class MatcherCache {
  public:
    // Moving the matcher out leaves the slot with its state but no matcher, which marks it as
    // borrowed and lets give() find it again.
    std::unique_ptr<icu::RegexMatcher> take(const Regex::State* state) {
        for (Slot& slot : slots_)
            if (slot.state.get() == state && slot.matcher) return std::move(slot.matcher);
        return nullptr;
    }
    // Looks first for the slot this pattern's matcher was taken from. Without one, the matcher
    // takes the next slot in turn.
    void give(std::shared_ptr<const Regex::State> state, std::unique_ptr<icu::RegexMatcher> matcher) {
        for (Slot& slot : slots_) {
            if (slot.state == state && !slot.matcher) {
                slot.matcher = std::move(matcher);
                return;
            }
        }
        // Slots are replaced in rotation whatever their use: with eight slots, the ninth new
        // pattern pushes out the first. If that one's matcher was on loan, it no longer finds its
        // slot on return and takes another in turn.
        Slot& slot = slots_[next_];
        next_ = (next_ + 1) % slots_.size();
        slot.state = std::move(state); // keeps the pattern alive as long as its matcher
        slot.matcher = std::move(matcher);
    }

  private:
    struct Slot {
        std::shared_ptr<const Regex::State> state;
        std::unique_ptr<icu::RegexMatcher> matcher;
    };
    std::array<Slot, 8> slots_;
    std::size_t next_ = 0;
};

MatcherCache& matcherCache() {
    // One cache per thread, so no lock is needed and a matcher never crosses threads.
    thread_local MatcherCache cache;
    return cache;
}

// One matcher over one input for the length of one operation.
class Run {
  public:
    // Shares the state but only views the input, so the caller's text must outlive the Run. The
    // state must hold a compiled pattern, which callers check first.
    Run(std::shared_ptr<const Regex::State> state, std::string_view input)
        : state_(std::move(state)), input_(input) {
        UErrorCode status = U_ZERO_ERROR;
        // An empty view may have a null data pointer; ICU gets a real empty string instead.
        static const char empty[] = "";
        // Wraps the bytes without copying or converting them, which is why the positions ICU
        // reports are byte offsets into `input_`.
        utext_openUTF8(&text_, input.empty() ? empty : input.data(), static_cast<int64_t>(input.size()),
                       &status);
        if (U_FAILURE(status)) {
            fail(status);
            return;
        }
        matcher_ = matcherCache().take(state_.get());
        if (!matcher_) {
            matcher_.reset(state_->compiled->matcher(status));
            if (U_FAILURE(status) || !matcher_) {
                // With no matcher, ok() is false and the destructor has nothing to give back.
                matcher_.reset();
                fail(status);
                return;
            }
            // Set only when a matcher is built; one from the cache still carries its limit.
            matcher_->setTimeLimit(matchTimeLimit, status);
        }
        matcher_->reset(&text_);
    }
    ~Run() {
        // A matcher that failed is not given back; it is destroyed with the Run.
        if (matcher_ && !failed_) {
            // Let go of the input before the matcher waits in the cache.
            static const char empty[] = "";
            UErrorCode status = U_ZERO_ERROR;
            UText none = UTEXT_INITIALIZER;
            utext_openUTF8(&none, empty, 0, &status);
            // Without this the cached matcher would go on pointing at the caller's text, which may
            // be gone by its next use.
            matcher_->reset(&none);
            utext_close(&none);
            if (U_SUCCESS(status)) matcherCache().give(state_, std::move(matcher_));
        }
        utext_close(&text_);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Can turn false in the middle of an operation, so loops over find() ask again when they end:
    // a false from find() means either no more matches or a failure.
    bool ok() const { return matcher_ != nullptr && !failed_; }
    icu::RegexMatcher& matcher() { return *matcher_; }

    // Checks the status of the last matcher call; false (and one log line) on
    // failure, such as the time limit.
    bool check(UErrorCode status) {
        if (U_SUCCESS(status)) return true;
        fail(status);
        return false;
    }

    // Goes on from the end of the previous match, so repeated calls walk through the input.
    bool find() {
        UErrorCode status = U_ZERO_ERROR;
        bool found = matcher_->find(status);
        return check(status) && found;
    }
    // Starts afresh at byte `from`, whatever was matched before.
    bool find(std::size_t from) {
        UErrorCode status = U_ZERO_ERROR;
        bool found = matcher_->find(static_cast<int64_t>(from), status);
        return check(status) && found;
    }

    // Needs a current match. A group that took no part has start -1 and gives none: "(a)|(b)" over
    // "b" has no group 1, and group 2 is 0 to 1.
    std::optional<std::pair<std::size_t, std::size_t>> range(int32_t group) {
        UErrorCode status = U_ZERO_ERROR;
        int64_t b = matcher_->start64(group, status);
        int64_t e = matcher_->end64(group, status);
        if (U_FAILURE(status) || b < 0 || e < b || static_cast<uint64_t>(e) > input_.size())
            return std::nullopt;
        return std::make_pair(static_cast<std::size_t>(b), static_cast<std::size_t>(e));
    }

    // Copies the texts, so the result does not depend on the input staying alive. "(a)(b)?" over
    // "xa" gives group 0 as "a" at 1 to 2, group 1 the same, and group 2 as none.
    RegexMatch match(std::size_t groups) {
        RegexMatch m;
        m.groups.resize(groups + 1);
        for (std::size_t g = 0; g <= groups; ++g) {
            if (auto r = range(static_cast<int32_t>(g)))
                m.groups[g] = RegexGroup{std::string(input_.substr(r->first, r->second - r->first)), r->first,
                                         r->second};
        }
        // Group 0 is filled in every case, so callers can read it without a check.
        if (!m.groups[0]) m.groups[0] = RegexGroup{};
        return m;
    }

    // Appends the expansion of a replacement template for the current match:
    // "$n" (digits taken while the number stays a group of the pattern),
    // "${name}", and "\" quoting the next character. A "$" followed by
    // anything else is itself.
    void appendReplacement(std::string& out, std::string_view tmpl, std::size_t groups,
                           const icu::RegexPattern& pattern) {
        // The loop header does not advance `i`; each branch moves it past what it used up.
        for (std::size_t i = 0; i < tmpl.size();) {
            char c = tmpl[i];
            if (c == '\\' && i + 1 < tmpl.size()) {
                // Takes a whole UTF-8 character after the backslash so that none is cut in half. A
                // backslash at the very end has nothing to quote and is copied as it is.
                std::size_t length = utf8::decode(tmpl, i + 1).length;
                out.append(tmpl.substr(i + 1, length));
                i += 1 + length;
                continue;
            }
            if (c == '$' && i + 1 < tmpl.size() && tmpl[i + 1] >= '0' && tmpl[i + 1] <= '9') {
                std::size_t number = static_cast<std::size_t>(tmpl[i + 1] - '0');
                std::size_t j = i + 2;
                // With 12 groups "$123" is group 12 followed by "3", as 123 would be too large;
                // with one group "$12" is group 1 followed by "2". When the first digit already
                // exceeds the count, as "$5" with 2 groups, the "$" and digit are dropped and
                // nothing is added.
                if (number <= groups) {
                    while (j < tmpl.size() && tmpl[j] >= '0' && tmpl[j] <= '9' &&
                           number * 10 + static_cast<std::size_t>(tmpl[j] - '0') <= groups) {
                        number = number * 10 + static_cast<std::size_t>(tmpl[j] - '0');
                        ++j;
                    }
                    appendGroup(out, static_cast<int32_t>(number));
                }
                i = j;
                continue;
            }
            if (c == '$' && i + 1 < tmpl.size() && tmpl[i + 1] == '{') {
                std::size_t close = tmpl.find('}', i + 2);
                // Without a closing brace the "$" is copied as plain text, and the rest follows
                // character by character.
                if (close != std::string_view::npos) {
                    std::string_view name = tmpl.substr(i + 2, close - i - 2);
                    UErrorCode status = U_ZERO_ERROR;
                    int32_t number =
                        pattern.groupNumberFromName(name.data(), static_cast<int32_t>(name.size()), status);
                    // An unknown name adds nothing, but the template is still skipped past the
                    // brace.
                    if (U_SUCCESS(status)) appendGroup(out, number);
                    i = close + 1;
                    continue;
                }
            }
            out.push_back(c);
            ++i;
        }
    }

    std::string_view input() const { return input_; }

  private:
    void appendGroup(std::string& out, int32_t group) {
        // A group that took no part in the match adds nothing.
        if (auto r = range(group)) out.append(input_.substr(r->first, r->second - r->first));
    }
    void fail(UErrorCode status) {
        // Lasts for the rest of the Run: ok() stays false and the matcher is kept out of the
        // cache.
        failed_ = true;
        tileLog.log("regex: matching failed: %{public}s", u_errorName(status));
    }

    std::shared_ptr<const Regex::State> state_;
    std::string_view input_;
    // Initialised here because the destructor closes it even when opening it failed.
    UText text_ = UTEXT_INITIALIZER;
    std::unique_ptr<icu::RegexMatcher> matcher_;
    bool failed_ = false;
};

// Returns a State in every case; a null `compiled` in it is the sign of failure, while `status`
// and `where` give the caller the details for its log line.
std::shared_ptr<Regex::State> compileState(std::string_view pattern, RegexOptions options, UErrorCode& status,
                                           UParseError& where) {
    auto state = std::make_shared<Regex::State>();
    state->pattern = std::string(pattern);
    // ICU takes lengths as 32-bit numbers, so a longer pattern is refused before the casts below
    // could cut its size.
    if (pattern.size() > INT32_MAX) {
        status = U_INDEX_OUTOFBOUNDS_ERROR;
        return state;
    }
    icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    state->compiled.reset(icu::RegexPattern::compile(source, icuFlags(options), where, status));
    if (U_FAILURE(status)) {
        state->compiled.reset();
    } else if (state->compiled) {
        UErrorCode countStatus = U_ZERO_ERROR;
        // A short-lived matcher, made only to ask for the number of groups. If it cannot be made,
        // the count stays 0.
        std::unique_ptr<icu::RegexMatcher> m(state->compiled->matcher(countStatus));
        if (m && U_SUCCESS(countStatus)) state->groups = static_cast<std::size_t>(m->groupCount());
    }
    return state;
}

} // namespace

std::optional<std::string> RegexMatch::group(std::size_t index) const {
    // An index past the last group and a group that took no part give the same answer, none.
    if (index >= groups.size() || !groups[index]) return std::nullopt;
    return groups[index]->text;
}

// For patterns that may be wrong: a failure is logged and answered with none, so a Regex returned
// from here is valid.
std::optional<Regex> Regex::compile(std::string_view pattern, RegexOptions options) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    auto state = compileState(pattern, options, status, where);
    if (!state->compiled) {
        tileLog.log("regex: pattern %{public}s does not compile: %{public}s at offset %{public}d",
                    std::string(pattern), u_errorName(status), static_cast<int64_t>(where.offset));
        return std::nullopt;
    }
    return Regex(std::shared_ptr<const State>(std::move(state)));
}

// For patterns written in the program, where a failure is a programming error. With assertions
// off, the object is still built but is not valid, and each operation then acts as if nothing
// matched.
Regex::Regex(std::string_view pattern, RegexOptions options) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    auto state = compileState(pattern, options, status, where);
    if (!state->compiled) {
        tileLog.log("regex: built-in pattern %{public}s does not compile: %{public}s at offset %{public}d",
                    std::string(pattern), u_errorName(status), static_cast<int64_t>(where.offset));
        assert(false && "a built-in regular expression does not compile");
    }
    state_ = std::move(state);
}

const std::string& Regex::pattern() const {
    return state_->pattern;
}
std::size_t Regex::groupCount() const {
    return state_->groups;
}
bool Regex::isValid() const {
    return state_->compiled != nullptr;
}

// The match has to cover the input from end to end: "ab" fits "ab" but not "xab".
bool Regex::matchesWhole(std::string_view input) const {
    if (!isValid()) return false;
    Run run(state_, input);
    if (!run.ok()) return false;
    UErrorCode status = U_ZERO_ERROR;
    bool matched = run.matcher().matches(status);
    return run.check(status) && matched;
}

bool Regex::matchesAnywhere(std::string_view input) const {
    if (!isValid()) return false;
    Run run(state_, input);
    return run.ok() && run.find();
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view input, std::size_t from) const {
    // `from` may equal the size, where an empty match is still possible; beyond it there is none.
    // A start inside a character moves on to the next one: in "é", two bytes long, 1 becomes 2.
    if (!isValid() || from > input.size()) return std::nullopt;
    // Start on a scalar, never inside one.
    while (from < input.size() && (static_cast<unsigned char>(input[from]) & 0xC0) == 0x80)
        ++from;
    Run run(state_, input);
    if (!run.ok() || !run.find(from)) return std::nullopt;
    // Positions in the result count from the start of `input`, not from `from`.
    return run.match(state_->groups);
}

std::vector<RegexMatch> Regex::allMatches(std::string_view input) const {
    std::vector<RegexMatch> out;
    if (!isValid()) return out;
    Run run(state_, input);
    if (!run.ok()) return out;
    while (run.find())
        out.push_back(run.match(state_->groups));
    // The loop also ends when a match call fails; the matches found so far are then dropped, so a
    // caller never gets a partial list.
    if (!run.ok()) out.clear();
    return out;
}

namespace {

// Copies the text between matches and expands the template for each. With "\d" and "<$0>" over
// "a1b2": "a" and "<1>" are added and `copied` is 2, then "b" and "<2>" and `copied` is 4, giving
// "a<1>b<2>".
std::string replace(const std::shared_ptr<const Regex::State>& shared, std::string_view input,
                    std::string_view tmpl, bool all) {
    const Regex::State& state = *shared;
    if (!state.compiled) return std::string(input);
    Run run(shared, input);
    if (!run.ok()) return std::string(input);
    std::string out;
    std::size_t copied = 0;
    while (run.find()) {
        auto whole = run.range(0);
        if (!whole) break;
        out.append(input.substr(copied, whole->first - copied));
        run.appendReplacement(out, tmpl, state.groups, *state.compiled);
        copied = whole->second;
        if (!all) break;
    }
    if (!run.ok()) return std::string(input); // gave up part way: leave the text as it was
    // Adds what follows the last replaced match; with no match at all, `copied` is 0 and this is
    // the whole input.
    out.append(input.substr(copied));
    return out;
}

} // namespace

std::string Regex::replaceAll(std::string_view input, std::string_view replacementTemplate) const {
    return replace(state_, input, replacementTemplate, true);
}

std::string Regex::replaceFirst(std::string_view input, std::string_view replacementTemplate) const {
    return replace(state_, input, replacementTemplate, false);
}

// The pieces are views into `input`, which must outlive them. There is always at least one.
// Splitting "a,,b" at "," gives "a", an empty piece and "b", because neighbouring separators keep
// the empty text between them.
std::vector<std::string_view> Regex::split(std::string_view input) const {
    std::vector<std::string_view> out;
    std::size_t pieceStart = 0;
    if (isValid()) {
        Run run(state_, input);
        if (run.ok()) {
            while (run.find()) {
                auto whole = run.range(0);
                if (!whole) break;
                if (whole->first == whole->second) continue; // an empty match does not split
                out.push_back(input.substr(pieceStart, whole->first - pieceStart));
                pieceStart = whole->second;
            }
            // After a failure the pieces so far are dropped and the start goes back to 0, so the
            // last step returns the whole input as one piece.
            if (!run.ok()) {
                out.clear();
                pieceStart = 0;
            }
        }
    }
    // The text after the last separator, which is empty when the input ends with one.
    out.push_back(input.substr(pieceStart));
    return out;
}

} // namespace platform::text
