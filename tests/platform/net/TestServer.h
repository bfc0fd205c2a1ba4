#pragma once
// A test base for the HTTP client and what uses it: the main loop runs on the
// real clock with real worker threads, and the client trusts only the test
// authority and reaches only the hosts routed to a loopback server.

#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/net/Http.h"
#include "platform/net/HttpTesting.h"
#include "platform/net/LoopbackServer.h"
#include "support/RealLoopTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace nettest {

// A test on the real clock with real worker threads; the HTTP client trusts
// only the test authority and reaches only routed hosts.
class RealLoopNetTest : public RealLoopTest {
  protected:
    void SetUp() override {
        RealLoopTest::SetUp();
        platform::net::testing::reset();
        platform::net::testing::trustAuthority(authority().pem());
    }

    void TearDown() override {
        // Every transfer of the test ends before the next test starts.
        runUntil([] { return platform::net::HttpClient::shared().inFlight() == 0; }, 20);
        platform::net::testing::reset();
        RealLoopTest::TearDown();
    }

    // One authority for the whole test program (making keys takes a moment).
    static const Authority& authority() {
        static Authority made;
        return made;
    }

    // Runs the main loop until `done` holds or `seconds` pass; whether it held.
    static bool runUntil(const std::function<bool()>& done, double seconds = 10) {
        double until = platform::clock::continuous() + seconds;
        while (!done()) {
            if (platform::clock::continuous() > until) return false;
            loop().runFor(0.005);
        }
        return true;
    }
};

} // namespace nettest
