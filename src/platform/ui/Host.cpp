/*
 * Keeps a view tree current and connects it to drawing, pointer and keyboard input. A change calls
 * invalidate(), which posts one rebuild to the main run loop; calls that draw or take input run
 * update() first, so a waiting rebuild is done before they read the layout. A rebuild runs the
 * builder, lays out the result, starts animations and ends in afterLayout(), while a new size or
 * scroll offset only lays out again. Scrolling, hovering, animations and text editing are
 * remembered by element identity, because indices belong to a single layout.
 */
#include "platform/ui/Host.h"

#include "platform/events.h"
#include "platform/gfx/Renderer.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/pasteboard.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

// Nothing is built yet; the builder first runs when update() or layout() needs it.
Host::Host(Builder build, Size size, const TextMeasurer& measurer)
    : build_(std::move(build)), size_(size), measurer_(measurer) {
    locals_.changed_ = [this] { invalidate(); };
}

// Tasks already posted by invalidate() share this flag and see through it that the host is gone.
Host::~Host() {
    *alive_ = false;
}

void Host::setSize(Size size) {
    if (size == size_) return;
    size_ = size;
    if (view_) relayout();
}

// Several changes before the next run of the loop lead to a single rebuild, since the first one
// sets the flag and the rest return.
void Host::invalidate() {
    if (scheduled_) return;
    scheduled_ = true;
    RunLoop::main().post([alive = alive_, this] {
        // The shared flag must be tested first, as this may no longer exist. A cleared scheduled_
        // means update() has already done the rebuild.
        if (!*alive || !scheduled_) return;
        rebuild();
    });
}

void Host::update() {
    if (scheduled_ || !view_) rebuild();
}

// Builds only when there is no layout, so a waiting rebuild is left waiting. The reference holds
// until the next rebuild or relayout.
const Layout& Host::layout() {
    if (!layout_) rebuild();
    return *layout_;
}

void Host::rebuild() {
    // Cleared before the work starts, so a change made during the rebuild can schedule another
    // one.
    scheduled_ = false;
    ++builds_;
    // Marks the local slots as unused; those the build does not mark live again are erased after
    // it.
    for (auto& [key, slot] : locals_.slots_)
        slot.live = false;
    View built;
    locals_.building_ = true;
    tracking_ = platform::track([&] { built = build_(locals_); }, [this] { invalidate(); });
    locals_.building_ = false;
    std::erase_if(locals_.slots_, [](const auto& entry) { return !entry.second.live; });
    view_ = std::make_shared<const View>(std::move(built));

    std::optional<Layout> before = std::move(layout_);
    // Remembers what was placed before, so that a field asking for focus gets it when it appears
    // and not at each rebuild.
    std::unordered_set<std::uint64_t> shownBefore;
    if (before)
        for (const auto& el : before->elements())
            if (el.placed) shownBefore.insert(el.identity);
    layout_ = Layout::make(view_, Proposal::of(size_), measurer_, {&scrollOffsets_});

    // Start the animations whose value changed since the previous build.
    if (before) {
        double now = clock::mediaTime();
        // These pointers lead into the previous layout, which before keeps alive to the end of
        // this function.
        std::unordered_map<std::uint64_t, const AnimationMod*> old;
        for (const auto& el : before->elements())
            if (el.level > 0)
                if (auto* a = std::get_if<AnimationMod>(el.modifier())) old.emplace(el.identity, a);
        std::optional<std::unordered_map<std::uint64_t, Animatable>> snapshot;
        for (const auto& el : layout_->elements()) {
            if (el.level == 0) continue;
            auto* a = std::get_if<AnimationMod>(el.modifier());
            if (!a) continue;
            auto it = old.find(el.identity);
            // An animation starts only when its modifier existed before and its value differs now;
            // a view that has just appeared does not animate in.
            if (it == old.end() || it->second->animation.value == a->animation.value) continue;
            if (!(a->animation.duration > 0)) continue;
            // Taken at the first animation that needs it, then copied into each tween.
            if (!snapshot) snapshot = before->snapshot();
            // A root has at most one running animation; a new one replaces the old.
            std::erase_if(running_, [&](const Running& r) { return r.tween.root == el.identity; });
            // The progress of 0 is a starting value; displayList() computes the real one for each
            // frame.
            running_.push_back(
                {Tween{el.identity, 0, *snapshot}, now, a->animation.duration, a->animation.curve});
        }
    }
    // Offsets of scroll views that are gone are forgotten.
    std::unordered_set<std::uint64_t> present;
    for (const auto& el : layout_->elements())
        present.insert(el.identity);
    std::erase_if(scrollOffsets_, [&](const auto& entry) { return !present.count(entry.first); });
    if (editing_.field && !present.count(editing_.field)) editing_ = {};
    for (const auto& el : layout_->elements())
        if (el.level == 0 && el.placed && !shownBefore.count(el.identity))
            if (auto* f = std::get_if<FieldNode>(&el.view->node); f && f->focusOnAppear)
                beginEditing(el.identity, f->text);
    std::erase_if(reportedScrolls_, [&](const auto& entry) { return !present.count(entry.first); });
    afterLayout();
}

// Lays out the existing view again with the current size and scroll offsets. The builder does not
// run, so no animation starts and locals stay untouched.
void Host::relayout() {
    layout_ = Layout::make(view_, Proposal::of(size_), measurer_, {&scrollOffsets_});
    afterLayout();
}

// Runs after each new layout: brings the edit state into line, reports scroll metrics and
// announces the change.
void Host::afterLayout() {
    if (syncEditing()) keepCaretVisible();
    // Tell scroll views whose metrics changed; their handlers may change locals (a later rebuild).
    std::vector<std::pair<std::function<void(const ScrollMetrics&)>, ScrollMetrics>> calls;
    for (const auto& el : layout_->elements()) {
        if (el.level != 0 || !el.placed) continue;
        auto* sc = std::get_if<ScrollNode>(&el.view->node);
        if (!sc || !sc->onScroll) continue;
        ScrollMetrics m{el.scrollOffset, el.contentHeight, el.frame.height()};
        auto it = reportedScrolls_.find(el.identity);
        // Only changed metrics are reported. Without this, a handler that changes a local on each
        // call would cause rebuilds without end.
        if (it != reportedScrolls_.end() && it->second == m) continue;
        reportedScrolls_[el.identity] = m;
        calls.emplace_back(sc->onScroll, m);
    }
    // Handlers run after the loop and from copies, because one that calls back into the host may
    // replace the layout being walked.
    for (auto& [call, m] : calls)
        call(m);
    // Custom views draw from the time they are given, so generation() has to treat them as
    // changing even when nothing was laid out.
    drawsByClock_ = false;
    for (const auto& el : layout_->elements())
        if (el.level == 0 && el.placed && std::holds_alternative<CustomNode>(el.view->node)) {
            drawsByClock_ = true;
            break;
        }
    ++generation_;
    if (onNeedsDisplay) onNeedsDisplay();
}

// Lets a caller skip drawing while the number stays the same. New layouts raise it in
// afterLayout(); this function adds what changes without one, namely time and the caret, selection
// or field scroll. While something moves, each call gives a new number.
std::uint64_t Host::generation() {
    update();
    const bool moving = drawsByClock_ || animating();
    const FieldEditing& e = editing_;
    const FieldEditing& seen = generationEditing_;
    const bool edited =
        e.field != seen.field || e.anchor != seen.anchor || e.caret != seen.caret || e.scroll != seen.scroll;
    // The last frame of an animation differs from the one before it.
    if (moving || moving_ || edited) ++generation_;
    moving_ = moving;
    generationEditing_ = editing_;
    return generation_;
}

// Draws at the given time, or now. An explicit time leaves the running animations in place, so any
// moment can be drawn without disturbing them.
gfx::DisplayList Host::displayList(std::optional<double> time) {
    update();
    double t = time.value_or(clock::mediaTime());
    std::vector<Tween> tweens;
    for (const auto& r : running_) {
        // An animation of 0.5 seconds started at 10 is at 0.4 when t is 10.2. A finished one is
        // left out, which draws its views at their laid-out values.
        double fraction = (t - r.start) / r.duration;
        if (fraction >= 1) continue;
        Tween tw = r.tween;
        // A time before the start holds the animation at its beginning.
        tw.progress = r.curve.progress(std::max(0.0, fraction));
        tweens.push_back(std::move(tw));
    }
    if (!time) std::erase_if(running_, [&](const Running& r) { return t - r.start >= r.duration; });
    gfx::DisplayList list =
        layout_->draw(t, tweens.empty() ? nullptr : &tweens, editing_.field ? &editing_ : nullptr);
    list.size = size_;
    return list;
}

std::optional<gfx::Image> Host::render(double scale, std::optional<double> time,
                                       std::optional<Color> background) {
    return gfx::render(displayList(time), scale, background, &renderCache_);
}

// Covers host animations and layers that animate themselves. Custom views are not included;
// generation() tracks those through drawsByClock_.
bool Host::animating(std::optional<double> time) const {
    double t = time.value_or(clock::mediaTime());
    if (std::any_of(running_.begin(), running_.end(),
                    [&](const Running& r) { return t - r.start < r.duration; }))
        return true;
    if (!layout_) return false;
    for (const auto& el : layout_->elements())
        if (el.level == 0 && el.placed)
            if (auto* l = std::get_if<LayerNode>(&el.view->node); l && l->root && l->root->animating(t))
                return true;
    return false;
}

// Centres the view in the nearest scroll view around it, as far as the content allows. False means
// the id is unknown, the view is unplaced or no scroll view encloses it.
bool Host::scrollTo(const std::string& id) {
    update();
    int target = layout_->element(id);
    if (target < 0 || !layout_->elements()[target].placed) return false;
    const auto& els = layout_->elements();
    for (int e : layout_->chain(target)) {
        const auto& el = els[e];
        if (e == target || el.level != 0 || !std::holds_alternative<ScrollNode>(el.view->node)) continue;
        // Frames include the current offset, so it is taken out first. With a frame top of 100 and
        // an offset of 50 the content starts at 50; a target centred at 400 in a view 200 high
        // then wants 400 - 50 - 100 = 250.
        double contentTop = el.frame.minY() - el.scrollOffset;
        double wanted = els[target].frame.midY() - contentTop - el.frame.height() / 2;
        double maxOffset = std::max(0.0, el.contentHeight - el.frame.height());
        scrollOffsets_[el.identity] = std::clamp(wanted, 0.0, maxOffset);
        // This replaces the layout that el and els refer to, so neither may be used afterwards.
        relayout();
        return true;
    }
    return false;
}

// Lists the hover modifiers around the hit element, innermost first, as chain() runs from the
// element outward.
std::vector<int> Host::hoverTargets(std::optional<Point> point) const {
    std::vector<int> out;
    if (!point || !layout_) return out;
    auto hit = layout_->hit(*point);
    if (!hit) return out;
    for (int e : layout_->chain(hit->element)) {
        const auto& el = layout_->elements()[e];
        if (el.level > 0 && std::holds_alternative<HoverMod>(*el.modifier())) out.push_back(e);
    }
    return out;
}

// No point means the pointer has left, which ends every current hover.
void Host::pointerMoved(std::optional<Point> point) {
    update();
    pointer_ = point;
    std::vector<int> targets = hoverTargets(point);
    std::unordered_set<std::uint64_t> now;
    for (int e : targets)
        now.insert(layout_->elements()[e].identity);
    // Leaves first (innermost first), then enters (outermost first).
    std::vector<std::uint64_t> left;
    for (auto id : hovered_)
        if (!now.count(id)) left.push_back(id);
    std::unordered_set<std::uint64_t> previous = hovered_;
    // Stored before the actions run, so an action that leads back here compares against the new
    // state and does not repeat a call.
    hovered_ = now;
    const auto& els = layout_->elements();
    // The action is looked up by identity in the current layout; a view that has gone from it gets
    // no leave call.
    for (auto id : left)
        for (const auto& el : els)
            if (el.identity == id && el.level > 0)
                if (auto* h = std::get_if<HoverMod>(el.modifier()); h && h->action) {
                    h->action(false);
                    break;
                }
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        const auto& el = els[*it];
        if (previous.count(el.identity)) continue;
        if (auto* h = std::get_if<HoverMod>(el.modifier()); h && h->action) h->action(true);
    }
}

// The nearest field or tap action around the hit takes the tap, and those further out are not
// asked.
bool Host::tap(Point point) {
    update();
    auto hit = layout_->hit(point);
    if (!hit) return false;
    const auto& els = layout_->elements();
    for (int e : layout_->chain(hit->element)) {
        const auto& el = els[e];
        if (el.level == 0 && std::holds_alternative<FieldNode>(el.view->node)) {
            // A click into a field puts the caret at the click.
            if (editing_.field != el.identity)
                beginEditing(el.identity, std::get<FieldNode>(el.view->node).text);
            // beginEditing() selects the whole text, and this collapses that to the clicked place.
            // A field already being edited skips it and so keeps its scroll, which offsetAt()
            // needs to map the click onto the text as shown.
            editing_.anchor = editing_.caret = offsetAt(e, point.x);
            keepCaretVisible();
            if (onNeedsDisplay) onNeedsDisplay();
            return true;
        }
        if (el.level > 0)
            if (auto* t = std::get_if<TapMod>(el.modifier()); t && t->action) {
                auto action = t->action; // the action may rebuild the tree
                action();
                return true;
            }
    }
    return false;
}

// The innermost scroll view takes the movement even when it is already at its end; it is not
// passed outward.
bool Host::scroll(Point point, double dy) {
    update();
    auto hit = layout_->hit(point);
    if (!hit) return false;
    const auto& els = layout_->elements();
    for (int e : layout_->chain(hit->element)) {
        const auto& el = els[e];
        if (el.level != 0 || !std::holds_alternative<ScrollNode>(el.view->node)) continue;
        double maxOffset = std::max(0.0, el.contentHeight - el.frame.height());
        // With an offset of 280, a movement of 50 and a limit of 300 the result is 300.
        scrollOffsets_[el.identity] = std::clamp(el.scrollOffset + dy, 0.0, maxOffset);
        relayout();
        // The content has moved under a pointer that stands still, so the hovered views may be
        // different ones.
        if (pointer_) pointerMoved(pointer_);
        return true;
    }
    return false;
}

// Answers for the innermost scroll view at the point, or without a point for the first placed one
// in element order.
std::optional<double> Host::scrollOffset(std::optional<Point> point) {
    update();
    const auto& els = layout_->elements();
    if (point) {
        auto hit = layout_->hit(*point);
        if (!hit) return std::nullopt;
        for (int e : layout_->chain(hit->element))
            if (els[e].level == 0 && std::holds_alternative<ScrollNode>(els[e].view->node))
                return els[e].scrollOffset;
        return std::nullopt;
    }
    for (const auto& el : els)
        if (el.level == 0 && el.placed && std::holds_alternative<ScrollNode>(el.view->node))
            return el.scrollOffset;
    return std::nullopt;
}

bool Host::focus(const std::string& id) {
    update();
    int e = layout_->element(id);
    if (e < 0) return false;
    const auto& els = layout_->elements();
    // The id may sit on a wrapper around the field, so the whole subtree is searched and its first
    // field is taken.
    for (int i = e; i < els[e].end; ++i)
        if (els[i].level == 0)
            if (auto* f = std::get_if<FieldNode>(&els[i].view->node)) {
                beginEditing(els[i].identity, f->text);
                keepCaretVisible();
                if (onNeedsDisplay) onNeedsDisplay();
                return true;
            }
    return false;
}

// Finds the edited field by identity each time, because its index can change with a new layout.
int Host::focusedElement() const {
    if (!editing_.field || !layout_) return -1;
    const auto& els = layout_->elements();
    for (std::size_t i = 0; i < els.size(); ++i)
        if (els[i].identity == editing_.field && els[i].level == 0 &&
            std::holds_alternative<FieldNode>(els[i].view->node))
            return static_cast<int>(i);
    return -1;
}

const FieldNode* Host::focusedField() const {
    const int e = focusedElement();
    return e < 0 ? nullptr : &std::get<FieldNode>(layout_->elements()[e].view->node);
}

// Selects the whole text, so typing replaces it. The copy in editText_ is what later changes are
// compared with.
void Host::beginEditing(std::uint64_t field, const std::string& text) {
    editing_ = {field, 0, text.size(), 0};
    editText_ = text;
}

// Tells whether a field has the focus. Text that differs from editText_ was changed from outside,
// and the caret goes to its end; after the host's own edit the two match and the caret stays.
bool Host::syncEditing() {
    const FieldNode* f = focusedField();
    if (!f) return false;
    if (f->text != editText_) {
        editText_ = f->text;
        editing_.anchor = editing_.caret = editText_.size();
    }
    return true;
}

void Host::keepCaretVisible() {
    const int e = focusedElement();
    if (e < 0) return;
    const auto& el = layout_->elements()[e];
    const auto& f = std::get<FieldNode>(el.view->node);
    const Font font = f.font ? *f.font : layout_->environment(e).font;
    const double width = el.frame.width();
    const double textWidth = measurer_.naturalWidth(f.text, font);
    // The 1 is room for the caret behind the last character.
    if (textWidth + 1 <= width) {
        editing_.scroll = 0;
        return;
    }
    const double caretX = measurer_.naturalWidth(
        std::string_view(f.text).substr(0, std::min(editing_.caret, f.text.size())), font);
    double scroll = editing_.scroll;
    // Scrolls just far enough: with a width of 100 and the caret at 150 the scroll becomes 51,
    // which shows the caret at 99.
    if (caretX - scroll > width - 1) scroll = caretX - (width - 1);
    if (caretX - scroll < 0) scroll = caretX;
    // After a deletion the old scroll may reach past the shorter text. The upper bound is above
    // zero here, because text that fits has returned already.
    editing_.scroll = std::clamp(scroll, 0.0, textWidth + 1 - width);
}

// Finds the character boundary nearest to x, as a byte offset. With boundaries at 0, 10 and 20, x
// = 14 picks the second and 16 the third; a tie stays with the earlier one.
std::size_t Host::offsetAt(int element, double x) const {
    const auto& el = layout_->elements()[element];
    const auto& f = std::get<FieldNode>(el.view->node);
    const Font font = f.font ? *f.font : layout_->environment(element).font;
    const std::string_view text = f.text;
    const bool scrolled = editing_.field == el.identity;
    const double x0 =
        el.frame.minX() + fieldTextX(f.alignment, el.frame.width(), measurer_.naturalWidth(text, font),
                                     scrolled ? editing_.scroll : 0);
    std::size_t best = 0, at = 0;
    double bestDistance = std::abs(x - x0);
    for (std::string_view character : platform::text::graphemes(text)) {
        at += character.size();
        // Measures the whole text up to the boundary, as Painter does for the caret, so both reach
        // the same positions.
        const double distance = std::abs(x - (x0 + measurer_.naturalWidth(text.substr(0, at), font)));
        if (distance < bestDistance) best = at, bestDistance = distance;
    }
    return best;
}

// Replaces the selected bytes, or inserts at the caret when nothing is selected. In "hello" with 1
// to 3 selected, "X" gives "hXlo" and a caret at 2.
void Host::replaceSelection(const std::string& with) {
    const FieldNode* f = focusedField();
    if (!f) return;
    std::string t = editText_;
    const std::size_t from = std::min({editing_.anchor, editing_.caret, t.size()});
    const std::size_t to = std::min(std::max(editing_.anchor, editing_.caret), t.size());
    t.replace(from, to - from, with);
    editing_.anchor = editing_.caret = from + with.size();
    // Stored before the handler runs, so the rebuild that brings the same text back leaves the
    // caret alone. If the field keeps its old text instead, the next syncEditing() returns to
    // that.
    editText_ = t;
    if (f->onChange) {
        // The handler may cause a rebuild that destroys the field, and its function with it; the
        // copy survives the call.
        auto change = f->onChange;
        change(t);
    }
    // The edited text shows, and the caret is scrolled into view, at the rebuild the change causes.
}

bool Host::type(const std::string& text) {
    update();
    if (!syncEditing()) return false;
    replaceSelection(text);
    return true;
}

namespace {

// The character boundaries of a text, as byte offsets from 0 to its size.
std::vector<std::size_t> boundaries(std::string_view text) {
    // A one-byte letter followed by a two-byte one gives 0, 1 and 3.
    std::vector<std::size_t> out{0};
    for (std::string_view character : platform::text::graphemes(text))
        out.push_back(out.back() + character.size());
    return out;
}

} // namespace

// True means the focused field took the key, even when nothing changed, such as a backspace at the
// start.
bool Host::key(Key k, bool extend) {
    update();
    if (!syncEditing()) return false;
    const FieldNode* f = focusedField();
    const std::size_t from = std::min(editing_.anchor, editing_.caret);
    const std::size_t to = std::max(editing_.anchor, editing_.caret);
    switch (k) {
    case Key::returnKey:
        if (f->onSubmit) {
            auto submit = f->onSubmit;
            submit();
        }
        return true;
    case Key::escape:
        if (f->onCancel) {
            auto cancel = f->onCancel;
            cancel();
        }
        return true;
    case Key::backspace: {
        // Without a selection, the character before the caret is selected first and then removed
        // like any other selection. With stops 0, 1, 3 and the caret at 3 the anchor becomes 1, so
        // both bytes of the last character go.
        if (from == to) {
            if (from == 0) return true;
            const auto stops = boundaries(editText_);
            auto before = std::lower_bound(stops.begin(), stops.end(), from);
            editing_.anchor = before == stops.begin() ? 0 : *std::prev(before);
            editing_.caret = from;
        }
        replaceSelection(std::string());
        return true;
    }
    case Key::left:
    case Key::right: {
        const auto stops = boundaries(editText_);
        const bool left = k == Key::left;
        // A plain arrow with a selection only collapses it to the edge on that side, without a
        // further step.
        if (!extend && from != to) {
            editing_.anchor = editing_.caret = left ? from : to;
        } else {
            const std::size_t caret = editing_.caret;
            std::size_t next = caret;
            if (left) {
                // The nearest stop strictly before the caret is wanted here and the nearest
                // strictly after it below; at either end of the text the caret stays.
                auto it = std::lower_bound(stops.begin(), stops.end(), caret);
                if (it != stops.begin()) next = *std::prev(it);
            } else {
                auto it = std::upper_bound(stops.begin(), stops.end(), caret);
                if (it != stops.end()) next = *it;
            }
            editing_.caret = next;
            // When extending, the anchor stays behind and the selection grows or shrinks from it.
            if (!extend) editing_.anchor = next;
        }
        keepCaretVisible();
        if (onNeedsDisplay) onNeedsDisplay();
        return true;
    }
    }
    return false;
}

bool Host::selectAll() {
    update();
    if (!syncEditing()) return false;
    editing_.anchor = 0;
    editing_.caret = editText_.size();
    keepCaretVisible();
    if (onNeedsDisplay) onNeedsDisplay();
    return true;
}

std::optional<Host::Selection> Host::selection() {
    update();
    if (!syncEditing()) return std::nullopt;
    // The two ends are not sorted: the caret comes before the anchor after extending to the left.
    return Selection{editing_.anchor, editing_.caret};
}

std::string Host::selectedText() {
    update();
    if (!syncEditing()) return {};
    // Both ends are limited to the text, as substr() throws for a start beyond it.
    const std::size_t from = std::min({editing_.anchor, editing_.caret, editText_.size()});
    const std::size_t to = std::min(std::max(editing_.anchor, editing_.caret), editText_.size());
    return editText_.substr(from, to - from);
}

// Translates a key event into editing. False means the event was not used, so the caller can pass
// it on.
bool Host::keyDown(const Event& event) {
    namespace keys = events::key;
    update();
    if (!focusedField()) return false;
    // Shift is left out, so a command shortcut works the same with it held; command together with
    // control or option matches no shortcut.
    const events::Flags chord =
        event.modifierFlags & (events::commandFlag | events::controlFlag | events::alternateFlag);
    if (chord == events::commandFlag) {
        switch (event.keyCode) {
        case keys::a:
            return selectAll();
        case keys::c: {
            const std::string selected = selectedText();
            // Copying without a selection leaves the pasteboard's contents alone.
            if (selected.empty()) return true;
            auto board = pasteboard::Pasteboard::general();
            board.clearContents();
            board.setString(selected);
            return true;
        }
        case keys::v:
            if (auto text = pasteboard::Pasteboard::general().string()) type(*text);
            return true;
        default:
            return false;
        }
    }
    // Other shortcuts type nothing.
    if (chord) return false;
    const bool shift = event.modifierFlags & events::shiftFlag;
    switch (event.keyCode) {
    case keys::returnKey:
    case keys::enter:
        return key(Key::returnKey);
    case keys::escape:
        return key(Key::escape);
    case keys::deleteKey:
        return key(Key::backspace);
    case keys::leftArrow:
        return key(Key::left, shift);
    case keys::rightArrow:
        return key(Key::right, shift);
    default:
        break;
    }
    // Control characters (a tab, say) are not text.
    std::string typed;
    for (char c : event.characters)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) typed.push_back(c);
    if (typed.empty()) return false;
    return type(typed);
}

} // namespace platform::ui
