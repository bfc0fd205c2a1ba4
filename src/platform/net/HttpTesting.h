#pragma once
// Test settings of the HTTP client: tests talk to a server on this machine
// under the host names the product would use, over real TLS.
//
// Once any setting is made the client is sealed: a host without a route is
// refused before anything is sent (no name lookup leaves the machine), a
// redirect to such a host goes nowhere, and no connection is made to an
// address outside the loopback range. `reset` undoes everything.
//
// Only tests include this header.

#include <cstddef>
#include <string>

namespace platform::net::testing {

// Connections to `host`:`port` go to `loopbackAddress`:`loopbackPort` instead;
// the certificate is still checked against `host`. The address must be an IPv4
// loopback address ("127.0.0.1") or "::1"; false (and nothing set) otherwise.
bool connectHost(const std::string& host, int port, const std::string& loopbackAddress, int loopbackPort);

// From now on only this certificate authority (PEM text) is trusted.
void trustAuthority(const std::string& pem);

// Seals the client without a route: every host is refused until routed.
// A test program that may capture web places calls this first.
void seal();

// Forgets routes and trust; the client is no longer sealed.
void reset();

// Transfers handed to the network thread since the last reset (requests
// refused before they start are not counted).
std::size_t transfersStarted();

} // namespace platform::net::testing
