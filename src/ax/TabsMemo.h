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

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ax/Element.h"
#include "platform/ax/Geometry.h"
#include "platform/ax/Result.h"
#include "platform/ax/Value.h"

namespace Tabs {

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

  private:
    struct Known {
        // A deque: answers handed out stay in place while more are added.
        std::deque<std::pair<std::string, platform::ax::Result<platform::ax::Value>>> attributes;
        std::optional<platform::ax::Result<std::vector<std::string>>> names;
    };
    std::unordered_map<platform::ax::Element, Known> known_;
    std::optional<double> deadline_;
};

} // namespace Tabs
