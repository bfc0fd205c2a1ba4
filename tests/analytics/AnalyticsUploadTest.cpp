// The batch upload against a loopback HTTPS server standing in for the
// analytics service.

#include "analytics/Analytics.h"

#include "platform/defaults.h"
#include "platform/log.h"
#include "platform/net/TestServer.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

constexpr const char* host = "analytics.tovira.test";
// Where a redirecting service points (a host that would accept anything).
constexpr const char* elsewhereHost = "collector.test";
constexpr const char* testKey = "phc_TESTKEYTESTKEYTESTKEYTESTKEYTESTKEYTESTKEY12";

class UploadTest : public nettest::RealLoopNetTest {
  protected:
    void SetUp() override {
        RealLoopNetTest::SetUp();
        folder = freshTestFolder("analytics");
        server.http().Post("/batch/", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard held(seenLock);
                seen.push_back({req.method, req.path, req.get_header_value("Content-Type"), req.body});
            }
            std::unique_lock held(gateLock);
            gate.wait_for(held, std::chrono::seconds(10), [this] { return !hold; });
            const int code = status.load();
            if (code >= 300 && code < 400)
                res.set_redirect(std::string("https://") + elsewhereHost + "/batch/", code);
            else
                res.status = code;
            res.set_content("{\"status\":1}", "application/json");
        });
        server.start();
        ASSERT_TRUE(server.route(host));
    }
    void TearDown() override {
        release();
        recorder.reset();
        server.stop();
        RealLoopNetTest::TearDown();
    }

    Analytics::Launch launch() const {
        Analytics::Launch l;
        l.appVersion = "1.3";
        l.loginItemStatus = "enabled";
        l.home = folder;
        l.programPath = "/Applications/Tovira.app";
        l.crashReports = folder / "DiagnosticReports";
        l.physicalMemory = 16ull << 30;
        l.osVersion = {15, 1, 0};
        l.osVersionText = "Version 15.1 (Build 24B83)";
        return l;
    }

    // A new process: the stored values stay.
    Analytics::Recorder& relaunch() {
        recorder.reset();
        defaults.restart();
        recorder = std::make_unique<Analytics::Recorder>(
            Analytics::Settings{std::string("https://") + host + "/batch/", testKey, {}}, &defaults,
            HangWatch::Ticks::byCaller);
        return *recorder;
    }

    // Stores `count` records as an earlier run would have left them.
    void storeQueue(int count) {
        json queue = json::array();
        for (int i = 0; i < count; ++i)
            queue.push_back(json{{"event", "old"},
                                 {"distinct_id", "X"},
                                 {"timestamp", "2026-03-01T09:15:02Z"},
                                 {"properties", {{"n", i}}}});
        defaults.setData(Analytics::queueKey, queue.dump());
    }

    bool waitForAnswer() {
        return runUntil([this] { return !recorder->sending(); });
    }
    // The requests the server answered (recorded before each answer).
    struct Seen {
        std::string method, path, contentType, body;
    };
    std::vector<Seen> requests() {
        std::lock_guard held(seenLock);
        return seen;
    }
    json lastBody() {
        auto all = requests();
        return all.empty() ? json() : json::parse(all.back().body, nullptr, false);
    }
    json storedQueue() const {
        auto data = defaults.getData(Analytics::queueKey);
        return data ? json::parse(*data, nullptr, false) : json();
    }

    std::filesystem::path folder;
    nettest::LoopbackServer server{authority(), {host}};
    std::atomic<int> status{200};
    // While `hold` is set the server keeps its answers back.
    void holdAnswers() {
        std::lock_guard held(gateLock);
        hold = true;
    }
    void release() {
        {
            std::lock_guard held(gateLock);
            hold = false;
        }
        gate.notify_all();
    }
    std::mutex seenLock;
    std::vector<Seen> seen;
    std::mutex gateLock;
    std::condition_variable gate;
    bool hold = false;
    platform::Defaults defaults;
    std::unique_ptr<Analytics::Recorder> recorder;
};

TEST_F(UploadTest, StartSendsTheFirstBatchOfAtMostAHundredRecords) {
    storeQueue(150);
    relaunch().capture("before_start", {{"k", "v"}});
    recorder->start(launch());
    ASSERT_TRUE(recorder->sending());
    ASSERT_TRUE(waitForAnswer());
    auto all = requests();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].method, "POST");
    EXPECT_EQ(all[0].path, "/batch/");
    EXPECT_EQ(all[0].contentType, "application/json");
    json body = lastBody();
    EXPECT_EQ(body["api_key"], testKey);
    ASSERT_EQ(body["batch"].size(), 100u);
    EXPECT_EQ(body["batch"][0]["properties"]["n"], 0);
    for (const auto& record : body["batch"])
        EXPECT_EQ(record.size(), 4u);
    // 150 old + launch + the early one - 100 accepted.
    ASSERT_EQ(recorder->queue().size(), 52u);
    EXPECT_EQ(storedQueue(), recorder->queue());

    // The next batch carries the launch events, with the super properties on every record.
    recorder->flush();
    ASSERT_TRUE(waitForAnswer());
    body = lastBody();
    ASSERT_EQ(body["batch"].size(), 52u);
    EXPECT_EQ(body["batch"][50]["event"], "app_launched");
    EXPECT_EQ(body["batch"][51]["event"], "before_start");
    for (int i = 50; i < 52; ++i) {
        const json& props = body["batch"][i]["properties"];
        EXPECT_EQ(props["app"], "tiles");
        EXPECT_EQ(props["$os_version"], "15.1.0");
        EXPECT_EQ(props.contains("install_location"), i == 50);
    }
    EXPECT_TRUE(recorder->queue().empty());

    // An empty queue starts no request.
    auto started = platform::net::testing::transfersStarted();
    recorder->flush();
    EXPECT_FALSE(recorder->sending());
    EXPECT_EQ(platform::net::testing::transfersStarted(), started);

    // The quit event is not sent at quit but by the next launch.
    recorder->appQuit();
    runUntil([] { return false; }, 0.2);
    EXPECT_EQ(platform::net::testing::transfersStarted(), started);
    relaunch().start(launch());
    ASSERT_TRUE(waitForAnswer());
    body = lastBody();
    ASSERT_GE(body["batch"].size(), 1u);
    EXPECT_EQ(body["batch"][0]["event"], "app_quit");
}

TEST_F(UploadTest, OnlyStatus200RemovesTheBatch) {
    for (int code : {500, 201, 204, 401, 200}) {
        status = code;
        storeQueue(3);
        relaunch().start(launch());
        ASSERT_TRUE(waitForAnswer()) << code;
        EXPECT_EQ(recorder->queue().size(), code == 200 ? 0u : 4u) << code;
        EXPECT_EQ(storedQueue(), recorder->queue()) << code;
        defaults.remove(Analytics::queueKey);
    }
    // A kept batch goes out again at the next flush, the same records.
    status = 503;
    storeQueue(3);
    relaunch().start(launch());
    ASSERT_TRUE(waitForAnswer());
    json first = lastBody();
    status = 200;
    recorder->flush();
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(lastBody(), first);
    EXPECT_TRUE(recorder->queue().empty());
}

TEST_F(UploadTest, ARedirectIsNotFollowedAndKeepsTheBatch) {
    nettest::LoopbackServer elsewhere(authority(), {elsewhereHost});
    for (const char* method : {"GET", "POST"}) {
        auto accept = [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"status\":1}", "application/json");
        };
        if (std::string(method) == "GET")
            elsewhere.http().Get("/batch/", accept);
        else
            elsewhere.http().Post("/batch/", accept);
    }
    elsewhere.start();
    ASSERT_TRUE(elsewhere.route(elsewhereHost));

    platform::CapturedLog log;
    for (int code : {301, 302, 303, 307, 308}) {
        status = code;
        storeQueue(3);
        relaunch().start(launch());
        ASSERT_TRUE(waitForAnswer()) << code;
        EXPECT_EQ(recorder->queue().size(), 4u) << code;
        EXPECT_EQ(storedQueue(), recorder->queue()) << code;
        defaults.remove(Analytics::queueKey);
    }
    EXPECT_EQ(elsewhere.requestCount(), 0u) << "the batch or the key went to another host";
    std::vector<std::string> redirects;
    for (const auto& line : log.lines())
        if (line.find("redirect") != std::string::npos) redirects.push_back(line);
    ASSERT_EQ(redirects.size(), 5u);
    EXPECT_EQ(redirects[0],
              "analytics: the service answered 301 (a redirect, not followed), 4 events stay queued");

    // The kept batch goes to the endpoint again at the next tick.
    status = 200;
    recorder->flush();
    ASSERT_TRUE(waitForAnswer());
    EXPECT_TRUE(recorder->queue().empty());
    EXPECT_EQ(requests().size(), 6u);
}

TEST_F(UploadTest, RecordsCapturedOrDroppedDuringTheUploadAreNotLost) {
    struct Case {
        int stored; // records kept by the last run (the launch adds one)
        int capturedMeanwhile;
        std::size_t left; // queue length after the 200
        int firstLeftN;   // "n" of the first old record left, or -1 when a new one leads
    } cases[] = {
        {99, 3, 3, -1},       // 100 sent, 3 new ones stay, now at the front
        {499, 30, 430, 100},  // the cap drops 30 of the batch in flight; only its other 70 go
        {499, 150, 500, 150}, // the whole batch was dropped meanwhile; nothing unsent goes
    };
    for (const auto& c : cases) {
        holdAnswers();
        auto requestsBefore = requests().size();
        storeQueue(c.stored);
        relaunch().start(launch());
        ASSERT_TRUE(recorder->sending());
        for (int i = 0; i < c.capturedMeanwhile; ++i)
            recorder->capture("meanwhile", {{"m", i}});
        recorder->flush(); // one batch at a time
        release();
        ASSERT_TRUE(waitForAnswer());
        EXPECT_EQ(requests().size(), requestsBefore + 1);
        ASSERT_EQ(recorder->queue().size(), c.left) << c.stored << "+" << c.capturedMeanwhile;
        const json& front = recorder->queue().front();
        if (c.firstLeftN < 0) {
            EXPECT_EQ(front["event"], "meanwhile");
            EXPECT_EQ(front["properties"]["m"], 0);
        } else {
            EXPECT_EQ(front["properties"]["n"], c.firstLeftN);
        }
        EXPECT_EQ(recorder->queue().back()["properties"]["m"], c.capturedMeanwhile - 1);
        defaults.remove(Analytics::queueKey);
    }
}

} // namespace
