// The simulated screen as a picture: the desktop, the applications' windows
// drawn from their accessibility trees, this application's panels, the menu
// bar with its status items, open menus and the cursor.

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <tuple>

#include "platform/gfx/CairoBridge.h"
#include "platform/gfx/Renderer.h"
#include "platform/log.h"
#include "platform/loop/Clock.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/ShellState.h"
#include "platform/sim/State.h"

namespace platform::sim {

namespace {

// Straight, not premultiplied, components from 0 to 1, as Cairo's source colours take them. Alpha
// defaults to opaque, so a three-number initialiser is enough for a solid colour.
struct Rgba {
    double r, g, b, a = 1;
};

void set(cairo_t* cr, Rgba c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// Adds a closed outline to the current path and paints nothing, so the caller can fill, stroke or
// clip it, or add a second outline first, as shadow() does. The new sub-path keeps Cairo from
// joining an earlier current point to the first arc with a line.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // The corners can take at most half of the shorter side: a 24 by 11 box with radius 20 gets
    // 5.5. The outer maximum keeps the radius from going negative when a side does.
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void fillRounded(cairo_t* cr, gfx::Rect r, double radius, Rgba c) {
    roundedRect(cr, r.minX(), r.minY(), r.width(), r.height(), radius);
    set(cr, c);
    cairo_fill(cr);
}

// A soft shadow around a rounded rectangle, cast a little downwards: eight growing rings of equal
// strength that stop at the rectangle's edge, so the shadow never darkens what the window itself
// shows (a translucent menu, a panel's transparent parts) and costs only the pixels around it.
void shadow(cairo_t* cr, gfx::Rect r, double radius, double spread, double strength) {
    // The save also holds the fill rule, so the even-odd setting ends with the shadow and later
    // fills use the caller's rule again.
    cairo_save(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    set(cr, {0, 0, 0, strength / 8});
    // The rings overlap, which makes the fade: just beside the rectangle all eight cover a pixel,
    // at the outer rim only one does. With strength 0.35 each ring has alpha 0.04375, and eight of
    // them laid over each other come to about 0.30.
    for (int i = 8; i >= 1; --i) {
        const double grow = spread * i / 8;
        // The ring's outer edge holds the whole rectangle (a small ring's top would otherwise
        // fall inside it), so the even-odd fill covers exactly the part outside.
        const double top = std::min(r.minY() - grow + spread / 3, r.minY());
        // With spread 22 the largest ring reaches 22 + 7.3 = 29.3 below the rectangle but only 22
        // - 7.3 = 14.7 above it. That difference is the downward cast.
        const double bottom = r.maxY() + grow + spread / 3;
        cairo_new_path(cr);
        roundedRect(cr, r.minX() - grow, top, r.width() + 2 * grow, bottom - top, radius + grow);
        roundedRect(cr, r.minX(), r.minY(), r.width(), r.height(), radius);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

enum class Align { left, center, right };

// One line of text in the box, vertically centred, ellipsized to its width.
void text(cairo_t* cr, const std::string& s, gfx::Rect box, double size, Rgba c, bool bold = false,
          Align align = Align::left, bool wrap = false) {
    // Insets can use up a narrow box. The test also stops a negative width, which Pango would take
    // as no limit at all, so the text would run on without an ellipsis.
    if (s.empty() || box.width() <= 2) return;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    // An absolute size is not converted through a font resolution, so 13 means 13 units of the
    // picture's own coordinates, and the context's scale enlarges it along with everything else.
    // Pango counts in 1/1024 units, hence the factor.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_SEMIBOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    // The layout keeps its own copy of the description, so this one can be freed at once.
    pango_font_description_free(font);
    pango_layout_set_text(layout, s.c_str(), static_cast<int>(s.size()));
    pango_layout_set_width(layout, static_cast<int>(box.width() * PANGO_SCALE));
    if (wrap) {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        // A positive height limits the whole layout, so wrapped text ends with an ellipsis on the
        // last line that fits instead of running out of the box.
        pango_layout_set_height(layout, static_cast<int>(box.height() * PANGO_SCALE));
    } else {
        // Line breaks inside the string must not start new lines here, or a value of several lines
        // would be centred as a block and spill over its neighbours.
        pango_layout_set_single_paragraph_mode(layout, true);
    }
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, align == Align::center  ? PANGO_ALIGN_CENTER
                                       : align == Align::right ? PANGO_ALIGN_RIGHT
                                                               : PANGO_ALIGN_LEFT);
    int w = 0, h = 0;
    // Measured after font, width and wrapping are set, since each of them changes the height. Text
    // 16 high in a box 28 high starts 6 below the box's top; wrapped text starts at the top
    // itself.
    pango_layout_get_pixel_size(layout, &w, &h);
    double y = wrap ? box.minY() : box.minY() + (box.height() - h) / 2;
    set(cr, c);
    cairo_move_to(cr, box.minX(), y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// An image drawn into a box (stretched).
// A template picture: its alpha painted in one colour.
void templateImage(cairo_t* cr, const gfx::Image& img, gfx::Rect box, Rgba colour) {
    auto surface = gfx::cairo::surfaceOf(img);
    // An empty box must not reach cairo_scale: a zero factor makes a matrix that cannot be
    // inverted, and a Cairo context keeps its first error and ignores the drawing that follows.
    if (!surface || box.width() <= 0 || box.height() <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, box.minX(), box.minY());
    // From here one unit is one pixel of the image, so painting at 0, 0 fills the box exactly: an
    // image 32 pixels wide in a box 16 wide is scaled by 0.5.
    cairo_scale(cr, box.width() / img.pixelWidth(), box.height() / img.pixelHeight());
    set(cr, colour);
    cairo_mask_surface(cr, surface.get(), 0, 0);
    cairo_restore(cr);
}

// Draws the image in its own colours, stretched to the box, with alpha applied to the image as a
// whole. A missing surface or an empty box draws nothing.
void image(cairo_t* cr, const gfx::Image& img, gfx::Rect box, double alpha = 1) {
    auto surface = gfx::cairo::surfaceOf(img);
    if (!surface || box.width() <= 0 || box.height() <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, box.minX(), box.minY());
    cairo_scale(cr, box.width() / img.pixelWidth(), box.height() / img.pixelHeight());
    cairo_set_source_surface(cr, surface.get(), 0, 0);
    // The filter belongs to the pattern that the line before has just created, so it has to be set
    // after the source and anew for each image.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// What the picture needs of one accessibility node.
struct Element {
    std::string role;
    // collect() stores it with the desktop's x; picture() then shifts it to the screen's left
    // edge. The y counts downwards.
    gfx::Rect frame;
    std::string label;
    std::string value;
    // For a tab, a row or a page's current item; drawWindow() uses it for tabs and rows.
    bool selected = false;
    bool tabContainer = false;
    bool inTabs = false; // a tab button
    bool inRow = false;
    bool inPage = false;    // inside a web area (a page's own text box, say)
    bool sidebar = false;   // a group that holds rows
    bool inSidebar = false; // drawn on a sidebar's dark ground
};

// A copy of what one window shows, taken while the desktop is locked, so that drawing it needs
// neither the lock nor the nodes.
struct Window {
    gfx::Rect frame;
    std::string title;
    bool key = false;
    // Parents come before their children, so backgrounds are painted before what lies on them.
    std::vector<Element> elements; // tree order
};

// Null when the attribute is absent or holds something other than a string. The pointer leads into
// the node itself, so callers copy the text while the desktop's lock is held.
const std::string* textAttr(const Node& n, const char* name) {
    auto it = n.attributes.find(name);
    if (it == n.attributes.end()) return nullptr;
    return std::get_if<std::string>(&it->second);
}

// Accepts a true boolean or a number that is exactly 1; a missing attribute, a string, 0.5 or 2
// counts as false.
bool truthy(const Node& n, const char* name) {
    auto it = n.attributes.find(name);
    if (it == n.attributes.end()) return false;
    if (auto* b = std::get_if<bool>(&it->second)) return *b;
    if (auto* d = std::get_if<double>(&it->second)) return *d == 1;
    return false;
}

// The text a row shows: its own title or description, else the first static text inside it.
std::string rowText(const Desktop::State& st, const Node& n, int depth = 0) {
    for (const char* a : {"AXTitle", "AXDescription"})
        if (auto* s = textAttr(n, a); s && !s->empty()) return *s;
    // Bounds the recursion. Nodes down to depth 8 have their children searched; one at depth 9 can
    // still give its own title or description.
    if (depth > 8) return {};
    for (NodeId c : st.visibleChildren(n)) {
        const Node* child = st.node(c);
        if (!child) continue;
        // A child's value is taken before its title, whatever its role, and the search goes depth
        // first: the first child with any text in its subtree decides the label.
        if (auto* v = textAttr(*child, "AXValue"); v && !v->empty()) return *v;
        if (auto s = rowText(st, *child, depth + 1); !s.empty()) return s;
    }
    return {};
}

// Appends the visible descendants of n to w.elements, parent first; n itself is not recorded. The
// flags say what n lies inside and are handed down, because drawWindow() sees a flat list and can
// no longer ask for an ancestor. The caller must hold the desktop's lock.
void collect(const Desktop::State& st, const Node& n, Window& w, bool inTabs, bool inRow, bool inPage,
             bool inSidebar, int depth) {
    if (depth > 64) return;
    for (NodeId c : st.visibleChildren(n)) {
        const Node* child = st.node(c);
        // Leaving out a removed node leaves out its whole subtree too.
        if (!child || child->removed) continue;
        Element e;
        auto role = st.role(*child);
        e.role = role ? *role : "";
        if (auto f = st.frame(*child))
            e.frame = gfx::Rect(f->origin.x, f->origin.y, f->size.width, f->size.height);
        // The title wins; the description is used only when the title is missing or empty.
        for (const char* a : {"AXTitle", "AXDescription"})
            if (auto* s = textAttr(*child, a); s && !s->empty() && e.label.empty()) e.label = *s;
        if (auto* v = textAttr(*child, "AXValue")) e.value = *v;
        // This attribute is text and not a boolean: "page" or "true" marks the current item, while
        // "false" and an empty string do not.
        if (auto* current = textAttr(*child, "AXARIACurrent"))
            e.selected = !current->empty() && *current != "false";
        // Tabs are radio buttons, and a radio button reports its choice through its value, so a
        // value of 1 counts as selected for that role only.
        e.selected = e.selected || truthy(*child, "AXSelected") ||
                     (e.role == "AXRadioButton" && truthy(*child, "AXValue"));
        e.tabContainer = e.role == "AXTabGroup" || child->tabs;
        e.inTabs = inTabs && e.role == "AXRadioButton";
        e.inRow = inRow;
        e.inPage = inPage;
        e.inSidebar = inSidebar;
        // A row often has no title of its own, so its label is looked up in its descendants. Their
        // static texts are then skipped in drawWindow(), or the words would be painted twice.
        if (e.role == "AXRow") e.label = rowText(st, *child);
        // Only direct children count. A container whose rows sit one level deeper does not become
        // a sidebar itself; the inner container does.
        if (e.role == "AXGroup" || e.role == "AXList" || e.role == "AXOutline" || e.role == "AXScrollArea")
            for (NodeId k : st.visibleChildren(*child))
                if (const Node* kid = st.node(k); kid && st.role(*kid) == std::optional<std::string>("AXRow"))
                    e.sidebar = true;
        w.elements.push_back(e);
        // Tab membership passes only through plain groups: a radio button in a group in a tab
        // group is a tab, one in a scroll area in a tab group is not. The row, page and sidebar
        // flags, once set, hold for the whole subtree.
        collect(st, *child, w, e.tabContainer || (inTabs && e.role == "AXGroup"), inRow || e.role == "AXRow",
                inPage || e.role == "AXWebArea", inSidebar || e.sidebar, depth + 1);
    }
}

const Rgba ink{0.12, 0.12, 0.13};
const Rgba secondaryInk{0.45, 0.45, 0.47};
const Rgba accent{0.04, 0.47, 0.98};

// Paints one window from its copied elements: shadow, body and title bar first, then the elements
// in tree order, then the outline. The key window gets a wider, darker shadow, coloured buttons
// and a darker title.
void drawWindow(cairo_t* cr, const Window& w) {
    gfx::Rect f = w.frame;
    shadow(cr, f, 10, w.key ? 22 : 14, w.key ? 0.35 : 0.22);
    fillRounded(cr, f, 10, {0.98, 0.98, 0.98});
    cairo_save(cr);
    // Clipping to the rounded outline keeps the title bar's square corners, and elements larger
    // than the window, inside the window's shape.
    roundedRect(cr, f.minX(), f.minY(), f.width(), f.height(), 10);
    cairo_clip(cr);
    // Title bar with its three buttons and the title.
    set(cr, {0.93, 0.93, 0.94});
    cairo_rectangle(cr, f.minX(), f.minY(), f.width(), 28);
    cairo_fill(cr);
    const Rgba lights[] = {{1.0, 0.37, 0.34}, {1.0, 0.74, 0.18}, {0.16, 0.79, 0.25}};
    for (int i = 0; i < 3; ++i) {
        // The centres lie 14, 34 and 54 from the left edge. Each circle is filled before the next
        // starts, since each has its own colour.
        cairo_arc(cr, f.minX() + 14 + 20 * i, f.minY() + 14, 6, 0, 2 * M_PI);
        set(cr, w.key ? lights[i] : Rgba{0.8, 0.8, 0.8});
        cairo_fill(cr);
    }
    // The last button ends 60 from the left. Leaving 80 free on both sides keeps the title clear
    // of it and still centred on the whole window.
    text(cr, w.title, gfx::Rect(f.minX() + 80, f.minY(), f.width() - 160, 28), 13, w.key ? ink : secondaryInk,
         true, Align::center);

    // The first matching branch decides, so the order matters: the structural flags are tested
    // before most roles, and a tab group that also holds rows is painted as a tab strip. An
    // element that matches no branch paints nothing, but its children are in the list on their
    // own.
    for (const auto& e : w.elements) {
        gfx::Rect r = e.frame;
        if (r.width() <= 0 || r.height() <= 0) continue;
        if (e.tabContainer) {
            set(cr, {0.86, 0.87, 0.89});
            cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
            cairo_fill(cr);
        } else if (e.inTabs) {
            if (e.selected) {
                fillRounded(cr, r.insetBy(1, 2), 7, {1, 1, 1});
            } else {
                set(cr, {0.7, 0.7, 0.72});
                // An unselected tab has only a thin divider at its right edge, shortened by 9 at
                // both ends: in a tab 28 high it is 10 high.
                cairo_rectangle(cr, r.maxX() - 1, r.minY() + 9, 1, r.height() - 18);
                cairo_fill(cr);
            }
            text(cr, e.label.empty() ? e.value : e.label, r.insetBy(12, 0), 12,
                 e.selected ? ink : secondaryInk);
        } else if (e.role == "AXWebArea") {
            set(cr, {1, 1, 1});
            cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
            cairo_fill(cr);
        } else if (e.sidebar) {
            set(cr, {0.24, 0.10, 0.27});
            cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
            cairo_fill(cr);
        } else if (e.role == "AXRow") {
            // The sidebar's ground was painted by its container earlier in the list, so an
            // unselected row adds only its text.
            if (e.selected) fillRounded(cr, r.insetBy(6, 1), 6, {0.07, 0.39, 0.64});
            text(cr, "# " + e.label, r.insetBy(16, 0), 13,
                 e.selected ? Rgba{1, 1, 1} : Rgba{0.85, 0.8, 0.87});
        } else if (e.role == "AXTextField" || e.role == "AXComboBox" || e.role == "AXSearchField" ||
                   (e.role == "AXTextArea" && e.inPage)) {
            // A field, or a page's own text box (a messenger's message box): light, with its
            // placeholder while empty. A text area of the window itself is a terminal's.
            fillRounded(cr, r, 7, {0.78, 0.78, 0.8});
            // Two fills make the border: the grey shape shows as an edge one unit wide around the
            // white one.
            fillRounded(cr, r.insetBy(1, 1), 6, {1, 1, 1});
            text(cr, e.value.empty() ? e.label : e.value, r.insetBy(10, 0), 13,
                 e.value.empty() ? secondaryInk : ink);
        } else if (e.role == "AXTextArea") {
            set(cr, {0.13, 0.14, 0.16});
            cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
            cairo_fill(cr);
            text(cr, e.value, r.insetBy(10, 8), 12, {0.85, 0.9, 0.85}, false, Align::left, true);
        } else if (e.role == "AXStaticText" && !e.inRow) {
            // A box higher than 24 is taken to hold several lines, so its text wraps from the top;
            // a lower one gets a single centred line.
            text(cr, e.value.empty() ? e.label : e.value, r, 13, ink, false, Align::left, r.height() > 24);
        } else if (e.role == "AXHeading") {
            text(cr, e.label, r, 17, e.inSidebar ? Rgba{0.95, 0.92, 0.96} : ink, true);
        } else if (e.role == "AXButton" && !e.label.empty() && !e.inTabs && r.width() > 30) {
            fillRounded(cr, r, 6, {0.9, 0.9, 0.92});
            text(cr, e.label, r.insetBy(6, 0), 12, ink, false, Align::center);
        } else if (e.role == "AXLink") {
            text(cr, e.label, r, 13, accent);
        }
    }
    // The clip must be gone before the outline is stroked, or its antialiased edge would be cut a
    // second time.
    cairo_restore(cr);
    // A line one unit wide is centred on its path. Moved in by half a unit, it fills one whole
    // pixel row at scale 1 and stays within the frame, instead of blurring across two.
    roundedRect(cr, f.minX() + 0.5, f.minY() + 0.5, f.width() - 1, f.height() - 1, 10);
    set(cr, {0, 0, 0, 0.18});
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Two overlapping circles in a single path form the body, so they are filled as one shape without
// a seam.
void apple(cairo_t* cr, double x, double y) {
    set(cr, {0.1, 0.1, 0.1});
    cairo_arc(cr, x - 3, y + 2, 5, 0, 2 * M_PI);
    cairo_arc(cr, x + 3, y + 2, 5, 0, 2 * M_PI);
    cairo_fill(cr);
    // The leaf is a circle of radius 3 turned and flattened to half its height. Cairo stores path
    // points already transformed, so the matrix can be restored before the fill and the shape
    // stays.
    cairo_save(cr);
    cairo_translate(cr, x + 1.5, y - 5.5);
    cairo_rotate(cr, -0.6);
    cairo_scale(cr, 1, 0.5);
    cairo_arc(cr, 0, 0, 3, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_fill(cr);
}

// Draws the cursor so that its hot spot, not its corner, falls on p: a hot spot at 5, 0 moves the
// drawing 5 to the left. Cursors other than the two hands get the arrow.
void pointer(cairo_t* cr, gfx::Point p, const ui::Cursor& cursor) {
    cairo_save(cr);
    cairo_translate(cr, p.x - cursor.hotSpot().x, p.y - cursor.hotSpot().y);
    cairo_new_path(cr);
    if (cursor.name() == "pointingHand" || cursor.name() == "closedHand") {
        // A hand: the raised finger, the palm and the folded fingers.
        roundedRect(cr, 3, 0, 5, 11, 2.5);
        roundedRect(cr, 2, 7, 13, 10, 4);
        roundedRect(cr, 8, 5.5, 4, 6, 2);
        roundedRect(cr, 11, 6.5, 4, 6, 2);
    } else {
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, 0, 17);
        cairo_line_to(cr, 4.5, 13);
        cairo_line_to(cr, 7.5, 19.5);
        cairo_line_to(cr, 10, 18.5);
        cairo_line_to(cr, 7, 12);
        cairo_line_to(cr, 12.5, 12);
        cairo_close_path(cr);
    }
    set(cr, cursor.name() == "pointingHand" || cursor.name() == "closedHand" ? Rgba{1, 1, 1} : Rgba{0, 0, 0});
    // The path is kept for the stroke that follows, which gives the shape a contrasting edge, so
    // it stays visible on light and dark grounds.
    cairo_fill_preserve(cr);
    set(cr, cursor.name() == "pointingHand" || cursor.name() == "closedHand" ? Rgba{0, 0, 0} : Rgba{1, 1, 1});
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    if (cursor.name() == "disappearingItem") {
        // The arrow's puff of smoke: what is dropped here vanishes.
        cairo_new_path(cr);
        // Each circle starts a sub-path of its own, or the stroke would also show lines running
        // from one circle to the next.
        for (const auto& [cx, cy, r] : {std::tuple{12.0, 19.0, 3.5}, {17.0, 17.0, 4.5}, {21.5, 20.0, 3.5}}) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        }
        set(cr, Rgba{1, 1, 1});
        cairo_fill_preserve(cr);
        set(cr, Rgba{0, 0, 0});
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

} // namespace

// Paints from back to front onto a new surface: wallpaper, application windows, panels, menu bar,
// open menus, cursor. Coordinates are the screen's points; scale sets how many pixels each point
// gets. No value comes back when there is no screen, the scale is not positive or a needed surface
// cannot be made.
std::optional<gfx::Image> Shell::picture(double scale) {
    auto& d = *d_;
    // Written as a negation so that a NaN scale, for which each comparison is false, is turned
    // away as well.
    if (d.screens.empty() || !(scale > 0)) return std::nullopt;
    const ui::Screen& screen = d.screens.front();
    gfx::Rect F = screen.frame;
    // Rounded to whole pixels: a screen 1366 wide at scale 1.5 gives 2049.
    int pw = static_cast<int>(std::lround(F.width() * scale)),
        ph = static_cast<int>(std::lround(F.height() * scale));
    if (pw < 1 || ph < 1 || pw > gfx::Image::maxSide || ph > gfx::Image::maxSide) return std::nullopt;
    auto surface = gfx::cairo::newSurface(pw, ph);
    if (!surface) return std::nullopt;
    gfx::cairo::ContextPtr context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    cairo_scale(cr, scale, scale);
    // Screen coordinates (y up) to the picture's (y down from the screen's top).
    auto toCanvas = [&](gfx::Rect r) {
        // The top edge comes from the rectangle's maxY: on a screen from 0 to 900, a panel
        // spanning y 100 to 300 starts 600 below the picture's top.
        return gfx::Rect(r.minX() - F.minX(), F.maxY() - r.maxY(), r.width(), r.height());
    };

    // The desktop picture: a gradient over the whole screen, drawn once per pixel size.
    cairo_surface_t* wall = d.wallpaper.get();
    // The wallpaper is kept between calls, and a change of screen size or scale shows as a
    // different pixel size. Replacing it frees the old surface, so wall has to be taken again
    // afterwards.
    if (!wall || cairo_image_surface_get_width(wall) != pw || cairo_image_surface_get_height(wall) != ph) {
        d.wallpaper = gfx::cairo::newSurface(pw, ph);
        if (!d.wallpaper) return std::nullopt;
        gfx::cairo::ContextPtr paint(cairo_create(d.wallpaper.get()));
        cairo_scale(paint.get(), scale, scale);
        cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, F.width(), F.height());
        cairo_pattern_add_color_stop_rgb(sky, 0, 0.16, 0.27, 0.55);
        cairo_pattern_add_color_stop_rgb(sky, 0.55, 0.42, 0.33, 0.66);
        cairo_pattern_add_color_stop_rgb(sky, 1, 0.93, 0.55, 0.47);
        cairo_set_source(paint.get(), sky);
        cairo_paint(paint.get());
        cairo_pattern_destroy(sky);
        cairo_surface_flush(d.wallpaper.get());
        wall = d.wallpaper.get();
    }
    // The wallpaper already has the final pixel size, so it is copied one to one with the scale
    // switched off. The source operator replaces the pixels instead of blending them.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, wall, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);

    // The applications' windows, back to front.
    std::vector<Window> windows;
    std::string frontName;
    {
        // Held only while the windows are copied. The node and application pointers are not used
        // after this block, and the slower drawing runs without the lock.
        std::lock_guard lock(d.desktop.state_->mutex);
        const auto& st = *d.desktop.state_;
        // The order lists the frontmost window first, so it is walked backwards to let nearer
        // windows cover those behind.
        for (auto it = st.zOrder.rbegin(); it != st.zOrder.rend(); ++it) {
            const Node* n = st.node(*it);
            if (!n || n->removed || !st.onScreen(*n)) continue;
            const App* app = st.appOf(*n);
            if (!app || app->hidden || app->terminated) continue;
            Window w;
            if (auto f = st.frame(*n))
                w.frame = gfx::Rect(f->origin.x - F.minX(), f->origin.y, f->size.width, f->size.height);
            if (auto* t = textAttr(*n, "AXTitle")) w.title = *t;
            // Both conditions are needed: each application can have a focused window, but only the
            // front application's one is drawn as key.
            w.key = app->pid == st.front && app->focusedWindow == n->id;
            collect(st, *n, w, false, false, false, false, 0);
            for (auto& e : w.elements)
                e.frame = e.frame.offsetBy(-F.minX(), 0);
            windows.push_back(std::move(w));
        }
        // Read from the front application and not from a window, so the menu bar names it even
        // when none of its windows is on the screen.
        if (const App* front = st.liveApp(st.front); front && front->description.name)
            frontName = *front->description.name;
    }
    for (const auto& w : windows)
        drawWindow(cr, w);

    // This application's panels, back to front, drawn by their own content.
    auto panels = d.ordered();
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        auto& p = *it;
        gfx::Rect r = toCanvas(p->frame());
        // Fully transparent and empty panels are left out before their content is asked to draw.
        if (p->alpha() <= 0 || r.isEmpty()) continue;
        if (p->hasShadow()) shadow(cr, r, 10, 12, 0.3 * p->alpha());
        if (p->isOpaque() || p->backgroundColor()) {
            // An opaque panel without a colour of its own gets light grey, so the windows behind
            // it do not show through.
            auto bg = p->backgroundColor().value_or(gfx::Color{0.95, 0.95, 0.95, 1});
            set(cr, {bg.red, bg.green, bg.blue, bg.alpha * p->alpha()});
            cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
            cairo_fill(cr);
        }
        if (auto content = p->content()) {
            // The content is rendered to an image of its own and then blended once with the
            // panel's alpha. Fading each shape separately would let overlapping shapes show
            // through each other.
            gfx::DisplayList list;
            list.size = r.size;
            list.add(content->draw(r.size));
            if (auto img = gfx::render(list, scale)) image(cr, *img, r, p->alpha());
        }
    }

    // The menu bar.
    set(cr, {0.96, 0.96, 0.97, 0.82});
    cairo_rectangle(cr, 0, 0, F.width(), menuBarHeight);
    cairo_fill(cr);
    apple(cr, 20, 12);
    double x = 40;
    std::vector<std::string> titles{
        frontName.empty() ? std::string("Finder") : frontName, "File", "Edit", "View", "Window", "Help"};
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Measured with the size and weight it is drawn in, the first title being bold. The extra
        // 20 is the gap: a first title 50 wide puts the next one at 40 + 70 = 110.
        double w = shell::textWidth(titles[i], 13, i == 0) + 20;
        text(cr, titles[i], gfx::Rect(x, 0, w, menuBarHeight), 13, ink, i == 0);
        x += w;
    }
    // The system's own items at the right end: the clock, a battery and the controls.
    {
        // Uses the loop's clock, so virtual time shows here too, and UTC, so the picture does not
        // depend on the machine's time zone.
        std::time_t now = static_cast<std::time_t>(clock::now());
        std::tm tm{};
        gmtime_r(&now, &tm);
        char buf[64];
        std::strftime(buf, sizeof buf, "%a %e %b  %H:%M", &tm);
        text(cr, buf, gfx::Rect(F.width() - 150, 0, 138, menuBarHeight), 13, ink, false, Align::right);
        // A fixed drawing and not a measured level: an outline 24 wide, a filling 16 wide inside
        // it and a small contact at its right.
        double bx = F.width() - 196;
        roundedRect(cr, bx, 7, 24, 11, 3);
        set(cr, ink);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        fillRounded(cr, gfx::Rect(bx + 2, 9, 16, 7), 1.5, ink);
        fillRounded(cr, gfx::Rect(bx + 25, 10.5, 1.5, 4), 0.75, ink);
        if (auto glass = gfx::symbolImage("magnifyingglass", 13, gfx::SymbolWeight::regular,
                                          gfx::Color{0.12, 0.12, 0.13, 1}, scale))
            image(cr, *glass,
                  gfx::Rect(F.width() - 226, 12 - glass->size().height / 2, glass->size().width,
                            glass->size().height));
    }
    for (auto* item : d.statusItems) {
        auto frame = shell::statusButtonFrame(d, item);
        auto* button = item->button();
        // An item without a place in the bar or without a button has nothing to draw.
        if (!frame || !button) continue;
        gfx::Rect r = toCanvas(*frame);
        if (button->isHighlighted()) fillRounded(cr, r.insetBy(0, 2), 5, {0, 0, 0, 0.12});
        if (auto& img = button->image()) {
            gfx::Size s = img->image.size();
            if (img->isTemplate) {
                // A template image is drawn in the menu bar's ink whatever its colours.
                if (auto inked = gfx::symbolImage(img->name, img->pointSize, img->weight,
                                                  gfx::Color{0.12, 0.12, 0.13, 1}, scale))
                    s = inked->size(),
                    image(cr, *inked,
                          gfx::Rect(r.midX() - s.width / 2, r.midY() - s.height / 2, s.width, s.height));
            } else {
                image(cr, img->image,
                      gfx::Rect(r.midX() - s.width / 2, r.midY() - s.height / 2, s.width, s.height));
            }
        }
    }

    // Open menus, outermost first, in the dark appearance the application's menu views are drawn for.
    const Rgba menuInk{0.93, 0.93, 0.94}, menuSecondary{0.6, 0.6, 0.62};
    for (auto* t : d.menus) {
        if (!t->open) continue;
        gfx::Rect mf = toCanvas(shell::menuFrame(*t));
        shadow(cr, mf, 7, 14, 0.35);
        fillRounded(cr, mf, 7, {0.17, 0.17, 0.18, 0.97});
        // The line width is still the 1 set for the battery's outline, so a change there also
        // changes this border.
        roundedRect(cr, mf.minX() + 0.5, mf.minY() + 0.5, mf.width() - 1, mf.height() - 1, 7);
        set(cr, {1, 1, 1, 0.18});
        cairo_stroke(cr);
        for (auto& [item, row] : shell::menuLayout(*t)) {
            gfx::Rect r = toCanvas(row);
            if (item->isSeparator()) {
                set(cr, {1, 1, 1, 0.14});
                cairo_rectangle(cr, r.minX() + 12, r.midY() - 0.5, r.width() - 24, 1);
                cairo_fill(cr);
                continue;
            }
            // A view fills its whole row and paints its own look, so the highlight, tick, title
            // and key text below are skipped for it.
            if (auto view = item->view()) {
                gfx::DisplayList list;
                list.size = r.size;
                list.add(view->draw(r.size));
                if (auto img = gfx::render(list, scale)) image(cr, *img, r);
                continue;
            }
            bool lit = item == t->highlighted;
            if (lit) fillRounded(cr, r.insetBy(5, 0), 5, accent);
            // Being disabled outweighs being highlighted: such an item keeps the grey title even
            // on the accent bar.
            Rgba c = !item->isEnabled() ? menuSecondary : lit ? Rgba{1, 1, 1} : menuInk;
            if (item->state() == ui::MenuItem::State::on) {
                if (auto& img = item->onStateImage()) {
                    // Drawn at the image's own size, 5 from the row's left and centred in its
                    // height. A template takes the title's colour, so it turns white together with
                    // a highlighted row.
                    gfx::Rect box(r.minX() + 5, r.midY() - img->size().height / 2, img->size().width,
                                  img->size().height);
                    if (item->onStateImageIsTemplate())
                        templateImage(cr, *img, box, c);
                    else
                        image(cr, *img, box);
                } else {
                    text(cr, "\u2713", gfx::Rect(r.minX() + 8, r.minY(), 14, r.height()), 13, c);
                }
            }
            // Titles start 24 in whether or not there is a tick, so they line up down the menu.
            text(cr, item->title(), gfx::Rect(r.minX() + 24, r.minY(), r.width() - 32, r.height()), 13, c);
            // An item without a shortcut needs no test here, as text() draws nothing for an empty
            // string.
            std::string key = shell::keyText(*item);
            text(cr, key, gfx::Rect(r.minX(), r.minY(), r.width() - 14, r.height()), 13,
                 lit ? c : menuSecondary, false, Align::right);
        }
    }

    // The cursor on top of everything.
    {
        // The desktop's pointer already counts y downwards, so only x is shifted, and toCanvas is
        // not used.
        Point p = d.desktop.pointer();
        pointer(cr, {p.x - F.minX(), p.y}, d.cursor);
    }
    // Cairo may hold back drawing, so it has to be flushed before the pixels are read. The image
    // keeps its size in points: a 1440 by 900 screen at scale 2 gives 2880 by 1800 pixels with a
    // size of 1440 by 900.
    cairo_surface_flush(surface.get());
    return gfx::cairo::imageOf(surface.get(), F.size);
}

// Draws a new picture on each call. False means that either the drawing or the writing failed;
// only the first is logged here.
bool Shell::writePNG(const std::string& path, double scale) {
    auto img = picture(scale);
    if (!img) {
        tileLog.log("screen picture: the screen could not be drawn");
        return false;
    }
    return img->writePNG(path);
}

} // namespace platform::sim
