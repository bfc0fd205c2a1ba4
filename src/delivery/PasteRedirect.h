#pragma once
// PasteRedirect: the one object of the delivery engine, made at launch with
// the tile store. It owns the repeat filter of the words sent to chats and the
// queue that runs the deliveries one at a time; its delivery operations are
// static and run on the main thread.
//
// `deliver` puts words, and pictures queued for them, into the input field of
// a pinned chat in another application, presses Return when asked, and hands
// the keyboard focus back to where the user was. It takes one of three ways:
//   - the background path: the chat's application stays behind; its field is
//     focused through the Accessibility API and the words are posted to its
//     process as key events (only applications known to take keys behind);
//   - the forward path: the application is brought to the front, the field
//     focused (and clicked when needed), pictures and words pasted and typed,
//     then the focus goes back to `back` 0.15 s after the last step;
//   - the plain path: the application stays where it is and the words are
//     inserted through the field's selected-text attribute, or typed.
// Every failure is one log line and the end of the delivery; no log line
// carries the words.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "delivery/Delivery.h"
#include "delivery/DeliveryQueue.h"
#include "delivery/RepeatFilter.h"
#include "places/Place.h"
#include "platform/gfx/Image.h"
#include "platform/loop/Clock.h"
#include "platform/loop/Task.h"
#include "platform/UUID.h"

class PasteRedirect : public Delivery {
  public:
    // The user-defaults key of further bundle identifiers treated like
    // `typesInBackground` (an array of strings; read on every delivery).
    static constexpr std::string_view extraQuietKey = "extraQuiet";

    // Bundle identifiers whose chat inputs take key events while the
    // application stays behind (exact, case-sensitive comparison).
    static const std::set<std::string>& typesInBackground();

    // Delivers `text` into the chat input of `place`, after pasting `images`
    // in order; presses Return after the words when `submit`. When the
    // application had to be brought forward, the focus goes back to `back`
    // (when given) at the end. With `onlyIfEmpty` nothing is submitted unless
    // the input then holds exactly the words (what was typed is erased
    // otherwise), and only the forward path is used.
    //
    // Works on its own copy of the place and writes nothing back. Main thread.
    // Two deliveries running at once into one application would interleave at
    // their waits: run it through `deliveries`. The answer tells whether
    // anything went into the input and which pictures did not (all of them when
    // the delivery ended before pasting, else those whose paste gave up), so
    // that a caller that handed over queued pictures can queue them again.
    static platform::Task<Delivered> deliver(std::string text, Place place, bool submit = true,
                                             std::optional<Place> back = std::nullopt,
                                             std::vector<platform::gfx::Image> images = {},
                                             bool onlyIfEmpty = false);

    // Whether the bundle identifier (an empty text for none) is in
    // `typesInBackground` or equals an entry of `extra`.
    static bool quietApp(const std::optional<std::string>& bundleID, const std::vector<std::string>& extra);

    // How long after words taken from a paste over a tile one Return is
    // swallowed, in seconds.
    static constexpr double returnAfterPaste = 1.0;
    // Whether a Return at `now` is swallowed after words taken at `since`:
    // never without a paste, else when `now` lies less than 1 s after it (a
    // `since` later than `now` counts too).
    static bool eatsReturn(std::optional<platform::Date> since, platform::Date now);
    // The words a Command-V over a tile sends, from the pasteboard's plain
    // text and its type identifiers: none for a concealed copy (a password
    // manager's), copied files, no text, or text that is only white space and
    // line breaks; otherwise the text itself, untrimmed.
    static std::optional<std::string> pasteWords(const std::optional<std::string>& string,
                                                 const std::vector<std::string>& types);

    // Set by the shell at launch: the visible tile whose clickable strip
    // holds the pointer, none when no tile does.
    std::function<std::optional<platform::UUID>()> tileUnderPointer = [] { return std::nullopt; };
    // Set by the shell at launch: begins the inline rename of a tile.
    std::function<void(const platform::UUID&)> rename = [](const platform::UUID&) {};
    // The words last let through to a chat, to drop the same words arriving
    // again at the same chat within 4 s.
    RepeatFilter repeats;
    // Every delivery into another application goes through here, one at a time.
    DeliveryQueue deliveries;
    // When words of a Command-V over a tile were last taken (continuous clock).
    std::optional<platform::Date> tookPasteAt;
};
