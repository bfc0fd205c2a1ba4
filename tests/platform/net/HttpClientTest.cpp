/*
 * Runs the HTTP client against HTTPS servers on the loopback address and checks its answers,
 * limits and failures. A test that needs a server sets its handlers, starts it, then routes a
 * made-up host name to its port; that order matters, as the port is known only after the start.
 * Handlers run on server threads, while client answers arrive on the main thread as the test turns
 * the loop. A failed request gives a Result with an error, not an exception. The last two cases
 * need no server: they check which routes are accepted and what becomes of a dropped answer.
 */
#include "platform/net/Http.h"
#include "platform/net/HttpTesting.h"
#include "platform/net/TestServer.h"
#include "support/VirtualLoopTest.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>

#include <optional>
#include <string>
#include <thread>

using namespace platform::net;
using nettest::LoopbackServer;

namespace {

class HttpClientTest : public nettest::RealLoopNetTest {
  protected:
    // Sends one request through the callback form and waits for its answer.
    Result send(Request request) {
        // The callback writes into this local by reference, so the function turns the loop here
        // until the answer is in. If the wait gives up, the expectation is recorded as failed and
        // a default Result is returned, so an empty optional is never read.
        std::optional<Result> got;
        HttpClient::shared().start(std::move(request), [&](Result r) { got = std::move(r); });
        EXPECT_TRUE(runUntil([&] { return got.has_value(); }));
        return got ? std::move(*got) : Result{};
    }
};

TEST_F(HttpClientTest, GetGivesStatusHeadersAndBody) {
    LoopbackServer server(authority(), {"api.test"});
    server.http().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Answer", "42");
        res.set_content("hello there", "text/plain");
    });
    server.http().Get("/gone", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
    server.start();
    ASSERT_TRUE(server.route("api.test"));

    Result ok = send(Request::get("https://api.test/hello"));
    ASSERT_TRUE(ok.ok()) << ok.message;
    EXPECT_EQ(ok.response->status, 200);
    EXPECT_EQ(ok.response->body, "hello there");
    EXPECT_EQ(ok.response->header("x-answer"), "42");
    EXPECT_EQ(ok.response->header("X-ANSWER"), "42");
    EXPECT_EQ(ok.response->header("Content-Type"), "text/plain");
    EXPECT_FALSE(ok.response->header("x-missing"));

    // A status other than 200 is still a response, with its body.
    Result missing = send(Request::get("https://api.test/gone"));
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing.response->status, 404);
    EXPECT_EQ(missing.response->body, "not here");

    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].host, "api.test");
    EXPECT_EQ(platform::net::testing::transfersStarted(), 2u);
}

TEST_F(HttpClientTest, PostSendsJsonBodyAndHeaders) {
    LoopbackServer server(authority(), {"api.test"});
    server.http().Post("/batch/", [](const httplib::Request& req, httplib::Response& res) {
        // 201 and an echo of the body make the answer depend on what was sent. The server's own
        // record is compared as well, so a body damaged on the way out or on the way back would
        // show.
        res.status = 201;
        res.set_content(req.body, "application/json");
    });
    server.start();
    ASSERT_TRUE(server.route("api.test"));

    std::string json = R"({"api_key":"k","batch":[{"event":"app_launched"}]})";
    Request request = Request::postJSON("https://api.test/batch/", json);
    request.headers.emplace_back("X-Probe", "seven");
    request.timeout = 15;
    Result r = send(std::move(request));
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.response->status, 201);
    EXPECT_EQ(r.response->body, json);
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, json);
    EXPECT_EQ(seen[0].contentType, "application/json");
    EXPECT_EQ(seen[0].probe, "seven");
}

TEST_F(HttpClientTest, TaskFormResumesOnTheMainThreadWithTheResult) {
    LoopbackServer server(authority(), {"api.test"});
    server.http().Get(
        "/n", [](const httplib::Request&, httplib::Response& res) { res.set_content("7", "text/plain"); });
    server.start();
    ASSERT_TRUE(server.route("api.test"));

    const auto mainId = std::this_thread::get_id();
    bool onMain = false;
    // Id and flag are parameters, so they are reached through the coroutine frame and not through
    // the closure, which is gone once this statement ends.
    auto task = [](std::thread::id mainId, bool& onMain) -> platform::Task<int> {
        auto fetch = HttpClient::shared().fetch(Request::get("https://api.test/n"));
        Result r = co_await fetch;
        onMain = std::this_thread::get_id() == mainId;
        // -1 stands for a failed request, so a failure shows as a wrong number and no missing
        // response is read.
        co_return r.ok() ? std::stoi(r.response->body) : -1;
    }(mainId, onMain);
    EXPECT_FALSE(task.isDone()); // the transfer never finishes inside the call
    ASSERT_TRUE(runUntil([&] { return task.isDone(); }));
    EXPECT_EQ(task.result(), 7);
    EXPECT_TRUE(onMain);
}

TEST_F(HttpClientTest, ManyTransfersRunTogetherAndAnswerOnTheMainThread) {
    LoopbackServer server(authority(), {"api.test"});
    std::atomic<int> waiting{0};
    server.http().Get(R"(/item/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        // Counted before blocking: the gate stays shut, so the count soon reaches 12 only when 12
        // requests are open at the same moment. A client that sent them one after another would
        // stay at 1 until the handler's 10-second hold ran out.
        ++waiting;
        server.waitForRelease(); // every request is in flight at once
        res.set_content("item " + req.matches[1].str(), "text/plain");
    });
    server.start();
    ASSERT_TRUE(server.route("api.test"));

    const auto mainId = std::this_thread::get_id();
    constexpr int count = 12;
    // Sized in advance, so that each callback has its own slot by index and answers may arrive in
    // any order.
    std::vector<std::optional<Result>> answers(count);
    int offMain = 0;
    for (int i = 0; i < count; ++i)
        HttpClient::shared().start(Request::get("https://api.test/item/" + std::to_string(i)),
                                   [&, i](Result r) {
                                       if (std::this_thread::get_id() != mainId) ++offMain;
                                       answers[i] = std::move(r);
                                   });
    EXPECT_EQ(HttpClient::shared().inFlight(), static_cast<std::size_t>(count));
    bool allWaiting = runUntil([&] { return waiting == count; });
    // Opened before the result is judged, so the handlers are let go even when too few requests
    // arrived.
    server.release();
    EXPECT_TRUE(allWaiting) << waiting << " of " << count << " reached the server together";
    ASSERT_TRUE(runUntil([&] { return HttpClient::shared().inFlight() == 0; }));
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(answers[i] && answers[i]->ok()) << i;
        EXPECT_EQ(answers[i]->response->body, "item " + std::to_string(i));
    }
    EXPECT_EQ(offMain, 0);
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyOverHttps) {
    LoopbackServer server(authority(), {"api.test"});
    server.http().Get("/old",
                      [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/new"); });
    server.http().Get("/new", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("moved here", "text/plain");
    });
    server.http().Get("/plain", [](const httplib::Request&, httplib::Response& res) {
        // The target is a page that works over https, so the scheme alone is the reason for the
        // failure.
        res.set_redirect("http://api.test/new");
    });
    server.http().Get("/loop",
                      [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    server.start();
    ASSERT_TRUE(server.route("api.test"));

    Result moved = send(Request::get("https://api.test/old"));
    ASSERT_TRUE(moved.ok()) << moved.message;
    EXPECT_EQ(moved.response->status, 200);
    EXPECT_EQ(moved.response->body, "moved here");
    EXPECT_FALSE(moved.response->header("location")); // the final response's headers only

    Result downgraded = send(Request::get("https://api.test/plain"));
    EXPECT_FALSE(downgraded.ok());
    EXPECT_EQ(downgraded.error, Error::transport);

    // The page sends the client back to itself; the client has to give up with an error and not go
    // round without end.
    Result looping = send(Request::get("https://api.test/loop"));
    EXPECT_FALSE(looping.ok());
    EXPECT_EQ(looping.error, Error::transport);
}

// A posted body (the analytics batch and its key) goes to the address given and
// nowhere else: every kind of redirect comes back as the answer.
TEST_F(HttpClientTest, APostFollowsNoRedirect) {
    LoopbackServer server(authority(), {"api.test"});
    // The wanted status is part of the path: /moved/307 answers with 307 and the other host as its
    // target.
    server.http().Post(R"(/moved/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect("https://elsewhere.test/batch/", std::stoi(req.matches[1].str()));
        res.set_content("moved", "text/plain");
    });
    server.http().Get("/old", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("https://elsewhere.test/batch/");
    });
    server.start();
    ASSERT_TRUE(server.route("api.test"));
    // The target is a working server with its own route, and answers both POST and GET because a
    // client may turn a redirected POST into a GET on 301, 302 or 303. A followed redirect would
    // thus succeed and be counted here.
    LoopbackServer elsewhere(authority(), {"elsewhere.test"});
    elsewhere.http().Post("/batch/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"status\":1}", "application/json");
    });
    elsewhere.http().Get("/batch/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"status\":1}", "application/json");
    });
    elsewhere.start();
    ASSERT_TRUE(elsewhere.route("elsewhere.test"));

    const std::string json = R"({"api_key":"phc_secret","batch":[]})";
    for (int status : {301, 302, 303, 307, 308}) {
        Result r = send(Request::postJSON("https://api.test/moved/" + std::to_string(status), json));
        ASSERT_TRUE(r.ok()) << status << ": " << r.message;
        EXPECT_EQ(r.response->status, status);
        EXPECT_EQ(r.response->header("location"), "https://elsewhere.test/batch/") << status;
    }
    EXPECT_EQ(server.requestCount(), 5u);

    // A GET may be told the same.
    Request unfollowed = Request::get("https://api.test/old");
    unfollowed.followRedirects = false;
    Result r = send(std::move(unfollowed));
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.response->status, 302);
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

TEST_F(HttpClientTest, RequestsRefusedBeforeTheyStart) {
    struct Case {
        const char* what;
        Request request;
        Error error;
    };
    // Each of these requests is sound but for one part, so the refusal can come from that part
    // alone.
    Request badHeader = Request::get("https://api.test/x");
    badHeader.headers.emplace_back("X-Probe", "a\r\nInjected: yes");
    Request badName = Request::get("https://api.test/x");
    badName.headers.emplace_back("X-Probe:", "a");
    Request badTimeout = Request::get("https://api.test/x");
    badTimeout.timeout = 0;
    Request nanTimeout = Request::get("https://api.test/x");
    // NaN compares false with every number, so a plain test for zero or less would let it through.
    nanTimeout.timeout = std::nan("");
    Request noCap = Request::get("https://api.test/x");
    noCap.maxBodyBytes = 0;
    Case cases[] = {
        {"plain http", Request::get("http://api.test/x"), Error::invalidRequest},
        {"another scheme", Request::get("file:///etc/passwd"), Error::invalidRequest},
        {"no address", Request::get("not an address"), Error::invalidRequest},
        {"line break in a header", badHeader, Error::invalidRequest},
        {"colon in a header name", badName, Error::invalidRequest},
        {"zero time limit", badTimeout, Error::invalidRequest},
        {"NaN time limit", nanTimeout, Error::invalidRequest},
        {"zero body cap", noCap, Error::invalidRequest},
        // Sealed for the test: a host without a route is never looked up.
        {"unrouted host", Request::get("https://elsewhere.test/x"), Error::cannotFindHost},
    };
    for (auto& c : cases) {
        bool ranInside = true;
        std::optional<Result> got;
        HttpClient::shared().start(c.request, [&](Result r) { got = std::move(r); });
        // Read before the loop turns: even a refusal that is known at once has to arrive later, so
        // callers see one order of events.
        ranInside = got.has_value();
        EXPECT_FALSE(ranInside) << c.what << ": answered inside start";
        ASSERT_TRUE(runUntil([&] { return got.has_value(); })) << c.what;
        EXPECT_FALSE(got->ok()) << c.what;
        EXPECT_EQ(got->error, c.error) << c.what << ": " << got->message;
        EXPECT_FALSE(got->message.empty()) << c.what;
    }
    // None of the nine cases got as far as a transfer, the unrouted host included.
    EXPECT_EQ(platform::net::testing::transfersStarted(), 0u);

    // Sealed with no setting at all.
    platform::net::testing::reset();
    platform::net::testing::seal();
    // A name that exists in public DNS, so cannotFindHost comes from the seal and not from a
    // failed lookup.
    Result unrouted = send(Request::get("https://example.com/favicon.ico"));
    EXPECT_EQ(unrouted.error, Error::cannotFindHost) << unrouted.message;
    EXPECT_EQ(platform::net::testing::transfersStarted(), 0u);
}

TEST_F(HttpClientTest, CertificatesAreVerified) {
    // A second authority that the client was not told to trust. The server's certificate has the
    // right name, so just the issuer is wrong.
    nettest::Authority stranger("Someone Else");
    LoopbackServer unknownIssuer(stranger, {"api.test"});
    unknownIssuer.http().Get(
        "/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    unknownIssuer.start();
    ASSERT_TRUE(unknownIssuer.route("api.test"));
    Result r = send(Request::get("https://api.test/x"));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, Error::secureConnection) << r.message;
    // The handshake fails before HTTP begins, so the server never logs a request.
    EXPECT_EQ(unknownIssuer.requestCount(), 0u);

    // Trusted issuer, but the certificate names another host.
    LoopbackServer otherName(authority(), {"api.test"});
    otherName.http().Get(
        "/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    otherName.start();
    // The certificate is for api.test and from the trusted authority; the route sends
    // impostor.test there, so just the name is wrong.
    ASSERT_TRUE(otherName.route("impostor.test"));
    Result wrongHost = send(Request::get("https://impostor.test/x"));
    EXPECT_FALSE(wrongHost.ok());
    EXPECT_EQ(wrongHost.error, Error::secureConnection) << wrongHost.message;
    EXPECT_EQ(otherName.requestCount(), 0u);
}

TEST_F(HttpClientTest, BodyOverTheCapFails) {
    // 65536 bytes, the length of both answers: /sized announces it, while /chunked sends 8 pieces
    // of 8192 and gives no total, so its cap has to be applied while the body arrives.
    const std::string big(64 * 1024, 'x');
    LoopbackServer server(authority(), {"api.test"});
    server.http().Get("/sized", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "application/octet-stream");
    });
    server.http().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 8; ++i)
                sink.write(big.data(), 8 * 1024);
            sink.done();
            return true;
        });
    });
    server.start();
    ASSERT_TRUE(server.route("api.test"));

    struct Case {
        const char* path;
        std::size_t cap;
        bool fits;
    };
    const Case cases[] = {
        {"/sized", big.size(), true},   {"/sized", big.size() - 1, false},
        {"/chunked", big.size(), true}, {"/chunked", big.size() - 1, false},
        {"/chunked", 1000, false},
    };
    // The cap is inclusive: 65536 fits and 65535 fails. With a cap of 1000 the first 8192-byte
    // piece is already too much.
    for (const auto& c : cases) {
        Request request = Request::get(std::string("https://api.test") + c.path);
        request.maxBodyBytes = c.cap;
        Result r = send(std::move(request));
        if (c.fits) {
            ASSERT_TRUE(r.ok()) << c.path << " cap " << c.cap << ": " << r.message;
            EXPECT_EQ(r.response->body.size(), big.size());
        } else {
            EXPECT_FALSE(r.ok()) << c.path << " cap " << c.cap;
            EXPECT_EQ(r.error, Error::tooLarge) << c.path << " cap " << c.cap << ": " << r.message;
        }
    }
}

TEST_F(HttpClientTest, TimeOutsAndRefusedConnectionsAreErrors) {
    LoopbackServer server(authority(), {"api.test", "closed.test"});
    server.http().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        server.waitForRelease();
        res.set_content("late", "text/plain");
    });
    server.start();
    ASSERT_TRUE(server.route("api.test"));

    Request slow = Request::get("https://api.test/slow");
    slow.timeout = 0.3;
    double started = platform::clock::continuous();
    Result late = send(std::move(slow));
    double took = platform::clock::continuous() - started;
    EXPECT_FALSE(late.ok());
    EXPECT_EQ(late.error, Error::timedOut) << late.message;
    // The bound is loose for slow machines yet below the 10 seconds the handler may hold, so
    // passing it shows that the client's own 0.3 limit ended the request.
    EXPECT_LT(took, 5.0);
    server.release();

    // A port nobody listens on: bind one, note it, close it.
    int closedPort = 0;
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // Port 0 in the cleared address lets the system choose a free one, which getsockname then
        // reports. Without a listen call nothing accepts there, and closing it leaves a port that
        // refuses.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            closedPort = ntohs(address.sin_port);
        ::close(fd);
    }
    ASSERT_GT(closedPort, 0);
    // With a route in place the name is found, so the error must come from the connection itself.
    ASSERT_TRUE(platform::net::testing::connectHost("closed.test", 443, "127.0.0.1", closedPort));
    Result refused = send(Request::get("https://closed.test/x"));
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.error, Error::cannotConnect) << refused.message;
}

TEST(HttpTestRoutes, OnlyLoopbackTargetsAreAccepted) {
    struct Case {
        const char* host;
        int port;
        const char* address;
        int targetPort;
        bool accepted;
    };
    const Case cases[] = {
        {"a.test", 443, "127.0.0.1", 8443, true},
        {"a.test", 443, "127.5.6.7", 8443, true},
        {"a.test", 443, "::1", 8443, true},
        {"a.test", 443, "10.0.0.1", 8443, false},
        {"a.test", 443, "192.168.1.1", 8443, false},
        {"a.test", 443, "localhost", 8443, false},
        {"a.test", 443, "::ffff:8.8.8.8", 8443, false},
        {"", 443, "127.0.0.1", 8443, false},
        {"a.test:1", 443, "127.0.0.1", 8443, false},
        {"a.test", 0, "127.0.0.1", 8443, false},
        {"a.test", 443, "127.0.0.1", 70000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::net::testing::connectHost(c.host, c.port, c.address, c.targetPort), c.accepted)
            << c.host << " → " << c.address;
    // The accepted rows left routes behind in shared state; they are cleared for later tests.
    platform::net::testing::reset();
}

// An answer dropped with the loop's queue (a test's reset) no longer counts as
// in flight, so a later wait for "nothing in flight" is not held up by it.
class HttpAnswerDropTest : public VirtualLoopTest {};

TEST_F(HttpAnswerDropTest, ADroppedAnswerStopsCountingAsInFlight) {
    // Sealed and with no route, the request is refused without the network, so its answer is just
    // an entry in the loop's queue.
    platform::net::testing::seal();
    // The client is shared by the whole process, so counts are compared with this start value and
    // not with 0.
    const std::size_t before = HttpClient::shared().inFlight();
    bool answered = false;
    HttpClient::shared().start(Request::get("https://unrouted.test/favicon.ico"),
                               [&](Result) { answered = true; });
    EXPECT_EQ(HttpClient::shared().inFlight(), before + 1);
    // Throws the queued answer away without calling it; the count must fall all the same.
    loop().reset();
    EXPECT_FALSE(answered);
    EXPECT_EQ(HttpClient::shared().inFlight(), before);

    // The same request again, this time delivered: the count falls by the normal way too, and once
    // only.
    HttpClient::shared().start(Request::get("https://unrouted.test/favicon.ico"),
                               [&](Result) { answered = true; });
    loop().drain();
    EXPECT_TRUE(answered);
    EXPECT_EQ(HttpClient::shared().inFlight(), before);
}

} // namespace
