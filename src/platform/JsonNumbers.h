#pragma once
// Whole numbers read from outside (JSON files, other applications' databases,
// stored settings), checked against the type they are read into before they
// are narrowed: 4294967297 read as a 32-bit integer is none, never 1.
//
//   if (auto count = platform::jsonInteger<int>(j["count"]); count && *count >= 1) ...

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

template <class T>
concept WholeNumberType = std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool>;

// A double that is a whole number `T` holds; none for a fraction, an infinity,
// NaN or a value beyond `T`.
template <WholeNumberType T> std::optional<T> wholeNumber(double value) {
    if (!std::isfinite(value) || value != std::trunc(value)) return std::nullopt;
    // Both ends are powers of two (or 0), exact as doubles: [min, max + 1).
    constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double beyond = 2.0 * static_cast<double>(std::numeric_limits<T>::max() / 2 + 1);
    if (value < lowest || value >= beyond) return std::nullopt;
    return static_cast<T>(value);
}

// A JSON integer (written without a fraction or an exponent) that `T` holds;
// none for any other value.
template <WholeNumberType T> std::optional<T> jsonInteger(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (!std::in_range<T>(number)) return std::nullopt;
        return static_cast<T>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (!std::in_range<T>(number)) return std::nullopt;
        return static_cast<T>(number);
    }
    return std::nullopt;
}

// A JSON number whose value is whole and held by `T`, however it is written
// (3, 3.0, 3e0): for descriptions people write by hand.
template <WholeNumberType T> std::optional<T> jsonWholeNumber(const nlohmann::json& value) {
    if (value.is_number_float()) return wholeNumber<T>(value.get<double>());
    return jsonInteger<T>(value);
}

} // namespace platform
