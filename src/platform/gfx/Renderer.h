#pragma once
// Draws a display list with cairo: paths, gradients and clips with cairo, text with pango, symbols and
// SVG with librsvg, shadows as a blur of the alpha of what casts them.

#include "platform/gfx/DisplayList.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

typedef struct _cairo cairo_t;

namespace platform::gfx {

// Pictures kept from one render to the next, for lists that change little between frames (a panel
// whose pointer comes and goes): for each node that casts shadows, its own drawing and the blurred
// mask of each of its shadows, keyed by what the node draws (its subtree, wherever its frame lies)
// and by how it meets the pixel grid (scale, transform and position within a pixel). A node whose
// drawing is unchanged is composited from them, with exactly the pixels a render without the cache
// gives. At most `byteBudget` bytes of pictures are kept; the least recently used go first.
// The owner of the renders keeps it (one per panel host); main thread only.
class RenderCache {
  public:
    static constexpr std::size_t defaultBudget = std::size_t(4) << 20;

    explicit RenderCache(std::size_t byteBudget = defaultBudget);
    ~RenderCache();
    RenderCache(const RenderCache&) = delete;
    RenderCache& operator=(const RenderCache&) = delete;

    struct Counts {
        std::size_t drawings = 0; // shadow-casting nodes kept
        std::size_t masks = 0;    // blurred masks kept
        std::size_t bytes = 0;    // their pixels
        std::uint64_t reused = 0; // drawings and masks taken from the cache
        std::uint64_t made = 0;   // drawings and masks drawn or blurred afresh
    };
    Counts counts() const;
    void clear();

    struct Store; // the kept pictures (Renderer.cpp)
    Store& store() { return *store_; }

  private:
    std::unique_ptr<Store> store_;
};

// Draws the list onto a canvas of list.size points at `scale` pixels per point, over a
// transparent canvas or the given background. The image has the list's point size.
// None when the canvas is empty or larger than Image::maxSide pixels on a side.
// With a cache, unchanged shadow-casting nodes are taken from it (same pixels, less work).
std::optional<Image> render(const DisplayList& list, double scale = 1, std::optional<Color> background = {},
                            RenderCache* cache = nullptr);

// Draws one node into a cairo context whose user space is the node's parent's coordinates;
// `scale` is the context's pixels per point (symbols are drawn at it).
void drawNode(cairo_t* cr, const Node& node, double scale);

// Renders and writes the result as a PNG file; false when either step fails.
bool renderPNG(const DisplayList& list, const std::string& path, double scale = 1,
               std::optional<Color> background = {});

} // namespace platform::gfx
