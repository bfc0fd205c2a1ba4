#pragma once
// Tabs: what the Tabs*.cpp files share among themselves and nobody else uses.
// The readers taking a `Memo` read through it, so that one walk asks each
// attribute of each element at most once; the public readers of the same name
// give the same answers, each with a memo of its own.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ax/TabsFields.h"
#include "ax/TabsMemo.h"
#include "ax/TabsNames.h"
#include "platform/ax/Element.h"
#include "platform/ax/ScreenGeometry.h"

namespace Tabs {

// The home the last synthetic click returned the pointer to. Main thread only.
inline std::optional<Home> lastHome;

} // namespace Tabs

namespace Tabs::detail {

// `Tabs::isTab` of an element whose role (the empty text when unreadable) the
// caller has already read.
bool isTab(const platform::ax::Element& element, std::string_view role, Memo& memo);

// `Tabs::label`.
std::optional<std::string> label(const platform::ax::Element& element, Memo& memo);

// `Tabs::isChatOrPage`, keeping strip answers in `strips` when given.
bool isChatOrPage(const platform::ax::Element& tab, StripHints* strips, Memo& memo);

// `Tabs::listItems` of an element whose role (the empty text when unreadable)
// and children the caller has already read.
std::optional<std::vector<platform::ax::Element>>
listItems(const platform::ax::Element& in, std::string_view role,
          const std::vector<platform::ax::Element>& children, Memo& memo);

// `Tabs::all`. With `named`, only the tabs whose label is that name are kept
// (rows are kept whatever their name): a search for one name need not judge
// the tabs of other names.
std::vector<platform::ax::Element> all(const platform::ax::Element& in, Memo& memo,
                                       const std::string* named = nullptr);

// `Tabs::isSelected`.
bool isSelected(const platform::ax::Element& element, Memo& memo);

// Every text of the header band above a rectangle, label before value.
std::vector<std::string> headerTexts(const platform::Rect& above, const platform::ax::Element& in,
                                     double budget, Memo& memo);

} // namespace Tabs::detail
