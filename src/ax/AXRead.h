#pragma once
// AXRead: reads one attribute of another application's element as an element,
// as text or as a switch. Every failure (an error code, no value, a value of another kind)
// reads as nothing; callers that must tell a vanished element from an
// unreadable attribute copy the attribute themselves and look at the code.
//
// Stateless: safe on any thread. Each call with an element is exactly one
// attribute copy; the calls with an answer already copied make none.

#include <optional>
#include <string>
#include <string_view>

#include "platform/ax/Element.h"
#include "platform/ax/Result.h"
#include "platform/ax/Value.h"

namespace AXRead {

// The attribute's value when it is an element.
std::optional<platform::ax::Element> element(const platform::ax::Element& element,
                                             std::string_view attribute);

// The attribute's value when it is text, made valid UTF-8 and NFC (texts from
// other applications are normalised where they enter). The empty text is a
// value, not nothing.
std::optional<std::string> string(const platform::ax::Element& element, std::string_view attribute);

// Whether the attribute's value is the boolean true; anything else reads as false.
bool isTrue(const platform::ax::Element& element, std::string_view attribute);

// The same two readings of an answer already copied.
std::optional<platform::ax::Element> element(const platform::ax::Result<platform::ax::Value>& value);
std::optional<std::string> string(const platform::ax::Result<platform::ax::Value>& value);

} // namespace AXRead
