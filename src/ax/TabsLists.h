#pragma once
// Tabs: sidebar chat lists, and paging a lazily drawn chat list until a
// wanted row is drawn.

#include <optional>
#include <string>
#include <vector>

#include "platform/ax/Element.h"
#include "platform/loop/Task.h"

namespace Tabs {

// The rows of a sidebar chat list when the element's children form one (a
// column of wide buttons, rows, links or check boxes that marks a selected
// one); nothing otherwise. Judged on the children's shape alone.
std::optional<std::vector<platform::ax::Element>> listItems(const platform::ax::Element& in);

// Whether the element is one of the rows that `listItems` gives for its
// parent, grandparent or great-grandparent.
bool isListItem(const platform::ax::Element& element);

// Finds the scrolling chat list left of the message field, scrolls it to
// the top and pages it down until a row labelled `name` is drawn; gives
// that row, or nothing when the list ends or 40 pages went by without it.
// Runs on the main thread and suspends between pages.
platform::Task<std::optional<platform::ax::Element>>
revealRow(std::string name, std::optional<platform::ax::Element> field, platform::ax::Element in);

} // namespace Tabs
