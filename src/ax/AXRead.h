#pragma once
// AXRead: reads one attribute of another application's element as an element
// or as text. Every failure (an error code, no value, a value of another kind)
// reads as nothing; callers that must tell a vanished element from an
// unreadable attribute copy the attribute themselves and look at the code.
//
// Stateless: safe on any thread. Each call is exactly one attribute copy.

#include <optional>
#include <string>
#include <string_view>

#include "platform/ax/Element.h"

namespace AXRead {

// The attribute's value when it is an element.
std::optional<platform::ax::Element> element(const platform::ax::Element& element,
                                             std::string_view attribute);

// The attribute's value when it is text, made valid UTF-8 and NFC (texts from
// other applications are normalised where they enter). The empty text is a
// value, not nothing.
std::optional<std::string> string(const platform::ax::Element& element, std::string_view attribute);

} // namespace AXRead
