#pragma once
// The picture a place's mark shows and the key it is sized under, shared by
// the live and the waiting marks (ChatMark.h, PendingMark.h).

#include "platform/gfx/Image.h"
#include "platform/ui/View.h"

#include <string>

struct MarkPicture {
    platform::gfx::Image image;
    // The sizing key: a brand key, "site:" + host or "app:" + bundle identifier (or application name).
    std::string key;

    bool operator==(const MarkPicture&) const = default;

    // The picture as a view that fills the square offered to it: fitted keeping its aspect ratio and
    // centred (the picture itself carries the id "mark"), then scaled about its centre by `scale` and
    // moved by (dx, dy) points.
    platform::ui::View view(double scale, double dx = 0, double dy = 0) const;
};
