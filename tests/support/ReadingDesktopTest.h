#pragma once
// A simulated-desktop test that reads attributes of nodes by key, as an
// application would.

#include <optional>
#include <string>
#include <string_view>

#include "support/DesktopTest.h"

class ReadingDesktopTest : public DesktopTest {
  protected:
    // An attribute of the node with a key as text or as a number; none when the read fails or holds
    // another kind.
    std::optional<std::string> text(std::string_view key, const char* attribute) {
        auto r = element(key).copyAttribute(attribute);
        return r.ok() ? r->asText() : std::nullopt;
    }
    std::optional<double> number(std::string_view key, const char* attribute) {
        auto r = element(key).copyAttribute(attribute);
        return r.ok() ? r->asNumber() : std::nullopt;
    }
};
