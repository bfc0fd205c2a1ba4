#pragma once
// A test on the real clock with the main loop on the calling thread and
// background work on worker threads. TearDown forgets whatever the test left
// on the loop.

#include "platform/loop/RunLoop.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

class RealLoopTest : public ::testing::Test {
  protected:
    void SetUp() override { useRealMainLoop(); }
    void TearDown() override { loop().reset(); }
    static platform::RunLoop& loop() { return platform::RunLoop::main(); }
};
