#pragma once
// A test that runs on the virtual clock: time moves only through
// `loop().advance(...)` or `platform::clock::pass(...)`, the calling thread is
// the main thread, and background work runs inline so every run is the same.
// Each case starts, and leaves the next one, with the process-wide caches empty
// (platform/Caches.h), as in a fresh process. TearDown forgets whatever the test
// left on the loop; `freshCase` starts a case of a table on a fixture set up anew.

#include "platform/Caches.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

class VirtualLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        useVirtualMainLoop();
        platform::caches::resetAll();
    }

    void TearDown() override {
        auto& mainLoop = platform::RunLoop::main();
        mainLoop.reset();
        mainLoop.setBackgroundInline(false);
        platform::clock::useReal();
        platform::caches::resetAll();
    }

    // Starts the next case of a table afresh within one test: the whole fixture is torn down
    // and set up again, as between two tests.
    void freshCase() {
        TearDown();
        SetUp();
    }

    static platform::RunLoop& loop() { return platform::RunLoop::main(); }
    // Virtual seconds on the continuous clock since the test began.
    static double elapsed() { return platform::clock::continuous() - 1000.0; }
};
