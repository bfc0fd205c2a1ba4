#pragma once
// The fuzz targets: one plain function per reader of outside input. libFuzzer
// calls them through tests/fuzz/entry/FuzzerEntry.cpp in the fuzz build; the
// normal test build (test_fuzz) replays every kept crash input of
// tests/fuzz/crashes/<target>/ through the same functions.
//
// Besides surviving any input, each target checks a property of what the
// reader gave (`require`): a broken property is reported like a crash.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::gfx {
class Image;
}

namespace fuzz {

using Bytes = std::span<const std::uint8_t>;

struct Target {
    std::string_view name;
    void (*run)(Bytes data);
};

// Every target, by name (the names of tests/fuzz/targets.txt).
const std::vector<Target>& targets();
const Target* target(std::string_view name);

// What happens when a property does not hold: by default the message goes to
// standard error and the process aborts (libFuzzer keeps the input); the replay
// test records a failure instead and goes on.
using FailureHandler = void (*)(const std::string& message);
void setFailureHandler(FailureHandler handler);

// Reports `what` through the failure handler unless `holds`.
void require(bool holds, std::string_view target, std::string_view what);

// The input as text (any bytes).
inline std::string_view asText(Bytes data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// The input cut into pieces at a separator byte, at most `limit` pieces (the
// last one keeps the rest).
std::vector<std::string_view> pieces(std::string_view text, char separator, std::size_t limit = SIZE_MAX);

// A private scratch file of this process for readers that take a path; the
// same path on every call of one target in one process.
std::string scratchFile(std::string_view target);
// Writes the bytes to the scratch file; false when that fails.
bool writeScratch(const std::string& path, std::string_view bytes);

// Checks what every decoded picture holds to: sides within the cap, premultiplied
// pixels, a PNG form that reads back at its size and alpha.
void checkPicture(const platform::gfx::Image& picture, std::string_view target);

// The target functions (the first column of tests/fuzz/targets.txt names them).
void title(Bytes data);           // title
void regex(Bytes data);           // regex
void transcript(Bytes data);      // transcript
void settings(Bytes data);        // settings
void codex(Bytes data);           // codex
void cursor(Bytes data);          // cursor
void savedTiles(Bytes data);      // saved_tiles
void kimi(Bytes data);            // kimi
void savedPlace(Bytes data);      // saved_place
void savedTile(Bytes data);       // saved_tile
void defaults(Bytes data);        // defaults
void image(Bytes data);           // image
void packSvg(Bytes data);         // pack_svg
void desktop(Bytes data);         // desktop
void url(Bytes data);             // url
void scenario(Bytes data);        // scenario
void tourDesktop(Bytes data);     // tour_desktop
void pasteText(Bytes data);       // paste_text
void pastePicture(Bytes data);    // paste_picture
void analyticsQueue(Bytes data);  // analytics_queue
void updateSignature(Bytes data); // update_signature
void tileOrigin(Bytes data);      // tile_origin

} // namespace fuzz
