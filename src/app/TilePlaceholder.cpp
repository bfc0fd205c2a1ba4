/*
 * Stacks a faint white fill on the window material, clips both to the rounded square, then adds
 * the border and shifts everything.
 */
#include "app/TilePlaceholder.h"

#include "store/TileLayout.h"

using namespace platform::ui;

View tilePlaceholder() {
    const Shape square = Shape::continuousRoundedRect(tileRadius);
    return zstack({material(Material::hudWindow), fill(Color::white(1, 0.06))})
        .frame(tileSize, tileSize)
        .clipShape(square)
        .overlay(shape(square).strokeInside(Color::white(1, 0.22), 1))
        .offset(tileLeft, rowPadding)
        .id("tile");
}
