/*
 * Fetches https addresses with libcurl on one network thread and hands the results to the main
 * loop. HttpClient::start() has prepare() check the request and build a Transfer, which the Engine
 * queues, runs and finishes; answer() then posts the Result, and refused requests take that same
 * last step. The engine's mutex guards its queue and stop flag, while a separate mutex guards the
 * process-wide test settings. Once those are sealed, requests are limited to registered routes and
 * sockets to loopback addresses.
 */
#include "platform/net/Http.h"

#include "platform/loop/RunLoop.h"
#include "platform/net/HttpTesting.h"
#include "platform/text/Url.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace platform::net {
namespace {

constexpr long maxRedirects = 5;
// A time limit beyond a day is taken as a day (keeps the milliseconds in range).
constexpr double longestTimeout = 24 * 60 * 60;

std::string userAgent() {
    std::string version = TOVIRA_SHORT_VERSION;
    return version.empty() ? "ToviraTile" : "ToviraTile/" + version;
}

// Changes ASCII letters only, so the outcome does not depend on the process locale.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsCaseless(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool hasLineBreakOrNul(std::string_view text) {
    // The explicit length 3 is needed: without it the view would end at the NUL and that character
    // would not be searched for.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Line ends are cut at the back because libcurl passes header lines with their CR LF still
    // attached.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// --- test settings ------------------------------------------------------------

struct Route {
    std::string host;
    int port = 0;
    std::string connectTo; // "host:port:address:port" for CURLOPT_CONNECT_TO
};

struct TestSettings {
    // Guards the fields below except `started`, which is atomic and is read without the lock.
    std::mutex mutex;
    bool sealed = false;
    std::vector<Route> routes;
    std::string authority;
    std::atomic<std::size_t> started{0};
};

TestSettings& testSettings() {
    static TestSettings settings;
    return settings;
}

bool isLoopback(const sockaddr* address) {
    if (!address) return false;
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    return false;
}

// While sealed, sockets are opened only towards loopback addresses.
curl_socket_t openLoopbackOnly(void*, curlsocktype, curl_sockaddr* address) {
    // CURL_SOCKET_BAD makes libcurl fail this connection attempt.
    if (!address || !isLoopback(&address->addr)) return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype, address->protocol);
}

// --- one transfer -------------------------------------------------------------

struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* connectTo = nullptr;
    std::function<void(Result)> done;
    Response response;
    std::size_t maxBody = 0;
    bool overCap = false;
    char errorText[CURL_ERROR_SIZE] = {};

    // The handle goes first because libcurl keeps pointers to both lists and to errorText instead
    // of copying them. It must already be out of the multi handle by then.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        curl_slist_free_all(connectTo);
    }
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    // Written as a subtraction so that the sum cannot overflow; the first test keeps the
    // subtraction from wrapping. With a cap of 100 and 90 bytes held, a chunk of 20 is refused
    // because 90 > 80, and one of 10 still fits.
    if (n > t->maxBody || t->response.body.size() > t->maxBody - n) {
        // libcurl will report a plain write error for the short count, and this flag lets
        // errorFor() tell the cap from other causes.
        t->overCap = true;
        return 0; // ends the transfer
    }
    t->response.body.append(data, n);
    return n;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        t->response.headers.clear(); // a new response (after a redirect or "100 Continue")
        return n;
    }
    std::size_t colon = line.find(':');
    // Skips the blank line that ends the headers, along with lines that have no name. The full
    // count is still returned, since a different one would abort the transfer.
    if (colon == std::string_view::npos || colon == 0) return n;
    std::string name(trim(line.substr(0, colon)));
    std::transform(name.begin(), name.end(), name.begin(), lower);
    // "Content-Type: text/html" is stored as "content-type" and "text/html". After 500 entries
    // further headers are dropped and the transfer goes on. Repeated names are kept as separate
    // entries in order of arrival.
    if (t->response.headers.size() < 500)
        t->response.headers.emplace_back(std::move(name), std::string(trim(line.substr(colon + 1))));
    return n;
}

Error errorFor(CURLcode code, bool overCap) {
    switch (code) {
    case CURLE_OK:
        return Error::none;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Error::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return Error::cannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return Error::timedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return Error::secureConnection;
    // Comes from the size limit given to libcurl in prepare(), whereas the write error below is
    // how a stop by onBody() shows up.
    case CURLE_FILESIZE_EXCEEDED:
        return Error::tooLarge;
    case CURLE_WRITE_ERROR:
        return overCap ? Error::tooLarge : Error::transport;
    default:
        return Error::transport;
    }
}

// Transfers started and not yet answered (there is one client).
std::atomic<std::size_t> inFlightCount{0};

// A result on its way to the main loop. The transfer stops counting as in
// flight when the answer is gone: delivered, or dropped with the loop's queue
// (a test's reset), so the count can never stay up for an answer nobody will run.
struct Answer {
    std::function<void(Result)> done;
    Result result;
    Answer(std::function<void(Result)> d, Result r) : done(std::move(d)), result(std::move(r)) {}
    // A copy would lower the count a second time for one request, so there is exactly one Answer
    // for each increment made in start().
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    ~Answer() { inFlightCount.fetch_sub(1); }
};

// Hands a result to the main loop.
void answer(std::function<void(Result)> done, Result result) {
    // Shared ownership lets the posted lambda be copied although Answer cannot be. The last copy
    // to go, run or not, destroys the Answer.
    auto held = std::make_shared<Answer>(std::move(done), std::move(result));
    RunLoop::main().post([held] {
        // The request still counts as in flight while its callback runs, because the lambda holds
        // the Answer until afterwards.
        if (held->done) held->done(std::move(held->result));
    });
}

} // namespace

// --- the network thread ---------------------------------------------------------

struct HttpClient::Engine {
    Engine() {
        // Global setup and the multi handle must be ready before the thread starts, as run() uses
        // them at once.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        thread = std::thread([this] { run(); });
    }

    ~Engine() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        // Cuts short a poll in progress, so the join need not wait for its timeout.
        curl_multi_wakeup(multi);
        thread.join();
        // Answers that never came are dropped without running (the loop may be gone).
        for (auto& [easy, transfer] : running) {
            curl_multi_remove_handle(multi, easy);
            abandon(*transfer);
        }
        for (auto& transfer : incoming)
            abandon(*transfer);
        curl_multi_cleanup(multi);
    }

    static void abandon(Transfer& transfer) {
        // The callback may own a suspended task; destroying it at exit is not safe.
        (void)new std::function<void(Result)>(std::move(transfer.done));
    }

    void submit(std::unique_ptr<Transfer> transfer) {
        {
            std::lock_guard lock(mutex);
            incoming.push_back(std::move(transfer));
        }
        // Wakes the network thread from its poll. A wake-up sent while it is not polling makes the
        // next poll return at once, so a new transfer is not left waiting.
        curl_multi_wakeup(multi);
    }

    void run() {
        for (;;) {
            {
                std::lock_guard lock(mutex);
                // Leaves both containers as they are; the destructor deals with what remains.
                if (stopping) return;
                // Handles are added here and not in submit(), which keeps the work on transfers in
                // the multi handle on this thread. The lock also covers the additions, so submit()
                // waits for them.
                for (auto& transfer : incoming) {
                    CURL* easy = transfer->easy;
                    if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
                        running.emplace(easy, std::move(transfer));
                    } else {
                        Result failed;
                        failed.error = Error::transport;
                        failed.message = "the transfer could not be started";
                        // Takes only the callback; the Transfer itself is freed by the clear()
                        // below.
                        answer(std::move(transfer->done), std::move(failed));
                    }
                }
                incoming.clear();
            }
            int stillRunning = 0;
            curl_multi_perform(multi, &stillRunning);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                // Handle and code are copied out first, since removing the handle invalidates the
                // message.
                CURL* easy = message->easy_handle;
                CURLcode code = message->data.result;
                curl_multi_remove_handle(multi, easy);
                // Takes ownership out of the map, so finish() frees the Transfer when it returns.
                auto node = running.extract(easy);
                if (!node.empty()) finish(std::move(node.mapped()), code);
            }
            // Waits for socket activity, a wake-up or at most a second; libcurl shortens the wait
            // when one of its own timers is due sooner.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }

    static void finish(std::unique_ptr<Transfer> transfer, CURLcode code) {
        Result result;
        result.error = errorFor(code, transfer->overCap);
        // Any status code counts as success here: a 404 arrives as a response with Error::none.
        // After a failure the headers and partial body are discarded with the Transfer.
        if (result.error == Error::none) {
            long status = 0;
            curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
            transfer->response.status = static_cast<int>(std::clamp(status, 0L, 999L));
            result.response = std::move(transfer->response);
        } else {
            // The buffer stays empty when libcurl has no details to add, and then the general text
            // for the code is used.
            result.message = transfer->errorText[0] ? transfer->errorText : curl_easy_strerror(code);
            // Replaces the write error's text, which would not mention the cap. When libcurl's own
            // size limit was hit, overCap is false and its message stays.
            if (result.error == Error::tooLarge && transfer->overCap)
                result.message = "the body is larger than " + std::to_string(transfer->maxBody) + " bytes";
        }
        answer(std::move(transfer->done), std::move(result));
    }

    // Guards `stopping` and `incoming`, the two members shared between callers and the network
    // thread.
    std::mutex mutex;
    bool stopping = false;
    std::deque<std::unique_ptr<Transfer>> incoming;
    // Touched by the network thread only.
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> running;
    CURLM* multi = nullptr;
    std::thread thread;
};

namespace {

// Checks a request and makes its transfer; an error text when it is refused.
std::unique_ptr<Transfer> prepare(Request& request, std::function<void(Result)>& done, Error& error,
                                  std::string& why) {
    // Stands for the request checks that follow; later refusals overwrite it. `done` is moved from
    // only at the very end, so after a null return the caller still holds the callback and can
    // answer with it.
    error = Error::invalidRequest;
    auto url = Url::parse(request.url);
    if (!url || url->scheme() != "https" || !url->host()) {
        why = "only https addresses are fetched";
        return nullptr;
    }
    // A line break inside a name or value would add further lines to the request's header block,
    // and a colon in a name would shift where the value begins.
    for (const auto& [name, value] : request.headers)
        if (name.empty() || name.find(':') != std::string::npos || hasLineBreakOrNul(name) ||
            hasLineBreakOrNul(value)) {
            why = "a request header holds a character not allowed";
            return nullptr;
        }
    // The negated comparison refuses zero, negative numbers and NaN, which is not greater than
    // anything.
    if (!(request.timeout > 0) || std::isnan(request.timeout)) {
        why = "the time limit is not a positive number";
        return nullptr;
    }
    if (request.maxBodyBytes == 0) {
        why = "the body cap is zero";
        return nullptr;
    }

    auto& settings = testSettings();
    // Held until the function returns, so the routes checked here are the same ones written into
    // the transfer below.
    std::unique_lock lock(settings.mutex);
    std::string host = *url->host();
    // An address without a port matches a route registered for 443.
    int port = url->port().value_or(443);
    if (settings.sealed) {
        bool routed = std::any_of(settings.routes.begin(), settings.routes.end(), [&](const Route& r) {
            return equalsCaseless(r.host, host) && r.port == port;
        });
        if (!routed) {
            error = Error::cannotFindHost;
            why = "no test route for " + host;
            return nullptr;
        }
    }

    auto t = std::make_unique<Transfer>();
    t->easy = curl_easy_init();
    if (!t->easy) {
        error = Error::transport;
        why = "the transfer could not be made";
        return nullptr;
    }
    t->maxBody = request.maxBodyBytes;
    CURL* e = t->easy;
    // libcurl copies string options, so temporaries such as this one may die right after the call.
    curl_easy_setopt(e, CURLOPT_URL, url->absoluteString().c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    // Applies the https rule to redirects too, since the check above saw only the first address.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, maxRedirects);
    // Stops libcurl from using signals for timeouts, which does not suit a process with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate names the host, in addition to the chain check above.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Sets the lowest version accepted; newer ones can still be negotiated.
    curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent().c_str());
    double seconds = std::min(request.timeout, longestTimeout);
    // Rounded up because libcurl reads 0 as no limit: 0.0004 seconds becomes 1 ms instead of an
    // endless wait.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(seconds * 1000)));
    // The bound of 2^62 keeps the value positive in the signed curl_off_t; the largest size_t
    // would turn into -1. onBody() still enforces the exact cap on the bytes that arrive.
    curl_easy_setopt(
        e, CURLOPT_MAXFILESIZE_LARGE,
        static_cast<curl_off_t>(std::min<std::size_t>(request.maxBodyBytes, std::size_t(1) << 62)));
    // The callbacks and the error buffer get raw pointers into the Transfer. They stay valid
    // because only the unique_ptr moves through the queue and the map, while the object keeps its
    // place on the heap.
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    if (request.method == Method::post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // Must come before COPYPOSTFIELDS, which copies that many bytes at the time of its call.
        // With the size given, a NUL inside the body does not cut it short.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    for (const auto& [name, value] : request.headers)
        t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    if (settings.sealed) {
        // libcurl takes the first entry that matches, so the routes come before the catch-all,
        // which would otherwise win over them.
        for (const auto& route : settings.routes)
            t->connectTo = curl_slist_append(t->connectTo, route.connectTo.c_str());
        // Anything else (a redirect elsewhere) goes to a closed loopback port, not to a name lookup.
        t->connectTo = curl_slist_append(t->connectTo, "::127.0.0.1:1");
        curl_easy_setopt(e, CURLOPT_CONNECT_TO, t->connectTo);
        curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, openLoopbackOnly);
        curl_easy_setopt(e, CURLOPT_PROXY, "");
        if (!settings.authority.empty()) {
            // The copy flag matters: the text belongs to the settings and may change once the lock
            // is released, while the transfer is still running.
            curl_blob blob{settings.authority.data(), settings.authority.size(), CURL_BLOB_COPY};
            curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
            curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
            curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
        }
    }
    // Reached only by requests that passed the checks and got a handle, so refused ones are not
    // counted.
    settings.started.fetch_add(1);
    t->done = std::move(done);
    return t;
}

} // namespace

// --- requests and responses -------------------------------------------------------

Request Request::get(std::string url) {
    Request r;
    r.url = std::move(url);
    return r;
}

Request Request::postJSON(std::string url, std::string json) {
    Request r;
    r.method = Method::post;
    r.url = std::move(url);
    r.body = std::move(json);
    r.headers.emplace_back("Content-Type", "application/json");
    // A redirect answer to a post is therefore returned as the response itself, and the body is
    // not sent on to another address.
    r.followRedirects = false;
    return r;
}

std::string_view describe(Error error) {
    switch (error) {
    case Error::none:
        return "no error";
    case Error::invalidRequest:
        return "invalid request";
    case Error::cannotFindHost:
        return "cannot find host";
    case Error::cannotConnect:
        return "cannot connect";
    case Error::timedOut:
        return "timed out";
    case Error::secureConnection:
        return "secure connection failed";
    case Error::tooLarge:
        return "body too large";
    case Error::transport:
        return "transfer failed";
    }
    // Reached only for a value outside the enumeration.
    return "transfer failed";
}

// Returns the first match when a name occurs more than once. Stored names are lower case, and the
// caseless comparison lets callers use any spelling.
std::optional<std::string> Response::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (equalsCaseless(key, name)) return value;
    return std::nullopt;
}

// --- the client -------------------------------------------------------------------

HttpClient::HttpClient() {
    RunLoop::main(); // the loop outlives the client, which answers through it
    engine_ = std::make_unique<Engine>();
}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::shared() {
    static HttpClient client;
    return client;
}

void HttpClient::start(Request request, std::function<void(Result)> done) {
    // Raised before the checks because a refusal also goes through answer(), whose Answer lowers
    // the count again.
    inFlightCount.fetch_add(1);
    Error error = Error::none;
    std::string why;
    auto transfer = prepare(request, done, error, why);
    if (!transfer) {
        Result refused;
        refused.error = error;
        refused.message = std::move(why);
        answer(std::move(done), std::move(refused));
        return;
    }
    engine_->submit(std::move(transfer));
}

namespace {

struct FetchAwaiter {
    HttpClient* client;
    Request request;
    // Shared with the callback, so that writing the result does not depend on the awaiter still
    // existing.
    std::shared_ptr<std::optional<Result>> slot;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        auto resumer = std::make_shared<detail::Resumer>(h);
        client->start(std::move(request), [slot = slot, resumer](Result result) {
            *slot = std::move(result);
            resumer->resume();
        });
    }
    // Relies on the callback having filled the slot before resuming; the optional is not tested
    // here.
    Result await_resume() { return std::move(**slot); }
};

} // namespace

Task<Result> HttpClient::fetch(Request request) {
    FetchAwaiter awaiter{this, std::move(request), std::make_shared<std::optional<Result>>()};
    Result result = co_await awaiter;
    co_return result;
}

// Includes refused requests and finished transfers whose answers still wait on the main loop.
std::size_t HttpClient::inFlight() const {
    return inFlightCount.load();
}

// --- test settings ------------------------------------------------------------------

namespace testing {

bool connectHost(const std::string& host, int port, const std::string& loopbackAddress, int loopbackPort) {
    // Colons separate the fields of a CURLOPT_CONNECT_TO entry, so a host containing one would
    // shift the others.
    if (host.empty() || host.find_first_of(":[]/ ") != std::string::npos || port <= 0 || port > 65535 ||
        loopbackPort <= 0 || loopbackPort > 65535)
        return false;
    std::string target;
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, loopbackAddress.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127)
        target = loopbackAddress;
    else if (inet_pton(AF_INET6, loopbackAddress.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6))
        target = "[" + loopbackAddress + "]";
    else
        return false;
    auto& settings = testSettings();
    std::lock_guard lock(settings.mutex);
    // Adding a route also seals, so from then on hosts without a route are refused.
    settings.sealed = true;
    settings.routes.push_back(
        {host, port, host + ":" + std::to_string(port) + ":" + target + ":" + std::to_string(loopbackPort)});
    return true;
}

void trustAuthority(const std::string& pem) {
    auto& settings = testSettings();
    std::lock_guard lock(settings.mutex);
    settings.sealed = true;
    // Replaces an authority set earlier instead of adding to it.
    settings.authority = pem;
}

void seal() {
    auto& settings = testSettings();
    std::lock_guard lock(settings.mutex);
    settings.sealed = true;
}

// Affects later requests only: transfers already prepared carry their own copies of routes and
// authority. The in-flight count is left alone, as each Answer lowers it when destroyed.
void reset() {
    auto& settings = testSettings();
    std::lock_guard lock(settings.mutex);
    settings.sealed = false;
    settings.routes.clear();
    settings.authority.clear();
    settings.started = 0;
}

std::size_t transfersStarted() {
    return testSettings().started.load();
}

} // namespace testing
} // namespace platform::net
