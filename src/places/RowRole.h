#pragma once
// The roles a list row of another application is drawn with: the sidebar rows
// of a messenger or an assistant are links, rows or buttons.

#include <string_view>

namespace RowRole {

inline bool isRow(std::string_view role) {
    return role == "AXLink" || role == "AXRow" || role == "AXButton";
}

} // namespace RowRole
