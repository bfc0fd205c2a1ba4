#pragma once
// ContextBar: the thin bar that shows how full a chat's context window is.
//
// A track across the whole bar, the filled share over it from the leading
// edge, and, when the assistant compacts by itself, a tick where compaction
// sets in. The bar is `width` by 3 points, clipped to a rectangle with corners
// of radius 1.5, which also cuts off a tick that falls outside it (a window
// smaller than the compaction margin puts the tick left of the bar).

#include "chat/ChatContext.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/DisplayList.h"
#include "platform/ui/View.h"

#include <optional>

struct ContextBar {
    double fraction = 0;
    platform::gfx::Color color;
    double width = 30;
    std::optional<double> mark{};

    // The bar's colour for a context past half its compaction point.
    static constexpr platform::gfx::Color yellow = platform::gfx::Color::rgb(1, 0.839, 0.039, 1);
    static constexpr double height = 3;
    static constexpr double cornerRadius = 1.5;
    static constexpr double tickWidth = 1;
    static constexpr double trackOpacity = 0.25;
    static constexpr double tickOpacity = 0.5;

    // The bar a tile's menu row shows for a reading: yellow when the context
    // is big, the platform's green otherwise, 30 points wide, the reading's
    // compaction mark.
    static ContextBar of(const ChatContext& context,
                         platform::gfx::Appearance appearance = platform::gfx::Appearance::dark);

    // The platform's primary and secondary label colours.
    static platform::gfx::Color primary(platform::gfx::Appearance appearance);
    static platform::gfx::Color secondary(platform::gfx::Appearance appearance);

    // The bar as a display-list node at the origin, `width` by `height`,
    // holding the nodes "track", "fill" and (with a mark) "tick".
    platform::gfx::Node node(platform::gfx::Appearance appearance = platform::gfx::Appearance::dark) const;
    // The same bar as a view of the view layer, `width` by `height`.
    platform::ui::View view(platform::gfx::Appearance appearance = platform::gfx::Appearance::dark) const;
};
