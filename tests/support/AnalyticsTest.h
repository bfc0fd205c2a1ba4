#pragma once
// A test of usage analytics on the virtual clock: a recorder over an
// in-memory user-defaults store, a launch of a fixed machine in a fresh test
// folder, and relaunches that keep the stored values.

#include "analytics/Analytics.h"
#include "platform/defaults.h"
#include "support/TestFolder.h"
#include "support/VirtualLoopTest.h"

#include <memory>
#include <string>
#include <vector>

class AnalyticsTest : public VirtualLoopTest {
  protected:
    void SetUp() override {
        VirtualLoopTest::SetUp();
        folder = freshTestFolder("analytics");
    }
    void TearDown() override {
        recorder.reset();
        VirtualLoopTest::TearDown();
    }

    // A launch of version `version` from the user's own Applications folder, on
    // a machine with 16 GiB and system 15.1.
    Analytics::Launch launch(const std::string& version = "1.3") const {
        Analytics::Launch l;
        l.appVersion = version;
        l.loginItemStatus = "enabled";
        l.home = folder;
        l.programPath = folder / "Applications" / "Tovira.app";
        l.crashReports = folder / "DiagnosticReports";
        l.machineIdentifier = "5d41402abc4b2a76b9719d911017c592";
        l.physicalMemory = 16ull << 30;
        l.osVersion = {15, 1, 0};
        l.osVersionText = "Version 15.1 (Build 24B83)";
        return l;
    }

    // A new recorder, as a new process would have one (the stored values stay).
    Analytics::Recorder& relaunch(Analytics::Settings settings = {}) {
        recorder.reset();
        defaults.restart();
        recorder =
            std::make_unique<Analytics::Recorder>(std::move(settings), &defaults, HangWatch::Ticks::byCaller);
        return *recorder;
    }
    // A relaunch that runs start.
    Analytics::Recorder& start(const Analytics::Launch& l, Analytics::Settings settings = {}) {
        relaunch(std::move(settings)).start(l);
        return *recorder;
    }

    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& record : recorder->queue())
            names.push_back(record.value("event", ""));
        return names;
    }
    // The last queued record of event `name` (null when there is none).
    nlohmann::json lastEvent(const std::string& name) const {
        const auto& queue = recorder->queue();
        for (auto it = queue.rbegin(); it != queue.rend(); ++it)
            if (it->value("event", "") == name) return *it;
        return nullptr;
    }

    std::filesystem::path folder;
    platform::Defaults defaults; // in memory
    std::unique_ptr<Analytics::Recorder> recorder;
};
