#pragma once
// Tabs: what one walk has read of another application's elements.
//
// A walk looks at an element from several tests (a tab's role, subrole and
// parent for the tab test, its label and frame for the chat test, its strip
// for the shortcut test, its children for the list test), and a strip's tabs
// look at each other. Asking the application again each time makes a walk's
// cost grow faster than the elements it visits. A memo keeps the first answer
// of every attribute (a value or an error) for the rest of the walk, so that a
// walk asks each attribute of each element at most once; the answers are the
// same as asking again, as long as the application does not change during
// the walk (a walk is short and reads only).
//
// One memo serves one walk on one thread and lives no longer than it. A
// caller that runs several walks over the same window for one operation (a
// tab search, then the field below the tab) may hand them one memo.
//
// A memo made with a deadline stops asking once the continuous clock is no
// longer before it: every attribute it has not read by then answers as
// unreadable (`Error::cannotComplete`) without a call, while the answers it
// already holds stay. An operation that reads only through such a memo
// therefore ends within its budget plus the cost of the one call that was
// under way when the time ran out, however much work remains after a walk.
//
// A caller that knows which attributes of an element it is about to ask may
// have them read together (`readTogether`): one call for all of them instead
// of one each. The memo also keeps what it works out from its answers and
// would otherwise work out again for every tab of a shared strip: the cleaned
// names (`base`) and the labels of a strip (`strip`).

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ax/Element.h"
#include "platform/ax/Result.h"
#include "platform/ax/ScreenGeometry.h"
#include "platform/ax/Value.h"

namespace Tabs {

// What the tab, label and selection tests ask of a tab or row (its role, subrole and
// parent; its description and title; its value, selection and current mark): read together
// where a pass asks about a chat's tab.
inline constexpr std::array<std::string_view, 8> tabAttributes = {
    "AXRole", "AXSubrole", "AXParent", "AXDescription", "AXTitle", "AXValue", "AXSelected", "AXARIACurrent"};

class Memo {
  public:
    // A memo that asks for as long as it is asked.
    Memo() = default;
    // A memo that asks only while the continuous clock is before `deadline`.
    explicit Memo(double deadline) : deadline_(deadline) {}

    // Whether the deadline has passed (never without one).
    bool late() const;

    // The attribute as the application answered the first time this walk asked;
    // the answer stays in place as long as the memo.
    const platform::ax::Result<platform::ax::Value>& attribute(const platform::ax::Element& element,
                                                               std::string_view name);

    // As `AXRead::string` and `AXRead::element`, from the memo.
    std::optional<std::string> string(const platform::ax::Element& element, std::string_view name);
    std::optional<platform::ax::Element> element(const platform::ax::Element& element, std::string_view name);

    // As `Tabs::children` and `Tabs::frame`, from the memo.
    std::vector<platform::ax::Element> children(const platform::ax::Element& element);
    std::optional<platform::Rect> frame(const platform::ax::Element& element);

    // The element's attribute names, from the memo.
    platform::ax::Result<std::vector<std::string>> attributeNames(const platform::ax::Element& element);

    // Reads those of `names` the memo does not hold yet for the element in one call, so that
    // asking for any of them afterwards makes no call. Nothing once the deadline has passed.
    void readTogether(const platform::ax::Element& element, std::span<const std::string_view> names);

    // `Tabs::base` of a raw name, cleaned the first time the memo is asked for it.
    const std::string& base(std::string_view raw);

    // The labels of a strip's tabs as the memo worked them out for the strip's element (see
    // `Tabs::strip`), and keeping them; the answers stay in place as long as the memo.
    const std::vector<std::string>* strip(const platform::ax::Element& parent) const;
    const std::vector<std::string>& keepStrip(const platform::ax::Element& parent,
                                              std::vector<std::string> labels);

  private:
    struct Known {
        // A deque: answers handed out stay in place while more are added.
        std::deque<std::pair<std::string, platform::ax::Result<platform::ax::Value>>> attributes;
        std::optional<platform::ax::Result<std::vector<std::string>>> names;
    };
    // Heterogeneous lookup: a raw name is looked up without copying it.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::unordered_map<platform::ax::Element, Known> known_;
    std::optional<double> deadline_;
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> bases_;
    std::unordered_map<platform::ax::Element, std::vector<std::string>> strips_;
};

// The memo of refresh passes that run one right after the other in one moment of the run loop
// (timers due at the same time): what one pass read answers the next. What a pass read is good
// only for its moment: the memo is handed on only when the pass asked the applications nothing
// but reads, the loop ran no work during it, and the next pass is the very next work the loop
// runs (no posted work, no other timer, no return to a caller of the loop in between: nothing
// that could have changed an application). Otherwise every pass starts with an empty memo.
//
// Main thread; the owner keeps it between its passes.
class MomentMemo {
  public:
    // The memo of a pass that starts now.
    Memo& begin();
    // The pass that began last ended. `onlyRead`: it asked the applications nothing but reads.
    void end(bool onlyRead);

  private:
    std::optional<Memo> memo_;
    // The loop's work count when the pass began, and when the last pass that may hand on ended.
    std::uint64_t began_ = 0;
    std::optional<std::uint64_t> ended_;
};

} // namespace Tabs
