/*
 * Works out how a tree of layers looks at a given time and turns it into drawing nodes. Each layer
 * keeps its plain values and a list of keyed animations; sampling an animation yields a keyframe
 * index and a fraction, from which the presented path, shadow path or opacity is made, falling
 * back on the plain value when nothing applies. Transactions start an animation from the presented
 * value and then store the new plain value. The clock is not read here: callers pass the time in.
 */
#include "platform/gfx/Layer.h"

#include <algorithm>
#include <cmath>

namespace platform::gfx {

namespace {

// Linear interpolation of two paths with the same elements; none when they differ in shape.
std::optional<Path> blend(const Path& a, const Path& b, double t) {
    const auto& ea = a.elements();
    const auto& eb = b.elements();
    if (ea.size() != eb.size()) return std::nullopt;
    Path out;
    for (std::size_t i = 0; i < ea.size(); ++i) {
        if (ea[i].op != eb[i].op) return std::nullopt;
        Point p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = {ea[i].points[k].x + (eb[i].points[k].x - ea[i].points[k].x) * t,
                    ea[i].points[k].y + (eb[i].points[k].y - ea[i].points[k].y) * t};
        switch (ea[i].op) {
        case Path::Op::move:
            out.move(p[0]);
            break;
        case Path::Op::line:
            out.line(p[0]);
            break;
        case Path::Op::cubic:
            out.cubic(p[0], p[1], p[2]);
            break;
        case Path::Op::close:
            out.close();
            break;
        }
    }
    return out;
}

} // namespace

std::optional<KeyframeAnimation::Sample> KeyframeAnimation::sample(double time) const {
    std::size_t n = valueCount();
    // The negated comparison turns away a NaN duration along with zero and negative ones, before
    // anything is divided by it.
    if (n == 0 || !(duration > 0)) return std::nullopt;
    double local = time - beginTime + timeOffset;
    // Times are sums of media-clock seconds: a frame boundary computed as begin + i / rate must land in
    // frame i, not a rounding error short of it.
    const double eps = 1e-9 * std::max(1.0, duration);
    if (repeatsForever) {
        if (time < beginTime) return std::nullopt;
        local = std::fmod(local, duration);
        // fmod keeps the sign of its argument, so a negative time offset would otherwise leave a
        // negative position.
        if (local < 0) local += duration;
        if (duration - local < eps) local = 0;
    } else {
        if (time < beginTime) return std::nullopt;
        if (local >= duration - eps) {
            // After its end an animation either drops out, letting the layer's plain value show
            // again, or holds its last keyframe.
            if (removedOnCompletion) return std::nullopt;
            return Sample{n - 1, 0};
        }
        local = std::max(local, 0.0);
    }
    double u = local / duration; // 0 ≤ u < 1
    if (calculation == Calculation::discrete) {
        // Each of the n values gets an equal share of the duration: with 4 values, u = 0.5 selects
        // index 2. The small addition keeps a boundary from rounding down to the frame before.
        auto i = static_cast<std::size_t>(std::floor(u * double(n) + 1e-9));
        return Sample{std::min(i, n - 1), 0};
    }
    if (n == 1) return Sample{0, 0};
    // Linear keyframes sit at both ends, so n values span n - 1 intervals. With 3 values, u = 0.75
    // gives x = 1.5: index 1, halfway to index 2.
    double x = u * double(n - 1);
    auto i = static_cast<std::size_t>(std::floor(x));
    if (i >= n - 1) return Sample{n - 1, 0};
    return Sample{i, x - double(i)};
}

bool KeyframeAnimation::finished(double time) const {
    // A repeating animation does not finish, and neither has one that has yet to begin when its
    // time offset is zero.
    return !repeatsForever && time - beginTime + timeOffset >= duration * (1 - 1e-9);
}

void ShapeLayer::add(KeyframeAnimation animation, const std::string& key) {
    // Replacing in place keeps the animation's position in the list, which matters because later
    // entries override earlier ones for the same property.
    for (auto& [k, a] : animations_)
        if (k == key) {
            a = std::move(animation);
            return;
        }
    animations_.emplace_back(key, std::move(animation));
}

void ShapeLayer::removeAnimation(const std::string& key) {
    std::erase_if(animations_, [&](const auto& entry) { return entry.first == key; });
}

const KeyframeAnimation* ShapeLayer::animation(const std::string& key) const {
    for (const auto& [k, a] : animations_)
        if (k == key) return &a;
    return nullptr;
}

std::vector<std::string> ShapeLayer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : animations_)
        keys.push_back(entry.first);
    return keys;
}

bool ShapeLayer::animating(double time) const {
    // True while anything in the layer, its mask or its sublayers has still to finish. An
    // animation holding its last value counts as finished, since it no longer changes the picture.
    for (const auto& [key, a] : animations_)
        if (!a.finished(time)) return true;
    if (mask && mask->animating(time)) return true;
    for (const auto& s : sublayers)
        if (s.animating(time)) return true;
    return false;
}

void ShapeLayer::prune(double time) {
    // Animations that hold their last value are kept, because the presented values still come from
    // them.
    std::erase_if(animations_, [&](const auto& entry) {
        return entry.second.removedOnCompletion && entry.second.finished(time);
    });
    if (mask) mask->prune(time);
    for (auto& s : sublayers)
        s.prune(time);
}

namespace {

std::optional<Path> animatedPath(const std::vector<std::pair<std::string, KeyframeAnimation>>& animations,
                                 const std::string& keyPath, double time) {
    std::optional<Path> out;
    for (const auto& [key, a] : animations) { // later animations are applied over earlier ones
        if (a.keyPath != keyPath) continue;
        auto s = a.sample(time);
        if (!s) continue;
        const Path& here = a.paths[s->index];
        if (a.calculation == KeyframeAnimation::Calculation::linear && s->fraction > 0 &&
            s->index + 1 < a.paths.size()) {
            // Paths that differ in their elements cannot be blended; the current keyframe is then
            // shown as it is until the next one is reached.
            if (auto b = blend(here, a.paths[s->index + 1], s->fraction)) {
                out = std::move(b);
                continue;
            }
        }
        out = here;
    }
    return out;
}

} // namespace

Path ShapeLayer::presentedPath(double time) const {
    auto p = animatedPath(animations_, "path", time);
    return p ? *p : path;
}

std::optional<Path> ShapeLayer::presentedShadowPath(double time) const {
    auto p = animatedPath(animations_, "shadowPath", time);
    return p ? p : shadowPath;
}

double ShapeLayer::presentedOpacity(double time) const {
    double value = opacity;
    for (const auto& [key, a] : animations_) {
        if (a.keyPath != "opacity") continue;
        auto s = a.sample(time);
        if (!s) continue;
        value = a.numbers[s->index];
        // From 0.2 to 0.8 at fraction 0.25 this gives 0.2 + 0.6 × 0.25 = 0.35. The result is not
        // limited here; node clamps it to 0...1.
        if (a.calculation == KeyframeAnimation::Calculation::linear && s->index + 1 < a.numbers.size())
            value += (a.numbers[s->index + 1] - value) * s->fraction;
    }
    return value;
}

Node ShapeLayer::node(double time) const {
    Node n = Node::group(frame);
    if (hidden) {
        // A hidden layer yields an empty group without visiting its sublayers or mask.
        n.opacity = 0;
        return n;
    }
    n.opacity = std::clamp(presentedOpacity(time), 0.0, 1.0);
    Paint paint;
    paint.fill = fillColor;
    if (strokeColor && lineWidth > 0) paint.stroke = Stroke{*strokeColor, lineWidth, false};
    paint.fillRule = fillRule;
    Path shown = presentedPath(time);
    // The layer's own drawing is a child, so that the shadow (cast by the layer's content or its shadow
    // path) and the mask apply to it and to the sublayers alike.
    if (!shown.isEmpty()) n.add(Node::path({0, 0, frame.width(), frame.height()}, std::move(shown), paint));
    for (const auto& s : sublayers)
        n.add(s.node(time));
    if (shadowOpacity > 0) {
        // The two opacities multiply: a colour alpha of 0.5 with a shadow opacity of 0.4 gives
        // 0.2.
        Color c = shadowColor.withAlpha(shadowColor.alpha * std::clamp(shadowOpacity, 0.0, 1.0));
        n.shadows.push_back(Shadow{c, shadowRadius, shadowOffset, presentedShadowPath(time)});
    }
    if (!mask) return n;
    // The mask covers the layer's shadow too: a group in the layer's place, masked, holds the layer.
    Node masked = Node::group(frame);
    // Opacity and position move to the outer group. Left on the inner node as well, the opacity
    // would count twice and the frame's offset would be added twice.
    masked.opacity = n.opacity;
    n.opacity = 1;
    n.frame = {0, 0, frame.width(), frame.height()};
    masked.add(std::move(n));
    Node maskNode = mask->node(time);
    masked.mask.push_back(std::move(maskNode));
    return masked;
}

void Transaction::setPath(ShapeLayer& layer, Path path) const {
    if (!disableActions_ && !(layer.path == path)) {
        KeyframeAnimation a;
        a.keyPath = "path";
        // Starts from the path shown at this moment, so a change made halfway through an earlier
        // animation continues without a jump. It must be read before add replaces that animation
        // and before the plain path is overwritten.
        a.paths = {layer.presentedPath(time_), path};
        a.duration = implicitDuration;
        a.beginTime = time_;
        layer.add(std::move(a), "path");
    }
    layer.path = std::move(path);
}

void Transaction::setShadowPath(ShapeLayer& layer, std::optional<Path> path) const {
    // Needs a shadow path on both sides to animate; a change to or from none takes effect at once.
    // The layer having one also guarantees that the presented path dereferenced below exists.
    if (!disableActions_ && path && layer.shadowPath && !(*layer.shadowPath == *path)) {
        KeyframeAnimation a;
        a.keyPath = "shadowPath";
        a.paths = {*layer.presentedShadowPath(time_), *path};
        a.duration = implicitDuration;
        a.beginTime = time_;
        layer.add(std::move(a), "shadowPath");
    }
    layer.shadowPath = std::move(path);
}

void Transaction::setOpacity(ShapeLayer& layer, double opacity) const {
    if (!disableActions_ && layer.opacity != opacity) {
        KeyframeAnimation a;
        a.keyPath = "opacity";
        // If a fade from 1 to 0 is at 0.6 when 1 is set again, the new animation runs from 0.6 to
        // 1.
        a.numbers = {layer.presentedOpacity(time_), opacity};
        a.duration = implicitDuration;
        a.beginTime = time_;
        layer.add(std::move(a), "opacity");
    }
    layer.opacity = opacity;
}

} // namespace platform::gfx
