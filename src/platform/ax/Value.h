#pragma once
// Value: an accessibility attribute value of one of the kinds other
// applications use. The kind tag lets a caller tell a value of another kind
// (the accessor gives nothing while the read succeeded) from an error (the
// Result carries a code) and from no value (Error::noValue).
//
// As on the platform, booleans bridge to numbers: `asNumber` of a boolean is
// 0 or 1, and `asBoolean` of the number 0 or 1 is false or true. Texts and
// addresses do not bridge to each other.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ax/Element.h"
#include "platform/ax/ScreenGeometry.h"

namespace platform::ax {

enum class Kind { text, number, boolean, element, elements, point, size, rect, range, url, texts };

// The platform's name of a kind, for logs ("text", "number", ...).
const char* name(Kind kind);

// An address (absolute URL string) kept apart from text.
struct Url {
    std::string text;
    friend bool operator==(const Url&, const Url&) = default;
};

class Value {
  public:
    static Value text(std::string s) { return Value(Data(std::in_place_index<0>, std::move(s))); }
    static Value number(double n) { return Value(Data(std::in_place_index<1>, n)); }
    static Value boolean(bool b) { return Value(Data(std::in_place_index<2>, b)); }
    static Value element(Element e) { return Value(Data(std::in_place_index<3>, std::move(e))); }
    static Value elements(std::vector<Element> list) {
        return Value(Data(std::in_place_index<4>, std::move(list)));
    }
    static Value point(Point p) { return Value(Data(std::in_place_index<5>, p)); }
    static Value size(Size s) { return Value(Data(std::in_place_index<6>, s)); }
    static Value rect(Rect r) { return Value(Data(std::in_place_index<7>, r)); }
    static Value range(Range r) { return Value(Data(std::in_place_index<8>, r)); }
    static Value url(std::string address) {
        return Value(Data(std::in_place_index<9>, Url{std::move(address)}));
    }
    static Value texts(std::vector<std::string> list) {
        return Value(Data(std::in_place_index<10>, std::move(list)));
    }

    Kind kind() const { return static_cast<Kind>(data_.index()); }

    std::optional<std::string> asText() const;
    std::optional<double> asNumber() const;
    std::optional<bool> asBoolean() const;
    std::optional<Element> asElement() const;
    std::optional<std::vector<Element>> asElements() const;
    std::optional<Point> asPoint() const;
    std::optional<Size> asSize() const;
    std::optional<Rect> asRect() const;
    std::optional<Range> asRange() const;
    std::optional<std::string> asUrl() const;
    std::optional<std::vector<std::string>> asTexts() const;

    // Same kind and equal contents (elements compare as nodes).
    friend bool operator==(const Value& a, const Value& b);

  private:
    using Data = std::variant<std::string, double, bool, Element, std::vector<Element>, Point, Size, Rect,
                              Range, Url, std::vector<std::string>>;
    explicit Value(Data d) : data_(std::move(d)) {}
    Data data_;
};

} // namespace platform::ax
