#include "platform/gfx/Renderer.h"

#include "platform/gfx/Blur.h"
#include "platform/gfx/CairoBridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

struct Renderer {
    double scale = 1;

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

    // Draws the body into a surface of its own, then each shadow under it, then the body.
    void drawShadowed(cairo_t* cr, const Node& node) {
        double pad = 0;
        for (const auto& s : node.shadows)
            pad =
                std::max(pad, 2 * std::abs(s.radius) + std::max(std::abs(s.offset.x), std::abs(s.offset.y)));
        Rect local = localExtent(node, false).insetBy(-pad, -pad);
        for (const auto& s : node.shadows)
            if (s.path && s.path->bounds()) local = unite(local, s.path->bounds()->insetBy(-pad, -pad));
        double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
        Point corners[4] = {{local.minX(), local.minY()},
                            {local.maxX(), local.minY()},
                            {local.minX(), local.maxY()},
                            {local.maxX(), local.maxY()}};
        for (auto p : corners) {
            cairo_user_to_device(cr, &p.x, &p.y);
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        // Keep to the part of the canvas that can show.
        double cx0, cy0, cx1, cy1;
        cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
        double dx0 = cx0, dy0 = cy0, dx1 = cx1, dy1 = cy1;
        Point clipCorners[4] = {{cx0, cy0}, {cx1, cy0}, {cx0, cy1}, {cx1, cy1}};
        dx0 = dy0 = 1e18, dx1 = dy1 = -1e18;
        for (auto p : clipCorners) {
            cairo_user_to_device(cr, &p.x, &p.y);
            dx0 = std::min(dx0, p.x), dy0 = std::min(dy0, p.y), dx1 = std::max(dx1, p.x),
            dy1 = std::max(dy1, p.y);
        }
        double maxPad = pad * scale * 3 + 8;
        x0 = std::floor(std::max(x0, dx0 - maxPad)), y0 = std::floor(std::max(y0, dy0 - maxPad));
        x1 = std::ceil(std::min(x1, dx1 + maxPad)), y1 = std::ceil(std::min(y1, dy1 + maxPad));
        if (!(x1 > x0 && y1 > y0) || x1 - x0 > Image::maxSide * 2 || y1 - y0 > Image::maxSide * 2) return;
        int w = int(x1 - x0), h = int(y1 - y0);

        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        cairo::SurfacePtr body(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        if (cairo_surface_status(body.get()) != CAIRO_STATUS_SUCCESS) return;
        cairo_surface_set_device_offset(body.get(), -x0, -y0);
        {
            cairo::ContextPtr bc(cairo_create(body.get()));
            cairo_set_matrix(bc.get(), &matrix);
            drawBody(bc.get(), node);
        }
        // From here on both surfaces are addressed in their own pixels, placed at (x0, y0) of the device.
        cairo_surface_flush(body.get());
        cairo_surface_set_device_offset(body.get(), 0, 0);
        double deviceScale = std::sqrt(std::abs(matrix.xx * matrix.yy - matrix.xy * matrix.yx));
        for (const auto& s : node.shadows) {
            // A wide blur is computed on a plane reduced by `f` on each side and stretched back when
            // drawn: the picture is soft anyway, and the work shrinks by f².
            double sigma = std::abs(s.radius) / 2 * deviceScale;
            int f = blurReduction(sigma);
            int aw = (w + f - 1) / f, ah = (h + f - 1) / f;
            cairo::SurfacePtr alpha(cairo_image_surface_create(CAIRO_FORMAT_A8, aw, ah));
            if (cairo_surface_status(alpha.get()) != CAIRO_STATUS_SUCCESS) continue;
            if (s.path) {
                cairo::ContextPtr ac(cairo_create(alpha.get()));
                cairo_scale(ac.get(), 1.0 / f, 1.0 / f);
                cairo_translate(ac.get(), -x0, -y0);
                cairo_transform(ac.get(), &matrix);
                appendPath(ac.get(), *s.path);
                cairo_set_source_rgba(ac.get(), 0, 0, 0, 1);
                cairo_fill(ac.get());
                ac.reset();
                cairo_surface_flush(alpha.get());
            } else {
                // The body's alpha, each f × f block of it averaged into one sample.
                cairo_surface_flush(alpha.get());
                const unsigned char* bodyData = cairo_image_surface_get_data(body.get());
                int bodyStride = cairo_image_surface_get_stride(body.get());
                unsigned char* plane = cairo_image_surface_get_data(alpha.get());
                int planeStride = cairo_image_surface_get_stride(alpha.get());
                for (int y = 0; y < ah; ++y)
                    for (int x = 0; x < aw; ++x) {
                        int sum = 0, count = 0;
                        for (int dy = 0; dy < f && y * f + dy < h; ++dy) {
                            const auto* row = reinterpret_cast<const std::uint32_t*>(
                                bodyData + static_cast<std::size_t>(y * f + dy) * bodyStride);
                            for (int dx = 0; dx < f && x * f + dx < w; ++dx, ++count)
                                sum += int(row[x * f + dx] >> 24);
                        }
                        plane[static_cast<std::size_t>(y) * planeStride + x] =
                            static_cast<unsigned char>(count ? (sum + count / 2) / count : 0);
                    }
            }
            blurAlpha(cairo_image_surface_get_data(alpha.get()), aw, ah,
                      cairo_image_surface_get_stride(alpha.get()), reducedSigma(sigma, f));
            cairo_surface_mark_dirty(alpha.get());
            if (f > 1) { // back to full size, so the mask composites on the fast path
                cairo::SurfacePtr full(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
                if (cairo_surface_status(full.get()) != CAIRO_STATUS_SUCCESS) continue;
                cairo_surface_flush(full.get());
                upscaleAlpha(cairo_image_surface_get_data(alpha.get()), aw, ah,
                             cairo_image_surface_get_stride(alpha.get()), f,
                             cairo_image_surface_get_data(full.get()), w, h,
                             cairo_image_surface_get_stride(full.get()));
                cairo_surface_mark_dirty(full.get());
                alpha = std::move(full);
            }
            double ox = s.offset.x, oy = s.offset.y;
            cairo_user_to_device_distance(cr, &ox, &oy);
            cairo_save(cr);
            cairo_identity_matrix(cr);
            setColor(cr, s.color);
            cairo_mask_surface(cr, alpha.get(), x0 + ox, y0 + oy);
            cairo_restore(cr);
        }
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, body.get(), x0, y0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
};

} // namespace

void drawNode(cairo_t* cr, const Node& node, double scale) {
    Renderer r{scale};
    r.draw(cr, node);
}

std::optional<Image> render(const DisplayList& list, double scale, std::optional<Color> background) {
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
        Renderer r{scale};
        for (const auto& node : list.nodes)
            r.draw(cr.get(), node);
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
        cr.reset();
        cairo_surface_finish(surface.get());
    }
    // Native-endian ARGB words to R, G, B, A bytes.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        std::uint32_t p;
        std::memcpy(&p, &pixels[i], 4);
        pixels[i] = std::uint8_t(p >> 16);
        pixels[i + 1] = std::uint8_t(p >> 8);
        pixels[i + 2] = std::uint8_t(p);
        pixels[i + 3] = std::uint8_t(p >> 24);
    }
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
