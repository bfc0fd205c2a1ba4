// The context usage refresh: a Claude Code transcript under a test home gives a bar once its
// reading ends, an unchanged transcript is read once, a deleted one takes the bar away; a Codex
// chat is read at most once in 10 s and a renamed one loses its old bar at once; a reading that
// ends after a newer one, or after its tile went, stores nothing.

#include "chat/Kimi.h"
#include "chat/SessionCache.h"
#include "support/StoreDesktopTest.h"
#include "support/TranscriptHome.h"

#include <filesystem>
#include <map>

namespace {

const std::string sessionID = "7f9c2b1e-0000-4000-8000-000000000001";
const ChatContext transcriptUsage(49505, 200000);

// A reading that takes what the file holds when it starts and answers `delay` seconds later,
// as a slow reader of an older state of the file would.
TileStore::ContextReading slowReading(std::string path, double delay) {
    std::optional<ChatContext> early = ChatContext::measure(path);
    co_await platform::sleep(delay);
    co_return early;
}

// A stand-in agent reader: the usage grows with the chat name, so two names give two bars.
TileStore::ContextReading agentReading(std::string name, double delay = 0) {
    co_await platform::sleep(delay);
    co_return ChatContext(static_cast<std::int64_t>(name.size()) * 1000, 272000, std::nullopt, false, false);
}

// An assistant line of a transcript with usage that fills `cached` tokens from the cache.
std::string usageLine(int cached) {
    return R"({"type":"assistant","message":{"model":"claude-opus-4-5-20251101","role":"assistant",)"
           R"("usage":{"input_tokens":10,"cache_creation_input_tokens":0,"cache_read_input_tokens":)" +
           std::to_string(cached) + R"(,"output_tokens":5}}})" + "\n";
}

class ContextRefreshTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        home.copyFixture("context", "catalog-older.json", ".claude/cache/model-catalog/a.json");
        home.copyFixture("context", "catalog-newer.json", ".claude/cache/model-catalog/b.json");
        makeStore();
        store->readAgent = [this](AgentContext::Source source, std::string name, std::string) {
            ++agentReads[std::string(AgentContext::name(source)) + "|" + name];
            return agentReading(std::move(name));
        };
    }

    // An editor window that shows a Claude Code session.
    Place claudePlace(const std::string& id = sessionID) {
        Place place = placeOf(app("Code"));
        place.sessionID = id;
        return place;
    }
    // A Codex app chat.
    Place codexPlace(const std::string& name) {
        Place place = placeOf(app("Codex"));
        place.bundleID = "com.openai.codex";
        place.tab = name;
        return place;
    }
    std::string transcript(platform::Date modified) {
        return home.add("-Users-alice-app", sessionID, TempHome::fixture("context", "transcript.jsonl"),
                        modified);
    }
    std::optional<ChatContext> bar(std::size_t index = 0) const {
        const auto found = store->contexts->find(tileAt(index).id);
        if (found == store->contexts->end()) return std::nullopt;
        return found->second;
    }

    TranscriptHome home;
    std::map<std::string, int> agentReads;
};

TEST_F(ContextRefreshTest, TranscriptGivesABarReadOnceAndGoneWithTheFile) {
    const std::string path = transcript(1000);
    store->tiles.set({tileWith(claudePlace())});
    const auto id = tileAt(0).id;

    store->refreshContexts();
    EXPECT_EQ(store->contextTally.stats, 1);
    EXPECT_EQ(store->contextTally.readings, 1);
    EXPECT_EQ(bar(), std::nullopt) << "the reading runs in the background";
    EXPECT_EQ(store->contextRead->at(id), (TileStore::ContextSource{path, 1000}));
    EXPECT_EQ(store->contextPlaces->at(id), 0);
    loop().drain();
    EXPECT_EQ(bar(), transcriptUsage);
    EXPECT_TRUE(log.contains("context bar ready"));

    // Unchanged: looked at, not read again.
    store->refreshContexts();
    EXPECT_EQ(store->contextTally.stats, 1);
    EXPECT_EQ(store->contextTally.readings, 0);

    // A new modification date: read again; the same figures keep the bar as it was.
    TempHome::touch(path, 2000);
    store->refreshContexts();
    EXPECT_EQ(store->contextTally.readings, 1);
    loop().drain();
    EXPECT_EQ(bar(), transcriptUsage);

    // Deleted: without an agent place the bar and the record go at the next call.
    std::filesystem::remove(path);
    store->refreshContexts();
    EXPECT_EQ(bar(), std::nullopt);
    EXPECT_EQ(store->contextRead->count(id), 0u);
    EXPECT_TRUE(agentReads.empty());
}

TEST_F(ContextRefreshTest, TerminalClaudeChatFoundByNameGetsItsBarOneRefreshLater) {
    // A transcript titled "Login bug" that ends with a usage line.
    home.add("-Users-alice-app", sessionID,
             TempHome::fixture("transcripts", "finished.jsonl") + usageLine(90000),
             platform::clock::now() - 60);
    for (const std::string mark : {"claude", "claudecode"}) {
        SCOPED_TRACE(mark);
        SessionCache::resetForTesting();
        Place chat = placeOf(app("Terminal"));
        chat.bundleID = "com.apple.Terminal";
        chat.tab = "Login bug";
        chat.pinnedMark = mark;
        store->tiles.set({tileWith(chat)});
        const auto id = tileAt(0).id;

        store->refreshContexts(); // starts the session lookup
        EXPECT_EQ(store->contextTally.readings, 0);
        loop().drain();
        store->refreshContexts();
        loop().drain();
        // Claude Code's own mark ("claudecode", from its idle ✳) names the same assistant.
        EXPECT_EQ(store->contextTally.readings, 1);
        EXPECT_EQ(bar(), ChatContext::measure(store->contextRead->at(id).path));
        EXPECT_TRUE(bar());
    }
}

TEST_F(ContextRefreshTest, ClaudeTranscriptWinsOverACodexResult) {
    transcript(1000);
    store->tiles.set({tileWith(claudePlace(), codexPlace("Fix login"))});
    store->refreshContexts();
    loop().drain();
    EXPECT_EQ(bar(), transcriptUsage);
    EXPECT_TRUE(agentReads.empty()) << "the Codex window is never read";

    // A session identifier of another shape never reaches a path, and a tile without any
    // assistant place holds nothing.
    store->tiles.set({tileWith(claudePlace("../../x")), tileWith(placeOf(app("Notes")))});
    store->refreshContexts();
    for (std::size_t index : {0u, 1u}) {
        const auto id = tileAt(index).id;
        EXPECT_EQ(store->contexts->count(id), 0u);
        EXPECT_EQ(store->contextPlaces->count(id), 0u);
        EXPECT_EQ(store->contextRead->count(id), 0u);
    }
    EXPECT_EQ(store->contextTally.readings, 0);
}

TEST_F(ContextRefreshTest, LateReadingOfAnOlderTranscriptIsDropped) {
    const std::string path = transcript(1000);
    store->tiles.set({tileWith(claudePlace())});
    std::vector<double> delays = {5, 1};
    store->readTranscript = [&](std::string at) {
        const double delay = delays.front();
        delays.erase(delays.begin());
        return slowReading(std::move(at), delay);
    };

    store->refreshContexts(); // the old state, read slowly
    home.add("-Users-alice-app", sessionID, usageLine(90000), 2000);
    store->refreshContexts(); // the new state, read quickly
    const auto newer = ChatContext::measure(path);
    ASSERT_TRUE(newer);
    ASSERT_NE(*newer, transcriptUsage);

    loop().advance(1);
    EXPECT_EQ(bar(), newer);
    loop().advance(5);
    EXPECT_EQ(bar(), newer) << "the older reading ended last and was dropped";

    // A tile removed while its reading runs gets no entry.
    delays = {3};
    TempHome::touch(path, 3000);
    const auto id = tileAt(0).id;
    store->contexts.set({});
    store->refreshContexts();
    store->tiles.set({});
    loop().advance(3);
    EXPECT_EQ(store->contexts->count(id), 0u);
}

TEST_F(ContextRefreshTest, CodexChatReadEveryTenSecondsAndRenamedAtOnce) {
    store->tiles.set({tileWith(codexPlace("Fix login"))});
    const auto id = tileAt(0).id;
    store->refreshContexts();
    EXPECT_EQ(store->contextRead->at(id).path, "codex|Fix login");
    loop().drain();
    const ChatContext first(9000, 272000, std::nullopt, false, false);
    EXPECT_EQ(bar(), first);
    EXPECT_EQ(store->contextPlaces->at(id), 0);

    loop().advance(5);
    store->refreshContexts();
    EXPECT_EQ(store->contextTally.readings, 0) << "5 s after the last reading";
    loop().advance(7);
    store->refreshContexts();
    EXPECT_EQ(store->contextTally.readings, 1) << "12 s after";
    loop().drain();
    EXPECT_EQ(agentReads["codex|Fix login"], 2);

    // Renamed: the old bar goes at once; the new name's usage comes with its reading.
    store->changeTile(id, [](Tile& tile) { tile.chat->tab = "Login, take 2"; });
    store->refreshContexts();
    EXPECT_EQ(bar(), std::nullopt);
    loop().drain();
    EXPECT_EQ(bar(), ChatContext(13000, 272000, std::nullopt, false, false));

    // A reading of the old name that ends after the new name's reading stores nothing.
    store->readAgent = [](AgentContext::Source, std::string name, std::string) {
        const double delay = name == "Login, take 2" ? 4.0 : 1.0;
        return agentReading(std::move(name), delay);
    };
    loop().advance(11);
    store->refreshContexts();
    store->changeTile(id, [](Tile& tile) { tile.chat->tab = "Fix login"; });
    store->refreshContexts();
    EXPECT_EQ(bar(), std::nullopt);
    loop().advance(1);
    EXPECT_EQ(bar(), first);
    loop().advance(3);
    EXPECT_EQ(bar(), first) << "the old name's reading ended later and was dropped";
}

} // namespace

namespace {

TEST_F(ContextRefreshTest, KimiPageReadAtOnceAndAWaitingKimiChatKeepsItsBar) {
    loadDesktop("kimi.json");
    const auto chat = Place::current(true);
    ASSERT_TRUE(chat);
    ASSERT_TRUE(chat->kimiName());
    store->tiles.set({tileWith(chat)});
    const auto id = tileAt(0).id;

    store->refreshContexts();
    EXPECT_EQ(store->contextTally.readings, 0) << "the page is read on the main thread";
    const auto shown =
        Kimi::current(chat->page, chat->kimiName(), chat->tabElement, chat->window, chat->pid, false);
    ASSERT_TRUE(shown);
    const auto label = Kimi::contextLabel(*shown);
    ASSERT_TRUE(label);
    EXPECT_EQ(bar(), AgentContext::kimi(*label));
    EXPECT_TRUE(bar());
    EXPECT_EQ(store->contextRead->at(id),
              (TileStore::ContextSource{"kimi|" + *chat->kimiName(), TileStore::distantPast}));
    EXPECT_TRUE(log.contains("context bar ready"));

    // The same chat waiting for its window: a candidate that reads nothing and keeps the bar.
    store->changeTile(id, [&](Tile& tile) {
        tile.chat.reset();
        tile.pendingChat =
            SavedPlace(std::string(Kimi::bundleID), "Kimi", chat->title, std::nullopt, chat->kimiName());
    });
    store->refreshContexts();
    store->refreshContexts();
    EXPECT_EQ(bar(), AgentContext::kimi(*label));
    EXPECT_EQ(store->contextPlaces->count(id), 0u);
}

} // namespace
