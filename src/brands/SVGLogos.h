#pragma once
// The logo collection in the bundle: ready-made PNG pictures in the "SVGL"
// folder, one per slug, found through the "names" table of "SVGL/index.json"
// (normalized application name → slug).
//
// Main thread only. The index is read once, on first use; prepared pictures
// are kept per slug for the life of the process (only pictures that were found).

#include "platform/gfx/Image.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

class SVGLogos {
  public:
    // The slug of the collection's logo for an application, or none.
    static std::optional<std::string> slug(std::string_view appName,
                                           const std::optional<std::string>& bundleID);

    // The prepared picture of a slug (faint fringe pixels cleared), or none.
    static std::optional<platform::gfx::Image> image(std::string_view slug);

    // The text lowercased, keeping only ASCII letters and digits ("Foo-Bar 2" → "foobar2").
    static std::string normalized(std::string_view text);

    // The matching rule both packs use over their own names table: the name's words joined and
    // normalized, dropping trailing suffix words ("Foo Browser Beta" → "foobrowserbeta", "foobrowser",
    // "foo"), then the bundle identifier's last piece when it is long enough and part of the name.
    static std::optional<std::string> match(const std::map<std::string, std::string>& names,
                                            std::string_view appName,
                                            const std::optional<std::string>& bundleID);

    // True for a slug or key that may be used as a resource file name: only a-z, 0-9, ".", "_"
    // and "-", not empty and without "..".
    static bool isSafeResourceName(std::string_view name);

    // Forgets the index and every prepared picture (tests point the resources elsewhere).
    static void resetForTesting();

  private:
    static const std::map<std::string, std::string>& names();
};
