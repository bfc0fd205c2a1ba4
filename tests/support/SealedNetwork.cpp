// Every test binary keeps its HTTP client sealed: before each test starts, the
// client is set to refuse every host that a test has not routed to a loopback
// server, so no test can reach a real host (capturing a web place asks for its
// site icon). A test that calls `reset` is sealed again before the next one.

#include "platform/net/HttpTesting.h"

#include <gtest/gtest.h>

namespace {

class SealedNetwork : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { platform::net::testing::seal(); }
};

const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new SealedNetwork);
    return true;
}();

} // namespace
