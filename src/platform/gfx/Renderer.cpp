#include "platform/gfx/Renderer.h"

#include "platform/gfx/CairoBridge.h"

#include <algorithm>
#include <cmath>

namespace platform::gfx {

namespace {

void setColor(cairo_t* cr, const Color& c) {
    auto clamp = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
    cairo_set_source_rgba(cr, clamp(c.red), clamp(c.green), clamp(c.blue), clamp(c.alpha));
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

void paintPath(cairo_t* cr, const Path& path, const Paint& paint) {
    if (!paint.fill && !paint.stroke) return;
    appendPath(cr, path);
    cairo_set_fill_rule(cr, paint.fillRule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                : CAIRO_FILL_RULE_WINDING);
    if (paint.fill) {
        setColor(cr, *paint.fill);
        if (paint.stroke)
            cairo_fill_preserve(cr);
        else
            cairo_fill(cr);
    }
    if (paint.stroke && paint.stroke->width > 0) {
        setColor(cr, paint.stroke->color);
        cairo_set_line_width(cr, paint.stroke->width);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
}

void drawImage(cairo_t* cr, const Image& image, double width, double height) {
    auto surface = cairo::surfaceOf(image);
    if (!surface || width <= 0 || height <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_scale(cr, width / image.pixelWidth(), height / image.pixelHeight());
    cairo_set_source_surface(cr, surface.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_fill(cr);
    cairo_restore(cr);
}

void draw(cairo_t* cr, const Node& node) {
    if (!(node.opacity > 0)) return;
    Rect frame = node.frame.standardized();
    double w = frame.width(), h = frame.height();
    cairo_save(cr);
    cairo_translate(cr, frame.origin.x, frame.origin.y);
    bool group = node.opacity < 1;
    if (group) cairo_push_group(cr);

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
        paintPath(cr, Path::roundedRect({0, 0, w, h}, r->cornerRadius), node.paint);
    } else if (auto* p = std::get_if<PathShape>(&node.content)) {
        paintPath(cr, p->path, node.paint);
    } else if (auto* i = std::get_if<ImageContent>(&node.content)) {
        drawImage(cr, i->image, w, h);
    }
    for (const auto& child : node.children)
        draw(cr, child);

    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, std::min(node.opacity, 1.0));
    }
    cairo_restore(cr);
}

} // namespace

std::optional<Image> render(const DisplayList& list, double scale, std::optional<Color> background) {
    if (!(scale > 0) || !(list.size.width > 0) || !(list.size.height > 0)) return std::nullopt;
    double pw = std::ceil(list.size.width * scale), ph = std::ceil(list.size.height * scale);
    if (!(pw <= Image::maxSide) || !(ph <= Image::maxSide)) return std::nullopt;
    auto surface = cairo::newSurface(int(pw), int(ph));
    if (!surface) return std::nullopt;
    cairo::ContextPtr cr(cairo_create(surface.get()));
    if (background) {
        setColor(cr.get(), *background);
        cairo_paint(cr.get());
    }
    cairo_scale(cr.get(), scale, scale);
    for (const auto& node : list.nodes)
        draw(cr.get(), node);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    cr.reset();
    return cairo::imageOf(surface.get(), list.size);
}

bool renderPNG(const DisplayList& list, const std::string& path, double scale,
               std::optional<Color> background) {
    auto image = render(list, scale, background);
    return image && image->writePNG(path);
}

} // namespace platform::gfx
