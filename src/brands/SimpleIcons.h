#pragma once
// The glyph pack in the bundle ("SimpleIcons.json"): one-colour brand icons,
// each a colour and one SVG path for a 24 × 24 view box, found through a
// "names" table (normalized application name → slug) and drawn on demand.
// An icon drawn as a solid badge with the logo cut out of it becomes the
// cut-out logo alone, in the brand colour (Knockout).
//
// Main thread only. The pack is decoded once, on first use, strictly: a file
// that is missing, unreadable, or has a missing member or a value of the wrong
// type leaves no pack, and then nothing is found.

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SimpleIcons {
  public:
    struct Pack {
        std::map<std::string, std::vector<std::string>> icons; // slug → [colour, path]
        std::map<std::string, std::string> names;              // normalized application name → slug
    };

    // The slug of the pack's glyph for an application, or none. With a pack, every answer (a miss
    // too) is remembered per application name and bundle identifier.
    static std::optional<std::string> slug(std::string_view appName,
                                           const std::optional<std::string>& bundleID);

    // The icon of a slug drawn at 64 × 64 points, knocked out when it is a badge; none when the pack or
    // the slug is missing, the entry is not [colour, path], or its texts cannot safely be drawn.
    static std::optional<platform::gfx::Image> image(std::string_view slug);

    // The pack, when there is one.
    static const Pack* pack();

    // How the colour text of an entry is drawn.
    struct Tint {
        std::string fill;              // the six hexadecimal digits put in the document
        platform::gfx::Color knockout; // the colour of a knocked-out badge's logo
    };
    // Reads the colour text as a hexadecimal number (an optional sign; unreadable text counts as
    // FFFFFF); a colour too dark for the dark tile (relative luminance below about 0.116) becomes white.
    static Tint tint(std::string_view colour);
    // The WCAG 2 relative luminance of an sRGB colour.
    static double luminance(const platform::gfx::Color& c);
    // The SVG document of an entry; none when the fill is not six hexadecimal digits or the path
    // holds anything but path data.
    static std::optional<std::string> document(std::string_view fill, std::string_view path);

    // Forgets the pack and the remembered slugs.
    static void resetForTesting();
    // Forgets the pack only: the next call reads the pack again, remembered slugs stay.
    static void reloadPackForTesting();

  private:
    static std::optional<Pack> load();
};
