#pragma once
// RepeatFilter: drops the same words sent to the same chat again within 4 s
// (a dictation tool or a double key press can hand the same words over
// twice). The same words sent on purpose to another chat go through.
//
// Words are compared by their mark: the length in characters (grapheme
// clusters), a colon and a keyed hash of the words in decimal. The key is
// random and made with the filter, so marks mean something only within one
// run and can go into the log without giving the words away.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "places/Place.h"
#include "platform/ax/Element.h"
#include "platform/loop/Clock.h"

struct RepeatFilter {
    // How long the first words let through keep their repeats out, in seconds.
    static constexpr double window = 4.0;

    // The chat words go to: its process, window and tab name (the same
    // spot as a tile's chat).
    struct Chat {
        platform::Pid pid = 0;
        platform::ax::Element window;
        std::optional<std::string> tab;
        static Chat of(const Place& place) { return {place.pid, place.window, place.tab}; }
        bool operator==(const Chat&) const = default;
    };

    struct Last {
        std::string mark;
        Chat chat;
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
    // True when the mark and the chat equal the last ones let through and
    // `now` (seconds on a clock that never goes back) lies less than 4 s after
    // them (the last stays as it was); otherwise these words and this chat
    // become the last let through and the answer is false.
    bool isRepeat(const std::string& mark, const Chat& chat, platform::Date now);

    // The mark and chat of the last words let through and when they came.
    std::optional<Last> last;

  private:
    Key key_{};
};
