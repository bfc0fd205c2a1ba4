// Saved places: the saved form of a live place, its JSON object, equality and brand key.

#include "places/SavedPlace.h"
#include "places/Place.h"
#include "platform/log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

Place livePlace(std::optional<std::string> bundleID, std::string title = "Inbox") {
    return Place(7, "Mail", std::move(bundleID), platform::gfx::Image{}, platform::ax::Element{},
                 std::move(title));
}

TEST(SavedPlace, APlaceWithoutBundleIdentifierHasNoSavedForm) {
    EXPECT_EQ(livePlace(std::nullopt).saved(), std::nullopt);
}

TEST(SavedPlace, AWholeWindowWritesOnlyTheRequiredKeys) {
    const auto saved = livePlace("com.apple.mail").saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->json().dump(), R"({"bundleID":"com.apple.mail","appName":"Mail","title":"Inbox"})");
}

TEST(SavedPlace, EverySavedFieldComesFromThePlace) {
    Place place(false, 9, "Google Chrome", "com.google.Chrome", platform::gfx::Image{}, "claude.ai",
                platform::ax::Element{}, std::nullopt, "Claude", "Fix the build", std::nullopt, "chat:17",
                platform::Url::parse("https://claude.ai/chat/4f2a?x=1#end"), "session-1", "claude");
    const auto saved = place.saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, SavedPlace("com.google.Chrome", "Google Chrome", "Claude", "claude.ai", "Fix the build",
                                 "https://claude.ai/chat/4f2a?x=1#end", "session-1", "chat:17"));
    EXPECT_EQ(
        saved->json().dump(),
        R"({"bundleID":"com.google.Chrome","appName":"Google Chrome","title":"Claude","host":"claude.ai",)"
        R"("tab":"Fix the build","url":"https://claude.ai/chat/4f2a?x=1#end","session":"session-1",)"
        R"("page":"chat:17"})");
}

TEST(SavedPlace, AddressesAreSavedWithoutUserNameOrPassword) {
    // `note` is the log line's address: scheme, host and path only.
    struct Case {
        std::string live;
        std::optional<std::string> saved;
        std::optional<std::string> note;
    };
    const std::vector<Case> cases = {
        {"https://user:secret@example.com/a/b?q=1#f", "https://example.com/a/b?q=1#f",
         "https://example.com/a/b"},
        {"https://user@example.com:8443/", "https://example.com:8443/", "https://example.com/"},
        {"https://u:secret@example.com/a@b?c=@d#@e", "https://example.com/a@b?c=@d#@e",
         "https://example.com/a@b"},
        {"https://u:secret@example.com?to=a@b", "https://example.com?to=a@b", "https://example.com"},
        {"https://:secret@example.com", "https://example.com", "https://example.com"},
        {"https://us%40er:pa@ss@example.com/x", "https://example.com/x", "https://example.com/x"},
        {"http://user:secret@[::1]:99/x", "http://[::1]:99/x", "http://[::1]/x"},
        {"https://example.com/people/@ana", "https://example.com/people/@ana", std::nullopt},
        {"mailto:ana@example.com", "mailto:ana@example.com", std::nullopt},
        {"file:///tmp/a@b", "file:///tmp/a@b", std::nullopt},
    };
    for (const auto& c : cases) {
        auto url = platform::Url::parse(c.live);
        ASSERT_TRUE(url) << c.live;
        EXPECT_EQ(SavedPlace::address(*url), c.saved) << c.live;

        Place place = livePlace("com.google.Chrome");
        place.url = url;
        platform::CapturedLog log;
        const auto saved = place.saved();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->url, c.saved) << c.live;
        EXPECT_TRUE(log.lines().empty()) << "the store logs it, once per place";
        const auto note = place.savedAddressNote();
        EXPECT_EQ(note, c.note ? std::optional<std::string>(
                                     "saved place: left the user name and password out of " + *c.note)
                               : std::nullopt)
            << c.live;
    }
}

TEST(SavedPlace, DecodingFollowsTheKeyTable) {
    struct Case {
        const char* object;
        std::optional<SavedPlace> expected;
    };
    const std::vector<Case> cases = {
        {R"({"bundleID":"b","appName":"A","title":"T"})", SavedPlace("b", "A", "T")},
        {R"({"title":"T","appName":"A","bundleID":"b","page":"work","host":"h"})",
         SavedPlace("b", "A", "T", "h", std::nullopt, std::nullopt, std::nullopt, "work")},
        {R"({"bundleID":"b","appName":"A","title":"T","tab":null,"url":null})", SavedPlace("b", "A", "T")},
        {R"({"bundleID":"b","appName":"A","title":"T","colour":3,"Tab":"x"})", SavedPlace("b", "A", "T")},
        {R"({"bundleID":"b","appName":"A","title":"","tab":""})", SavedPlace("b", "A", "", std::nullopt, "")},
        {R"({"bundleID":"b","appName":"A"})", std::nullopt},
        {R"({"bundleID":"b","appName":"A","title":null})", std::nullopt},
        {R"({"bundleID":"b","appName":"A","Title":"T"})", std::nullopt},
        {R"({"bundleID":"b","appName":"A","title":5})", std::nullopt},
        {R"({"bundleID":"b","appName":"A","title":"T","host":true})", std::nullopt},
        {R"({"bundleID":"b","appName":"A","title":"T","session":["s"]})", std::nullopt},
        {R"({"bundleID":1,"appName":"A","title":"T"})", std::nullopt},
        {R"(["b","A","T"])", std::nullopt},
        {R"("b")", std::nullopt},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(SavedPlace::decode(nlohmann::json::parse(c.object), &why), c.expected) << c.object;
        EXPECT_EQ(why.empty(), c.expected.has_value()) << c.object << ": " << why;
    }
}

TEST(SavedPlace, EqualityTakesEveryField) {
    const SavedPlace base("b", "A", "T", "h", "tab", "https://h/", "s", "work");
    EXPECT_EQ(base, SavedPlace("b", "A", "T", "h", "tab", "https://h/", "s", "work"));
    std::vector<SavedPlace> others(8, base);
    others[0].bundleID = "c";
    others[1].appName = "B";
    others[2].title = "U";
    others[3].host = std::nullopt;
    others[4].tab = "";
    others[5].url = "https://h";
    others[6].session = std::nullopt;
    others[7].page = "chat";
    for (const auto& other : others)
        EXPECT_NE(base, other) << other.json().dump();
}

TEST(SavedPlace, BrandKey) {
    struct Case {
        SavedPlace place;
        std::optional<std::string> key;
    };
    const std::vector<Case> cases = {
        // A session outside a browser is a Claude Code chat, whatever the titles say.
        {SavedPlace("com.apple.Terminal", "Terminal", "zsh", std::nullopt, std::nullopt, std::nullopt, "s-1"),
         "claudecode"},
        {SavedPlace("com.microsoft.VSCode", "Code", "Codex", std::nullopt, std::nullopt, std::nullopt, "s-1"),
         "claudecode"},
        // In a browser the session does not decide: the application and titles do.
        {SavedPlace("com.google.Chrome", "Google Chrome", "Claude", std::nullopt, std::nullopt, std::nullopt,
                    "s-1"),
         "claude"},
        // The tab name is searched with the title.
        {SavedPlace("com.google.Chrome", "Google Chrome", "Inbox", std::nullopt, "ChatGPT"), "openai"},
        {SavedPlace("com.apple.Terminal", "Terminal", "zsh", std::nullopt, "codex"), "codex"},
        {SavedPlace("com.openai.chat", "ChatGPT", "New chat"), "openai"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.place.brandKey(), c.key) << c.place.json().dump();
}

} // namespace
