#pragma once
// A universally unique identifier: sixteen bytes, written in the 8-4-4-4-12
// hexadecimal form ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
//
// `UUID::parse` accepts exactly that form with hexadecimal digits in either
// case and nothing around it; `uuidString` writes it in upper case.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class UUID {
  public:
    using Bytes = std::array<std::uint8_t, 16>;

    // A new random (version 4) identifier.
    static UUID make();
    // The identifier written in `text`, or none when `text` is not exactly the 36-character form.
    static std::optional<UUID> parse(std::string_view text);
    static constexpr UUID fromBytes(const Bytes& bytes) { return UUID(bytes); }

    // The 8-4-4-4-12 form in upper case.
    std::string uuidString() const;
    const Bytes& bytes() const { return bytes_; }

    friend auto operator<=>(const UUID&, const UUID&) = default;

  private:
    constexpr explicit UUID(const Bytes& bytes) : bytes_(bytes) {}
    Bytes bytes_{};
};

} // namespace platform

template <> struct std::hash<platform::UUID> {
    std::size_t operator()(const platform::UUID& id) const noexcept {
        std::size_t h = 1469598103934665603ull;
        for (std::uint8_t b : id.bytes())
            h = (h ^ b) * 1099511628211ull;
        return h;
    }
};
