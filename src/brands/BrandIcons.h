#pragma once
// Brand keys and the pictures of brands.
//
// From another application's name, bundle identifier and window title this
// answers which brand a place shows (its brand key, a short lowercase text
// such as "claude" or "codex", or a pack key "sv:<slug>" / "si:<slug>" found
// in the glyph packs' names tables), and which picture stands for a brand key.
// The application kinds and keyword tables are in ax/AppKinds.h.
//
// Main thread only. The documents are constants; the picture cache only grows.

#include "ax/AppKinds.h"
#include "platform/gfx/Image.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace BrandIcons {

// One-colour documents (64 × 64, view box 0 0 24 24, even-odd fill, the colour once as
// "currentColor" on the root element) and full-colour documents, per brand key.
extern const std::map<std::string_view, std::string_view> svg;
extern const std::map<std::string_view, std::string_view> colorSVG;
// The colour put in place of "currentColor"; keys without an entry get "#FFFFFF".
extern const std::map<std::string_view, std::string_view> fills;

// The brand key of an application, or none. `title` is the text searched for title keywords.
std::optional<std::string> key(std::string_view appName, const std::optional<std::string>& bundleID,
                               std::string_view title);

// The picture of a brand key, resolved once per key and remembered.
std::optional<platform::gfx::Image> image(std::string_view key);
// The key whose artwork a key shows: "claudecode" shows "claude".
std::string art(std::string_view key);

// Empties the picture cache (tests point the resources elsewhere).
void resetForTesting();

} // namespace BrandIcons
