/*
 * Names the kinds of an accessibility value and reads its contents by type. The accessors look at
 * the alternative held by the variant and return a copy, or nothing when the type does not fit, so
 * a wrong guess is an ordinary empty result and not an exception. Only numbers and booleans
 * convert into each other; the other types must match exactly.
 */
#include "platform/ax/Value.h"

#include <cmath>

namespace platform::ax {

const char* name(Kind kind) {
    switch (kind) {
    case Kind::text:
        return "text";
    case Kind::number:
        return "number";
    case Kind::boolean:
        return "boolean";
    case Kind::element:
        return "element";
    case Kind::elements:
        return "elements";
    case Kind::point:
        return "point";
    case Kind::size:
        return "size";
    case Kind::rect:
        return "rect";
    case Kind::range:
        return "range";
    case Kind::url:
        return "url";
    case Kind::texts:
        return "texts";
    }
    return "unknown";
}

std::optional<std::string> Value::asText() const {
    if (auto* s = std::get_if<std::string>(&data_)) return *s;
    return std::nullopt;
}

std::optional<double> Value::asNumber() const {
    if (auto* n = std::get_if<double>(&data_)) return *n;
    // A boolean also reads as a number, 1 for true and 0 for false.
    if (auto* b = std::get_if<bool>(&data_)) return *b ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<bool> Value::asBoolean() const {
    if (auto* b = std::get_if<bool>(&data_)) return *b;
    if (auto* n = std::get_if<double>(&data_)) {
        // Only exact 0 and 1 count as booleans; 0.5 or 2 falls through to no answer.
        if (*n == 0) return false;
        if (*n == 1) return true;
    }
    return std::nullopt;
}

std::optional<Element> Value::asElement() const {
    if (auto* e = std::get_if<Element>(&data_)) return *e;
    return std::nullopt;
}

std::optional<std::vector<Element>> Value::asElements() const {
    if (auto* l = std::get_if<std::vector<Element>>(&data_)) return *l;
    return std::nullopt;
}

std::optional<Point> Value::asPoint() const {
    if (auto* p = std::get_if<Point>(&data_)) return *p;
    return std::nullopt;
}

std::optional<Size> Value::asSize() const {
    if (auto* s = std::get_if<Size>(&data_)) return *s;
    return std::nullopt;
}

std::optional<Rect> Value::asRect() const {
    if (auto* r = std::get_if<Rect>(&data_)) return *r;
    return std::nullopt;
}

std::optional<Range> Value::asRange() const {
    if (auto* r = std::get_if<Range>(&data_)) return *r;
    return std::nullopt;
}

std::optional<std::string> Value::asUrl() const {
    // Url is a type of its own, so a plain text gives nothing here even if it spells an address,
    // and asText gives nothing for a Url.
    if (auto* u = std::get_if<Url>(&data_)) return u->text;
    return std::nullopt;
}

std::optional<std::vector<std::string>> Value::asTexts() const {
    if (auto* l = std::get_if<std::vector<std::string>>(&data_)) return *l;
    return std::nullopt;
}

bool operator==(const Value& a, const Value& b) {
    // Variants are equal only when they hold the same alternative, so number 1 and boolean true
    // differ although asNumber gives 1.0 for both.
    return a.data_ == b.data_;
}

} // namespace platform::ax
