#pragma once
// Shape layers and key-frame animations, drawn at a moment of media time.
//
// A `ShapeLayer` is a value with the model values of a layer (its path, stroke, fill, line width, fill
// rule, opacity, hidden flag, shadow and mask) and its running animations, each added under a key.
// Adding an animation under a key that is taken replaces the older one. Coordinates are the layer's
// own, y downwards, origin at the top-left corner of `frame` (the frame is in the parent's coordinates).
//
//   ShapeLayer ring;
//   ring.strokeColor = Color::white(1);
//   ring.fillColor = std::nullopt;                // no fill
//   ring.lineWidth = 2;
//   Transaction t(mediaTime, /*disableActions*/ true);
//   t.setPath(ring, circleAt(68));              // the model value, at once
//   KeyframeAnimation flow{"path"};
//   flow.paths = frames;                          // one outline per frame
//   flow.calculation = KeyframeAnimation::Calculation::discrete;
//   flow.duration = frames.size() / 120.0;
//   flow.beginTime = mediaTime;
//   ring.add(flow, "flow");
//   Node drawn = ring.node(mediaTime + 0.1);      // the outline the flight shows then
//
// An animation's local time is (time − beginTime) + timeOffset; repeated for ever it wraps at its
// duration. A discrete animation of n values shows value ⌊n · local / duration⌋ (each value holds
// for duration / n); a linear one interpolates between values spread evenly over the duration
// (paths only when both have the same elements, else the earlier one holds). Outside its active
// time an animation shows nothing and the model value shows, unless it is not removed on completion,
// in which case its last value stays after it ends. Removal on completion happens through `prune`.
//
// Implicit actions: a `Transaction` with actions enabled that changes "path", "shadowPath" or
// "opacity" adds a 0.25 s animation from the value shown at that moment to the new one under the key
// path's name, as the platform does; a transaction with actions disabled sets values at once.

#include "platform/gfx/Color.h"
#include "platform/gfx/DisplayList.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Path.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::gfx {

struct KeyframeAnimation {
    enum class Calculation { linear, discrete };

    std::string keyPath;         // "path", "shadowPath" or "opacity"
    std::vector<Path> paths;     // values of "path" and "shadowPath"
    std::vector<double> numbers; // values of "opacity"
    Calculation calculation = Calculation::linear;
    double duration = 0.25;
    double beginTime = 0; // media time
    bool repeatsForever = false;
    double timeOffset = 0;
    bool removedOnCompletion = true;

    std::size_t valueCount() const { return keyPath == "opacity" ? numbers.size() : paths.size(); }
    // The index of the value shown at media time `time` (interpolation aside) and the fraction of the way
    // to the next one; none when the animation is not active then.
    struct Sample {
        std::size_t index = 0;
        double fraction = 0;
    };
    std::optional<Sample> sample(double time) const;
    // Whether it has run its course by `time` (never for one repeated for ever).
    bool finished(double time) const;
};

struct ShapeLayer {
    Rect frame;
    Path path;
    std::optional<Color> strokeColor;
    std::optional<Color> fillColor = Color::black(); // none: no fill
    double lineWidth = 1;
    FillRule fillRule = FillRule::nonZero;
    double opacity = 1;
    bool hidden = false;
    std::optional<Path> shadowPath;
    Color shadowColor = Color::black();
    double shadowOpacity = 0;
    double shadowRadius = 3;
    Point shadowOffset;
    std::shared_ptr<ShapeLayer> mask; // shown through the mask's alpha, in this layer's coordinates
    std::vector<ShapeLayer> sublayers;

    // Adds the animation under `key`, replacing one already there.
    void add(KeyframeAnimation animation, const std::string& key);
    void removeAnimation(const std::string& key);
    void removeAllAnimations() { animations_.clear(); }
    const KeyframeAnimation* animation(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    // Whether an animation of this layer or one below it has not run its course by `time`.
    bool animating(double time) const;
    // Drops the animations that are removed on completion and have finished by `time` (here and below).
    void prune(double time);

    // The values shown at media time `time`: the model values with every active animation applied.
    Path presentedPath(double time) const;
    std::optional<Path> presentedShadowPath(double time) const;
    double presentedOpacity(double time) const;

    // The layer (with its sublayers and mask) as a display-list node at media time `time`.
    Node node(double time) const;

  private:
    std::vector<std::pair<std::string, KeyframeAnimation>> animations_;
};

// Changes to layers. With actions enabled, a change of an animatable value adds an implicit animation
// (see above); with actions disabled it takes effect at once.
class Transaction {
  public:
    explicit Transaction(double mediaTime, bool disableActions = false)
        : time_(mediaTime), disableActions_(disableActions) {}
    void setDisableActions(bool disable) { disableActions_ = disable; }
    bool disablesActions() const { return disableActions_; }

    void setPath(ShapeLayer& layer, Path path) const;
    void setShadowPath(ShapeLayer& layer, std::optional<Path> path) const;
    void setOpacity(ShapeLayer& layer, double opacity) const;

    static constexpr double implicitDuration = 0.25;

  private:
    double time_;
    bool disableActions_;
};

} // namespace platform::gfx
