#include "platform/ui/Host.h"

#include "platform/gfx/Renderer.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"

#include <algorithm>

namespace platform::ui {

Host::Host(Builder build, Size size, const TextMeasurer& measurer)
    : build_(std::move(build)), size_(size), measurer_(measurer) {
    locals_.changed_ = [this] { invalidate(); };
}

Host::~Host() {
    *alive_ = false;
}

void Host::setSize(Size size) {
    if (size == size_) return;
    size_ = size;
    if (view_) relayout();
}

void Host::invalidate() {
    if (scheduled_) return;
    scheduled_ = true;
    RunLoop::main().post([alive = alive_, this] {
        if (!*alive || !scheduled_) return;
        rebuild();
    });
}

void Host::update() {
    if (scheduled_ || !view_) rebuild();
}

const Layout& Host::layout() {
    if (!layout_) rebuild();
    return *layout_;
}

void Host::rebuild() {
    scheduled_ = false;
    ++builds_;
    for (auto& [key, slot] : locals_.slots_)
        slot.live = false;
    View built;
    locals_.building_ = true;
    tracking_ = platform::track([&] { built = build_(locals_); }, [this] { invalidate(); });
    locals_.building_ = false;
    std::erase_if(locals_.slots_, [](const auto& entry) { return !entry.second.live; });
    view_ = std::make_shared<const View>(std::move(built));

    std::optional<Layout> before = std::move(layout_);
    std::unordered_set<std::uint64_t> shownBefore;
    if (before)
        for (const auto& el : before->elements())
            if (el.placed) shownBefore.insert(el.identity);
    layout_ = Layout::make(view_, Proposal::of(size_), measurer_, {&scrollOffsets_});

    // Start the animations whose value changed since the previous build.
    if (before) {
        double now = clock::mediaTime();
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
            if (it == old.end() || it->second->animation.value == a->animation.value) continue;
            if (!(a->animation.duration > 0)) continue;
            if (!snapshot) snapshot = before->snapshot();
            std::erase_if(running_, [&](const Running& r) { return r.tween.root == el.identity; });
            running_.push_back(
                {Tween{el.identity, 0, *snapshot}, now, a->animation.duration, a->animation.curve});
        }
    }
    // Offsets of scroll views that are gone are forgotten.
    std::unordered_set<std::uint64_t> present;
    for (const auto& el : layout_->elements())
        present.insert(el.identity);
    std::erase_if(scrollOffsets_, [&](const auto& entry) { return !present.count(entry.first); });
    if (focused_ && !present.count(focused_)) focused_ = 0;
    for (const auto& el : layout_->elements())
        if (el.level == 0 && el.placed && !shownBefore.count(el.identity))
            if (auto* f = std::get_if<FieldNode>(&el.view->node); f && f->focusOnAppear)
                focused_ = el.identity;
    std::erase_if(reportedScrolls_, [&](const auto& entry) { return !present.count(entry.first); });
    afterLayout();
}

void Host::relayout() {
    layout_ = Layout::make(view_, Proposal::of(size_), measurer_, {&scrollOffsets_});
    afterLayout();
}

void Host::afterLayout() {
    // Tell scroll views whose metrics changed; their handlers may change locals (a later rebuild).
    std::vector<std::pair<std::function<void(const ScrollMetrics&)>, ScrollMetrics>> calls;
    for (const auto& el : layout_->elements()) {
        if (el.level != 0 || !el.placed) continue;
        auto* sc = std::get_if<ScrollNode>(&el.view->node);
        if (!sc || !sc->onScroll) continue;
        ScrollMetrics m{el.scrollOffset, el.contentHeight, el.frame.height()};
        auto it = reportedScrolls_.find(el.identity);
        if (it != reportedScrolls_.end() && it->second == m) continue;
        reportedScrolls_[el.identity] = m;
        calls.emplace_back(sc->onScroll, m);
    }
    for (auto& [call, m] : calls)
        call(m);
    drawsByClock_ = false;
    for (const auto& el : layout_->elements())
        if (el.level == 0 && el.placed && std::holds_alternative<CustomNode>(el.view->node)) {
            drawsByClock_ = true;
            break;
        }
    displayChanged();
}

void Host::displayChanged() {
    ++generation_;
    if (onNeedsDisplay) onNeedsDisplay();
}

std::uint64_t Host::generation() {
    update();
    const bool moving = drawsByClock_ || animating();
    // The last frame of an animation differs from the one before it.
    if (moving || moving_) ++generation_;
    moving_ = moving;
    return generation_;
}

void Host::resignFocus() {
    if (!focused_) return;
    focused_ = 0;
    ++generation_;
}

gfx::DisplayList Host::displayList(std::optional<double> time) {
    update();
    double t = time.value_or(clock::mediaTime());
    std::vector<Tween> tweens;
    for (const auto& r : running_) {
        double fraction = (t - r.start) / r.duration;
        if (fraction >= 1) continue;
        Tween tw = r.tween;
        tw.progress = r.curve.progress(std::max(0.0, fraction));
        tweens.push_back(std::move(tw));
    }
    if (!time) std::erase_if(running_, [&](const Running& r) { return t - r.start >= r.duration; });
    gfx::DisplayList list = layout_->draw(t, tweens.empty() ? nullptr : &tweens, focused_);
    list.size = size_;
    return list;
}

std::optional<gfx::Image> Host::render(double scale, std::optional<double> time,
                                       std::optional<Color> background) {
    return gfx::render(displayList(time), scale, background);
}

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

bool Host::scrollTo(const std::string& id) {
    update();
    int target = layout_->element(id);
    if (target < 0 || !layout_->elements()[target].placed) return false;
    const auto& els = layout_->elements();
    for (int e : layout_->chain(target)) {
        const auto& el = els[e];
        if (e == target || el.level != 0 || !std::holds_alternative<ScrollNode>(el.view->node)) continue;
        double contentTop = el.frame.minY() - el.scrollOffset;
        double wanted = els[target].frame.midY() - contentTop - el.frame.height() / 2;
        double maxOffset = std::max(0.0, el.contentHeight - el.frame.height());
        scrollOffsets_[el.identity] = std::clamp(wanted, 0.0, maxOffset);
        relayout();
        return true;
    }
    return false;
}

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
    hovered_ = now;
    const auto& els = layout_->elements();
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

bool Host::tap(Point point) {
    update();
    auto hit = layout_->hit(point);
    if (!hit) return false;
    const auto& els = layout_->elements();
    for (int e : layout_->chain(hit->element)) {
        const auto& el = els[e];
        if (el.level == 0 && std::holds_alternative<FieldNode>(el.view->node)) {
            focused_ = el.identity;
            displayChanged();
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

bool Host::scroll(Point point, double dy) {
    update();
    auto hit = layout_->hit(point);
    if (!hit) return false;
    const auto& els = layout_->elements();
    for (int e : layout_->chain(hit->element)) {
        const auto& el = els[e];
        if (el.level != 0 || !std::holds_alternative<ScrollNode>(el.view->node)) continue;
        double maxOffset = std::max(0.0, el.contentHeight - el.frame.height());
        scrollOffsets_[el.identity] = std::clamp(el.scrollOffset + dy, 0.0, maxOffset);
        relayout();
        if (pointer_) pointerMoved(pointer_);
        return true;
    }
    return false;
}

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
    for (int i = e; i < els[e].end; ++i)
        if (els[i].level == 0 && std::holds_alternative<FieldNode>(els[i].view->node)) {
            focused_ = els[i].identity;
            displayChanged();
            return true;
        }
    return false;
}

const FieldNode* Host::focusedField() const {
    if (!focused_ || !layout_) return nullptr;
    for (const auto& el : layout_->elements())
        if (el.identity == focused_ && el.level == 0)
            if (auto* f = std::get_if<FieldNode>(&el.view->node)) return f;
    return nullptr;
}

bool Host::type(const std::string& text) {
    update();
    const FieldNode* f = focusedField();
    if (!f) return false;
    if (f->onChange) {
        auto change = f->onChange;
        change(f->text + text);
    }
    return true;
}

bool Host::key(Key k) {
    update();
    const FieldNode* f = focusedField();
    if (!f) return false;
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
        std::string t = f->text;
        if (t.empty()) return true;
        std::size_t cut = t.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80)
            --cut;
        t.erase(cut);
        if (f->onChange) {
            auto change = f->onChange;
            change(t);
        }
        return true;
    }
    }
    return false;
}

} // namespace platform::ui
