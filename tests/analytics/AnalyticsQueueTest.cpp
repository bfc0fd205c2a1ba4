// The event queue: the early list, the record form, the 500 cap, ui events,
// super properties and the stored copy.

#include "support/AnalyticsTest.h"

#include "platform/log.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

using QueueTest = AnalyticsTest;

// Parsing without exceptions lets a test tell the cases apart: nothing stored gives null, and
// unreadable data gives a discarded value, which is neither array nor object.
json storedQueue(const platform::Defaults& defaults) {
    auto data = defaults.getData(Analytics::queueKey);
    return data ? json::parse(*data, nullptr, false) : json();
}

TEST_F(QueueTest, RecordHasExactlyFourKeysWithTheCaptureTimeAndMergedSupers) {
    start(launch());
    loop().advance(7.9);
    recorder->capture("tile_switched", {{"how", "bubble"}});
    json record = lastEvent("tile_switched");
    ASSERT_TRUE(record.is_object());
    // The four are the event name, the distinct id, the timestamp and the properties; an added key
    // fails here even if the values below are right.
    EXPECT_EQ(record.size(), 4u);
    EXPECT_EQ(record["distinct_id"], recorder->distinctID());
    // The virtual wall clock starts at 1 800 000 000 (2027-01-15T08:00:00Z); seconds are truncated.
    EXPECT_EQ(record["timestamp"], "2027-01-15T08:00:07Z");
    EXPECT_EQ(record["properties"]["how"], "bubble");
    EXPECT_EQ(record["properties"]["app"], "tiles");
    EXPECT_EQ(record["properties"]["memory_gb"], 16);
    // The stored copy is the queue.
    EXPECT_EQ(storedQueue(defaults), recorder->queue());
}

TEST_F(QueueTest, EventPropertyReplacesASuperPropertyInThatEventOnly) {
    start(launch("1.3"));
    recorder->capture("custom", {{"app_version", "9.9"}});
    // The second event shows that the override was merged into the first record alone and did not
    // change the shared properties.
    recorder->capture("plain");
    EXPECT_EQ(lastEvent("custom")["properties"]["app_version"], "9.9");
    EXPECT_EQ(lastEvent("plain")["properties"]["app_version"], "1.3");
    EXPECT_EQ(recorder->supers()["app_version"], "1.3");
}

TEST_F(QueueTest, UiNamesTheElementOverACallersKey) {
    start(launch());
    // The opposite of the rule for capture: here the caller's value loses, because the element's
    // name is what identifies the event.
    recorder->ui("show_names", {{"on", true}, {"element", "caller"}});
    json record = lastEvent("ui_action");
    EXPECT_EQ(record["properties"]["element"], "show_names");
    EXPECT_EQ(record["properties"]["on"], true);
}

TEST_F(QueueTest, EarlyEventsReplayInOrderAfterTheLaunchEventsWithTheirCaptureTime) {
    relaunch();
    // One event more than the early list holds, each a second after the one before. The list keeps
    // the oldest, so the event with n = 100 is the one lost, unlike in the full queue, which drops
    // its oldest.
    for (int i = 0; i < 101; ++i) {
        recorder->capture("early", {{"n", i}});
        loop().advance(1);
    }
    EXPECT_EQ(recorder->earlyCount(), Analytics::earlyLimit);
    EXPECT_TRUE(recorder->queue().empty());
    recorder->start(launch());
    EXPECT_EQ(recorder->earlyCount(), 0u);
    auto names = eventNames();
    // One launch event plus the 100 early ones.
    ASSERT_EQ(names.size(), 101u);
    EXPECT_EQ(names.front(), "app_launched");
    const auto& queue = recorder->queue();
    for (int i = 0; i < 100; ++i) {
        // Shifted by one to step over the launch event at the front.
        const json& record = queue[static_cast<std::size_t>(i) + 1];
        EXPECT_EQ(record["properties"]["n"], i);
        // The identity and supers of the replay, the time of the capture.
        EXPECT_EQ(record["distinct_id"], recorder->distinctID());
        EXPECT_EQ(record["properties"]["app"], "tiles");
        // Event i was captured i seconds after the clock's start, while the replay happens at
        // second 101, so a record stamped during the replay would fail.
        EXPECT_EQ(record["timestamp"], Analytics::timestamp(1'800'000'000.0 + i));
    }
}

TEST_F(QueueTest, AFullQueueDropsExactlyTheOldestRecord) {
    start(launch());
    // The launch has already queued something, so the loop watches the queue's size instead of
    // counting to the limit.
    for (int i = 0; recorder->queue().size() < Analytics::queueLimit; ++i)
        recorder->capture("filler", {{"n", i}});
    // If exactly one record is dropped, the present second one becomes the front. Dropping none or
    // two would leave a different record there.
    json second = recorder->queue()[1];
    recorder->capture("newest");
    ASSERT_EQ(recorder->queue().size(), Analytics::queueLimit);
    EXPECT_EQ(recorder->queue().front(), second);
    EXPECT_EQ(recorder->queue().back()["event"], "newest");
    EXPECT_EQ(storedQueue(defaults).size(), Analytics::queueLimit);
}

TEST_F(QueueTest, InvalidUtf8IsReplacedInTheStoredQueueAndTheBody) {
    start(launch());
    // The literal is split because a hex escape takes in every hex digit that follows, and the
    // letter c is one.
    recorder->capture("renamed", {{"title", std::string("ab\xff\xfe"
                                                        "c")}});
    json stored = storedQueue(defaults);
    ASSERT_TRUE(stored.is_array());
    // Each invalid byte becomes its own replacement character, EF BF BD in UTF-8, so two bad bytes
    // give two of them and the letters around them survive.
    EXPECT_EQ(stored.back()["properties"]["title"], "ab\xEF\xBF\xBD\xEF\xBF\xBD"
                                                    "c");
    // The body is built from the queue in memory, not from the stored copy, so the replacement has
    // to work on this path too.
    auto body = Analytics::batchBody("phc_TESTKEY", recorder->queue(), 100);
    ASSERT_TRUE(body);
    json parsed = json::parse(*body, nullptr, false);
    ASSERT_TRUE(parsed.is_object());
    EXPECT_EQ(parsed["api_key"], "phc_TESTKEY");
    EXPECT_EQ(parsed["batch"].size(), recorder->queue().size());
}

TEST_F(QueueTest, BatchBodyTakesAtMostTheFirstRecords) {
    json queue = json::array();
    for (int i = 0; i < 150; ++i)
        queue.push_back(json{{"event", "e" + std::to_string(i)}});
    // Of 150 records the first 100 are taken, e0 to e99. This parse throws on malformed text,
    // which also fails the test.
    json body = json::parse(*Analytics::batchBody("k", queue, Analytics::batchLimit));
    ASSERT_EQ(body["batch"].size(), 100u);
    EXPECT_EQ(body["batch"][0]["event"], "e0");
    EXPECT_EQ(body["batch"][99]["event"], "e99");
    // Nothing but the key and the batch is in the body.
    EXPECT_EQ(body.size(), 2u);
}

TEST_F(QueueTest, WithoutEndpointOrKeyNothingIsSentAndTheQueueIsKept) {
    platform::CapturedLog log;
    // Three setups: neither setting, the endpoint alone and the key alone. One without the other
    // must not start an upload.
    for (const auto& settings : {Analytics::Settings{}, Analytics::Settings{"https://a.test/batch/", "", {}},
                                 Analytics::Settings{"", "phc_TESTKEY", {}}}) {
        start(launch(), settings);
        recorder->flush();
        // Two full intervals give the timed upload its chance as well, after the explicit flush.
        loop().advance(Analytics::flushInterval * 2);
        EXPECT_FALSE(recorder->sending());
        EXPECT_FALSE(recorder->queue().empty());
    }
    EXPECT_TRUE(log.contains(
        "analytics: this build has no upload endpoint or project key, events are kept but not sent"));
    // The key is configured in one of the setups, and the message about missing settings must not
    // print it.
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find("phc_TESTKEY"), std::string::npos) << line;
}

TEST_F(QueueTest, StoredQueueComesBackAtTheNextStartAndBadStoredDataGivesAnEmptyQueue) {
    start(launch());
    recorder->capture("kept");
    // Counts the first launch's records with "kept" as the last, so before − 1 is the last old
    // record and before is the first new one.
    std::size_t before = recorder->queue().size();
    start(launch());
    // The kept records, then this launch's own.
    EXPECT_EQ(recorder->queue()[before - 1]["event"], "kept");
    EXPECT_EQ(recorder->queue()[before]["event"], "app_launched");

    // Text that is not JSON, an object instead of an array, an array without objects, and an array
    // with one good and one bad entry. The last shows that a single bad entry discards the whole
    // stored queue.
    for (std::string bad : {"not json", "{\"a\":1}", "[1,2]", "[{\"event\":\"x\"},3]"}) {
        defaults.setData(Analytics::queueKey, bad);
        start(launch());
        EXPECT_EQ(eventNames(), std::vector<std::string>{"app_launched"}) << bad;
    }
}

} // namespace

namespace {

// The application's entry points reach the application's recorder, which
// before start only fills its early list.
TEST(AnalyticsEntryPoints, BeforeStartOnlyFillTheEarlyList) {
    // This recorder is shared by the whole process, so the test relies on no other test having
    // started it.
    auto& shared = Analytics::shared();
    ASSERT_FALSE(shared.started());
    std::size_t before = shared.earlyCount();
    Analytics::capture("tile_switched", {{"how", "menu"}});
    Analytics::ui("rate");
    // Counted from the earlier size and capped, because other tests may already have put events in
    // the list or filled it.
    EXPECT_EQ(shared.earlyCount(), std::min(before + 2, Analytics::earlyLimit));
    EXPECT_TRUE(shared.queue().empty());
    EXPECT_FALSE(shared.hangWatch().isStarted());
}

} // namespace
