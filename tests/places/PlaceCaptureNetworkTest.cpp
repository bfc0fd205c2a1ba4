// Capturing a page asks for its site icon: against a loopback HTTPS server, never a real host.

#include "places/Place.h"

#include "brands/Favicons.h"
#include "platform/net/TestServer.h"
#include "platform/sim/Desktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

using platform::sim::AppDescription;
using platform::sim::Desktop;
using platform::sim::node;

std::string pngIcon() {
    auto image = platform::gfx::Image::bitmap(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image->setPixel(x, y, {20, 120, 220, 255});
    auto png = image->pngData();
    return std::string(png->begin(), png->end());
}

class PlaceCaptureNetworkTest : public nettest::RealLoopNetTest {
  protected:
    void SetUp() override {
        RealLoopNetTest::SetUp();
        server = std::make_unique<nettest::LoopbackServer>(authority(), hosts);
        server->http().Get("/favicon.ico", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            if (req.get_header_value("Host") == "pinned-page.test")
                res.set_content(pngIcon(), "image/png");
            else
                res.status = 404;
        });
        server->start();
        for (const auto& host : hosts)
            ASSERT_TRUE(server->route(host));
        desktop = Desktop::make();
        Desktop::install(desktop);
    }

    void TearDown() override {
        server->release();
        RealLoopNetTest::TearDown();
        server.reset();
    }

    // A browser window whose page has an address and an input.
    void browser(const std::string& pageAddress, const std::string& document) {
        AppDescription app;
        app.bundleID = "com.google.Chrome";
        app.name = "Google Chrome";
        app.focused = "field";
        app.windows.push_back(node("AXWindow")
                                  .title("Page - Google Chrome")
                                  .attr("AXDocument", document)
                                  .child(node("AXWebArea")
                                             .title("Page")
                                             .attr("AXURL", platform::sim::url(pageAddress))
                                             .child(node("AXTextArea").id("field").frame(10, 500, 400, 40))));
        desktop->activate(desktop->addApp(std::move(app)));
    }

    const std::vector<std::string> hosts = {"pinned-page.test", "no-icon.test"};
    std::unique_ptr<nettest::LoopbackServer> server;
    std::shared_ptr<Desktop> desktop;
    std::atomic<int> requests{0};
};

TEST_F(PlaceCaptureNetworkTest, CapturingAPageFetchesItsSiteIconOnce) {
    browser("https://pinned-page.test/inbox", "https://pinned-page.test/inbox");
    const auto pinned = Place::current(true);
    ASSERT_TRUE(pinned);
    ASSERT_EQ(pinned->host, "pinned-page.test");
    EXPECT_TRUE(Favicons::shared().wasAsked("pinned-page.test"));
    ASSERT_TRUE(runUntil([] { return Favicons::shared().images()->contains("pinned-page.test"); }));
    EXPECT_EQ(Favicons::shared().images()->at("pinned-page.test").pixelWidth(), 8);

    // Captures of the same host, with and without the tab, ask nothing more.
    ASSERT_TRUE(Place::current(false));
    ASSERT_TRUE(Place::current(true));
    ASSERT_TRUE(runUntil([] { return platform::net::HttpClient::shared().inFlight() == 0; }));
    EXPECT_EQ(requests.load(), 1);
}

TEST_F(PlaceCaptureNetworkTest, AFailedIconLeavesTheCaptureAlone) {
    browser("https://no-icon.test/a", "https://no-icon.test/a");
    const auto place = Place::current(true);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->host, "no-icon.test");
    ASSERT_TRUE(runUntil([] { return platform::net::HttpClient::shared().inFlight() == 0; }));
    EXPECT_EQ(requests.load(), 1);
    EXPECT_FALSE(Favicons::shared().images()->contains("no-icon.test"));
}

TEST_F(PlaceCaptureNetworkTest, NoHostNoRequest) {
    // The page's address has no host and the window's document is of another scheme.
    browser("file:///Users/alice/page.html", "ftp://files.test/x");
    const auto place = Place::current(true);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->host, std::nullopt);
    EXPECT_FALSE(Favicons::shared().wasAsked("files.test"));
    EXPECT_EQ(platform::net::testing::transfersStarted(), 0u);
}

} // namespace
