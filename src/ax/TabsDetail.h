#pragma once
// Tabs: what the Tabs*.cpp files share among themselves and nobody else uses.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ax/TabsFields.h"
#include "platform/ax/Element.h"
#include "platform/ax/Geometry.h"

namespace Tabs {

// The home the last synthetic click returned the pointer to. Main thread only.
inline std::optional<Home> lastHome;

} // namespace Tabs

namespace Tabs::detail {

// `listItems` of an element whose role (the empty text when unreadable) and
// children the caller has already read.
std::optional<std::vector<platform::ax::Element>>
listItems(const platform::ax::Element& in, std::string_view role,
          const std::vector<platform::ax::Element>& children);

// Every text of the header band above a rectangle, label before value.
std::vector<std::string> headerTexts(const platform::Rect& above, const platform::ax::Element& in,
                                     double budget);

} // namespace Tabs::detail
