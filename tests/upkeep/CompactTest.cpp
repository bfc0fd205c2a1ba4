// "/compact" from the menu: when it is offered, and how it reaches the chat that holds the
// tile's conversation: at once for an open chat, only after the chat's context place is known
// again (and 2 s more) for a hidden or waiting one, never over a draft.

#include "support/StoreDesktopTest.h"
#include "support/TranscriptHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using TileID = TileStore::TileID;

// The transcript written in SetUp and the chats built below share this identifier, so a refresh
// can find the usage of a waiting chat by its session alone.
const std::string sessionID = "7f9c2b1e-0000-4000-8000-000000000001";

// Most tests seed the store by hand with a tile, its usage and its context place, call compact,
// then move the virtual clock and look at what the simulated application received.
class CompactTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        home.add("-Users-alice-app", sessionID, TempHome::fixture("context", "transcript.jsonl"), 1000);
        makeStore();
        // Starts from an empty list, so the tiles a test adds are the only ones the store works
        // on.
        store->tiles.set({});
        other = app("Other");
    }
    TileID add(Tile tile) {
        store->tiles.modify([&](std::vector<Tile>& all) { all.push_back(tile); });
        return tile.id;
    }
    // An editor window with its input, showing the Claude Code session.
    Place claudeChat() {
        Place place = placeOf(app("Code"));
        place.sessionID = sessionID;
        return place;
    }
    // Stores a reading directly, 150000 of 200000 tokens, so a test needs no refresh. Without an
    // entry in contexts the command is not offered.
    void usage(const TileID& id, bool compactable = true) {
        store->contexts.modify(
            [&](auto& all) { all[id] = ChatContext(150000, 200000, std::nullopt, true, compactable); });
    }
    // Advances in small steps until `done` holds or `limit` seconds passed; the time it held.
    double until(const std::function<bool()>& done, double limit = 15) {
        const double start = elapsed();
        // The condition is tested before the first step, so one that already holds costs no time.
        // On a timeout the loop ends just the same and the time is returned, so callers must check
        // the condition themselves. A returned time can be one 0.01 s step late.
        while (!done() && elapsed() - start < limit)
            loop().advance(0.01);
        return elapsed();
    }
    // Counts requests, not deliveries: the event is recorded even when nothing reaches the chat in
    // the end.
    int compactsRecorded() const {
        int n = 0;
        for (const auto& record : recorder->queue())
            n += record.value("event", "") == "compact_sent";
        return n;
    }

    TranscriptHome home;
    platform::Pid other = 0;
};

TEST_F(CompactTest, OfferedForACompactableChatOutsideATerminal) {
    Place terminal = placeOf(app("Terminal"));
    terminal.bundleID = "com.apple.Terminal";
    const SavedPlace waitingCode("com.example.Code", "Code", "Code window", std::nullopt, std::nullopt,
                                 std::nullopt, sessionID);
    SavedPlace waitingTerminal = waitingCode;
    waitingTerminal.bundleID = "com.apple.Terminal";
    SavedPlace noSession = waitingCode;
    noSession.session.reset();

    struct Case {
        const char* what;
        std::function<Tile()> make;
        // Index of the place the usage belongs to: 0 is the chat, 1 the result. Empty leaves
        // contextPlaces without an entry, and then the waiting places decide.
        std::optional<std::int64_t> position;
        bool reading, compactable, offered;
    };
    const std::vector<Case> cases = {
        {"no reading", [&] { return tileWith(claudeChat()); }, 0, false, true, false},
        {"not compactable", [&] { return tileWith(claudeChat()); }, 0, true, false, false},
        {"an editor chat", [&] { return tileWith(claudeChat()); }, 0, true, true, true},
        {"a terminal chat", [&] { return tileWith(terminal); }, 0, true, true, false},
        {"a terminal result", [&] { return tileWith(claudeChat(), terminal); }, 1, true, true, false},
        {"position past the places", [&] { return tileWith(claudeChat()); }, 3, true, true, false},
        {"a waiting chat with a session",
         [&] {
             Tile t;
             t.pendingChat = waitingCode;
             return t;
         },
         std::nullopt, true, true, true},
        {"waiting places in a terminal or without a session",
         [&] {
             Tile t;
             t.pendingChat = noSession;
             t.pendingResult = waitingTerminal;
             return t;
         },
         std::nullopt, true, true, false},
        {"a further waiting place with a session",
         [&] {
             // Neither the terminal result nor the first further place qualifies, so the offer
             // depends on the search going on to the last one.
             Tile t;
             t.pendingResult = waitingTerminal;
             t.pendingMore = {noSession, waitingCode};
             return t;
         },
         std::nullopt, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store->tiles.set({});
        const TileID id = add(c.make());
        if (c.reading) usage(id, c.compactable);
        if (c.position) store->contextPlaces.modify([&](auto& all) { all[id] = *c.position; });
        EXPECT_EQ(store->canCompact(id), c.offered);
        // Not offered: the command does nothing and records nothing.
        if (!c.offered) {
            // Only refused cases run the command, so no offered case leaves a compact pending on
            // the loop for the next one.
            const int before = compactsRecorded();
            store->compact(id);
            EXPECT_EQ(compactsRecorded(), before);
        }
    }
    store->tiles.set({});
    EXPECT_FALSE(store->canCompact(platform::UUID::make()));
}

TEST_F(CompactTest, AnOpenChatGetsTheCommandAtOnce) {
    const Place chat = claudeChat();
    const TileID id = add(tileWith(chat));
    usage(id);
    store->contextPlaces.modify([&](auto& all) { all[id] = 0; });
    // Puts another application in front, so the chat is not already the active one when the
    // command starts.
    desktop->activate(other);
    const double start = elapsed();

    store->compact(id);
    // Checked before the clock moves: the event is recorded by the call itself, ahead of the
    // pauses and the sending.
    EXPECT_TRUE(recorded("compact_sent", "from", "menu"));
    const double sent = until([&] { return !desktop->sent(chat.pid).empty(); });
    EXPECT_EQ(desktop->sent(chat.pid), std::vector<std::string>{"/compact"});
    // The 0.2 s pause and the wake's own 0.2 s, no waiting pass and no further 2 s.
    EXPECT_GE(sent - start, TileStore::compactPause + TileStore::wakePause);
    // The pauses add up to 0.4 s, and the extra wait after a wake would push the time past 2 s, so
    // a limit of 1 s tells the two paths apart.
    EXPECT_LT(sent - start, 1.0);
    EXPECT_TRUE(log.contains("/compact from the menu to Code"));
    EXPECT_EQ(store->selected.get(), id);
}

TEST_F(CompactTest, NothingIsSentOverADraft) {
    const Place chat = claudeChat();
    desktop->set(desktop->find("Code.input"), "AXValue", std::string("my draft"));
    const TileID id = add(tileWith(chat));
    usage(id);
    store->contextPlaces.modify([&](auto& all) { all[id] = 0; });
    desktop->activate(other);

    store->compact(id);
    // An open chat gets its command in under 1 s, so after 5 s an empty list means it was held
    // back, not that it is still on its way.
    loop().advance(5);
    EXPECT_EQ(compactsRecorded(), 1);
    EXPECT_TRUE(desktop->sent(chat.pid).empty());
    // The draft must also survive unchanged, neither replaced nor added to.
    EXPECT_EQ(element("Code.input").copyAttribute("AXValue")->asText(), "my draft");
}

TEST_F(CompactTest, AHiddenWaitingChatIsWokenAndWaitedFor) {
    // The Claude Code chat waits for its editor, which does not run; its usage is known from the
    // transcript of its session (the model catalog gives its window). The tile is hidden.
    home.copyFixture("context", "catalog-older.json", ".claude/cache/model-catalog/a.json");
    installApp("Code", "Code window", 1);
    Tile tile;
    tile.hidden = true;
    tile.pendingChat = SavedPlace("com.example.Code", "Code", "Code window", std::nullopt, std::nullopt,
                                  std::nullopt, sessionID);
    const TileID id = add(tile);
    // The refresh only starts the reading of the transcript; draining the loop lets it finish and
    // store the usage.
    store->refreshContexts();
    loop().drain();
    ASSERT_TRUE(store->contexts->contains(id));
    // Usage without a context place is the state of a chat that still waits for its window. The
    // entry appearing later is the sign that the chat is back.
    ASSERT_FALSE(store->contextPlaces->contains(id));
    ASSERT_TRUE(store->canCompact(id));

    store->compact(id);
    EXPECT_FALSE(store->tile(id)->hidden) << "shown first";
    EXPECT_TRUE(recorded("tiles_toggled", "how", "one"));
    // The pause is measured from this moment and not from the call, because the time the editor
    // takes to start is not part of it.
    const double found = until([&] { return store->contextPlaces->contains(id); });
    ASSERT_TRUE(store->contextPlaces->contains(id));
    ASSERT_TRUE(store->tile(id)->chat);
    // The process exists only once the waiting place has become an open chat, so its identifier
    // cannot be read earlier.
    const platform::Pid code = store->tile(id)->chat->pid;
    const double sent = until([&] { return !desktop->sent(code).empty(); });
    EXPECT_EQ(desktop->sent(code), std::vector<std::string>{"/compact"});
    EXPECT_GE(sent - found, TileStore::compactWakePause);
    EXPECT_LT(sent - found, TileStore::compactWakePause + 1);
}

TEST_F(CompactTest, AChatThatDoesNotWakeGetsNothing) {
    // A waiting chat of an application that is not installed: every pass finds nothing.
    Tile tile;
    tile.pendingChat = SavedPlace("com.example.Gone", "Gone", "Gone window", std::nullopt, std::nullopt,
                                  std::nullopt, sessionID);
    const TileID id = add(tile);
    // The usage makes the command available; without it compact would do nothing and the waiting
    // passes would never run.
    usage(id);
    const double start = elapsed();
    store->compact(id);
    const double ended =
        until([&] { return log.contains("/compact from the menu: the chat did not wake, nothing sent"); });
    // The full course of a failed wake: the first pause, every pass with its own pause, then the
    // wake pause, after which the command gives up. The tolerance of 0.02 s leaves room for the
    // steps of the polling.
    const double longest = TileStore::compactPause + TileStore::compactPasses * TileStore::compactPassPause +
                           TileStore::compactWakePause;
    EXPECT_NEAR(ended - start, longest, 0.02);
    EXPECT_EQ(compactsRecorded(), 1);
}

TEST_F(CompactTest, AChatBeingRevivedIsWaitedFor) {
    const Place chat = claudeChat();
    const TileID id = add(tileWith(chat));
    usage(id);
    // The context place is already known, so the running reopen is the only thing that can hold
    // the command back.
    store->contextPlaces.modify([&](auto& all) { all[id] = 0; });
    store->reviving.set({id});
    desktop->activate(other);
    const double start = elapsed();

    store->compact(id);
    // Longer than the 1 s within which an open chat is otherwise served, so silence here shows
    // that the command is waiting.
    loop().advance(1.5);
    EXPECT_TRUE(desktop->sent(chat.pid).empty());
    store->reviving.set({});
    const double sent = until([&] { return !desktop->sent(chat.pid).empty(); });
    EXPECT_EQ(desktop->sent(chat.pid), std::vector<std::string>{"/compact"});
    // The open chat needs no further 2 s once the reopen is over.
    EXPECT_LT(sent - start, 2.5);
}

} // namespace
