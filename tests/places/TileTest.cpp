// The tile record: defaults, the position scheme with the lead bubble, the shown place,
// the name, the strict and loose place tests, and the outline and swatch rules.

#include "places/Tile.h"

#include "places/Swatches.h"
#include "platform/sim/Desktop.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

// Forwards to Tile::defaultColour for the agent colour test. It stands in the global namespace,
// outside the unnamed one below; moved in there it would be a different type, local to this
// source, that no header could name.
struct TileAccess {
    static std::optional<Outline> defaultColour(const Tile& tile) { return tile.defaultColour(); }
};

namespace {

using platform::ax::Element;
using platform::sim::AppDescription;
using platform::sim::Desktop;
using platform::sim::node;
using Slot = Tile::Slot;

// A tile with some fields set.
template <class Edit> Tile tileWith(Edit edit) {
    // Each tile starts from the defaults, so a case states only the fields it changes. The edit
    // gets the tile by reference and the finished tile is returned by value, which keeps table
    // rows independent of each other.
    Tile tile;
    edit(tile);
    return tile;
}

// The largest position stands for one far past the end. Position is signed, so adding the lead
// bubble's shift of one to this value would overflow; a lookup has to check the range before it
// adds.
constexpr Tile::Position maxPosition = std::numeric_limits<Tile::Position>::max();

// Gives each test its own simulated desktop with one application and two windows. Live places
// point at those windows and carry the application's process id, while saved places need neither
// and hold only texts.
class TileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desktop = Desktop::make();
        AppDescription app;
        app.bundleID = "com.example.notes";
        app.name = "Notes";
        // The ids "w1" and "w2" are the keys that live() passes to desktop->element(). The window
        // titles "First" and "Second" play no part in the expectations, which look at the titles
        // given to the places.
        app.windows.push_back(node("AXWindow").id("w1").title("First"));
        app.windows.push_back(node("AXWindow").id("w2").title("Second"));
        // The process id comes back from the desktop and goes into every place that live() builds,
        // so the application has to be added before a test makes one. The description is moved
        // from here and not used again.
        pid = desktop->addApp(std::move(app));
        Desktop::install(desktop);
    }

    // A live place of the Notes application in window "w1" or "w2".
    Place live(const std::string& title, std::optional<std::string> tab = std::nullopt,
               const std::string& window = "w1") {
        // The place takes its own title, independent of the window's. Two calls with the same
        // window and tab therefore describe the same spot even when their titles differ, which the
        // place tests below rely on.
        Place place(pid, "Notes", "com.example.notes", platform::gfx::Image{}, desktop->element(window),
                    title);
        // No tab (nullopt) is a state of its own, distinct from a tab with a blank name; the loose
        // place test and the name rule each treat it in their own way.
        place.tab = std::move(tab);
        return place;
    }

    static SavedPlace saved(const std::string& title) {
        return SavedPlace("com.example.notes", "Notes", title);
    }

    // Reduces places to their titles and keeps the order, so one comparison checks both which
    // places a tile lists and in what sequence.
    static std::vector<std::string> titles(const std::vector<Place>& list) {
        std::vector<std::string> out;
        for (const auto& p : list)
            out.push_back(p.title);
        return out;
    }
    static std::vector<std::string> titles(const std::vector<SavedPlace>& list) {
        std::vector<std::string> out;
        for (const auto& p : list)
            out.push_back(p.title);
        return out;
    }

    std::shared_ptr<Desktop> desktop;
    platform::Pid pid = 0;
};

TEST_F(TileTest, AFreshTileIsOrangeEmptyAndNewEachTime) {
    const Tile a, b;
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.outline, Outline::orange);
    EXPECT_TRUE(a.places().empty());
    EXPECT_TRUE(a.waiting().empty());
    EXPECT_TRUE(a.isEmpty());
    EXPECT_FALSE(a.shown());
    EXPECT_FALSE(a.name());
    // The stored outline is orange, yet an empty tile that nobody coloured by hand shows none. The
    // stored and the shown outline are thus separate values, and code that draws must ask for the
    // shown one.
    EXPECT_EQ(a.shownOutline(), Outline::none);
    EXPECT_EQ(a.standardColour(), Outline::none);
    EXPECT_EQ(a.ringedSwatch(), Outline::none);
    EXPECT_EQ(a.bubbleCount(), 0u);
    EXPECT_EQ(a.frontIndex, 0);
    // One condition covers the flags and the optional fields alike: an optional counts as true
    // when it holds a value, so any field set by default would fail the check.
    EXPECT_FALSE(a.hidden || a.outlineByHand || a.isFront || a.glyph || a.drawn || a.customName ||
                 a.lastImage);
    EXPECT_EQ(a.attachedImages, 0);
    EXPECT_EQ(Tile::defaultGlyph, "star.fill");
    // The hit value of the lead bubble is the smallest 64-bit number, far from real positions and
    // also distinct from -1, so a hit on that bubble can't be mistaken for either.
    EXPECT_EQ(Tile::leadBubbleHit, std::numeric_limits<std::int64_t>::min());
}

TEST_F(TileTest, FieldsGivenInDeclarationOrderLandInTheirSlots) {
    const auto id = platform::UUID::make();
    // The arguments are matched by order alone, so neighbours of the same type get different
    // values: "c" and "r", "pc" and "pr", working {1} and closed {0}. Swapping two such fields in
    // the declaration would show up here instead of passing silently.
    const Tile tile(id, live("c"), live("r"), saved("pc"), saved("pr"), Outline::teal, {live("m")},
                    {saved("pm")}, 2, {1}, {0}, "Name", true, 3);
    EXPECT_EQ(tile.id, id);
    EXPECT_EQ(titles(tile.places()), (std::vector<std::string>{"c", "r", "m"}));
    // The pending chat "pc" is missing from the waiting list on purpose: it has no position and is
    // reached through its own field.
    EXPECT_EQ(titles(tile.waiting()), (std::vector<std::string>{"pr", "pm"}));
    EXPECT_EQ(tile.pendingChat, saved("pc"));
    EXPECT_EQ(tile.outline, Outline::teal);
    EXPECT_EQ(tile.frontIndex, 2);
    EXPECT_EQ(tile.working, std::set<Tile::Position>{1});
    // True because the closed set passed above contains position 0; with working and closed
    // exchanged the set would be {1} and this would fail.
    EXPECT_TRUE(tile.chatClosed());
    EXPECT_EQ(tile.customName, "Name");
    EXPECT_TRUE(tile.hidden);
    EXPECT_EQ(tile.attachedImages, 3);
}

// --- positions -----------------------------------------------------------------------------

struct PositionCase {
    std::string what;
    bool chat, result, pendingChat, pendingResult;
    int more, pendingMore;
    std::vector<std::string> places;
    std::vector<std::string> waiting;
    // Number of lead bubbles, 1 when a chat is pending and no live chat exists, otherwise 0.
    int lead;
    // Total of live places, waiting places and the lead bubble. With a pending chat, a pending
    // result and two pending further places that is 0 + 3 + 1 = 4.
    std::size_t bubbles;
    // Per position 0, 1, ...: the slot behind it (live positions), then none.
    std::vector<std::optional<Slot>> slots;
};

TEST_F(TileTest, PositionsBubblesAndSlots) {
    const Slot chatSlot{Slot::Kind::chat, 0}, resultSlot{Slot::Kind::result, 0};
    // The index of a further place counts within tile.more, not across positions. With chat and
    // result in front, position 3 is further place 1; with a chat alone, position 1 is further
    // place 0.
    const auto moreSlot = [](std::size_t i) { return Slot{Slot::Kind::more, i}; };
    // Positions run without gaps through chat, result and further places, then through the pending
    // result and pending further places. An absent entry moves the later ones forward, so the same
    // position can mean a different slot in another tile.
    const std::vector<PositionCase> cases = {
        {"only a pending chat: the lead bubble, no position",
         false,
         false,
         true,
         false,
         0,
         0,
         {},
         {},
         1,
         1,
         {}},
        {"pending chat, result and two further: lead bubble then positions 0-2",
         false,
         false,
         true,
         true,
         0,
         2,
         {},
         {"pr", "pm0", "pm1"},
         1,
         4,
         {}},
        {"no chat but a result: position 0 is the result",
         false,
         true,
         false,
         false,
         1,
         0,
         {"r", "m0"},
         {},
         0,
         2,
         {resultSlot, moreSlot(0)}},
        {"chat, result, two further and a waiting one",
         true,
         true,
         false,
         false,
         2,
         1,
         {"c", "r", "m0", "m1"},
         {"pm0"},
         0,
         5,
         {chatSlot, resultSlot, moreSlot(0), moreSlot(1)}},
        {"a live chat beside a pending chat shows no lead bubble",
         true,
         false,
         true,
         false,
         1,
         0,
         {"c", "m0"},
         {},
         0,
         2,
         {chatSlot, moreSlot(0)}},
        {"chat and further places without result",
         true,
         false,
         false,
         false,
         2,
         0,
         {"c", "m0", "m1"},
         {},
         0,
         3,
         {chatSlot, moreSlot(0), moreSlot(1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tile tile;
        if (c.chat) tile.chat = live("c");
        if (c.result) tile.result = live("r");
        if (c.pendingChat) tile.pendingChat = saved("pc");
        if (c.pendingResult) tile.pendingResult = saved("pr");
        for (int i = 0; i < c.more; ++i)
            tile.more.push_back(live("m" + std::to_string(i)));
        for (int i = 0; i < c.pendingMore; ++i)
            tile.pendingMore.push_back(saved("pm" + std::to_string(i)));

        EXPECT_EQ(titles(tile.places()), c.places);
        EXPECT_EQ(titles(tile.waiting()), c.waiting);
        EXPECT_EQ(tile.liveCount(), c.places.size());
        EXPECT_EQ(tile.leadBubbles(), c.lead);
        EXPECT_EQ(tile.bubbleCount(), c.bubbles);
        // The lead bubble's hit value leads to bubble 0 only while that bubble exists. Without it,
        // bubble 0 belongs to position 0 and the hit value must give nothing.
        EXPECT_EQ(tile.bubbleSlot(Tile::leadBubbleHit),
                  c.lead ? std::optional<std::size_t>(0) : std::nullopt);

        const auto positions = static_cast<Tile::Position>(c.places.size() + c.waiting.size());
        // The loop includes p == positions to check the first value past the end. With only a
        // pending chat there are no positions, so it runs once, at 0, and expects nothing there
        // although a bubble is visible.
        for (Tile::Position p = 0; p <= positions; ++p) {
            SCOPED_TRACE(p);
            const auto index = static_cast<std::size_t>(p);
            // Live positions: a slot and the place in it; waiting ones: the saved place.
            const std::optional<Slot> expectedSlot = index < c.slots.size() ? c.slots[index] : std::nullopt;
            EXPECT_EQ(tile.slot(p), expectedSlot);
            const auto placed = tile.place(p);
            // An empty string stands for "no place" in these comparisons. That works because every
            // title in the table is non-empty.
            EXPECT_EQ(placed ? placed->title : "", index < c.places.size() ? c.places[index] : "");
            const auto waits = tile.waitingPlace(p);
            // Waiting places follow the live ones, so their index is the position less the live
            // count. With four live places and one waiting, position 4 is waiting place 0, and
            // position 5 is already out of range.
            const bool isWaiting = index >= c.places.size() && p < positions;
            EXPECT_EQ(waits ? waits->title : "", isWaiting ? c.waiting[index - c.places.size()] : "");
            // The bubble slot of a position is the position, moved right by a lead bubble.
            EXPECT_EQ(tile.bubbleSlot(p),
                      p < positions ? std::optional<std::size_t>(index + static_cast<std::size_t>(c.lead))
                                    : std::nullopt);
        }
        // Values that name no position: negative ones, the lead bubble's hit value, the largest.
        for (Tile::Position p :
             {Tile::Position{-1}, Tile::leadBubbleHit, maxPosition, Tile::leadBubbleHit + 1}) {
            // Even when the lead bubble is present its hit value yields no slot, live place or
            // waiting place here; a caller has to handle that bubble separately through the
            // pending chat.
            EXPECT_FALSE(tile.slot(p));
            EXPECT_FALSE(tile.place(p));
            EXPECT_FALSE(tile.waitingPlace(p));
        }
        // The lead bubble's hit value is left out here, since it has a valid bubble when a chat is
        // pending; that case is checked before the loop.
        EXPECT_FALSE(tile.bubbleSlot(-1));
        EXPECT_FALSE(tile.bubbleSlot(maxPosition));
    }
}

TEST_F(TileTest, ShownIsTheFrontPositionWhenLiveElseTheFirstPlace) {
    Tile tile;
    tile.chat = live("c");
    tile.more = {live("m")};
    tile.pendingMore = {saved("waiting")};
    // Position 0 is the chat and 1 the further place. Position 2 exists but is a waiting place, so
    // it falls back to the first live place, just as values outside the range do.
    const std::vector<std::pair<Tile::Position, std::string>> cases = {
        {0, "c"}, {1, "m"}, {2, "c"}, {5, "c"}, {-1, "c"}, {Tile::leadBubbleHit, "c"}, {maxPosition, "c"},
    };
    for (const auto& [front, expected] : cases) {
        SCOPED_TRACE(front);
        tile.frontIndex = front;
        // Stops the test when nothing is shown, because the next line reads through the result.
        ASSERT_TRUE(tile.shown());
        EXPECT_EQ(tile.shown()->title, expected);
    }
    tile.chat.reset();
    tile.more.clear();
    tile.frontIndex = 0;
    EXPECT_FALSE(tile.shown()); // waiting places are never shown
}

TEST_F(TileTest, ChatClosedIsPositionZeroWhateverSitsThere) {
    Tile tile;
    // The closed set stores positions, not slots. Here the flag set through setChatClosed lands on
    // position 0, which the result occupies as long as there is no chat.
    tile.result = live("r"); // no chat: position 0 is the result
    tile.closed = {1};
    EXPECT_FALSE(tile.chatClosed());
    tile.setChatClosed(true);
    EXPECT_TRUE(tile.chatClosed());
    EXPECT_EQ(tile.closed, (std::set<Tile::Position>{0, 1}));
    // Closing twice must leave one entry for position 0, and reopening must remove just that
    // entry, so the mark on position 1 survives both steps.
    tile.setChatClosed(true);
    EXPECT_EQ(tile.closed.size(), 2u);
    tile.setChatClosed(false);
    EXPECT_EQ(tile.closed, std::set<Tile::Position>{1});
    EXPECT_FALSE(tile.chatClosed());
}

// --- name --------------------------------------------------------------------------------------

TEST_F(TileTest, Name) {
    struct Case {
        std::string what;
        Tile tile;
        std::optional<std::string> name;
    };
    // Has both a tab and a window title, so the expected "Pinned chat" proves that the tab is
    // preferred.
    SavedPlace pendingWithTab = saved("Window title");
    pendingWithTab.tab = "Pinned chat";
    SavedPlace signsOnly("com.example.notes", "Notes", "✳ · ");
    SavedPlace signsTab = saved("Title");
    // The tab is present but blank while the title is usable. The expected name is "Notes", not
    // "Title": a tab that is set replaces the title even when nothing readable is left in it.
    signsTab.tab = "  ";
    // The order is custom name, live chat, pending chat; results never supply a name. Live and
    // pending titles differ in treatment: a live "✳ Fix the build" loses its sign, while a pending
    // "✳ Build" keeps it.
    const std::vector<Case> cases = {
        {"an empty custom name is the name", tileWith([&](Tile& t) {
             // A custom name that is set but empty still counts as set, so the chat title below it
             // is not used. Only a custom name without a value lets the chat decide.
             t.chat = live("Chat title");
             t.customName = "";
         }),
         ""},
        {"custom name wins", tileWith([&](Tile& t) {
             t.chat = live("Chat title");
             t.customName = "Mine";
         }),
         "Mine"},
        {"the live chat's shown title", tileWith([&](Tile& t) { t.chat = live("✳ Fix the build"); }),
         "Fix the build"},
        {"the live chat's tab", tileWith([&](Tile& t) { t.chat = live("Window", "Tab name"); }), "Tab name"},
        {"a live chat wins over a pending chat", tileWith([&](Tile& t) {
             t.chat = live("Live");
             t.pendingChat = pendingWithTab;
         }),
         "Live"},
        {"the pending chat's tab", tileWith([&](Tile& t) { t.pendingChat = pendingWithTab; }), "Pinned chat"},
        {"the pending chat's title, signs kept", tileWith([&](Tile& t) { t.pendingChat = saved("✳ Build"); }),
         "✳ Build"},
        {"a title of signs only gives the application name",
         tileWith([&](Tile& t) { t.pendingChat = signsOnly; }), "Notes"},
        {"a tab of blanks gives the application name", tileWith([&](Tile& t) { t.pendingChat = signsTab; }),
         "Notes"},
        {"a result alone gives no name", tileWith([&](Tile& t) { t.result = live("Result"); }), std::nullopt},
        {"a pending result alone gives no name",
         tileWith([&](Tile& t) { t.pendingResult = saved("Result"); }), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.tile.name(), c.name);
    }
}

// --- owns, twin, holds ----------------------------------------------------------------------------

TEST_F(TileTest, StrictAndLooseTestsOfAPlace) {
    struct Case {
        std::string what;
        std::optional<std::string> pinnedTab;
        std::string pinnedWindow;
        Place given;
        // The strict test: same process, same window and equal tabs, where two missing tabs count
        // as equal.
        bool owns;
        // The loose test also accepts a missing tab on either side, but two different tabs still
        // rule a match out.
        bool holds;
    };
    // Differs from the pinned place in the process id alone; window element and tab are the same.
    // A comparison that looked only at the window would wrongly accept it.
    Place otherProcess = live("x", "A");
    otherProcess.pid = pid + 1;
    const std::vector<Case> cases = {
        {"same window and tab", "A", "w1", live("other title", "A"), true, true},
        {"pinned tab, given without", "A", "w1", live("x"), false, true},
        {"pinned without tab, given with", std::nullopt, "w1", live("x", "B"), false, true},
        {"both without tab", std::nullopt, "w1", live("x"), true, true},
        {"different tabs", "A", "w1", live("x", "B"), false, false},
        {"same tab in another window", "A", "w2", live("x", "A"), false, false},
        {"same window element of another process", "A", "w1", otherProcess, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tile tile;
        tile.chat = live("first", std::string("Z"), "w2"); // a different tab in w2, never a match here
        // The pinned place sits among the further places, behind a chat that doesn't fit, so the
        // search has to go on past the first entry to find it.
        tile.more = {live("pinned", c.pinnedTab, c.pinnedWindow)};
        EXPECT_EQ(tile.owns(c.given), c.owns);
        EXPECT_EQ(tile.holds(c.given), c.holds);
        // The twin follows the loose test, not the strict one: it is found for a pinned tab "A"
        // and a given place without a tab, where owns is false. Its title shows which entry was
        // matched.
        const auto twin = tile.twin(c.given);
        EXPECT_EQ(twin ? twin->title : "", c.holds ? "pinned" : "");
    }
}

// Both places are in window w1. A given place without a tab equals the further place exactly but
// fits the result loosely, and the result wins by its earlier position. Tab "B" contradicts the
// result's "A", so only there does the further place match.
TEST_F(TileTest, TwinIsTheFirstFittingPlaceInPositionOrder) {
    Tile tile;
    tile.result = live("result", "A");
    tile.more = {live("more", std::nullopt)};
    EXPECT_EQ(tile.twin(live("x", "A"))->title, "result");
    EXPECT_EQ(tile.twin(live("x"))->title, "result");
    EXPECT_EQ(tile.twin(live("x", "B"))->title, "more");
}

// --- outline and swatches ------------------------------------------------------------------------

TEST_F(TileTest, AgentColourOfTheFirstAssistantPlace) {
    // A terminal showing a Claude Code session, an application named for Codex, ChatGPT with a
    // session, Claude's own application (saved), and a plain one.
    Place terminal(pid, "Terminal", "com.apple.Terminal", platform::gfx::Image{}, desktop->element("w1"),
                   "zsh");
    // The session marks this place as an assistant's; its application name, bundle and title are
    // those of an ordinary terminal.
    terminal.sessionID = "0d5c";
    Place codex(pid, "Codex", "com.openai.codex", platform::gfx::Image{}, desktop->element("w2"), "Tasks");
    Place chatgpt(pid, "ChatGPT", "com.openai.chat", platform::gfx::Image{}, desktop->element("w2"), "Chat");
    chatgpt.sessionID = "abc"; // brand key "claudecode", application key "openai"
    const SavedPlace claudeApp("com.anthropic.claudefordesktop", "Claude", "Claude");
    // Like the codex place above but saved, which lets the cases test the order among pending
    // entries.
    const SavedPlace codexSaved("com.openai.codex", "Codex", "Tasks");

    struct Case {
        std::string what;
        Tile tile;
        std::optional<Outline> colour;
    };
    // The search goes through the live places in position order, then the pending chat, the
    // pending result and the pending further places. The first entry with an assistant colour
    // decides; plain entries are passed over.
    const std::vector<Case> cases = {
        {"no assistant", tileWith([&](Tile& t) {
             t.chat = live("c");
             t.pendingMore = {saved("p")};
         }),
         std::nullopt},
        {"the first entry wins", tileWith([&](Tile& t) {
             t.chat = terminal;
             t.result = codex;
         }),
         Outline::claude},
        {"live places come before saved ones", tileWith([&](Tile& t) {
             // A live result beats a pending chat here, although the pending chat's lead bubble is
             // drawn before it. Drawing order and search order are therefore not the same.
             t.result = codex;
             t.pendingChat = claudeApp;
         }),
         Outline::codex},
        {"the application key wins over the brand key", tileWith([&](Tile& t) { t.chat = chatgpt; }),
         Outline::chatgpt},
        {"a plain chat lets a later place decide", tileWith([&](Tile& t) {
             t.chat = live("c");
             t.more = {codex};
         }),
         Outline::codex},
        {"the pending chat counts although it has no position",
         tileWith([&](Tile& t) { t.pendingChat = claudeApp; }), Outline::claude},
        {"pending chat before pending result", tileWith([&](Tile& t) {
             t.pendingChat = claudeApp;
             t.pendingResult = codexSaved;
         }),
         Outline::claude},
        {"pending further places count last", tileWith([&](Tile& t) {
             t.pendingChat = saved("p");
             t.pendingMore = {codexSaved};
         }),
         Outline::codex},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without an assistant the answer is no value, not Outline::none, so callers can tell "no
        // agent colour" from a colour choice.
        EXPECT_EQ(TileAccess::defaultColour(c.tile), c.colour);
    }
}

TEST_F(TileTest, ShownStandardAndRingedColours) {
    const SavedPlace claudeApp("com.anthropic.claudefordesktop", "Claude", "Claude");
    // The ring goes on the swatch that is the twin of the hand-picked outline. The rows that
    // expect blue need blue to be its own twin, so this is settled first, as is the lack of a twin
    // for none.
    ASSERT_EQ(Swatches::twin(Outline::blue), Outline::blue);
    ASSERT_FALSE(Swatches::twin(Outline::none));

    struct Case {
        std::string what;
        Tile tile;
        // Shown is the colour in effect, standard the one the automatic swatch stands for, and
        // ringed the swatch of a hand pick. Ringed is none when there is no effective hand pick or
        // when the pick equals the standard colour.
        Outline shown, standard, ringed;
    };
    const std::vector<Case> cases = {
        {"empty tile with a hand pick shows it", tileWith([&](Tile& t) {
             t.outline = Outline::green;
             t.outlineByHand = true;
         }),
         Outline::green, Outline::none, Outline::green},
        {"empty tile without a hand pick shows none", tileWith([&](Tile& t) { t.outline = Outline::green; }),
         Outline::none, Outline::none, Outline::none},
        {"a pending assistant chat colours the ring", tileWith([&](Tile& t) { t.pendingChat = claudeApp; }),
         Outline::claude, Outline::claude, Outline::none},
        {"a plain tile shows its outline", tileWith([&](Tile& t) {
             t.chat = live("c");
             t.outline = Outline::teal;
         }),
         Outline::teal, Outline::teal, Outline::none},
        {"the agent colour wins over an automatic outline", tileWith([&](Tile& t) {
             t.pendingChat = claudeApp;
             t.outline = Outline::teal;
         }),
         Outline::claude, Outline::claude, Outline::none},
        {"a hand pick wins over the agent colour", tileWith([&](Tile& t) {
             t.pendingChat = claudeApp;
             t.outline = Outline::pink;
             t.outlineByHand = true;
         }),
         Outline::pink, Outline::claude, Outline::pink},
        {"a hand pick of none follows the automatic rule", tileWith([&](Tile& t) {
             t.pendingChat = claudeApp;
             // Picking none by hand does not suppress the agent colour: the tile still shows
             // claude, exactly as if nothing had been picked.
             t.outline = Outline::none;
             t.outlineByHand = true;
         }),
         Outline::claude, Outline::claude, Outline::none},
        {"hand-picked none on a plain tile", tileWith([&](Tile& t) {
             t.chat = live("c");
             t.outline = Outline::none;
             t.outlineByHand = true;
         }),
         Outline::none, Outline::none, Outline::none},
        {"hand pick, no drawn colour, no agent: standard is none", tileWith([&](Tile& t) {
             t.chat = live("c");
             // The stored outline is a hand pick, so it can't serve as the automatic colour. With
             // no drawn colour and no agent either, standard has no source left and is none, while
             // the blue pick is shown and ringed.
             t.outline = Outline::blue;
             t.outlineByHand = true;
         }),
         Outline::blue, Outline::none, Outline::blue},
        {"hand pick equal to the drawn colour rings the automatic swatch", tileWith([&](Tile& t) {
             t.chat = live("c");
             t.outline = Outline::blue;
             t.outlineByHand = true;
             // The drawn colour now supplies the standard one. It equals the pick, blue and blue,
             // so the ring moves from the blue swatch to the automatic one, reported as none.
             t.drawn = Outline::blue;
         }),
         Outline::blue, Outline::blue, Outline::none},
        {"hand pick beside another drawn colour is ringed", tileWith([&](Tile& t) {
             t.chat = live("c");
             t.outline = Outline::blue;
             t.outlineByHand = true;
             // With red drawn, standard becomes red and differs from the blue pick, so the ring
             // stays on blue. The drawn colour changes the standard one but never overrides the
             // shown pick.
             t.drawn = Outline::red;
         }),
         Outline::blue, Outline::red, Outline::blue},
        {"hand pick equal to the agent colour rings the automatic swatch", tileWith([&](Tile& t) {
             t.pendingChat = claudeApp;
             // Same rule with the agent as the source: standard is claude without any drawn
             // colour, the pick equals it, and so no colour swatch is ringed.
             t.outline = Outline::claude;
             t.outlineByHand = true;
         }),
         Outline::claude, Outline::claude, Outline::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.tile.shownOutline(), c.shown);
        EXPECT_EQ(c.tile.standardColour(), c.standard);
        EXPECT_EQ(c.tile.ringedSwatch(), c.ringed);
    }
}

} // namespace
