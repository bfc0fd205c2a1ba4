// Typing text, posting keys, pasting pictures and inserting text into
// another application's input.

#include "ax/AXRead.h"
#include "delivery/Delivery.h"
#include "platform/log.h"
#include "platform/pasteboard.h"
#include "platform/text/Text.h"

namespace events = platform::events;
namespace pasteboard = platform::pasteboard;

namespace {

constexpr double chunkPause = 0.001;
constexpr double linePause = 0.002;
constexpr double pasteSettle = 0.35;
constexpr double pasteCheck = 0.08;
// Time for the application to read the pasteboard after Command-V, before a next picture's paste
// clears it.
constexpr double pasteLand = 0.45;
constexpr int pasteWrites = 4;
constexpr double insertPause = 0.015;
constexpr int insertRetries = 8;

// The lines of a text: a carriage return, alone or before a line feed, ends
// a line as a line feed does (typed alone it could submit a half message).
std::vector<std::u16string> linesOf(const std::string& text) {
    // Starting with one line means that an empty text still yields one empty line, and a text
    // ending in a line break yields an empty last line.
    std::vector<std::u16string> lines(1);
    std::u32string scalars = platform::text::decodeUtf8(text);
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        char32_t c = scalars[i];
        if (c == U'\r' || c == U'\n') {
            // Skips the line feed of a CR LF pair, so "a\r\nb" gives two lines and not three.
            if (c == U'\r' && i + 1 < scalars.size() && scalars[i + 1] == U'\n') ++i;
            lines.emplace_back();
        } else if (c >= 0x10000) {
            // Splits a character beyond 16 bits into a surrogate pair: U+1F600 leaves 0xF600,
            // whose upper bits give 0xD83D and lower ten bits 0xDE00.
            c -= 0x10000;
            lines.back().push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            lines.back().push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            lines.back().push_back(static_cast<char16_t>(c));
        }
    }
    return lines;
}

// One UTF-16 unit as the text of a key-down and a key-up of the carrier key.
void postUnit(const events::Source* source, char16_t unit, platform::Pid pid) {
    for (bool down : {true, false}) {
        auto event = events::Event::keyboard(source, events::key::a, down);
        if (!event) continue;
        // Without modifiers, so that a Command or Control key held down at this moment does not
        // turn the carrier key into a shortcut.
        event->setFlags(0);
        event->setUnicodeString(std::u16string(1, unit));
        events::postToPid(pid, *event);
    }
}

} // namespace

platform::Task<> Delivery::type(std::string text, platform::Pid pid) {
    const std::vector<std::u16string> lines = linesOf(text);
    const auto source = events::Source::create(events::SourceState::hidSystem);
    for (std::size_t line = 0; line < lines.size(); ++line) {
        // Shift-Return goes before each line but the first, as a line break inside the input; a
        // plain Return could submit the message half typed. The submitting Return is left to the
        // caller.
        if (line > 0) postKey(events::key::returnKey, events::shiftFlag, pid);
        const std::u16string& units = lines[line];
        for (std::size_t at = 0; at < units.size(); at += chunkUnits) {
            std::size_t end = std::min(units.size(), at + chunkUnits);
            for (std::size_t i = at; i < end; ++i)
                postUnit(source ? &*source : nullptr, units[i], pid);
            // Spreads a long line over time: a pause follows each run of at most chunkUnits units,
            // and an empty line has only the line pause below.
            co_await platform::sleep(chunkPause);
        }
        co_await platform::sleep(linePause);
    }
}

void Delivery::postKey(std::uint16_t key, events::Flags flags, platform::Pid pid) {
    const auto source = events::Source::create(events::SourceState::combinedSession);
    for (bool down : {true, false}) {
        auto event = events::Event::keyboard(source ? &*source : nullptr, key, down);
        if (!event) continue;
        // Set on the key-down and the key-up alike, and also when 0, so the event carries just the
        // modifiers asked for and none from the keyboard's present state.
        event->setFlags(flags);
        events::postToPid(pid, *event);
    }
}

platform::Task<bool> Delivery::paste(platform::gfx::Image image, platform::Pid pid) {
    auto board = pasteboard::Pasteboard::general();
    co_await platform::sleep(pasteSettle);
    const auto tiff = pasteboard::tiffRepresentation(image);
    // Checked before the pasteboard is cleared, so a picture that cannot be converted leaves the
    // user's copy in place.
    if (!tiff) {
        tileLog.log("picture: no data to paste");
        co_return false;
    }
    const auto png = pasteboard::pngFromTIFF(*tiff);
    for (int write = 1; write <= pasteWrites; ++write) {
        board.clearContents();
        board.declareTypes({std::string(pasteboard::pngType), std::string(pasteboard::tiffType)});
        if (png) board.setData(*png, pasteboard::pngType);
        board.setData(*tiff, pasteboard::tiffType);
        // Read after the last of our own writes, so any later difference in the count comes from
        // another writer.
        const std::int64_t written = board.changeCount();
        co_await platform::sleep(pasteCheck);
        // Another writer (the user copying, another paste) since our write:
        // write again rather than paste what it left.
        if (board.changeCount() == written && !board.string()) {
            postKey(events::key::v, events::commandFlag, pid);
            co_await platform::sleep(pasteLand);
            tileLog.log("picture pasted (attempt %{public}ld)", write);
            // True means that Command-V was posted, not that the application took the picture.
            co_return true;
        }
    }
    tileLog.log("picture: the clipboard kept changing, not pasted");
    co_return false;
}

platform::Task<bool> Delivery::insert(std::string text, platform::ax::Element field) {
    const auto settable = field.isAttributeSettable("AXSelectedText");
    if (!settable.ok() || !*settable) co_return false;
    // The value before the change is the only yardstick for success, so a field whose value cannot
    // be read is refused before anything is written to it.
    const auto before = value(field);
    if (!before) co_return false;
    if (field.setAttribute("AXSelectedText", platform::ax::Value::text(text)) != platform::ax::Error::success)
        co_return false;
    // The attribute call can report success while the text is unchanged or not yet updated, so the
    // value is polled: nine reads with eight pauses of 15 ms, giving up after about 0.12 s.
    for (int sleeps = 0;; ++sleeps) {
        const auto now = value(field);
        // A value that has become unreadable counts as inserted too. A false answer makes the
        // plain path type the words, which would put them in twice if they had gone in.
        if (!now || *now != *before) co_return true;
        if (sleeps == insertRetries) co_return false;
        co_await platform::sleep(insertPause);
    }
}

std::optional<std::string> Delivery::value(const platform::ax::Element& field) {
    return AXRead::string(field, "AXValue");
}
