// The place record: defaults, the one-line label and the application icon cache.

#include "places/Place.h"

#include "platform/Caches.h"
#include "platform/sim/Desktop.h"
#include "support/DesktopTest.h"

#include <gtest/gtest.h>

#include <string>

// Reaches the private icon lookup, which capture and re-binding use.
struct PlaceAccess {
    // Forwards to the private Place::iconOf, so Place has to name this struct as a friend. It
    // stands outside the unnamed namespace because a struct of the same name in there would be
    // another type and would get no access.
    static platform::gfx::Image iconOf(const platform::RunningApplication& app) { return Place::iconOf(app); }
};

namespace {

using platform::sim::node;

// Goes through the real PNG encoder, so the icon lookup has real bytes to decode. The width of 4
// and the opaque red are what the cache test looks for afterwards.
std::string redSquarePNG() {
    auto image = platform::gfx::Image::bitmap(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image->setPixel(x, y, {255, 0, 0, 255});
    auto bytes = image->pngData();
    // The iterator pair copies the whole length. PNG data holds zero bytes, at which a string
    // built from a plain character pointer would end.
    return std::string(bytes->begin(), bytes->end());
}

TEST(PlaceRecord, OnlyTheFieldsWithoutDefaultsLeaveEverythingElseEmpty) {
    const Place place(42, "Mail", "com.apple.mail", platform::gfx::Image{}, platform::ax::Element{}, "Inbox");
    // The one default that is not empty: a place counts as verified from the start.
    EXPECT_TRUE(place.shownVerified);
    EXPECT_EQ(place.pid, 42);
    EXPECT_EQ(place.appName, "Mail");
    EXPECT_EQ(place.bundleID, "com.apple.mail");
    EXPECT_EQ(place.title, "Inbox");
    // One check for all the optional fields. An optional holding an empty string would count as
    // set here, so the defaults must be truly absent.
    EXPECT_FALSE(place.host || place.field || place.tab || place.tabElement || place.page || place.url ||
                 place.sessionID || place.pinnedMark);
}

// Title, tab, page, session and mark are neighbouring texts that the compiler would let trade
// places. Each argument has a value of its own, so a swap in the constructor shows up as a wrong
// field.
TEST(PlaceRecord, EveryFieldLandsInItsSlot) {
    auto desktop = platform::sim::Desktop::make();
    platform::sim::AppDescription app;
    app.name = "Chat";
    // Three nodes give three different elements, so window, field and tab element cannot be
    // mistaken for one another.
    app.windows.push_back(
        node("AXWindow").id("w").child(node("AXTextArea").id("f")).child(node("AXRow").id("t")));
    desktop->addApp(std::move(app));
    const auto window = desktop->element("w"), field = desktop->element("f"), row = desktop->element("t");

    // The bitmap is 2 wide and 3 high, so a pixel height of 3 tells this icon from an empty one
    // and from one with its sides swapped.
    const Place place(false, 9, "Chat", "com.example.chat", *platform::gfx::Image::bitmap(2, 3),
                      "example.com", window, field, "General", "Ana", row, "chat:17",
                      platform::Url::parse("https://example.com/c"), "session-1", "claude");
    EXPECT_FALSE(place.shownVerified);
    EXPECT_EQ(place.pid, 9);
    EXPECT_EQ(place.appName, "Chat");
    EXPECT_EQ(place.bundleID, "com.example.chat");
    EXPECT_EQ(place.icon.pixelHeight(), 3);
    EXPECT_EQ(place.host, "example.com");
    EXPECT_EQ(place.window, window);
    EXPECT_EQ(place.field, field);
    EXPECT_EQ(place.title, "General");
    EXPECT_EQ(place.tab, "Ana");
    EXPECT_EQ(place.tabElement, row);
    EXPECT_EQ(place.page, "chat:17");
    EXPECT_EQ(place.url->absoluteString(), "https://example.com/c");
    EXPECT_EQ(place.sessionID, "session-1");
    EXPECT_EQ(place.pinnedMark, "claude");
}

// Place is a plain value: changing the copy's tab to "Bo" leaves "Ana" in the first one, until the
// assignment carries the fields back.
TEST(PlaceRecord, CopiesChangeAlone) {
    Place place(7, "Chat", std::nullopt, platform::gfx::Image{}, platform::ax::Element{}, "General");
    place.tab = "Ana";
    Place copy = place;
    copy.tab = "Bo";
    copy.shownVerified = false;
    EXPECT_EQ(place.tab, "Ana");
    EXPECT_TRUE(place.shownVerified);
    place = copy; // the owner writes a changed copy back
    EXPECT_EQ(place.tab, "Bo");
}

TEST(PlaceRecord, Label) {
    struct Case {
        std::string title;
        std::string label;
    };
    // The separator depends on the title being empty, not on it being blank. A single space is a
    // title, so its label ends in two spaces: the separator's own and the title.
    const Case cases[] = {
        {"Inbox", "Mail \u2013 Inbox"},
        {"", "Mail"},
        {" ", "Mail \u2013  "},
    };
    for (const auto& c : cases) {
        const Place place(1, "Mail", std::nullopt, platform::gfx::Image{}, platform::ax::Element{}, c.title);
        EXPECT_EQ(place.label(), c.label) << '"' << c.title << '"';
    }
}

class PlaceIcons : public DesktopTest {
  protected:
    // Adds a running application and hands back the handle that iconOf takes. The bundle ID comes
    // from the identifier, so 501 gives com.example.app501. A missing iconPNG means an application
    // without an icon.
    platform::RunningApplication launch(platform::Pid pid, std::optional<std::string> iconPNG) {
        platform::sim::AppDescription app;
        app.pid = pid;
        app.bundleID = "com.example.app" + std::to_string(pid);
        app.name = "App";
        app.iconPNG = std::move(iconPNG);
        app.windows.push_back(node("AXWindow").title("Window"));
        desktop->addApp(std::move(app));
        return *platform::RunningApplication::withProcessIdentifier(pid);
    }
};

TEST_F(PlaceIcons, TheApplicationsIconOnceLoadedStaysCached) {
    const auto app = launch(501, redSquarePNG());
    const auto icon = PlaceAccess::iconOf(app);
    ASSERT_EQ(icon.pixelWidth(), 4);
    EXPECT_EQ(icon.pixel(1, 1), (platform::gfx::Image::Pixel{255, 0, 0, 255}));
    // The count is asserted first because at() throws for a key that is not there.
    ASSERT_EQ(Place::icons.count(501), 1u);
    EXPECT_EQ(Place::icons.at(501).pixelWidth(), 4);
}

TEST_F(PlaceIcons, TheIconsGoWithTheOtherProcessWideCaches) {
    PlaceAccess::iconOf(launch(505, redSquarePNG()));
    // Without this entry the empty cache below would prove nothing.
    ASSERT_EQ(Place::icons.count(505), 1u);
    platform::caches::resetAll();
    EXPECT_TRUE(Place::icons.empty());
}

// No icon and undecodable bytes end the same way, in an empty image that is cached as well, so a
// count of 1 does not mean that a picture was found.
TEST_F(PlaceIcons, MissingOrBrokenIconGivesACachedEmptyImage) {
    const auto bare = launch(502, std::nullopt);
    EXPECT_TRUE(PlaceAccess::iconOf(bare).isEmpty());
    ASSERT_EQ(Place::icons.count(502), 1u);
    EXPECT_TRUE(Place::icons.at(502).isEmpty());

    const auto broken = launch(503, std::string("not a picture"));
    EXPECT_TRUE(PlaceAccess::iconOf(broken).isEmpty());
    EXPECT_EQ(Place::icons.count(503), 1u);
}

TEST_F(PlaceIcons, AReusedProcessIdentifierKeepsTheEarlierIcon) {
    const auto first = launch(504, std::nullopt);
    EXPECT_TRUE(PlaceAccess::iconOf(first).isEmpty());
    // Quitting does not drop the cache entry, and neither does the launch that takes over the
    // identifier.
    desktop->quit(504);
    const auto second = launch(504, redSquarePNG());
    ASSERT_TRUE(second.iconPNG());                      // the new process has an icon of its own...
    EXPECT_TRUE(PlaceAccess::iconOf(second).isEmpty()); // ...but the cache answers for its identifier
}

} // namespace
