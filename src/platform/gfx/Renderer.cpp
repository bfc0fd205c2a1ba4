#include "platform/gfx/Renderer.h"

#include "platform/gfx/Blur.h"
#include "platform/gfx/CairoBridge.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

namespace platform::gfx {

namespace {

double unit(double v) {
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

void setColor(cairo_t* cr, const Color& c) {
    cairo_set_source_rgba(cr, unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha));
}

void appendPath(cairo_t* cr, const Path& path) {
    cairo_new_path(cr);
    for (const auto& e : path.elements()) {
        const auto& p = e.points;
        switch (e.op) {
        case Path::Op::move:
            cairo_move_to(cr, p[0].x, p[0].y);
            break;
        case Path::Op::line:
            cairo_line_to(cr, p[0].x, p[0].y);
            break;
        case Path::Op::cubic:
            cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case Path::Op::close:
            cairo_close_path(cr);
            break;
        }
    }
}

void setGradient(cairo_t* cr, const LinearGradient& g, double w, double h) {
    cairo_pattern_t* pattern =
        cairo_pattern_create_linear(g.start.x * w, g.start.y * h, g.end.x * w, g.end.y * h);
    for (const auto& stop : g.stops)
        cairo_pattern_add_color_stop_rgba(pattern, unit(stop.location), unit(stop.color.red),
                                          unit(stop.color.green), unit(stop.color.blue),
                                          unit(stop.color.alpha));
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
}

void paintPath(cairo_t* cr, const Path& path, const Paint& paint, double w, double h) {
    if (!paint.fill && !paint.gradient && !paint.stroke) return;
    appendPath(cr, path);
    cairo_set_fill_rule(cr, paint.fillRule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                : CAIRO_FILL_RULE_WINDING);
    if (paint.gradient || paint.fill) {
        if (paint.gradient)
            setGradient(cr, *paint.gradient, w, h);
        else
            setColor(cr, *paint.fill);
        cairo_fill_preserve(cr);
    }
    if (paint.stroke && paint.stroke->width > 0) {
        setColor(cr, paint.stroke->color);
        if (paint.stroke->inside) {
            cairo_save(cr);
            cairo_clip_preserve(cr);
            cairo_set_line_width(cr, paint.stroke->width * 2);
            cairo_stroke(cr);
            cairo_restore(cr);
        } else {
            cairo_set_line_width(cr, paint.stroke->width);
            cairo_stroke(cr);
        }
    }
    cairo_new_path(cr);
}

// `native`: the image has about as many pixels as the canvas gives it, so no filtering for size is needed.
void drawImage(cairo_t* cr, const Image& image, double width, double height, bool native = false) {
    auto surface = cairo::surfaceOf(image);
    if (!surface || width <= 0 || height <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_scale(cr, width / image.pixelWidth(), height / image.pixelHeight());
    cairo_set_source_surface(cr, surface.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), native ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawSymbol(cairo_t* cr, const SymbolContent& s, double w, double h, double scale) {
    std::vector<Color> palette = s.palette.empty() ? std::vector<Color>{Color::white(1)} : s.palette;
    auto image = Symbols::image(s.name, s.pointSize, s.weight, palette, std::max(1.0, std::ceil(scale)));
    if (!image) return;
    Size size = image->size();
    cairo_save(cr);
    cairo_translate(cr, (w - size.width) / 2, (h - size.height) / 2);
    drawImage(cr, *image, size.width, size.height, std::ceil(scale) == scale);
    cairo_restore(cr);
}

// The rectangle a node may draw into, in its parent's coordinates (shadows of the node excluded).
Rect extentOf(const Node& node, bool withOwnShadows);

Rect unite(Rect a, Rect b) {
    double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect localExtent(const Node& node, bool withOwnShadows) {
    Rect frame = node.frame.standardized();
    // Text may run past its frame by a little (overhanging glyphs); strokes are centred on the outline.
    double margin = std::holds_alternative<TextContent>(node.content) ? 4 : 1;
    if (node.paint.stroke) margin += node.paint.stroke->width;
    Rect local{-margin, -margin, frame.width() + 2 * margin, frame.height() + 2 * margin};
    if (auto* p = std::get_if<PathShape>(&node.content))
        if (auto b = p->path.bounds()) local = unite(local, b->insetBy(-margin, -margin));
    if (!node.clipsToFrame && !node.clip)
        for (const auto& child : node.children)
            local = unite(local, extentOf(child, true));
    if (withOwnShadows)
        for (const auto& s : node.shadows) {
            Rect base = s.path && s.path->bounds() ? unite(local, *s.path->bounds()) : local;
            local = unite(local, base.insetBy(-2 * s.radius, -2 * s.radius).offsetBy(s.offset.x, s.offset.y));
        }
    return local;
}

Rect transformed(Rect r, const Affine& t) {
    Point c[4] = {t.apply({r.minX(), r.minY()}), t.apply({r.maxX(), r.minY()}), t.apply({r.minX(), r.maxY()}),
                  t.apply({r.maxX(), r.maxY()})};
    double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const auto& p : c)
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect extentOf(const Node& node, bool withOwnShadows) {
    Rect local = localExtent(node, withOwnShadows);
    if (node.transform) local = transformed(local, *node.transform);
    return local.offsetBy(node.frame.standardized().origin.x, node.frame.standardized().origin.y);
}

// --- pictures of shadow-casting nodes --------------------------------------------------------------

// A rectangle of whole pixels.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    double area() const { return double(w) * h; }
    PixelRect offsetBy(int dx, int dy) const { return {x + dx, y + dy, w, h}; }
    PixelRect grownBy(int d) const { return {x - d, y - d, w + 2 * d, h + 2 * d}; }
    bool within(const PixelRect& o) const {
        return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h;
    }
    std::optional<PixelRect> intersection(const PixelRect& o) const {
        int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
        if (x1 <= x0 || y1 <= y0) return std::nullopt;
        return PixelRect{x0, y0, x1 - x0, y1 - y0};
    }
};

// The whole pixels that `r` covers under `m`; none when it is empty or not finite. Kept within a
// range where pixel arithmetic in ints cannot overflow.
std::optional<PixelRect> pixelBounds(Rect r, const cairo_matrix_t& m) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (Point p : {Point{r.minX(), r.minY()}, Point{r.maxX(), r.minY()}, Point{r.minX(), r.maxY()},
                    Point{r.maxX(), r.maxY()}}) {
        double x = p.x, y = p.y;
        cairo_matrix_transform_point(&m, &x, &y);
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    if (!(x1 > x0 && y1 > y0) || !std::isfinite(x0 + x1 + y0 + y1)) return std::nullopt;
    constexpr double limit = 1 << 28;
    x0 = std::clamp(std::floor(x0), -limit, limit), y0 = std::clamp(std::floor(y0), -limit, limit);
    x1 = std::clamp(std::ceil(x1), -limit, limit), y1 = std::clamp(std::ceil(y1), -limit, limit);
    if (!(x1 > x0 && y1 > y0)) return std::nullopt;
    return PixelRect{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

// A shadow's deviation in pixels: a blur of radius r points is a Gaussian of deviation r / 2.
double shadowSigma(const Shadow& s, double deviceScale) {
    double sigma = std::abs(s.radius) / 2 * deviceScale;
    return sigma >= 0 ? std::min(sigma, 200.0) : 0;
}

// How far past the caster a shadow's blur reaches, in pixels: whole blocks of its reduced plane.
int shadowReach(const Shadow& s, double deviceScale) {
    double sigma = shadowSigma(s, deviceScale);
    int f = blurReduction(sigma);
    int reach = int(std::ceil(3.5 * sigma)) + f;
    return (reach + f - 1) / f * f;
}

// One shadow-casting node as drawn on a pixel grid: its body (the node with everything but its own
// shadows) and its shadows' blurred masks, each placed in pixels relative to the node's whole-pixel
// position.
struct Drawing {
    cairo_matrix_t grid{};
    double scale = 1;
    PixelRect rect;
    cairo::SurfacePtr body;
    struct Mask {
        double radius = 0;
        std::optional<Path> path;
        PixelRect rect;
        cairo::SurfacePtr alpha;
    };
    std::deque<Mask> masks;
    // Kept drawings only: what was drawn (the node, its frame's origin, name and shadows left out).
    Node node;
    std::uint64_t hash = 0;
    std::uint64_t lastUse = 0;

    std::size_t bytes() const {
        std::size_t n = std::size_t(rect.w) * rect.h * 4;
        for (const auto& m : masks)
            n += std::size_t(m.rect.w) * m.rect.h;
        return n;
    }

    // The blurred mask of shadow `s` (its radius and path; colour and offset are the compositor's),
    // blurred now unless this drawing has it already.
    const Mask* mask(const Shadow& s, double deviceScale, std::uint64_t* reused, std::uint64_t* made);
};

const Drawing::Mask* Drawing::mask(const Shadow& s, double deviceScale, std::uint64_t* reused,
                                   std::uint64_t* made) {
    const double radius = std::abs(s.radius);
    for (const auto& m : masks)
        if (m.radius == radius && m.path == s.path) {
            if (reused) ++*reused;
            return &m;
        }
    const double sigma = shadowSigma(s, deviceScale);
    const int f = blurReduction(sigma), reach = shadowReach(s, deviceScale);
    PixelRect r = rect.grownBy(reach);
    if (s.path) {
        auto bounds = s.path->bounds();
        auto pixels = bounds ? pixelBounds(*bounds, grid) : std::nullopt;
        if (!pixels) return nullptr;
        r = pixels->grownBy(reach);
    }
    if (r.w > Image::maxSide * 2 || r.h > Image::maxSide * 2) return nullptr;
    const int aw = (r.w + f - 1) / f, ah = (r.h + f - 1) / f;
    cairo::SurfacePtr plane(cairo_image_surface_create(CAIRO_FORMAT_A8, aw, ah));
    if (cairo_surface_status(plane.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    if (s.path) {
        // The path is filled straight onto the reduced plane.
        cairo::ContextPtr ac(cairo_create(plane.get()));
        cairo_scale(ac.get(), 1.0 / f, 1.0 / f);
        cairo_translate(ac.get(), -r.x, -r.y);
        cairo_transform(ac.get(), &grid);
        appendPath(ac.get(), *s.path);
        cairo_set_source_rgba(ac.get(), 0, 0, 0, 1);
        cairo_fill(ac.get());
        ac.reset();
        cairo_surface_flush(plane.get());
    } else {
        // The body's alpha, each f × f block of it averaged into one sample; the body starts `reach`
        // (whole blocks) into the plane, and all around it is clear.
        cairo_surface_flush(plane.get());
        const unsigned char* bodyData = cairo_image_surface_get_data(body.get());
        const int bodyStride = cairo_image_surface_get_stride(body.get());
        unsigned char* planeData = cairo_image_surface_get_data(plane.get());
        const int planeStride = cairo_image_surface_get_stride(plane.get());
        const int first = reach / f, blocks = f * f, columns = (rect.w + f - 1) / f;
        const int shift = std::countr_zero(unsigned(f)); // f is a power of two
        std::vector<int> sums(static_cast<std::size_t>(columns));
        for (int py = first; py < first + (rect.h + f - 1) / f; ++py) {
            std::fill(sums.begin(), sums.end(), 0);
            for (int by = (py - first) * f; by < std::min((py - first + 1) * f, rect.h); ++by) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(
                    bodyData + static_cast<std::size_t>(by) * bodyStride);
                for (int bx = 0; bx < rect.w; ++bx)
                    sums[bx >> shift] += int(row[bx] >> 24);
            }
            unsigned char* out = planeData + static_cast<std::size_t>(py) * planeStride + first;
            for (int i = 0; i < columns; ++i)
                out[i] = static_cast<unsigned char>((sums[i] + blocks / 2) / blocks);
        }
    }
    blurAlpha(cairo_image_surface_get_data(plane.get()), aw, ah, cairo_image_surface_get_stride(plane.get()),
              reducedSigma(sigma, f));
    cairo_surface_mark_dirty(plane.get());
    if (f > 1) { // back to full size, so the mask composites on the fast path
        cairo::SurfacePtr full(cairo_image_surface_create(CAIRO_FORMAT_A8, r.w, r.h));
        if (cairo_surface_status(full.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
        cairo_surface_flush(full.get());
        upscaleAlpha(cairo_image_surface_get_data(plane.get()), aw, ah,
                     cairo_image_surface_get_stride(plane.get()), f, cairo_image_surface_get_data(full.get()),
                     r.w, r.h, cairo_image_surface_get_stride(full.get()));
        cairo_surface_mark_dirty(full.get());
        plane = std::move(full);
    }
    if (made) ++*made;
    masks.push_back(Mask{radius, s.path, r, std::move(plane)});
    return &masks.back();
}

// --- what a node draws, for the cache's keys

struct Hasher {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void add(std::uint64_t v) { h = (h ^ v) * 0x100000001b3ull + (h >> 29); }
    void add(double d) {
        if (d == 0) d = 0; // -0 and 0 are equal
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        add(bits);
    }
    void add(int v) { add(std::uint64_t(std::int64_t(v))); }
    void add(bool v) { add(std::uint64_t(v)); }
    void add(std::string_view text) { add(std::uint64_t(std::hash<std::string_view>{}(text))); }
    void add(const Color& c) { add(c.red), add(c.green), add(c.blue), add(c.alpha); }
    void add(Point p) { add(p.x), add(p.y); }
    void add(Size z) { add(z.width), add(z.height); }
    void add(const Path& path) {
        add(std::uint64_t(path.elements().size()));
        for (const auto& e : path.elements()) {
            add(int(e.op));
            for (const auto& p : e.points)
                add(p);
        }
    }
    template <class T> void add(const std::optional<T>& v) {
        add(v.has_value());
        if (v) add(*v);
    }
    void add(const Stroke& s) { add(s.color), add(s.width), add(s.inside); }
    void add(const LinearGradient& g) {
        for (const auto& stop : g.stops)
            add(stop.color), add(stop.location);
        add(g.start), add(g.end);
    }
    void add(const Affine& t) { add(t.a), add(t.b), add(t.c), add(t.d), add(t.tx), add(t.ty); }
    void add(const Shadow& s) { add(s.color), add(s.radius), add(s.offset), add(s.path); }
    // Every field that changes what the node draws; for the top node, not where its frame lies nor its
    // own shadows. An image counts by its pixel storage (equal pixels elsewhere are a miss, never a
    // false hit: a hit is confirmed by comparing values).
    void add(const Node& n, bool top) {
        if (!top) {
            add(n.frame.origin);
            add(std::uint64_t(n.shadows.size()));
            for (const auto& s : n.shadows)
                add(s);
        }
        add(n.frame.size);
        add(int(n.content.index()));
        if (auto* r = std::get_if<RectShape>(&n.content)) add(r->cornerRadius);
        if (auto* p = std::get_if<PathShape>(&n.content)) add(p->path);
        if (auto* i = std::get_if<ImageContent>(&n.content)) {
            add(std::uint64_t(reinterpret_cast<std::uintptr_t>(i->image.data())));
            add(i->image.pixelWidth()), add(i->image.pixelHeight()), add(i->image.size());
        }
        if (auto* t = std::get_if<TextContent>(&n.content)) {
            add(std::string_view(t->run.text)), add(t->run.font.size), add(int(t->run.font.weight));
            add(t->run.color), add(t->run.lineHeight), add(int(t->run.align)), add(t->run.wraps);
        }
        if (auto* y = std::get_if<SymbolContent>(&n.content)) {
            add(std::string_view(y->name)), add(y->pointSize), add(int(y->weight));
            for (const auto& c : y->palette)
                add(c);
        }
        add(n.paint.fill), add(n.paint.stroke), add(int(n.paint.fillRule)), add(n.paint.gradient);
        add(n.opacity), add(n.clipsToFrame), add(n.clip), add(n.transform);
        add(std::uint64_t(n.mask.size()));
        for (const auto& m : n.mask)
            add(m, false);
        add(std::uint64_t(n.children.size()));
        for (const auto& c : n.children)
            add(c, false);
    }
};

// Whether a kept node (`kept`, stored without its frame's origin, name and shadows) draws what `node`
// draws.
bool drawsTheSame(const Node& kept, const Node& node) {
    return kept.frame.size == node.frame.size && kept.content == node.content && kept.paint == node.paint &&
           kept.opacity == node.opacity && kept.clipsToFrame == node.clipsToFrame && kept.clip == node.clip &&
           kept.transform == node.transform && kept.mask == node.mask && kept.children == node.children;
}

bool sameGrid(const cairo_matrix_t& a, const cairo_matrix_t& b) {
    return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 && a.y0 == b.y0;
}

} // namespace

struct RenderCache::Store {
    std::size_t budget = defaultBudget;
    std::uint64_t tick = 0; // one per render
    std::vector<std::shared_ptr<Drawing>> drawings;
    std::uint64_t reused = 0, made = 0;

    static std::uint64_t keyOf(const Node& node, const cairo_matrix_t& grid, double scale) {
        Hasher h;
        h.add(node, true);
        h.add(grid.xx), h.add(grid.yx), h.add(grid.xy), h.add(grid.yy), h.add(grid.x0), h.add(grid.y0);
        h.add(scale);
        return h.h;
    }

    std::shared_ptr<Drawing> find(const Node& node, const cairo_matrix_t& grid, double scale) {
        const std::uint64_t key = keyOf(node, grid, scale);
        for (const auto& d : drawings)
            if (d->hash == key && d->scale == scale && sameGrid(d->grid, grid) &&
                drawsTheSame(d->node, node)) {
                d->lastUse = tick;
                ++reused;
                return d;
            }
        return nullptr;
    }

    void keep(const Node& node, const std::shared_ptr<Drawing>& d) {
        ++made;
        d->node = node;
        d->node.name.clear();
        d->node.shadows.clear();
        d->node.frame.origin = {};
        d->hash = keyOf(node, d->grid, d->scale);
        d->lastUse = tick;
        drawings.push_back(d);
    }

    std::size_t bytes() const {
        std::size_t n = 0;
        for (const auto& d : drawings)
            n += d->bytes();
        return n;
    }

    // Drops the least recently used drawings until the rest fit the budget (and are few enough that
    // looking one up stays cheap).
    void trim() {
        constexpr std::size_t mostDrawings = 256;
        std::size_t total = bytes();
        while ((total > budget || drawings.size() > mostDrawings) && !drawings.empty()) {
            auto oldest =
                std::min_element(drawings.begin(), drawings.end(),
                                 [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
            total -= (*oldest)->bytes();
            drawings.erase(oldest);
        }
    }
};

namespace {

struct Renderer {
    double scale = 1;
    RenderCache::Store* cache = nullptr;

    void draw(cairo_t* cr, const Node& node) {
        if (!(node.opacity > 0)) return;
        Rect frame = node.frame.standardized();
        cairo_save(cr);
        cairo_translate(cr, frame.origin.x, frame.origin.y);
        if (node.transform) {
            const Affine& t = *node.transform;
            cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
            cairo_transform(cr, &m);
        }
        if (node.shadows.empty())
            drawBody(cr, node);
        else
            drawShadowed(cr, node);
        cairo_restore(cr);
    }

    // The node in its own coordinates: clip, content, children, mask and opacity.
    void drawBody(cairo_t* cr, const Node& node) {
        double w = node.frame.width(), h = node.frame.height();
        bool masked = !node.mask.empty();
        bool faded = node.opacity < 1;
        if (masked || faded) {
            // A group is as large as the clip: keep it to what the node can draw.
            Rect extent = localExtent(node, false);
            cairo_save(cr);
            cairo_rectangle(cr, extent.minX(), extent.minY(), extent.width(), extent.height());
            cairo_clip(cr);
            cairo_push_group(cr);
        }
        cairo_save(cr);
        if (node.clipsToFrame) {
            double radius = 0;
            if (auto* r = std::get_if<RectShape>(&node.content)) radius = r->cornerRadius;
            appendPath(cr, Path::roundedRect({0, 0, w, h}, radius));
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_clip(cr);
        }
        if (node.clip) {
            appendPath(cr, *node.clip);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_clip(cr);
        }
        if (auto* r = std::get_if<RectShape>(&node.content)) {
            paintPath(cr, Path::roundedRect({0, 0, w, h}, r->cornerRadius), node.paint, w, h);
        } else if (auto* p = std::get_if<PathShape>(&node.content)) {
            paintPath(cr, p->path, node.paint, w, h);
        } else if (auto* i = std::get_if<ImageContent>(&node.content)) {
            drawImage(cr, i->image, w, h);
        } else if (auto* t = std::get_if<TextContent>(&node.content)) {
            drawText(cr, t->run, {w, h});
        } else if (auto* s = std::get_if<SymbolContent>(&node.content)) {
            drawSymbol(cr, *s, w, h, scale);
        }
        for (const auto& child : node.children)
            draw(cr, child);
        cairo_restore(cr);
        if (masked) {
            cairo_pattern_t* body = cairo_pop_group(cr);
            cairo_push_group(cr);
            for (const auto& m : node.mask)
                draw(cr, m);
            cairo_pattern_t* mask = cairo_pop_group(cr);
            if (faded) cairo_push_group(cr);
            cairo_set_source(cr, body);
            cairo_mask(cr, mask);
            cairo_pattern_destroy(mask);
            cairo_pattern_destroy(body);
        }
        if (faded) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, std::min(node.opacity, 1.0));
        }
        if (masked || faded) cairo_restore(cr);
    }

    // Draws the body into a picture of its own, then each shadow's blurred mask in the shadow's colour,
    // then the body over them. With a cache, a body and masks drawn before on the same pixel grid are
    // taken from it.
    void drawShadowed(cairo_t* cr, const Node& node) {
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        // The whole-pixel part of the node's position is split off: moved by whole pixels, a drawing
        // has the same pixels, so it is drawn relative to (ix, iy) on a grid that keeps only the rest.
        const double ix = std::floor(matrix.x0), iy = std::floor(matrix.y0);
        if (!(std::abs(ix) < 1 << 28 && std::abs(iy) < 1 << 28)) return; // nowhere near the canvas
        cairo_matrix_t grid = matrix;
        grid.x0 -= ix, grid.y0 -= iy;
        const double deviceScale = std::sqrt(std::abs(matrix.xx * matrix.yy - matrix.xy * matrix.yx));

        auto full = pixelBounds(localExtent(node, false), grid);
        if (!full) return;
        // What can show: the clip, in the same pixels, widened by the reach of every shadow.
        double cx0, cy0, cx1, cy1;
        cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
        double margin = 8;
        for (const auto& sh : node.shadows) {
            double ox = sh.offset.x, oy = sh.offset.y;
            cairo_user_to_device_distance(cr, &ox, &oy);
            margin = std::max(margin, 2.0 * shadowReach(sh, deviceScale) + std::abs(ox) + std::abs(oy) + 8);
        }
        auto visible = pixelBounds({cx0, cy0, cx1 - cx0, cy1 - cy0}, matrix);
        if (!visible) return;
        PixelRect shown = visible->offsetBy(-int(ix), -int(iy)).grownBy(int(std::ceil(margin)));
        // A drawing far larger than what shows (a long list scrolled inside a small clip) is drawn only
        // where it can show, and not kept.
        PixelRect region = *full;
        bool whole = region.within(shown) || (region.area() <= std::max<double>(4 * shown.area(), 1 << 20) &&
                                              region.w <= Image::maxSide && region.h <= Image::maxSide);
        if (!whole) {
            auto cut = region.intersection(shown);
            if (!cut) return;
            region = *cut;
        }
        if (region.w > Image::maxSide * 2 || region.h > Image::maxSide * 2) return;

        RenderCache::Store* store = whole ? cache : nullptr;
        std::shared_ptr<Drawing> drawing = store ? store->find(node, grid, scale) : nullptr;
        if (!drawing) {
            drawing = std::make_shared<Drawing>();
            drawing->grid = grid;
            drawing->scale = scale;
            drawing->rect = region;
            drawing->body =
                cairo::SurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, region.w, region.h));
            if (cairo_surface_status(drawing->body.get()) != CAIRO_STATUS_SUCCESS) return;
            cairo_surface_set_device_offset(drawing->body.get(), -region.x, -region.y);
            {
                cairo::ContextPtr bc(cairo_create(drawing->body.get()));
                cairo_set_matrix(bc.get(), &grid);
                drawBody(bc.get(), node);
            }
            cairo_surface_flush(drawing->body.get());
            cairo_surface_set_device_offset(drawing->body.get(), 0, 0);
            if (store) store->keep(node, drawing);
        }
        for (const auto& sh : node.shadows) {
            const Drawing::Mask* mask = drawing->mask(sh, deviceScale, store ? &store->reused : nullptr,
                                                      store ? &store->made : nullptr);
            if (!mask) continue;
            double ox = sh.offset.x, oy = sh.offset.y;
            cairo_user_to_device_distance(cr, &ox, &oy);
            cairo_save(cr);
            cairo_identity_matrix(cr);
            setColor(cr, sh.color);
            cairo_mask_surface(cr, mask->alpha.get(), ix + mask->rect.x + ox, iy + mask->rect.y + oy);
            cairo_restore(cr);
        }
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, drawing->body.get(), ix + drawing->rect.x, iy + drawing->rect.y);
        cairo_paint(cr);
        cairo_restore(cr);
        if (store) store->trim();
    }
};

} // namespace

void drawNode(cairo_t* cr, const Node& node, double scale) {
    Renderer r{scale};
    r.draw(cr, node);
}

RenderCache::RenderCache(std::size_t byteBudget) : store_(std::make_unique<Store>()) {
    store_->budget = byteBudget;
}

RenderCache::~RenderCache() = default;

RenderCache::Counts RenderCache::counts() const {
    Counts c;
    c.drawings = store_->drawings.size();
    for (const auto& d : store_->drawings)
        c.masks += d->masks.size();
    c.bytes = store_->bytes();
    c.reused = store_->reused;
    c.made = store_->made;
    return c;
}

void RenderCache::clear() {
    store_->drawings.clear();
}

std::optional<Image> render(const DisplayList& list, double scale, std::optional<Color> background,
                            RenderCache* cache) {
    if (!(scale > 0) || !(list.size.width > 0) || !(list.size.height > 0)) return std::nullopt;
    double pw = std::ceil(list.size.width * scale), ph = std::ceil(list.size.height * scale);
    if (!(pw >= 1 && pw <= Image::maxSide) || !(ph >= 1 && ph <= Image::maxSide)) return std::nullopt;
    int w = int(pw), h = int(ph);
    // Cairo draws straight into the buffer the image will own (cleared, as a new surface is), and the
    // pixels are reordered in place afterwards: one buffer for the whole render.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    {
        cairo::SurfacePtr surface(
            cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, w, h, w * 4));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
        cairo::ContextPtr cr(cairo_create(surface.get()));
        if (background) {
            setColor(cr.get(), *background);
            cairo_paint(cr.get());
        }
        cairo_scale(cr.get(), scale, scale);
        Renderer r{scale, cache ? &cache->store() : nullptr};
        if (r.cache) ++r.cache->tick;
        for (const auto& node : list.nodes)
            r.draw(cr.get(), node);
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
        cr.reset();
        cairo_surface_finish(surface.get());
    }
    cairo::toRGBA(pixels.data(), pixels.data(), pixels.size() / 4);
    auto image = Image::fromRGBA(w, h, std::move(pixels));
    if (!image) return std::nullopt;
    image->setSize(list.size);
    return image;
}

bool renderPNG(const DisplayList& list, const std::string& path, double scale,
               std::optional<Color> background) {
    auto image = render(list, scale, background);
    return image && image->writePNG(path);
}

} // namespace platform::gfx
