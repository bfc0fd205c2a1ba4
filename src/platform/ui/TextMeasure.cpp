/*
 * Turns text, a font and a width into line counts, widths and heights for layout. One measurer
 * counts code points and multiplies by a fixed advance; the other asks the Pango layouter and
 * keeps its answers in a cache keyed by the whole question. The height of wrapped text is worked
 * out in the base class from the measurer's own wrap and line height, so both follow the same
 * rule. Empty text wraps to zero lines, and so to zero height, in both.
 */
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace platform::ui {

// A line height of zero or less falls back to the font's. Three lines at size 10 with the fixed
// line factor 1.25 give 37.5.
double TextMeasurer::wrappedHeight(std::string_view text, const Font& font, double width, double lh) const {
    Wrapped w = wrap(text, font, width);
    return w.lines * (lh > 0 ? lh : lineHeight(font));
}

namespace {

// Counts the bytes that do not have the UTF-8 continuation form 10xxxxxx, so a two-byte letter
// such as é counts once.
std::size_t codePoints(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace

// The longest line between newlines decides: at size 10 with factor 0.5, lines of two and four
// characters give 20.
double FixedTextMeasurer::naturalWidth(std::string_view text, const Font& font) const {
    double widest = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        widest = std::max(widest, double(codePoints(line)) * font.size * advance_);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return widest;
}

FixedTextMeasurer::Wrapped FixedTextMeasurer::wrap(std::string_view text, const Font& font,
                                                   double width) const {
    double adv = font.size * advance_;
    if (text.empty()) return {0, 0};
    // Characters that fit on a line (at least one).
    std::size_t perLine = std::size_t(-1) / 2;
    // The small addend keeps a width that is a whole multiple of the advance from losing a
    // character to rounding in the division: width 15 at advance 5 has to give 3.
    if (adv > 0 && std::isfinite(width))
        perLine = std::size_t(std::clamp(std::floor(width / adv + 1e-9), 1.0, 1e15));
    // The negated test also catches NaN, which ends up at one character per line like zero and
    // negative widths.
    if (!(width > 0)) perLine = 1;
    if (std::isinf(width) && width > 0) perLine = std::size_t(-1) / 2;
    Wrapped out;
    std::size_t widestCount = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        std::string_view para =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Split the paragraph into words (separated by single spaces), fill lines greedily.
        std::vector<std::size_t> words;
        // Neighbouring spaces yield empty words, so each extra space still takes one character. An
        // empty paragraph yields one empty word, which makes a blank line or a trailing newline
        // count as a line.
        std::size_t ws = 0;
        while (true) {
            std::size_t sp = para.find(' ', ws);
            words.push_back(codePoints(para.substr(ws, sp == std::string_view::npos ? sp : sp - ws)));
            if (sp == std::string_view::npos) break;
            ws = sp + 1;
        }
        std::size_t current = 0; // characters on the current line
        bool lineOpen = false;
        auto closeLine = [&] {
            ++out.lines;
            widestCount = std::max(widestCount, current);
            current = 0;
            lineOpen = false;
        };
        for (std::size_t w : words) {
            // The 1 is the space before the word; when the line breaks there instead, the space
            // counts on neither line.
            if (lineOpen && current + 1 + w <= perLine) {
                current += 1 + w;
                continue;
            }
            if (lineOpen) closeLine();
            // With 3 per line, words of 2 and 6 characters give lines of 2, 3 and 3. The strict
            // comparison leaves the last full piece as the open line, so no empty line follows and
            // a later word may still join a shorter rest.
            while (w > perLine) { // a word longer than a line breaks between characters
                current = perLine;
                closeLine();
                w -= perLine;
            }
            current = w;
            lineOpen = true;
        }
        if (lineOpen) closeLine();
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    out.width = double(widestCount) * adv;
    return out;
}

// --- pango ---------------------------------------------------------------------------------------

struct PangoTextMeasurer::Cache {
    struct Key {
        std::string text;
        double size;
        int weight;
        double width; // < 0: one line; 0 with kind 2: line height
        // Keeps the three questions apart: 0 natural width, 1 wrapping, 2 line height.
        int kind;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = std::hash<std::string>{}(k.text);
            h ^= std::hash<double>{}(k.size) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
            h ^= std::hash<double>{}(k.width) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
            h ^= std::size_t(k.weight * 31 + k.kind) + (h << 6) + (h >> 2);
            return h;
        }
    };
    static constexpr std::size_t limit = 4096;
    std::unordered_map<Key, Wrapped, Hash> answers;

    template <class F> Wrapped get(Key key, F&& measure) {
        if (auto it = answers.find(key); it != answers.end()) return it->second;
        // A full table is emptied at once, so it never holds more than the limit; answers are
        // returned by value and outlive this.
        if (answers.size() >= limit) answers.clear();
        Wrapped w = measure();
        answers.emplace(std::move(key), w);
        return w;
    }
};

PangoTextMeasurer::PangoTextMeasurer()
    : layouter_(std::make_unique<gfx::TextLayouter>()), cache_(std::make_unique<Cache>()) {}
// Defined here because destroying the cache needs its complete type, which the header only
// declares.
PangoTextMeasurer::~PangoTextMeasurer() = default;

double PangoTextMeasurer::naturalWidth(std::string_view text, const Font& font) const {
    return cache_
        ->get({std::string(text), font.size, int(font.weight), -1, 0},
              [&] {
                  return Wrapped{1, layouter_->naturalWidth(text, font)};
              })
        .width;
}

double PangoTextMeasurer::lineHeight(const Font& font) const {
    // Line height does not depend on text, so the key's text is empty, and the height travels in
    // the width field.
    return cache_
        ->get({{}, font.size, int(font.weight), 0, 2},
              [&] {
                  return Wrapped{1, layouter_->lineHeight(font)};
              })
        .width;
}

PangoTextMeasurer::Wrapped PangoTextMeasurer::wrap(std::string_view text, const Font& font,
                                                   double width) const {
    if (text.empty()) return {0, 0};
    return cache_->get({std::string(text), font.size, int(font.weight), width, 1}, [&] {
        auto w = layouter_->wrap(text, font, width);
        return Wrapped{w.lines, w.width};
    });
}

} // namespace platform::ui
