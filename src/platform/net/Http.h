#pragma once
// The HTTP client: HTTPS GET and POST requests that run off the main thread
// and answer on the main loop.
//
//   net::Request request = net::Request::get("https://example.com/favicon.ico");
//   request.timeout = 10;
//   net::Result result = co_await net::HttpClient::shared().fetch(std::move(request));
//   if (result.response && result.response->status == 200) use(result.response->body);
//
// Or with a callback, which runs on the main loop:
//
//   net::HttpClient::shared().start(std::move(request), [](net::Result r) { ... });
//
// Like the platform's URL session under its default transport security, only
// "https" addresses are fetched, the server's certificate and host name are
// always verified, TLS is 1.2 or later, and redirects (at most 5) stay on
// "https". A redirect may lead to another host and takes the request's headers
// along, so a request that carries anything secret follows none: a POST made by
// `postJSON` gets the redirect answer itself (status 3xx, its "location"
// header), and its body never goes anywhere but the address given. The
// system's proxy settings (the usual proxy environment variables) apply.
// Compressed bodies are decoded; the body cap counts decoded bytes.
//
// A transfer either gives a response (any status, with its headers and body)
// or fails with an `Error`: bad request, host not found, no connection,
// time-out, certificate refused, body over the cap, or another transport error.
// Requests run concurrently on one network thread; the main thread never waits.

#include "platform/loop/Task.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::net {

enum class Method { get, post };

struct Request {
    Method method = Method::get;
    // An absolute "https" address.
    std::string url;
    // Extra request headers (name, value); neither may hold a line break.
    std::vector<std::pair<std::string, std::string>> headers;
    // The body of a POST.
    std::string body;
    // The whole transfer's time limit, in seconds (the platform's default is 60).
    double timeout = 60;
    // Body bytes beyond this end the transfer with `Error::tooLarge`.
    std::size_t maxBodyBytes = 16u * 1024 * 1024;
    // Whether a redirect answer is followed ("https" only, at most 5) or given
    // back as the response.
    bool followRedirects = true;

    static Request get(std::string url);
    // A POST of a JSON text with "Content-Type: application/json" that follows
    // no redirect.
    static Request postJSON(std::string url, std::string json);
};

enum class Error {
    none,
    invalidRequest,   // not an https address, a bad header, a bad time limit
    cannotFindHost,   // the name did not resolve
    cannotConnect,    // refused, unreachable, or the connection dropped
    timedOut,         // the time limit passed
    secureConnection, // the certificate or the TLS handshake was refused
    tooLarge,         // the body passed `maxBodyBytes`
    transport,        // any other failure of the transfer
};

// A short English name of an error ("timed out").
std::string_view describe(Error error);

struct Response {
    int status = 0;
    // The final response's headers in arrival order, names lowercased.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (any case), or none.
    std::optional<std::string> header(std::string_view name) const;
    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()};
    }
};

// Either a response or an error (with the transport's own words in `message`).
struct Result {
    std::optional<Response> response;
    Error error = Error::none;
    std::string message;

    bool ok() const { return response.has_value(); }
};

class HttpClient {
  public:
    // The one client of the process (its network thread starts on first use).
    static HttpClient& shared();

    // Starts a transfer; `done` runs on the main loop with the result. A request
    // that is refused before it starts (see `Error::invalidRequest`) answers on
    // the main loop too, never inside this call.
    void start(Request request, std::function<void(Result)> done);
    // The same as a task that finishes with the result.
    Task<Result> fetch(Request request);

    // Transfers started and not yet answered.
    std::size_t inFlight() const;

    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    struct Engine;

  private:
    HttpClient();
    std::unique_ptr<Engine> engine_;
};

} // namespace platform::net
