/*
 * Keeps the table that maps target names to fuzz functions, and the helpers those functions share.
 * A caller looks a target up by name and runs it on some bytes; the target splits its input with
 * `pieces`, states its properties through `require`, and may put bytes in a scratch file. A
 * property that fails goes to one process-wide handler, which prints and aborts unless it has been
 * replaced.
 */
#include "fuzz/Targets.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace fuzz {

namespace {

void abortWith(const std::string& message) {
    std::fprintf(stderr, "fuzz property failed: %s\n", message.c_str());
    std::abort();
}

// Returns a reference to the one stored handler, so that `setFailureHandler` can assign through
// it.
FailureHandler& handler() {
    static FailureHandler current = &abortWith;
    return current;
}

} // namespace

const std::vector<Target>& targets() {
    static const std::vector<Target> all = {
        {"title", &title},
        {"regex", &regex},
        {"transcript", &transcript},
        {"settings", &settings},
        {"codex", &codex},
        {"cursor", &cursor},
        {"kimi", &kimi},
        {"saved_place", &savedPlace},
        {"saved_tile", &savedTile},
        {"saved_tiles", &savedTiles},
        {"defaults", &defaults},
        {"image", &image},
        {"pack_svg", &packSvg},
        {"desktop", &desktop},
        {"url", &url},
        {"scenario", &scenario},
        {"tour_desktop", &tourDesktop},
        {"paste_text", &pasteText},
        {"paste_picture", &pastePicture},
        {"analytics_queue", &analyticsQueue},
        {"update_signature", &updateSignature},
        {"tile_origin", &tileOrigin},
    };
    return all;
}

// The name must match exactly. The pointer stays good because the table is static and constant.
const Target* target(std::string_view name) {
    for (const Target& t : targets())
        if (t.name == name) return &t;
    return nullptr;
}

void setFailureHandler(FailureHandler next) {
    handler() = next ? next : &abortWith;
}

// If a replaced handler returns, the caller carries on after the failed check.
void require(bool holds, std::string_view target, std::string_view what) {
    if (holds) return;
    std::string message(target);
    message += ": ";
    message += what;
    handler()(message);
}

// Splits at most `limit - 1` times and leaves the rest whole: "a,b,c" with limit 2 gives "a" and
// "b,c". The pieces are views into `text`, which must outlive them.
std::vector<std::string_view> pieces(std::string_view text, char separator, std::size_t limit) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < limit) {
        std::size_t at = text.find(separator);
        if (at == std::string_view::npos) break;
        out.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    out.push_back(text);
    return out;
}

// The process id keeps parallel runs apart.
std::string scratchFile(std::string_view target) {
    const char* base = std::getenv("TMPDIR");
    std::string path = base && *base ? base : "/tmp";
    path += "/tovira-fuzz-";
    path += std::to_string(::getpid());
    path += "-";
    path += target;
    return path;
}

bool writeScratch(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out write errors before success is reported; a failed open also ends as
    // false.
    return static_cast<bool>(out.flush());
}

} // namespace fuzz
