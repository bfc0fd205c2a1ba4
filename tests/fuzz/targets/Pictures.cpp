// Pictures from outside: site icons and other raster images, and the SVG
// documents of the glyph pack (an entry's colour and path, or a whole document).

#include "fuzz/Targets.h"

#include "brands/Favicons.h"
#include "brands/Knockout.h"
#include "brands/SimpleIcons.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Svg.h"

namespace fuzz {

using platform::gfx::Image;
namespace svg = platform::gfx::svg;

void checkPicture(const Image& picture, std::string_view target) {
    const int w = picture.pixelWidth(), h = picture.pixelHeight();
    require(w >= 1 && h >= 1 && w <= Image::maxSide && h <= Image::maxSide, target,
            "a decoded picture is within the side cap");
    require(picture.data() != nullptr && picture.bytesPerRow() == std::size_t(w) * 4, target,
            "a decoded picture has its pixels");
    // Premultiplied pixels never have a colour above their alpha.
    const std::uint8_t* p = picture.data();
    bool premultiplied = true;
    for (std::size_t i = 0; i < std::size_t(w) * h && premultiplied; ++i)
        premultiplied =
            p[4 * i] <= p[4 * i + 3] && p[4 * i + 1] <= p[4 * i + 3] && p[4 * i + 2] <= p[4 * i + 3];
    require(premultiplied, target, "decoded pixels are premultiplied");
    if (std::size_t(w) * h > 128 * 128) return;
    // Written out as PNG and read again, the picture keeps its size and alpha.
    auto png = picture.pngData();
    require(png.has_value(), target, "a decoded picture writes as PNG");
    if (!png) return;
    auto back = Image::decode(*png);
    require(back && back->pixelWidth() == w && back->pixelHeight() == h, target,
            "the PNG of a picture reads back at its size");
    if (!back) return;
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i)
        if (back->data()[4 * i + 3] != p[4 * i + 3]) {
            require(false, target, "the PNG of a picture keeps its alpha");
            break;
        }
}

void image(Bytes data) {
    // A site icon's body is cut at this size before it is decoded.
    if (data.size() > Favicons::maxIconBytes) data = data.first(Favicons::maxIconBytes);
    std::string why;
    auto picture = Image::decode(data, &why);
    if (!picture) {
        require(!why.empty(), "image", "a refused picture says why");
        return;
    }
    checkPicture(*picture, "image");
}

void packSvg(Bytes data) {
    if (data.empty()) return;
    const std::string_view rest = asText(data).substr(1);
    if (data[0] & 1) {
        // A whole document, drawn as the packs' documents are.
        if (auto size = svg::intrinsicSize(rest))
            require(size->width > 0 && size->height > 0, "pack_svg", "an intrinsic size is positive");
        if (auto drawn = svg::render(rest, {64, 64}, 1 + (data[0] >> 6)))
            require(drawn->pixelWidth() == 64 * (1 + (data[0] >> 6)) &&
                        drawn->pixelHeight() == drawn->pixelWidth(),
                    "pack_svg", "a drawn document has the size asked for");
        return;
    }
    // A glyph pack entry: its colour on the first line, its path after it.
    auto parts = pieces(rest, '\n', 2);
    const std::string_view colour = parts[0];
    const std::string_view path = parts.size() > 1 ? parts[1] : std::string_view();
    const auto tint = SimpleIcons::tint(colour);
    const auto document = SimpleIcons::document(tint.fill, path);
    if (!document) return;
    // Only path data gets into the document, so it is always the 64-point square.
    const auto size = svg::intrinsicSize(*document);
    require(size && size->width == 64 && size->height == 64, "pack_svg",
            "a pack document is 64 points square");
    auto drawn = svg::render(*document, {64, 64}, Knockout::side / 64.0);
    if (!drawn) return;
    require(drawn->pixelWidth() == Knockout::side && drawn->pixelHeight() == Knockout::side, "pack_svg",
            "a pack glyph is drawn at the knockout's size");
    if (auto glyph = Knockout::glyph(*drawn, tint.knockout))
        require(glyph->size().width == 64 && glyph->size().height == 64, "pack_svg",
                "a knocked-out glyph is 64 points");
}

} // namespace fuzz
