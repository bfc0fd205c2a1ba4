#pragma once
// The host of a view tree: it builds, lays out, draws and hit-tests one panel's views and keeps their
// view-local state.
//
//   ui::Host host([&store, id](ui::Locals& local) { return tilePanel(store, id, local); },
//                 {300, 167}, measurer);
//   host.onNeedsDisplay = [&] { panel.redraw(); };
//   host.pointerMoved(Point{120, 100});  // hover enter / leave
//   host.tap(Point{120, 100});           // the tap action of the front-most view there
//   auto png = host.render(2);           // the panel at 2x
//
// Rebuilding: the builder runs inside `platform::track`, so every `platform::Observable` it reads is
// noted; the first later change of any of them (or a change of a local below) schedules one rebuild
// on the next turn of the main loop. However many changes arrive before that turn, the builder runs
// once; an assignment of an equal value changes nothing and rebuilds nothing.
//
// View-local state (`Locals`): values a builder keeps between builds under typed keys it chooses (a
// hover flag, a search text, whether a thumb shows). `get` reads one (noting it as live), `set` changes it
// and schedules a rebuild when the value differs. A local that a build does not read is forgotten after
// that build, as view state is forgotten when its view leaves the screen. The host keeps the scroll
// offsets of scroll views and the focused text field with its selection itself, by view identity.
//
// Animations: when a view carries `.animation(curve, duration, value)` and its value differs from the
// one of the same view (by identity) in the previous build, the frames and opacities under it move from
// the old layout to the new one over the duration, on the media clock; `displayList(time)` samples that.
//
// Main thread only. The host must outlive nothing it posted: a rebuild posted for a destroyed host is
// dropped.

#include "platform/gfx/DisplayList.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Renderer.h"
#include "platform/Observable.h"
#include "platform/ui/Event.h"
#include "platform/ui/Layout.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/View.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::ui {

// The key of a view-local value: its name and the type of the value kept under it. Keys of one name
// and different types are different keys, so a value is never read back as another type.
//
//   const LocalKey<bool> over{"row." + id};
//   if (local.get(over)) ...;  local.set(over, true);
template <class T> struct LocalKey { std::string name; };

class Locals {
  public:
    // The value under `key`, set to `initial` when there is none. The reference holds until the key is
    // next set.
    template <class T> const T& get(const LocalKey<T>& key, std::type_identity_t<T> initial = T{}) {
        Slot& slot = slots_[slotKey(key)];
        if (building_) slot.live = true;
        if (!slot.value.has_value()) slot.value = std::move(initial);
        return std::any_cast<const T&>(slot.value);
    }
    // Changes the value under `key`; a different value schedules a rebuild.
    template <class T> void set(const LocalKey<T>& key, std::type_identity_t<T> value) {
        Slot& slot = slots_[slotKey(key)];
        std::any next(std::move(value));
        if (slot.value.has_value() && equalValues<T>(slot.value, next)) return;
        slot.value = std::move(next);
        if (changed_) changed_();
    }
    template <class T> bool contains(const LocalKey<T>& key) const { return slots_.count(slotKey(key)) > 0; }
    std::size_t size() const { return slots_.size(); }

  private:
    friend class Host;
    struct Slot {
        std::any value;
        bool live = false;
    };
    using SlotKey = std::pair<std::type_index, std::string>;
    template <class T> static SlotKey slotKey(const LocalKey<T>& key) {
        return {std::type_index(typeid(T)), key.name};
    }
    template <class T> static bool equalValues(const std::any& a, const std::any& b) {
        return std::any_cast<const T&>(a) == std::any_cast<const T&>(b);
    }
    std::map<SlotKey, Slot> slots_;
    bool building_ = false;
    std::function<void()> changed_;
};

enum class Key { returnKey, escape, backspace, left, right };

class Host {
  public:
    using Builder = std::function<View(Locals&)>;

    // `size` is the panel's: what it proposes to the root view, and the canvas it draws on. The root view
    // sits at the panel's top-left corner, whatever size it chooses. The measurer must outlive the host.
    Host(Builder build, Size size, const TextMeasurer& measurer);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Called after each rebuild or relayout that changes what is drawn.
    std::function<void()> onNeedsDisplay;

    void setSize(Size size);
    Size size() const { return size_; }

    // Runs a pending rebuild now (or the first build).
    void update();
    // The current layout (built first when there is none yet).
    const Layout& layout();
    // How many times the builder has run.
    int buildCount() const { return builds_; }
    bool rebuildPending() const { return scheduled_; }

    // The display list at media time `time` (the media clock when absent), animations sampled then.
    gfx::DisplayList displayList(std::optional<double> time = std::nullopt);
    // The display list rendered; what did not change since earlier renders comes from the host's cache.
    std::optional<gfx::Image> render(double scale, std::optional<double> time = std::nullopt,
                                     std::optional<Color> background = std::nullopt);
    const gfx::RenderCache& renderCache() const { return renderCache_; }
    // Whether a view animation or a layer animation is still running at `time` (a layer animation
    // repeated for ever always is).
    bool animating(std::optional<double> time = std::nullopt) const;
    // A number that moves whenever `displayList()` may give something else: after each rebuild or
    // relayout, when the focused field or its selection, caret or scroll changed since it was last
    // asked, at every call while an animation runs or a custom view draws by the clock, and once more
    // when that stops. Equal numbers from one host mean an equal display list. Runs a pending rebuild
    // first, as drawing would.
    std::uint64_t generation();

    // --- pointer
    // The pointer moved to `point` (panel coordinates), or left the panel (none). Views with a hover
    // action that the pointer entered hear true, those it left hear false, once each.
    void pointerMoved(std::optional<Point> point);
    // A click at `point`: the innermost tap action around the front-most view there runs; a text field
    // there takes the keyboard focus. Returns whether anything took the tap.
    bool tap(Point point);
    // Scrolls the scroll view under `point` by `dy` points (positive: the content moves up), clamped to
    // its content; hover is worked out again for the pointer over the moved content. Returns whether a
    // scroll view was there.
    bool scroll(Point point, double dy);
    // The offset of the scroll view that holds `point`, or of the first one when no point is given.
    std::optional<double> scrollOffset(std::optional<Point> point = std::nullopt);
    // Scrolls the scroll view that holds the view marked `.id(id)` so that the view is centred (as far as
    // the content allows). False when no scroll view holds such a view.
    bool scrollTo(const std::string& id);

    // --- keyboard
    // Gives the keyboard focus to the text field marked `.id(id)`, its text all selected; false when there
    // is none.
    bool focus(const std::string& id);
    void resignFocus() { editing_ = {}; }
    bool hasFocus() const { return editing_.field != 0; }
    // Editing the focused field, as the platform's fields edit: typed text replaces the selection,
    // Backspace removes the selection or the character before the caret, Left and Right collapse the
    // selection or move the caret by one character (with `extend`, the selection's end moves instead),
    // Return submits and Escape cancels. False when no field has the focus.
    bool type(const std::string& text);
    bool key(Key k, bool extend = false);
    bool selectAll();
    // The focused field's selection: byte offsets into its text; none without a focused field.
    struct Selection {
        std::size_t anchor = 0, caret = 0;
        bool operator==(const Selection&) const = default;
    };
    std::optional<Selection> selection();
    // The selected text of the focused field (empty when none).
    std::string selectedText();
    // How far the focused field's text is scrolled left to keep the caret in view.
    double fieldScroll() const { return editing_.scroll; }
    // A key-down of the window the host fills: the focused field takes characters, Backspace, the arrows,
    // Return, Escape, Command-A (select all), Command-C (copy the selection) and Command-V (paste the
    // pasteboard's text). Returns whether the field took the key.
    bool keyDown(const Event& event);

    Locals& locals() { return locals_; }

  private:
    void invalidate();
    void rebuild();
    void relayout();
    void afterLayout();
    const FieldNode* focusedField() const;
    // The focused field's element; -1 when none.
    int focusedElement() const;
    // The field takes the focus with all of its text selected.
    void beginEditing(std::uint64_t field, const std::string& text);
    // Follows a text the field's owner changed: the selection is kept when the text is the one it refers
    // to, else the caret goes to the end. False when no field has the focus.
    bool syncEditing();
    void replaceSelection(const std::string& with);
    // Scrolls the focused field's text so that the caret is in view.
    void keepCaretVisible();
    // The byte offset of the character boundary of the field `element` nearest to x (root coordinates).
    std::size_t offsetAt(int element, double x) const;
    std::vector<int> hoverTargets(std::optional<Point> point) const;

    Builder build_;
    Size size_;
    const TextMeasurer& measurer_;
    std::shared_ptr<const View> view_;
    std::optional<Layout> layout_;
    Locals locals_;
    Subscription tracking_;
    bool scheduled_ = false;
    int builds_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unordered_map<std::uint64_t, double> scrollOffsets_;
    std::unordered_map<std::uint64_t, ScrollMetrics> reportedScrolls_;
    std::unordered_set<std::uint64_t> hovered_;
    std::optional<Point> pointer_;
    FieldEditing editing_;
    std::uint64_t generation_ = 0;
    // The field editing as the last generation asked for saw it; whether that generation moved
    // with the clock; whether a custom view of the layout draws by it.
    FieldEditing generationEditing_;
    bool moving_ = false;
    bool drawsByClock_ = false;
    std::string editText_; // the text the selection refers to
    gfx::RenderCache renderCache_;

    struct Running {
        Tween tween;
        double start = 0;
        double duration = 0;
        Curve curve;
    };
    std::vector<Running> running_;
};

} // namespace platform::ui
