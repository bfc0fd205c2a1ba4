#pragma once
// The content of a tile panel until the tile's own views (the tile with its
// glyph, ring, title and bubble row) are drawn in it: an empty frosted tile
// square of `tileSize` at (`tileLeft`, `rowPadding`) of the panel, where the
// tile itself will stand, so panels can be placed, hit and looked at already.
// The rest of the panel stays clear.

#include "platform/ui/View.h"

platform::ui::View tilePlaceholder();
