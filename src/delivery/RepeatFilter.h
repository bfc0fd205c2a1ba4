#pragma once
// RepeatFilter: drops the same words sent to a chat again within 4 s (a
// dictation tool or a double key press can hand the same words over twice).
//
// Words are compared by their mark: the length in characters (grapheme
// clusters), a colon and a keyed hash of the words in decimal. The key is
// random and made with the filter, so marks mean something only within one
// run and can go into the log without giving the words away.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/loop/Clock.h"

struct RepeatFilter {
    // How long the first words let through keep their repeats out, in seconds.
    static constexpr double window = 4.0;

    struct Last {
        std::string mark;
        platform::Date at = 0;
    };

    using Key = std::array<unsigned char, 32>;

    // A filter with a fresh random key and nothing let through yet.
    RepeatFilter();
    // A filter whose marks are made with `key`: the same words give the same mark in every
    // run (a scripted tour, whose words are its own and shown with it, logs the same each time).
    explicit RepeatFilter(const Key& key);

    // The mark of the words: "5:-123..." for five characters.
    std::string mark(const std::string& words) const;
    // True when the mark equals the last one let through and `now` (seconds on
    // a clock that never goes back) lies less than 4 s after it (the last stays as it was); otherwise the
    // mark becomes the last one let through and the answer is false.
    bool isRepeat(const std::string& mark, platform::Date now);

    // The mark of the last words let through and when they came.
    std::optional<Last> last;

  private:
    Key key_{};
};
