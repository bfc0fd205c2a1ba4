#include "platform/gfx/Symbols.h"

#include "platform/Caches.h"
#include "platform/files.h"
#include "platform/gfx/Svg.h"
#include "platform/log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace platform::gfx {

namespace {

// A symbol document of the bundle, split where the drawing needs it.
struct Document {
    std::string body;      // everything inside the root element
    std::string primary;   // the primary layer's element, when the symbol has two layers
    std::string secondary; // the secondary layer's element, when the symbol has two layers
    bool layered() const { return !primary.empty() && !secondary.empty(); }
};

// The design grid is 24 units square; a typical glyph spans about 20 of them, so 20 units make
// one point size.
constexpr double unitsPerPointSize = 20;
// Room around the grid for the widest lines, so nothing is clipped before the image is trimmed.
constexpr double margin = 3;
// Keeps a runaway size from asking for a giant canvas before the pixel cap is checked.
constexpr double largestPointSize = 1000;
// Longer names cannot be symbol names; they are refused without being remembered.
constexpr std::size_t longestName = 128;

bool validName(std::string_view name) {
    if (name.empty() || name.size() > longestName) return false;
    bool afterDot = true; // a name may neither start with a dot nor hold two in a row
    for (char c : name) {
        if (c == '.') {
            if (afterDot) return false;
            afterDot = true;
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            afterDot = false;
        } else {
            return false;
        }
    }
    return !afterDot;
}

// The element `<g id="ID" ...>...</g>` of a layer (layers hold no groups of their own).
std::string layerElement(const std::string& body, std::string_view id) {
    std::string open = fmt::format("<g id=\"{}\"", id);
    auto start = body.find(open);
    if (start == std::string::npos) return {};
    auto end = body.find("</g>", start);
    if (end == std::string::npos) return {};
    return body.substr(start, end + 4 - start);
}

std::optional<Document> parse(const std::string& text) {
    auto root = text.find("<svg");
    if (root == std::string::npos) return std::nullopt;
    auto rootEnd = text.find('>', root);
    auto close = text.rfind("</svg>");
    if (rootEnd == std::string::npos || close == std::string::npos || close <= rootEnd) return std::nullopt;
    Document doc;
    doc.body = text.substr(rootEnd + 1, close - rootEnd - 1);
    doc.primary = layerElement(doc.body, "primary");
    doc.secondary = layerElement(doc.body, "secondary");
    return doc;
}

// Documents read so far, and the names found missing (so each is looked up and logged once).
std::map<std::string, std::optional<Document>, std::less<>>& documents() {
    static std::map<std::string, std::optional<Document>, std::less<>> cache;
    [[maybe_unused]] static const bool enrolled = caches::enrol("symbols.documents", [] { cache.clear(); });
    return cache;
}

const Document* documentFor(std::string_view name) {
    if (!validName(name)) return nullptr;
    auto& cache = documents();
    if (auto found = cache.find(name); found != cache.end()) return found->second ? &*found->second : nullptr;
    std::optional<Document> doc;
    if (auto path = files::resource(name, "svg", "Symbols")) {
        if (auto text = files::read(*path, 1 << 20)) doc = parse(*text);
        if (!doc) tileLog.log("symbols: the document of %{public}s cannot be read", std::string(name));
    } else {
        tileLog.log("symbols: no symbol named %{public}s", std::string(name));
    }
    auto [it, inserted] = cache.emplace(std::string(name), std::move(doc));
    return it->second ? &*it->second : nullptr;
}

std::string number(double v) {
    // Short, locale-independent decimals.
    std::string s = fmt::format("{:.4f}", v);
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

double clamp01(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

// Colour for the document: the component text and, apart, the opacity.
std::string colorText(const Color& c) {
    return Color::rgb(clamp01(c.red), clamp01(c.green), clamp01(c.blue)).hexString();
}

std::string opacityAttribute(const Color& c) {
    double a = clamp01(c.alpha);
    return a >= 1 ? std::string() : fmt::format(" opacity=\"{}\"", number(a));
}

std::string compose(const Document& doc, SymbolWeight weight, std::span<const Color> palette) {
    const double stroke = Symbols::strokeWidth(weight);
    // Solid shapes keep their drawn outline up to regular and grow by the extra width beyond it.
    const double extra = std::max(0.0, stroke - Symbols::strokeWidth(SymbolWeight::regular));
    const double side = 24 + 2 * margin;
    const std::string box =
        fmt::format("{} {} {} {}", number(-margin), number(-margin), number(side), number(side));

    std::string style = fmt::format(
        ".stroke{{fill:none;stroke:currentColor;stroke-width:{};stroke-linecap:round;stroke-linejoin:round}}"
        ".fill{{fill:currentColor;{}}}",
        number(stroke),
        extra > 0 ? fmt::format("stroke:currentColor;stroke-width:{};stroke-linejoin:round", number(extra))
                  : std::string("stroke:none"));

    const Color& first = palette[0];
    std::string content;
    if (palette.size() >= 2 && doc.layered()) {
        const Color& second = palette[1];
        style +=
            fmt::format("#primary{{color:{};opacity:{}}}#secondary{{color:{};opacity:{}}}", colorText(first),
                        number(clamp01(first.alpha)), colorText(second), number(clamp01(second.alpha)));
        content = doc.body;
    } else if (doc.layered()) {
        // One colour: the secondary layer with the primary one cut out of it.
        content =
            fmt::format("<defs><mask id=\"knockout\" maskUnits=\"userSpaceOnUse\" x=\"{0}\" y=\"{0}\" "
                        "width=\"{1}\" height=\"{1}\"><rect x=\"{0}\" y=\"{0}\" width=\"{1}\" height=\"{1}\" "
                        "fill=\"#FFFFFF\"/><g color=\"#000000\">{2}</g></mask></defs>"
                        "<g{3}><g mask=\"url(#knockout)\">{4}</g></g>",
                        number(-margin), number(side), doc.primary, opacityAttribute(first), doc.secondary);
    } else {
        content = fmt::format("<g{}>{}</g>", opacityAttribute(first), doc.body);
    }
    return fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{0}\" viewBox=\"{1}\" "
        "color=\"{2}\"><style>{3}</style>{4}</svg>",
        number(side), box, colorText(first), style, content);
}

// Drawn images by name, size, weight, colours and scale. Views draw the same few symbols again and
// again; the cache is emptied whole when it fills, which keeps it small without bookkeeping.
constexpr std::size_t drawnImagesKept = 256;

std::map<std::string, Image, std::less<>>& drawnImages() {
    static std::map<std::string, Image, std::less<>> cache;
    [[maybe_unused]] static const bool enrolled = caches::enrol("symbols.drawnImages", [] { cache.clear(); });
    return cache;
}

std::string drawnKey(std::string_view name, double pointSize, SymbolWeight weight,
                     std::span<const Color> palette, double scale) {
    std::string key = fmt::format("{}|{}|{}|{}", name, pointSize, int(weight), scale);
    for (const auto& c : palette.first(std::min<std::size_t>(palette.size(), 2)))
        key += "|" + c.description();
    return key;
}

// The smallest pixel rectangle holding every pixel with any ink; none when there is none.
std::optional<Image> trimmed(const Image& image, double scale) {
    int x0 = image.pixelWidth(), y0 = image.pixelHeight(), x1 = -1, y1 = -1;
    const std::uint8_t* data = image.data();
    if (!data) return std::nullopt;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        const std::uint8_t* row = data + static_cast<std::size_t>(y) * image.bytesPerRow();
        for (int x = 0; x < image.pixelWidth(); ++x) {
            if (row[4 * x + 3] == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return std::nullopt;
    auto out = image.cropped(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    if (!out) return std::nullopt;
    out->setSize({out->pixelWidth() / scale, out->pixelHeight() / scale});
    return out;
}

} // namespace

double Symbols::strokeWidth(SymbolWeight weight) {
    switch (weight) {
    case SymbolWeight::ultraLight:
        return 1.0;
    case SymbolWeight::thin:
        return 1.25;
    case SymbolWeight::light:
        return 1.5;
    case SymbolWeight::regular:
        return 1.75;
    case SymbolWeight::medium:
        return 2.0;
    case SymbolWeight::semibold:
        return 2.25;
    case SymbolWeight::bold:
        return 2.5;
    case SymbolWeight::heavy:
        return 2.75;
    case SymbolWeight::black:
        return 3.0;
    }
    return 2.0;
}

bool Symbols::exists(std::string_view name) {
    return documentFor(name) != nullptr;
}

std::optional<std::string> Symbols::document(std::string_view name, SymbolWeight weight,
                                             std::span<const Color> palette) {
    if (palette.empty()) return std::nullopt;
    const Document* doc = documentFor(name);
    if (!doc) return std::nullopt;
    return compose(*doc, weight, palette);
}

std::optional<Image> Symbols::image(std::string_view name, double pointSize, SymbolWeight weight,
                                    std::span<const Color> palette, double scale) {
    if (!(pointSize > 0) || !(pointSize <= largestPointSize) || !(scale > 0) || !std::isfinite(scale))
        return std::nullopt;
    auto key = drawnKey(name, pointSize, weight, palette, scale);
    auto& cache = drawnImages();
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    auto text = document(name, weight, palette);
    if (!text) return std::nullopt;
    const double points = (24 + 2 * margin) * pointSize / unitsPerPointSize;
    auto drawn = svg::render(*text, Size{points, points}, scale);
    if (!drawn) {
        tileLog.log("symbols: %{public}s could not be drawn at %{public}.1f points", std::string(name),
                    pointSize);
        return std::nullopt;
    }
    auto image = trimmed(*drawn, scale);
    if (!image) return std::nullopt;
    if (cache.size() >= drawnImagesKept) cache.clear();
    cache.emplace(std::move(key), *image);
    return image;
}

std::optional<Image> Symbols::image(std::string_view name, double pointSize, SymbolWeight weight,
                                    const Color& color, double scale) {
    return image(name, pointSize, weight, std::span<const Color>(&color, 1), scale);
}

void Symbols::forgetDocuments() {
    documents().clear();
    drawnImages().clear();
}

std::optional<Image> symbolImage(std::string_view name, double pointSize, SymbolWeight weight,
                                 const Color& color, double scale) {
    return Symbols::image(name, pointSize, weight, color, scale);
}

} // namespace platform::gfx
