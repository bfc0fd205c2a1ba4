#pragma once
// The picture a place's mark shows and the key it is sized under, shared by
// the live and the waiting marks (ChatMark.h, PendingMark.h).

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <string>

struct MarkPicture {
    platform::gfx::Image image;
    // The sizing key: a brand key, "site:" + host or "app:" + bundle identifier (or application name).
    std::string key;

    bool operator==(const MarkPicture&) const = default;

    // Where the picture lands in `square`: fitted keeping its aspect ratio and centred, then scaled
    // about its centre by `scale` and moved by (dx, dy) points. A picture without a positive size
    // lands as an empty rectangle at the square's centre.
    platform::gfx::Rect frame(platform::gfx::Rect square, double scale, double dx = 0, double dy = 0) const;
};
