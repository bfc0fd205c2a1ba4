// Kimi: title, address and key rules, and the readers of a window on small
// simulated pages (hit-test points, the climb to the web area, the owner
// window, the task button band, the page walks and their limits, DOM classes
// and the kept row).

#include "chat/Kimi.h"

#include "platform/sim/Desktop.h"
#include "support/DesktopTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ax::Element;
using platform::sim::Desktop;
using platform::sim::node;
using platform::sim::NodeDescription;
using Page = Kimi::Page;
using Text = std::optional<std::string>;

constexpr auto none = std::nullopt;

// --- Rules ------------------------------------------------------------------------------

TEST(KimiRules, TitlesNameThePageAndTheChat) {
    struct Case {
        const char* title;
        std::optional<Page> page;
        Text name;
    };
    // The work title has to match whole: "Kimi Agent" is work, but a trailing space makes it name
    // no page. The suffix " - Kimi" makes a chat even of "Kimi Agent - Kimi", and what stands
    // before it is the name. With nothing before it, as in " - Kimi", the page is still a chat and
    // the name is absent, not empty.
    const Case cases[] = {
        {"Kimi Agent", Page::work, none},
        {"Kimi Agent - Kimi", Page::chat, "Kimi Agent"},
        {"Trip ideas for May - Kimi", Page::chat, "Trip ideas for May"},
        {" - Kimi", Page::chat, none},
        {"Kimi AI", Page::chat, none},
        {"Kimi AI - Kimi", Page::chat, "Kimi AI"},
        {"Kimi AI assistant", Page::chat, none},
        {"", none, none},
        {"Kimi", none, none},
        {"kimi agent", none, none},
        {"Kimi Agent ", none, none},
        {"Trip - kimi", none, none},
        // Canonically equivalent texts are equal: "é" written as "e" + U+0301.
        {"Caf\u00e9 - Kimi", Page::chat, "Caf\u00e9"},
        {"Cafe\u0301 - Kimi", Page::chat, "Cafe\u0301"},
    };
    // Page and name are judged by separate calls on the same title, so a chat without a name
    // ("Kimi AI") can be told from a title that names no page (""), though chatName answers
    // nothing for both.
    for (const auto& c : cases) {
        EXPECT_EQ(Kimi::pageOfTitle(c.title), c.page) << c.title;
        EXPECT_EQ(Kimi::chatName(c.title), c.name) << c.title;
    }
}

TEST(KimiRules, AddressesCarryTheChatIdentifier) {
    struct Case {
        const char* address;
        Text id;
    };
    // The identifier is the one path segment after "chat". A closing slash, a query and a fragment
    // do not disturb it, while a further segment ("/share") or another first segment ("chats",
    // "Chat") leaves no identifier. The word "history" in that place is the list of chats, so it
    // must not be taken for a chat's identifier.
    const Case cases[] = {
        {"https://www.kimi.com/chat/abc", "abc"},
        {"https://www.kimi.com/chat/abc/", "abc"},
        {"https://www.kimi.com/chat/abc?from=sidebar#end", "abc"},
        {"https://www.kimi.com/chat/history", none},
        {"https://www.kimi.com/chat", none},
        {"https://www.kimi.com/chat/abc/share", none},
        {"https://www.kimi.com/", none},
        {"https://www.kimi.com/chats/abc", none},
        {"https://www.kimi.com/Chat/abc", none},
    };
    for (const auto& c : cases) {
        auto url = platform::Url::parse(c.address);
        // The parse must have succeeded before the address is dereferenced below, hence an
        // assertion that ends the test.
        ASSERT_TRUE(url) << c.address;
        EXPECT_EQ(Kimi::chatID(*url), c.id) << c.address;
    }
}

TEST(KimiRules, PageKeys) {
    // A key is the page's word, followed by ":" and the identifier when there is one. Without an
    // identifier no ":" is written, so "chat" alone stands for a chat page whose identifier is
    // unknown.
    EXPECT_EQ(Kimi::key(Page::chat, "abc"), "chat:abc");
    EXPECT_EQ(Kimi::key(Page::work, none), "work");
    EXPECT_EQ(Kimi::key(Page::chat, none), "chat");

    struct Case {
        Text key;
        std::optional<Page> page;
        Text chat;
    };
    // The results are those of splitting at ":" and dropping empty pieces: "chat::abc" gives
    // "chat" and "abc", and "chat:abc:def" gives "abc" with the third piece left out. In ":abc"
    // the first piece left is "abc", which is no page, and no second piece remains for a chat. The
    // page word must match whole and in lower case, so "chatty" and "Chat" name nothing.
    const Case cases[] = {
        {"chat:abc", Page::chat, "abc"},
        {"chat", Page::chat, none},
        {"work", Page::work, none},
        {"work:x", Page::work, "x"},
        {"chat::abc", Page::chat, "abc"},
        {"Chat", none, none},
        {":abc", none, none},
        {"", none, none},
        {"chat:abc:def", Page::chat, "abc"},
        // A combining mark right after a ":" joins it into one character; the key is still
        // split at the ":" itself.
        {"chat:\u06E0", Page::chat, "\u06E0"},
        {"chat:\u0301abc", Page::chat, "\u0301abc"},
        {"chat:\u06E0:$!$!", Page::chat, "\u06E0"},
        {"chat:abc:\u0301", Page::chat, "abc"},
        {"work:\u0301", Page::work, "\u0301"},
        {"chatty", none, none},
        {none, none, none},
    };
    for (const auto& c : cases) {
        const std::string shown = c.key.value_or("(absent)");
        EXPECT_EQ(Kimi::pageOfKey(c.key), c.page) << shown;
        // An absent key can be asked only for its page; the chat is read from a key that is there.
        if (c.key) {
            EXPECT_EQ(Kimi::chatOfKey(*c.key), c.chat) << shown;
        }
    }
}

TEST(KimiRules, AKeyGivesBackItsChatWhateverCharacterTheChatBeginsWith) {
    // Writing a key and reading it back must give the same bytes. The samples start with combining
    // marks and a zero-width joiner, which text handling by visible characters would merge with
    // the ":" before them, and "\xff" is not valid UTF-8, so neither step may depend on decoding
    // the text.
    for (const std::string chat : {"abc", "\u06E0", "\u06E0abc", "\u0301", "\u200Dx", "e\u0301", "\xff"}) {
        const std::string key = Kimi::key(Page::chat, chat);
        EXPECT_EQ(Kimi::pageOfKey(key), Page::chat) << key;
        EXPECT_EQ(Kimi::chatOfKey(key), chat) << key;
        EXPECT_TRUE(Kimi::matches(key, none, Page::chat, chat, none)) << key;
    }
}

TEST(KimiRules, MatchingAKeyAndTabToAShownPage) {
    struct Case {
        Text key;
        Text tab;
        Page page;
        Text chat;
        Text name;
        bool matches;
    };
    // Two modes are kept apart here. Once the key holds an identifier, a page without one fails
    // even when the names agree, as "work:x" with tab "x" shows. A bare key never looks at the
    // page's identifier: "chat" with "Trip" matches a page showing chat "abc" under that name. A
    // key that names no page matches nothing, even if tab and name are equal.
    const Case cases[] = {
        // A key with an identifier: the identifier decides, the names play no part.
        {"chat:abc", none, Page::chat, "abc", "Any chat", true},
        {"chat:abc", "Other", Page::chat, "abc", none, true},
        {"chat:abc", none, Page::chat, none, none, false},
        {"chat:abc", none, Page::chat, "abd", none, false},
        {"chat::abc", none, Page::chat, "abc", none, false},
        {"work:x", none, Page::work, none, none, false},
        {"work:x", "x", Page::work, none, "x", false},
        // A bare key: the page and the name, both absent counting as equal.
        {"chat", "Trip", Page::chat, "abc", "Trip", true},
        {"chat", "Trip", Page::chat, none, "Plan", false},
        {"chat", none, Page::chat, none, "Trip", false},
        {"chat", "Trip", Page::chat, none, none, false},
        {"chat", "Trip", Page::work, none, "Trip", false},
        {"work", none, Page::work, none, none, true},
        {"work", none, Page::work, none, "Refactor", false},
        {"work", "Refactor", Page::work, none, "Refactor", true},
        {"Work", "Refactor", Page::work, none, "Refactor", false},
        {"", none, Page::work, none, none, false},
        {none, none, Page::work, none, none, false},
        {none, "Trip", Page::chat, none, "Trip", false},
    };
    for (const auto& c : cases) {
        const std::string shown = c.key.value_or("(absent)") + " / " + c.tab.value_or("(absent)");
        EXPECT_EQ(Kimi::matches(c.key, c.tab, c.page, c.chat, c.name), c.matches) << shown;
        // The record holds an empty Element, so this also shows that matching needs just the page,
        // name and chat already read, and that the member agrees with the static rule.
        const Kimi::Shown record{c.page, Element{}, c.name, c.chat};
        EXPECT_EQ(record.matches(c.key, c.tab), c.matches) << shown;
    }
}

TEST(KimiRules, ClassListsMarkTheOpenRow) {
    using List = std::vector<std::string>;
    // The class must be "active" exactly, as a list entry of its own. "inactive" contains the
    // word, "Active" differs in case and "active " has a trailing space, and none of them opens a
    // row.
    EXPECT_TRUE(Kimi::isOpenRow(List{"conversation-item", "active"}));
    EXPECT_FALSE(Kimi::isOpenRow(List{}));
    EXPECT_FALSE(Kimi::isOpenRow(List{"inactive", "Active", "active "}));
}

// --- Readers on simulated pages ------------------------------------------------------------

class KimiPages : public DesktopTest {
  protected:
    // A window at (0, 0, 1000, 800) holding `content`; the three hit-test points
    // are (500, 400), (500, 720) and (120, 400).
    Element window(NodeDescription content, std::string key = "window") {
        // The points follow from this frame: the middle is (1000 / 2, 800 / 2), the low one lies
        // 80 above the bottom edge at 800 - 80 = 720, and the left one 120 in from x = 0 at half
        // height. A change of the frame moves the points the tests place their web areas on.
        NodeDescription w = node("AXWindow").id(key).title("Kimi").frame(0, 0, 1000, 800);
        w.child(std::move(content));
        platform::sim::AppDescription app;
        app.bundleID = std::string(Kimi::bundleID);
        app.name = "Kimi";
        app.windows.push_back(std::move(w));
        // Each call adds an application of its own and overwrites `pid`. A test that builds two
        // windows therefore asks with the process of the later one, and the window must be built
        // before `pid` is passed to a reader.
        pid = desktop->addApp(std::move(app));
        return desktop->element(key);
    }

    // The record of a page whose web area is the node `key`.
    Kimi::Shown page(Page p, const std::string& key = "web") {
        // The page is whatever the caller says; the web area's title is not consulted. Tests can
        // thus run the work and the chat readers over one and the same tree. Name and chat stay
        // absent because the readers given this record work from the page and the element.
        return {p, desktop->element(key), none, none};
    }

    platform::Pid pid = 0;
};

NodeDescription web(std::string title) {
    return node("AXWebArea").id("web").title(std::move(title));
}

// A web area covering a small square around a point.
NodeDescription webAt(std::string key, std::string title, double x, double y) {
    // The square reaches 5 points to each side, so it covers one hit-test point at most: the
    // closest two, (500, 400) and (500, 720), are 320 points apart.
    return node("AXWebArea").id(std::move(key)).title(std::move(title)).frame(x - 5, y - 5, 10, 10);
}

TEST_F(KimiPages, TheHitTestTriesThreePointsInOrder) {
    struct Case {
        const char* what;
        double x, y;
        bool found;
    };
    const Case cases[] = {
        {"the middle", 500, 400, true},
        {"80 points above the bottom", 500, 720, true},
        {"120 points in from the left", 120, 400, true},
        {"elsewhere", 500, 100, false},
        {"the bottom edge", 500, 799, false},
    };
    for (const auto& c : cases) {
        freshCase();
        // The group fills the window, so a point that misses the web area still lands on an
        // element. The climb from there has to end without a page rather than pick up the web
        // area, which is the group's child and not its ancestor.
        auto w = window(node("AXGroup").frame(0, 0, 1000, 800).child(webAt("web", "Kimi Agent", c.x, c.y)));
        auto shown = Kimi::shown(w, pid);
        EXPECT_EQ(shown.has_value(), c.found) << c.what;
        if (shown) {
            EXPECT_EQ(shown->element, desktop->element("web")) << c.what;
        }
    }

    // The first point that leads to a page answers; one that leads to no page
    // passes to the next.
    freshCase();
    // The two areas name different pages, so the page returned tells which point answered: chat
    // for the middle, work for the low one.
    auto w = window(node("AXGroup")
                        .frame(0, 0, 1000, 800)
                        .child(webAt("middle", "Quarterly plan - Kimi", 500, 400))
                        .child(webAt("low", "Kimi Agent", 500, 720)));
    ASSERT_TRUE(Kimi::shown(w, pid));
    EXPECT_EQ(Kimi::shown(w, pid)->page, Page::chat);
    // The new title names no page. The middle point still hits a web area, but that is not enough
    // to end the search, and the low point gets its turn.
    desktop->rename(desktop->find("middle"), "Loading…");
    ASSERT_TRUE(Kimi::shown(w, pid));
    EXPECT_EQ(Kimi::shown(w, pid)->page, Page::work);

    // No frame, no page.
    freshCase();
    // The web area covers the three points and has a valid title, so the missing window frame
    // alone accounts for the empty answer: without it there is nothing to compute the points from.
    auto frameless = node("AXWindow").id("bare").title("Kimi");
    frameless.child(web("Kimi Agent").frame(0, 0, 1000, 800));
    platform::sim::AppDescription app;
    app.windows.push_back(std::move(frameless));
    pid = desktop->addApp(std::move(app));
    EXPECT_FALSE(Kimi::shown(desktop->element("bare"), pid));
}

TEST_F(KimiPages, TheHitTestWaitsAQuarterSecondForAnAnswer) {
    auto w = window(web("Kimi Agent").frame(0, 0, 1000, 800));
    // An application that takes 0.2 s to answer is waited for.
    desktop->setResponseDelay(pid, 0.2);
    EXPECT_TRUE(Kimi::shown(w, pid));
    // One that takes 0.3 s answers the window's frame (two reads), but each
    // point's hit-test gives up after 0.25 s.
    desktop->setResponseDelay(pid, 0.3);
    const double start = elapsed();
    EXPECT_FALSE(Kimi::shown(w, pid));
    // Two frame reads at 0.3 s take 0.6 s, and three hit-tests cut off at 0.25 s take 0.75 s,
    // which makes 1.35 s. The sum also shows that a timeout on one point does not stop the next
    // from being tried.
    EXPECT_NEAR(elapsed() - start, 2 * 0.3 + 3 * Kimi::hitTimeout, 1e-6);
}

TEST_F(KimiPages, TheClimbLooksAtFortyElements) {
    // A leaf `levels` below the web area, under groups without frames (so that
    // the hit-test goes down to the leaf).
    auto nested = [](int levels) {
        // The leaf spans x 400 to 600 and y 300 to 500, so only the middle point reaches it.
        // Neither the groups nor the web area has a frame, which keeps the other two points from
        // finding the page by a shorter way.
        NodeDescription inner = node("AXStaticText").value("deep").frame(400, 300, 200, 200);
        // The loop adds levels - 1 groups. For 39 that is the leaf, 38 groups and then the web
        // area as the 40th element of the climb; for 40 the web area would be the 41st, one past
        // the limit.
        for (int i = 1; i < levels; ++i)
            inner = node("AXGroup").child(std::move(inner));
        return web("Kimi Agent").child(std::move(inner));
    };
    freshCase();
    auto w = window(nested(39));
    EXPECT_TRUE(Kimi::shown(w, pid)) << "39 levels below: the web area is the 40th element";
    freshCase();
    w = window(nested(40));
    EXPECT_FALSE(Kimi::shown(w, pid)) << "40 levels below";

    // An element whose role cannot be read is passed over.
    freshCase();
    // The button fills the window and takes the hit, so the climb must pass the group with no role
    // to reach the web area. Ending at the unreadable role would lose the page.
    w = window(web("Kimi Agent")
                   .child(node("AXGroup")
                              .attr("AXRole", platform::sim::NoValue{})
                              .child(node("AXButton").frame(0, 0, 1000, 800))));
    EXPECT_TRUE(Kimi::shown(w, pid));
}

TEST_F(KimiPages, TheWebAreaMustBelongToTheWindow) {
    // With no owner given, the attribute is left as the simulated application reports it. An owner
    // that is missing or is no element cannot disprove that the area belongs to the window, so it
    // is accepted; only a readable, different window rejects it.
    auto content = [](std::optional<platform::sim::Stored> owner) {
        auto area = web("Kimi Agent").frame(0, 0, 1000, 800);
        if (owner) area.attr("AXWindow", *owner);
        return area;
    };
    // Its own window (as the application reports it), no readable window, and
    // another window.
    auto w = window(content(std::nullopt));
    EXPECT_TRUE(Kimi::shown(w, pid));
    freshCase();
    w = window(content(platform::sim::NoValue{}));
    EXPECT_TRUE(Kimi::shown(w, pid));
    freshCase();
    w = window(content(std::string("not an element")));
    EXPECT_TRUE(Kimi::shown(w, pid));
    freshCase();
    auto other = window(node("AXGroup"), "other");
    w = window(content(platform::sim::ref("other")));
    EXPECT_FALSE(Kimi::shown(w, pid));
    (void)other;

    // A window of the same application in front of the one asked about: its
    // page is not this window's.
    freshCase();
    NodeDescription front = node("AXWindow").id("front").title("Kimi").frame(0, 0, 1000, 800);
    front.child(web("Kimi Agent").frame(0, 0, 1000, 800));
    NodeDescription back = node("AXWindow").id("back").title("Kimi").frame(0, 0, 1000, 800);
    back.child(node("AXWebArea").title("Kimi Agent").frame(0, 0, 1000, 800));
    platform::sim::AppDescription app;
    // The front window is listed first and both have the same frame, so a point computed from the
    // back window hits the front one's web area. Its owner is then "front", and asking about
    // "back" finds nothing although that window has a page of its own.
    app.windows = {front, back};
    pid = desktop->addApp(std::move(app));
    EXPECT_TRUE(Kimi::shown(desktop->element("front"), pid));
    EXPECT_FALSE(Kimi::shown(desktop->element("back"), pid));
}

TEST_F(KimiPages, WhatAPageShows) {
    struct Case {
        const char* what;
        NodeDescription area;
        std::optional<Page> page;
        Text name;
        Text chat;
    };
    auto area = [](const char* title) { return web(title).frame(0, 0, 1000, 800); };
    // The identifier is taken from the address only when the value is a URL; the same address as
    // plain text leaves the chat absent but keeps page and name. On a work page the address is not
    // used at all, and the name is absent here because the area has no task button to take it
    // from.
    const Case cases[] = {
        {"a chat with its address",
         area("Trip ideas for May - Kimi")
             .attr("AXURL", platform::sim::url("https://www.kimi.com/chat/19a7c2e4")),
         Page::chat, "Trip ideas for May", "19a7c2e4"},
        {"the chat history",
         area("Kimi AI").attr("AXURL", platform::sim::url("https://www.kimi.com/chat/history")), Page::chat,
         none, none},
        {"an address given as text",
         area("Plan - Kimi").attr("AXURL", std::string("https://www.kimi.com/chat/a")), Page::chat, "Plan",
         none},
        {"a work page carries no chat",
         area("Kimi Agent").attr("AXURL", platform::sim::url("https://www.kimi.com/chat/a")), Page::work,
         none, none},
        {"an unreadable title", area("x").attr("AXTitle", platform::sim::NoValue{}), none, none, none},
        {"a title of another kind", area("x").attr("AXTitle", 3.0), none, none, none},
        {"an empty title", area(""), none, none, none},
    };
    for (const auto& c : cases) {
        freshCase();
        const auto w = window(c.area);
        auto shown = Kimi::shown(w, pid);
        // Once both sides agree on whether there is a page, the cases without one leave the loop,
        // and the dereferences below are sure to have a value.
        ASSERT_EQ(shown.has_value(), c.page.has_value()) << c.what;
        if (!shown) continue;
        EXPECT_EQ(shown->page, *c.page) << c.what;
        EXPECT_EQ(shown->name, c.name) << c.what;
        EXPECT_EQ(shown->chat, c.chat) << c.what;
        EXPECT_EQ(shown->key(), Kimi::key(*c.page, c.chat)) << c.what;
    }
}

TEST_F(KimiPages, TheTaskIsNamedByAPopUpAtTheTop) {
    // The web area's top edge is at y = 100.
    struct Case {
        const char* what;
        std::vector<NodeDescription> buttons;
        Text name;
    };
    auto popUp = [](std::string title, double top) {
        return node("AXPopUpButton").title(std::move(title)).frame(300, top, 300, 28);
    };
    // The band ends before 40 points below the area's top at 100: a button at 139 is 39 below and
    // counts, one at 140 is not in it. The button at 90 shows that lying slightly above the edge
    // does not rule it out. Buttons passed over do not end the search, so the next fitting one
    // gives the name.
    const Case cases[] = {
        {"39 points below the top", {popUp("Refactor the parser", 139)}, "Refactor the parser"},
        {"40 points below the top", {popUp("Refactor the parser", 140)}, none},
        {"above the top", {popUp("Refactor the parser", 90)}, "Refactor the parser"},
        {"an empty title is passed over",
         {popUp("", 100), popUp("Plan the offsite", 110)},
         "Plan the offsite"},
        {"a button without a frame is passed over",
         {node("AXPopUpButton").title("Model"), popUp("Plan the offsite", 110)},
         "Plan the offsite"},
        {"another role", {node("AXButton").title("Refactor the parser").frame(300, 110, 300, 28)}, none},
    };
    for (const auto& c : cases) {
        freshCase();
        auto area = web("Kimi Agent").frame(0, 100, 1000, 700);
        for (const auto& b : c.buttons)
            area.child(b);
        window(std::move(area));
        EXPECT_EQ(Kimi::taskName(desktop->element("web")), c.name) << c.what;
    }

    // Without the web area's own frame there is no task name.
    freshCase();
    // The button lies at the very top and would fit, but its distance is measured from the web
    // area's own top edge, which cannot be read here.
    window(web("Kimi Agent").child(popUp("Refactor the parser", 0)));
    EXPECT_EQ(Kimi::taskName(desktop->element("web")), none);
}

TEST_F(KimiPages, TheInputIsATextAreaAtWorkAndATextFieldInAChat) {
    // The tree serves both pages, so the page in the record alone picks the role. A depth-first
    // walk would meet "deepArea" before "area"; the two text fields show that the first one in
    // order wins.
    window(web("Kimi Agent")
               .child(node("AXGroup").child(node("AXTextArea").id("deepArea")))
               .child(node("AXTextField").id("field"))
               .child(node("AXTextArea").id("area"))
               .child(node("AXTextField").id("secondField")));
    // Breadth first: the text area at the top level comes before the one below
    // a group.
    EXPECT_EQ(Kimi::input(page(Page::work)), desktop->element("area"));
    EXPECT_EQ(Kimi::input(page(Page::chat)), desktop->element("field"));
}

TEST_F(KimiPages, TheModeSwitchByTitleOrDescription) {
    // The plain button named "Chat" comes first and must be passed over, since the switch is a
    // radio button. The choice with an empty title is still found by its description.
    window(web("Kimi Agent")
               .child(node("AXButton").title("Chat"))
               .child(node("AXRadioButton").id("work").title("Work"))
               .child(node("AXRadioButton").id("chat").title("").description("Chat")));
    EXPECT_EQ(Kimi::modeSwitch(Page::chat, page(Page::work)), desktop->element("chat"));
    EXPECT_EQ(Kimi::modeSwitch(Page::work, page(Page::chat)), desktop->element("work"));

    freshCase();
    window(web("Kimi Agent").child(node("AXRadioButton").title("chat")));
    EXPECT_EQ(Kimi::modeSwitch(Page::chat, page(Page::work)), none);
}

TEST_F(KimiPages, RowsOfTasksAndChats) {
    auto link = [](std::string key, std::string title, std::string address) {
        return node("AXLink")
            .id(std::move(key))
            .title(std::move(title))
            .attr("AXURL", platform::sim::url(address));
    };
    window(web("Trip ideas for May - Kimi")
               .child(node("AXButton").id("tripButton").title("Trip ideas for May"))
               .child(link("history", "History", "https://www.kimi.com/chat/history"))
               .child(link("trip", "Trip ideas for May", "https://www.kimi.com/chat/19a7c2e4"))
               .child(link("plan", "Quarterly plan", "https://www.kimi.com/chat/2b8e0f51"))
               .child(node("AXLink")
                          .id("textAddress")
                          .title("Notes")
                          .attr("AXURL", std::string("https://www.kimi.com/chat/n1")))
               .child(node("AXLink").id("unnamed")));
    const auto chat = page(Page::chat);
    struct Case {
        Text name;
        Text key;
        const char* row; // node key, or nullptr for none
    };
    // An identifier that finds no link ends the search without falling back to the name:
    // "Quarterly plan" with "chat:missing" gives nothing though a link has that label. The link
    // "Notes" is missed too, as its address is text and yields no identifier. The page in the key
    // is ignored, so "work:19a7c2e4" still finds the chat's link.
    const Case cases[] = {
        // The key's identifier decides, whatever the name and the key's page.
        {"Trip ideas for May", "chat:2b8e0f51", "plan"},
        {none, "work:19a7c2e4", "trip"},
        {"Notes", "chat:n1", nullptr},
        {"Quarterly plan", "chat:missing", nullptr},
        // Without an identifier, the label; both absent count as equal.
        {"Quarterly plan", "chat", "plan"},
        {"History", "chat", "history"},
        {none, "chat", "unnamed"},
        {"Quarterly plan", none, "plan"},
    };
    for (const auto& c : cases) {
        const std::string shown = c.name.value_or("(absent)") + " / " + c.key.value_or("(absent)");
        auto found = Kimi::row(c.name, c.key, chat);
        if (c.row)
            EXPECT_EQ(found, desktop->element(c.row)) << shown;
        else
            EXPECT_EQ(found, none) << shown;
    }
    // On the work page only buttons are rows.
    EXPECT_EQ(Kimi::row("Trip ideas for May", "work", page(Page::work)), desktop->element("tripButton"));
    EXPECT_EQ(Kimi::row("Quarterly plan", "work", page(Page::work)), none);
}

TEST_F(KimiPages, TheOpenRowAndItsClasses) {
    auto item = [](std::string key, std::vector<std::string> itemClasses,
                   std::vector<std::string> rowClasses) {
        return node("AXGroup")
            .id(key + ".item")
            .attr("AXDOMClassList", std::move(itemClasses))
            .child(node("AXButton").id(key).title(key).attr("AXDOMClassList", std::move(rowClasses)));
    };
    // The open row needs "conversation-main" on the button and "active" on its parent. Each decoy
    // before it fails one of these: "plainActive" and "oddClasses" lack the button's class,
    // "closed" lacks the parent's. Since they come first, a looser test would return one of them.
    window(web("Kimi Agent")
               .child(item("plainActive", {"active"}, {"other"}))
               .child(item("closed", {"conversation-item"}, {"conversation-main"}))
               .child(item("oddClasses", {"active"}, {}))
               .child(item("open", {"conversation-item", "active"}, {"conversation-main", "selected"})));
    // The value is the right word but a string in place of a list, so it must count as no classes
    // at all and not as one class.
    desktop->set(desktop->find("oddClasses"), "AXDOMClassList", std::string("conversation-main"));
    EXPECT_EQ(Kimi::openRow(page(Page::work)), desktop->element("open"));

    EXPECT_EQ(Kimi::classes(desktop->element("open")),
              (std::vector<std::string>{"conversation-main", "selected"}));
    EXPECT_TRUE(Kimi::classes(desktop->element("oddClasses")).empty()) << "a class list of another kind";
    EXPECT_TRUE(Kimi::classes(desktop->element("web")).empty()) << "no class list";
    EXPECT_TRUE(Kimi::isOpen(desktop->element("open")));
    EXPECT_FALSE(Kimi::isOpen(desktop->element("closed")));
    EXPECT_FALSE(Kimi::isOpen(desktop->element("window"))) << "a window's parent carries no classes";

    // A row whose parent is gone is not open.
    auto open = desktop->element("open");
    // The element was fetched beforehand because the handle has to outlive its parent; callers
    // keep rows in the same way, and asking about a stale one must answer false.
    desktop->remove(desktop->find("open.item"));
    EXPECT_FALSE(Kimi::isOpen(open));
}

TEST_F(KimiPages, TheContextLabel) {
    // The label is the description of an image that begins with "Context used", compared with
    // case. The first image has other text and the second node has the text but another role, so
    // both are passed over.
    window(web("Trip - Kimi")
               .child(node("AXImage").description("Kimi"))
               .child(node("AXStaticText").description("Context used: 1%"))
               .child(node("AXImage").description("Context used: 12% (12.3k of 256k)")));
    EXPECT_EQ(Kimi::contextLabel(page(Page::chat)), "Context used: 12% (12.3k of 256k)");
    freshCase();
    window(web("Trip - Kimi").child(node("AXImage").description("context used: 12%")));
    EXPECT_EQ(Kimi::contextLabel(page(Page::chat)), none);
}

TEST_F(KimiPages, TheKeptRowCountsOnlyAsALabelledButtonOnTheWorkPage) {
    window(web("Kimi Agent")
               .child(node("AXButton").id("task").title("Refactor the parser"))
               .child(node("AXButton").id("bare"))
               .child(node("AXLink").id("link").title("Refactor the parser")));
    const auto task = desktop->element("task");
    struct Case {
        const char* what;
        std::optional<Element> kept;
        std::optional<Page> on;
        bool counts;
    };
    // The kept element must be a button, have a label and be judged on the work page; failing one
    // of the three is enough to drop it. The link has the same title as the task, so its role
    // alone rules it out.
    const Case cases[] = {
        {"a labelled button at work", task, Page::work, true},
        {"the chat page", task, Page::chat, false},
        {"no page", task, none, false},
        {"no element", none, Page::work, false},
        {"a button without a label", desktop->element("bare"), Page::work, false},
        {"a link", desktop->element("link"), Page::work, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Kimi::alive(c.kept, c.on).has_value(), c.counts) << c.what;

    desktop->remove(desktop->find("task"));
    EXPECT_FALSE(Kimi::alive(task, Page::work)) << "a row that is gone";
}

TEST_F(KimiPages, AWalkStopsAfterThreeThousandVisits) {
    // Breadth first the web area is the first visit and its children follow:
    // a text area as its n-th child is the (n + 1)-th visit.
    auto withTargetAt = [](int visit) {
        NodeDescription area = web("Kimi Agent");
        // The loop adds visit - 2 groups, which take visits 2 to visit - 1. For 3000 that is 2998
        // groups and the target is the last visit allowed; for 3001 it falls one past the limit,
        // and so does "later" behind it.
        for (int i = 2; i < visit; ++i)
            area.child(node("AXGroup"));
        area.child(node("AXTextArea").id("target"));
        area.child(node("AXTextArea").id("later"));
        return area;
    };
    window(withTargetAt(3000));
    EXPECT_EQ(Kimi::input(page(Page::work)), desktop->element("target"));
    freshCase();
    window(withTargetAt(3001));
    EXPECT_EQ(Kimi::input(page(Page::work)), none);
}

TEST_F(KimiPages, AWalkStopsAtItsDeadline) {
    // Each visit reads a role and the children: two calls of 10 ms each.
    NodeDescription area = web("Kimi Agent");
    for (int i = 0; i < 30; ++i)
        area.child(node("AXGroup"));
    area.child(node("AXTextArea").id("target"));
    window(std::move(area));
    // Read at no cost first, which shows that the target is within reach and that only the time
    // spent stops the second walk.
    EXPECT_EQ(Kimi::input(page(Page::work)), desktop->element("target"));
    desktop->setCallCost(pid, 0.01);
    const double start = elapsed();
    EXPECT_EQ(Kimi::input(page(Page::work)), none);
    // At 20 ms a visit, the web area and 30 groups before the target take 31 * 0.02 = 0.62 s, so
    // the walk has to give up before that. The tolerance of 0.025 s leaves room for one visit that
    // was under way when the deadline passed.
    EXPECT_NEAR(elapsed() - start, Kimi::walkSeconds, 0.025);
}

} // namespace
