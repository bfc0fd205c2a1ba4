#include "places/Place.h"

#include <span>

std::string Place::label() const {
    if (title.empty()) return appName;
    return appName + " \u2013 " + title;
}

platform::gfx::Image Place::iconOf(const platform::RunningApplication& app) {
    const platform::Pid pid = app.processIdentifier();
    if (auto cached = icons.find(pid); cached != icons.end()) return cached->second;
    // An icon that is missing or cannot be decoded gives the empty image.
    platform::gfx::Image image;
    if (auto png = app.iconPNG()) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(png->data());
        if (auto decoded = platform::gfx::Image::decode(std::span<const std::uint8_t>(bytes, png->size()))) {
            image = std::move(*decoded);
        }
    }
    icons.emplace(pid, image);
    return image;
}
