/*
 * Checks a cache that answers at once with what it knows about chat sessions and fills the gaps in
 * the background. The tests work in rounds: a call returns the present answer and may start a
 * lookup or reading, loop().drain() lands the result, and the next call shows it. Intervals pass
 * through loop().advance(), so waits of 300 s cost no real time. Transcripts placed in a temporary
 * home are rewritten or deleted midway to tell a remembered answer from a fresh one. SessionCache
 * is used through static calls, and several tests expect the label "Login bug" to be unknown at
 * first, so they depend on starting with an empty cache.
 */
#include "chat/SessionCache.h"

#include "support/TranscriptHome.h"
#include "support/VirtualLoopTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using ::testing::ElementsAre;

namespace {

const std::string loginID = "7f9c2b1e-0000-4000-8000-000000000001";
const std::string paymentsID = "2b4e6a10-1111-4000-8000-000000000002";

// The titles read from finished.jsonl, in the order the cache must return them, since whole
// vectors are compared. The first serves as the label in most lookups.
const std::vector<std::string> loginTitles = {"Login bug", "Fix login redirect loop",
                                              "Fix the login redirect loop"};

// Background work runs inline unless a test turns that off: a reading sees the file as it is at
// the moment of the call, but its answer is stored only when the loop is drained. Tests that
// rewrite a transcript between the call and the drain rely on this.
class SessionCacheTest : public VirtualLoopTest {
  protected:
    static platform::Date now() { return platform::clock::now(); }

    std::string addLogin(const std::string& id = loginID) {
        return home.addFixture("-Users-alice-app", id, "finished.jsonl", now() - 60);
    }

    // The title "Own title" is not among loginTitles, so it shows that an answer came from the
    // session passed in and not from a reading. Sessions with the default id "s" are told apart by
    // path.
    static ChatHistory::Session sessionAt(const std::string& path, std::string id = "s") {
        return ChatHistory::Session{std::move(id), {"Own title"}, 0, path};
    }

    // Keeps an absent session absent, so a missing answer fails the comparison instead of
    // dereferencing an empty optional.
    static std::optional<std::string> idOf(const std::optional<ChatHistory::Session>& s) {
        return s ? std::optional<std::string>(s->id) : std::nullopt;
    }

    TranscriptHome home;
};

} // namespace

TEST_F(SessionCacheTest, labelIsLookedUpOncePerInterval) {
    EXPECT_EQ(SessionCache::session("Login bug", std::nullopt), std::nullopt);
    loop().drain();
    // The transcript appears after the fruitless search: nothing is searched again for 300 s.
    addLogin();
    EXPECT_EQ(SessionCache::session("Login bug", std::nullopt), std::nullopt);
    loop().advance(299);
    // The drains on both sides of the next call would land any search started too early, so the
    // empty answers at 299 s show that none was.
    loop().drain();
    EXPECT_EQ(SessionCache::session("Login bug", std::nullopt), std::nullopt);
    loop().drain();
    EXPECT_EQ(SessionCache::session("Login bug", std::nullopt), std::nullopt);

    // 299 + 1 = 300 s since the first search, the earliest moment at which a new one may start.
    loop().advance(1);
    EXPECT_EQ(SessionCache::session("Login bug", std::nullopt), std::nullopt) << "answers at once";
    loop().drain();
    auto found = SessionCache::session("Login bug", std::nullopt);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, loginID);
    EXPECT_EQ(found->titles, loginTitles);

    // Once known, it is answered unchanged, even when the transcript has gone.
    std::filesystem::remove_all(home.root());
    loop().advance(1000);
    EXPECT_EQ(idOf(SessionCache::session("Login bug", std::nullopt)), loginID);
    // An id that is not known falls back to the session stored under the label.
    EXPECT_EQ(idOf(SessionCache::session("Login bug", std::string("other-id"))), loginID);
}

TEST_F(SessionCacheTest, idLookupReplacesTheLabelsSession) {
    const std::string paymentsPath = home.addFixture("p", paymentsID, "renamed.jsonl", now() - 60);
    // Stored directly under the label, so the first answer below can be told from the one found by
    // id.
    SessionCache::remember(sessionAt("/elsewhere", "label-session"), "Login bug");

    // Not yet known by id: the label's session answers, and the id is looked up.
    EXPECT_EQ(idOf(SessionCache::session("Login bug", paymentsID)), "label-session");
    loop().drain();
    auto byID = SessionCache::session("Login bug", paymentsID);
    ASSERT_TRUE(byID);
    EXPECT_EQ(byID->id, paymentsID);
    EXPECT_EQ(byID->path, paymentsPath);
    EXPECT_EQ(byID->titles.size(), 7u) << "window titles followed by every past title";
    EXPECT_EQ(idOf(SessionCache::session("Login bug", std::nullopt)), paymentsID)
        << "the label's entry replaced";
}

TEST_F(SessionCacheTest, fruitlessIdAndLabelLookups) {
    EXPECT_EQ(SessionCache::session("Login bug", loginID), std::nullopt);
    loop().drain();
    // Both would succeed now, but neither key may be asked again before 300 s.
    addLogin();
    // The refused call at 200 s must not restart the interval: 200 + 100 = 300 s counts from the
    // first lookup, and the call after the next advance has to search again.
    loop().advance(200);
    EXPECT_EQ(SessionCache::session("Login bug", loginID), std::nullopt);
    loop().drain();
    EXPECT_EQ(SessionCache::session("Login bug", loginID), std::nullopt);

    loop().advance(100);
    EXPECT_EQ(SessionCache::session("Login bug", loginID), std::nullopt);
    loop().drain();
    EXPECT_EQ(idOf(SessionCache::session("Login bug", loginID)), loginID);
    // This label has not been asked for before and nothing is drained in between, so the answer
    // can come only from the id.
    EXPECT_EQ(idOf(SessionCache::session("Fix the login redirect loop", loginID)), loginID) << "by id";
}

TEST_F(SessionCacheTest, genericLabelsNameNoSession) {
    addLogin();
    home.addFixture("p", paymentsID, "renamed.jsonl", now() - 60);
    // Remembering under a generic or blank label leaves nothing to be found by that label.
    SessionCache::remember(sessionAt("/x"), "Claude Code");
    SessionCache::remember(sessionAt("/x"), "  ");
    EXPECT_EQ(SessionCache::session("Claude Code", std::nullopt), std::nullopt);
    EXPECT_EQ(SessionCache::session("  ", std::nullopt), std::nullopt);

    // Two editor tabs both labelled "Claude Code": each keeps its own session.
    SessionCache::session("Claude Code", loginID);
    // The surrounding spaces do not make the label specific: its session is found through the id
    // alone.
    SessionCache::session(" Claude Code ", paymentsID);
    loop().drain();
    EXPECT_EQ(idOf(SessionCache::session("Claude Code", loginID)), loginID);
    EXPECT_EQ(idOf(SessionCache::session(" Claude Code ", paymentsID)), paymentsID);
    EXPECT_EQ(idOf(SessionCache::session("Claude Code", std::nullopt)), std::nullopt);
    // Unlike with "Login bug", there is no label entry to fall back on, so an unknown id gives
    // nothing.
    EXPECT_EQ(idOf(SessionCache::session("Claude Code", std::string("unknown-id"))), std::nullopt);

    // Two transcripts exist by now, yet the search must finish empty and not pick one of them.
    auto search = SessionCache::find("Claude Code");
    loop().drain();
    ASSERT_TRUE(search.isDone());
    EXPECT_EQ(search.result(), std::nullopt);
}

TEST_F(SessionCacheTest, findSearchesUntilKnown) {
    auto first = SessionCache::find("Login bug");
    loop().drain();
    ASSERT_TRUE(first.isDone());
    EXPECT_EQ(first.result(), std::nullopt);

    // No 300 s rule here: the next call searches again.
    const std::string path = addLogin();
    // No virtual time has passed since the fruitless search, so a wait of any length would make
    // this one fail.
    auto second = SessionCache::find("Login bug");
    loop().drain();
    ASSERT_TRUE(second.isDone());
    EXPECT_EQ(idOf(second.result()), loginID);
    EXPECT_EQ(idOf(SessionCache::session("Login bug", std::nullopt)), loginID) << "stored under the label";

    // A known label is answered without a search, even when its transcript has gone.
    std::filesystem::remove(path);
    // The loop is not drained before the check, so the result has to be ready when find() returns.
    auto third = SessionCache::find("Login bug");
    EXPECT_TRUE(third.isDone()) << "no suspension";
    EXPECT_EQ(idOf(third.result()), loginID);
}

// Several labels may hold the same session, while one label holds only the session remembered
// last. No drain is needed, as remember() takes effect at once.
TEST_F(SessionCacheTest, rememberUnderASecondLabel) {
    const auto login = sessionAt("/a", loginID);
    SessionCache::remember(login, "Login bug");
    SessionCache::remember(login, "Login bug (renamed)");
    EXPECT_EQ(idOf(SessionCache::session("Login bug", std::nullopt)), loginID);
    EXPECT_EQ(idOf(SessionCache::session("Login bug (renamed)", std::nullopt)), loginID);
    SessionCache::remember(sessionAt("/b", paymentsID), "Login bug");
    EXPECT_EQ(idOf(SessionCache::session("Login bug", std::nullopt)), paymentsID) << "overwritten";
}

// path() answers within the call itself, so nothing here is drained.
TEST_F(SessionCacheTest, pathOfId) {
    EXPECT_EQ(SessionCache::path(loginID), std::nullopt);
    // A miss is not remembered: the next call lists the projects folder again.
    const std::string path = addLogin();
    EXPECT_EQ(SessionCache::path(loginID), path);
    // A found path is.
    std::filesystem::remove(path);
    EXPECT_EQ(SessionCache::path(loginID), path);
    // The remembered path belongs to the bare id; the same id behind a folder step must not match
    // it.
    EXPECT_EQ(SessionCache::path("../" + loginID), std::nullopt);
}

TEST_F(SessionCacheTest, titlesFreshness) {
    const std::string path = addLogin();
    const auto session = sessionAt(path);
    EXPECT_THAT(SessionCache::titles(session), ElementsAre("Own title")) << "before the first read";
    loop().drain();
    EXPECT_EQ(SessionCache::titles(session), loginTitles);

    // Renamed on disk; a reading less than 3 s old is answered without a new read.
    home.addFixture("-Users-alice-app", loginID, "renamed.jsonl", now());
    // After exactly 3 s the reading still counts as fresh: a new one would land in the drain below
    // and change the titles. Half a second later, at 3.5 s, the call does start one.
    loop().advance(3);
    EXPECT_EQ(SessionCache::titles(session), loginTitles);
    loop().drain();
    EXPECT_EQ(SessionCache::titles(session), loginTitles);

    loop().advance(0.5);
    EXPECT_EQ(SessionCache::titles(session), loginTitles) << "the stale reading answers while a new one runs";
    loop().drain();
    EXPECT_EQ(SessionCache::titles(session).front(), "Payments v2");
}

// No virtual time passes here, so it is the second argument that gets past the 3 s freshness. A
// reading under way still takes precedence over it.
TEST_F(SessionCacheTest, titlesNowReadsOncePerFlight) {
    const std::string path = addLogin();
    const auto session = sessionAt(path);
    // A forced read starts; a second forced call while it runs starts none.
    EXPECT_THAT(SessionCache::titles(session, true), ElementsAre("Own title"));
    home.addFixture("-Users-alice-app", loginID, "renamed.jsonl", now());
    // Had this call read the file, the drain would land "Payments v2", because the transcript has
    // already been rewritten.
    EXPECT_THAT(SessionCache::titles(session, true), ElementsAre("Own title"));
    loop().drain();
    // This call returns the stored titles and also starts the reading whose result appears after
    // the next drain.
    EXPECT_EQ(SessionCache::titles(session, true), loginTitles) << "only the first read ran";
    loop().drain();
    EXPECT_EQ(SessionCache::titles(session, true).front(), "Payments v2");
}

TEST_F(SessionCacheTest, failedTitlesReadKeepsOwnTitles) {
    const auto gone = sessionAt(home.root() + "/moved-away.jsonl");
    SessionCache::titles(gone);
    loop().drain();
    // 10 s is well past the 3 s freshness, so the second round covers a repeated request as well
    // as the first one.
    loop().advance(10);
    EXPECT_THAT(SessionCache::titles(gone), ElementsAre("Own title"));
    loop().drain();
    EXPECT_THAT(SessionCache::titles(gone), ElementsAre("Own title"));
}

TEST_F(SessionCacheTest, workingReadings) {
    const std::string path = home.addFixture("p", "run", "running.jsonl", now() - 5);
    const auto session = sessionAt(path);
    // The same transcript with one more record that ends the turn, which changes the expected
    // reading from true to false.
    const std::string ended = TempHome::fixture("transcripts", "running.jsonl") +
                              R"({"type":"assistant","message":{"stop_reason":"end_turn"}})"
                              "\n";
    EXPECT_EQ(SessionCache::working(session), std::nullopt) << "no reading finished yet";
    // The turn ends on disk while the first reading is under way: no second reading starts.
    home.add("p", "run", ended, now());
    EXPECT_EQ(SessionCache::working(session), std::nullopt);
    loop().drain();
    // The next call answers the last reading and starts a new one.
    EXPECT_EQ(SessionCache::working(session), true);
    loop().drain();
    EXPECT_EQ(SessionCache::working(session), false);

    const auto gone = sessionAt(home.root() + "/gone.jsonl");
    SessionCache::working(gone);
    loop().drain();
    // A failed reading is stored as false, so an empty optional keeps its meaning of no reading
    // finished yet.
    EXPECT_EQ(SessionCache::working(gone), false) << "an unreadable transcript reads as not working";
}

TEST_F(SessionCacheTest, answersLandOnlyWhenTheMainLoopRuns) {
    // Reads on real worker threads: their answers wait for the main loop.
    loop().setBackgroundInline(false);
    const auto session = sessionAt(addLogin());
    const auto running = sessionAt(home.addFixture("p", "run", "running.jsonl", now() - 5));
    EXPECT_THAT(SessionCache::titles(session), ElementsAre("Own title"));
    EXPECT_EQ(SessionCache::working(running), std::nullopt);
    EXPECT_EQ(SessionCache::session("Login bug", std::nullopt), std::nullopt);
    // Gives the workers time to finish while the loop stands still. On a slow machine the checks
    // below still hold, since an unfinished reading stores nothing either.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_THAT(SessionCache::titles(session), ElementsAre("Own title"))
        << "nothing stored off the main thread";
    EXPECT_EQ(SessionCache::working(running), std::nullopt);
    EXPECT_EQ(SessionCache::session("Login bug", std::nullopt), std::nullopt);

    // Measured in real time because real threads are awaited. If an answer never lands, the loop
    // ends after 10 s and the expectations below report it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The first two operands are optionals, so they test whether an answer exists, not its value;
    // that working() is true is checked after the loop. Each round's call to working() can start
    // another reading.
    while (std::chrono::steady_clock::now() < deadline &&
           !(SessionCache::working(running) && SessionCache::session("Login bug", std::nullopt) &&
             SessionCache::titles(session) == loginTitles)) {
        loop().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(SessionCache::titles(session), loginTitles);
    EXPECT_EQ(SessionCache::working(running), true);
    EXPECT_EQ(idOf(SessionCache::session("Login bug", std::nullopt)), loginID);
    // Let the readings that the loop above started finish before the test ends.
    for (int i = 0; i < 100; ++i) {
        loop().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
