/*
 * Reads attributes in two stages: the overloads taking an element copy the attribute once, then
 * pass the answer to those taking a result, which check it.
 */
#include "ax/AXRead.h"

#include "platform/text/Text.h"

namespace AXRead {

std::optional<platform::ax::Element> element(const platform::ax::Element& element,
                                             std::string_view attribute) {
    return AXRead::element(element.copyAttribute(attribute));
}

std::optional<std::string> string(const platform::ax::Element& element, std::string_view attribute) {
    return AXRead::string(element.copyAttribute(attribute));
}

bool isTrue(const platform::ax::Element& element, std::string_view attribute) {
    const auto value = element.copyAttribute(attribute);
    // The answer is checked before it is opened; a value that is no boolean counts as false.
    return value.ok() && value->asBoolean().value_or(false);
}

std::optional<platform::ax::Element> element(const platform::ax::Result<platform::ax::Value>& value) {
    if (!value.ok()) return std::nullopt;
    auto found = value->asElement();
    // A value can be of the element kind yet hold a null reference.
    if (found && found->isNull()) return std::nullopt;
    return found;
}

std::optional<std::string> string(const platform::ax::Result<platform::ax::Value>& value) {
    if (!value.ok()) return std::nullopt;
    auto text = value->asText();
    if (!text) return std::nullopt;
    // Text already in NFC is returned untouched.
    if (platform::text::isNfc(*text)) return text;
    return platform::text::sanitize(*text);
}

} // namespace AXRead
