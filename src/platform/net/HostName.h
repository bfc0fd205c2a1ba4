#pragma once
// Host names that may be put into an address as they are.

#include <optional>
#include <string>
#include <string_view>

namespace platform::net {

// The ASCII form of a DNS host name, or none when `host` is not one.
//
// A host name is dot-separated labels of ASCII letters, digits and hyphens
// (1 to 63 characters each, no hyphen at either end, at most 253 in all); a
// name with non-ASCII letters is taken in its IDNA ("xn--") form when that
// form is such a name. Anything else (a user, port, path, query or fragment,
// spaces, "_", "%", empty labels, an IPv6 literal) is refused. ASCII names are
// returned unchanged, case included.
std::optional<std::string> dnsHostName(std::string_view host);

} // namespace platform::net
