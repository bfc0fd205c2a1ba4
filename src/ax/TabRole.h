#pragma once
// The tab test of `Tabs::isTab` for an element whose role is already read, for
// the walks that have the role at hand and need not ask for it again.

#include <string_view>

#include "platform/ax/Element.h"

namespace TabRole {

bool isTab(const platform::ax::Element& element, std::string_view role);

} // namespace TabRole
