/*
 * Runs Favicons against a loopback web server that picks its answer by the Host header. load()
 * starts a request and returns before the answer is there, so the tests run the event loop until
 * the shared HTTP client is idle and then look at images() and wasAsked(). The number of transfers
 * started and of requests received show when the network was left alone.
 */
#include "brands/Favicons.h"

#include "platform/gfx/Image.h"
#include "platform/net/Http.h"
#include "platform/net/HttpTesting.h"
#include "platform/net/TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using platform::gfx::Image;

namespace {

// One flat colour, so that a test can check any pixel of the decoded icon.
std::string pngIcon(int side) {
    auto image = Image::bitmap(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image->setPixel(x, y, {200, 30, 30, 255});
    auto png = image->pngData();
    return std::string(png->begin(), png->end());
}

// An icon file holding one PNG picture, as most sites serve today.
std::string icoIcon(int side) {
    std::string png = pngIcon(side);
    // Built from single characters because a string literal would end at its first zero byte.
    std::string ico = {0, 0, 1, 0, 1, 0}; // reserved, type icon, one picture
    // Numbers in an icon file are stored low byte first: 22 becomes 0x16, 0x00.
    auto u16 = [&](unsigned v) { ico += static_cast<char>(v & 0xff), ico += static_cast<char>(v >> 8); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xffff), u16(v >> 16); };
    // Width and height have one byte each, so this works for sides up to 255. The two zeros are
    // the palette size and a reserved byte.
    ico += static_cast<char>(side), ico += static_cast<char>(side), ico += '\0', ico += '\0';
    // One plane, 32 bits per pixel, the length of the PNG and where it starts: after the 6 byte
    // header and this 16 byte entry, at 22.
    u16(1), u16(32), u32(static_cast<std::uint32_t>(png.size())), u32(22);
    return ico + png;
}

class FaviconsTest : public nettest::RealLoopNetTest {
  protected:
    void SetUp() override {
        RealLoopNetTest::SetUp();
        server = std::make_unique<nettest::LoopbackServer>(authority(), hosts);
        server->http().Get("/favicon.ico", [this](const httplib::Request& req, httplib::Response& res) {
            // Compared with its letter case kept, which is why "ICONS.test" has a branch entry of
            // its own.
            std::string host = req.get_header_value("Host");
            // Counted before the wait below, so a test can tell that the slow request has arrived
            // while its answer is still held back.
            ++entered;
            if (host == "slow.test") server->waitForRelease();
            if (host == "icons.test" || host == "ICONS.test" || host == "slow.test" ||
                host == "xn--bcher-kva.test")
                res.set_content(pngIcon(16), "image/png");
            else if (host == "ico.test")
                res.set_content(icoIcon(32), "image/x-icon");
            else if (host == "html.test")
                res.set_content("<!doctype html><html><body>Welcome</body></html>", "text/html");
            else if (host == "moved.test")
                res.set_redirect("https://cdn.test/icons/site.png");
            else if (host == "plain.test")
                res.set_redirect("http://cdn.test/icons/site.png");
            else if (host == "huge.test")
                res.set_content(pngIcon(16) + std::string(Favicons::maxIconBytes, '\0'), "image/png");
            else
                res.status = 404;
        });
        // Target of both redirects. It leaves the counter alone, so a followed redirect still
        // counts as one request for an icon.
        server->http().Get("/icons/site.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(pngIcon(16), "image/png");
        });
        server->start();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // host that has no route to the server.
        for (const auto& host : hosts)
            ASSERT_TRUE(server->route(host));
    }

    void TearDown() override {
        // Must come first: a handler still held in waitForRelease() would otherwise keep its
        // thread busy while the server shuts down.
        server->release();
        RealLoopNetTest::TearDown();
        server.reset();
    }

    // Waits for the whole client, not for one host, so a request that should not have been made is
    // also finished before the counts are read.
    bool settled() {
        return runUntil([] { return platform::net::HttpClient::shared().inFlight() == 0; });
    }

    const std::vector<std::string> hosts = {"icons.test", "ico.test",  "missing.test",       "html.test",
                                            "huge.test",  "slow.test", "xn--bcher-kva.test", "moved.test",
                                            "plain.test", "cdn.test"};
    std::unique_ptr<nettest::LoopbackServer> server;
    // Atomic because the server runs its handlers on threads of its own while the test reads the
    // count.
    std::atomic<int> entered{0}; // requests that reached the icon handler
    // Made anew with the fixture for each test, so no host counts as asked at the start.
    Favicons favicons;
};

TEST_F(FaviconsTest, TwoCapturesOnOneHostMakeOneRequestAndTheViewsHearOfTheIcon) {
    int imageChanges = 0;
    auto token = favicons.images().subscribe([&] { ++imageChanges; });

    favicons.load("slow.test");
    favicons.load("slow.test"); // the first answer has not arrived
    EXPECT_TRUE(favicons.wasAsked("slow.test"));
    // With the answer held back, the checks below see the state in between: one transfer for two
    // calls, and no icon yet.
    ASSERT_TRUE(runUntil([&] { return entered == 1; })); // the server holds its answer
    EXPECT_EQ(platform::net::testing::transfersStarted(), 1u);
    EXPECT_TRUE(favicons.images()->empty());
    server->release();
    ASSERT_TRUE(runUntil([&] { return favicons.images()->contains("slow.test"); }));

    const Image& icon = favicons.images()->at("slow.test");
    EXPECT_EQ(icon.pixelWidth(), 16);
    EXPECT_EQ(icon.pixel(3, 3), (Image::Pixel{200, 30, 30, 255}));
    EXPECT_EQ(imageChanges, 1);
    favicons.load("slow.test"); // later captures only look the host up
    ASSERT_TRUE(settled());
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(platform::net::testing::transfersStarted(), 1u);
    auto seen = server->seen();
    EXPECT_EQ(seen[0].path, "/favicon.ico");
    EXPECT_EQ(seen[0].method, "GET");
}

TEST_F(FaviconsTest, OnlyAPictureAnsweredWith200IsStored) {
    struct Case {
        const char* host;
        bool stored;
    };
    // The "huge.test" body begins with a valid PNG, so its size alone is the reason to refuse it.
    const Case cases[] = {
        {"icons.test", true},    // PNG
        {"ico.test", true},      // icon file
        {"missing.test", false}, // 404
        {"html.test", false},    // 200 with a web page
        {"huge.test", false},    // over the body cap
        {"moved.test", true},    // kept on another host, reached over https
        {"plain.test", false},   // kept on another host, but only over plain http
    };
    for (const auto& c : cases)
        favicons.load(c.host);
    ASSERT_TRUE(settled());
    // One request per row, seven in all. The icons behind the two redirects come from the other
    // handler.
    EXPECT_EQ(entered, 7);
    for (const auto& c : cases) {
        EXPECT_EQ(favicons.images()->contains(c.host), c.stored) << c.host;
        // A host counts as asked even when its answer was refused, which is what stops the second
        // round below from starting transfers.
        EXPECT_TRUE(favicons.wasAsked(c.host)) << c.host;
    }
    EXPECT_EQ(favicons.images()->at("ico.test").pixelWidth(), 32);

    // Nothing is asked again, whatever the first answer was.
    const std::size_t started = platform::net::testing::transfersStarted();
    for (const auto& c : cases)
        favicons.load(c.host);
    ASSERT_TRUE(settled());
    // Compared with the count after the first round and not with a fixed number, so the test does
    // not depend on how redirects are counted.
    EXPECT_EQ(platform::net::testing::transfersStarted(), started);
}

TEST_F(FaviconsTest, HostsAreKeysAsGivenAndNamesWithLettersBeyondAsciiAskTheirIdnaForm) {
    favicons.load("bücher.test");
    favicons.load("ICONS.test"); // another key than "icons.test", though the same site
    favicons.load("icons.test");
    ASSERT_TRUE(settled());
    // The icon is filed under the name the caller gave, although the request went out for the
    // "xn--" form.
    EXPECT_TRUE(favicons.images()->contains("bücher.test"));
    EXPECT_FALSE(favicons.images()->contains("xn--bcher-kva.test"));
    EXPECT_TRUE(favicons.images()->contains("ICONS.test"));
    EXPECT_TRUE(favicons.images()->contains("icons.test"));
    std::vector<std::string> asked;
    for (const auto& s : server->seen())
        asked.push_back(s.host);
    // The three requests may arrive in any order. Sorting goes by byte value, which puts capitals
    // first.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"ICONS.test", "icons.test", "xn--bcher-kva.test"}));
}

TEST_F(FaviconsTest, HostsWithCharactersNotAllowedAskNothing) {
    int changes = 0;
    auto token = favicons.images().subscribe([&] { ++changes; });
    // Many of these would change the meaning of the address if pasted into it, adding a path, a
    // query, a user or a port. Others break the rules for host names or, like the last, are not
    // valid UTF-8.
    const std::string bad[] = {
        "",
        "icons.test/evil",
        "icons.test?x=1",
        "icons.test#top",
        "user@icons.test",
        "user:secret@icons.test",
        "icons.test:8443",
        "icons test",
        "icons.test\r\nX-Injected: 1",
        "under_score.test",
        "per%2ecent.test",
        "[::1]",
        "a..test",
        "bad\xff.test",
    };
    for (const auto& host : bad) {
        favicons.load(host);
        // Tells a refused name from a failed request: a host that answers 404 does count as asked.
        EXPECT_FALSE(favicons.wasAsked(host)) << host;
    }
    ASSERT_TRUE(settled());
    EXPECT_EQ(platform::net::testing::transfersStarted(), 0u);
    EXPECT_EQ(entered, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(favicons.images()->empty());
}

TEST_F(FaviconsTest, AnswersForAnInstanceThatIsGoneAreDropped) {
    {
        // Destroyed at the end of this block, before the loop runs again, so the answer finds its
        // receiver gone.
        Favicons shortLived;
        shortLived.load("icons.test");
    }
    ASSERT_TRUE(settled()); // the answer lands on nobody, without harm
    // Shows that the request did reach the server, so there really was an answer to drop.
    EXPECT_EQ(entered, 1);
}

} // namespace
