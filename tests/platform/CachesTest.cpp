#include "platform/Caches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The resets run, by name, in order.
std::vector<std::string>& resetsRun() {
    static std::vector<std::string> names;
    return names;
}

// Two caches as the product keeps them: function-local statics that enrol on first use.
std::map<int, int>& squares() {
    static std::map<int, int> cache;
    [[maybe_unused]] static const bool enrolled = platform::caches::enrol("test.squares", [] {
        cache.clear();
        resetsRun().push_back("test.squares");
    });
    return cache;
}

std::set<std::string>& words() {
    static std::set<std::string> cache;
    [[maybe_unused]] static const bool enrolled = platform::caches::enrol("test.words", [] {
        cache.clear();
        resetsRun().push_back("test.words");
    });
    return cache;
}

} // namespace

TEST(Caches, ResetAllEmptiesEveryEnrolledCacheInTheOrderOfEnrolment) {
    squares()[3] = 9;
    words().insert("kept");
    resetsRun().clear();

    platform::caches::resetAll();

    EXPECT_TRUE(squares().empty());
    EXPECT_TRUE(words().empty());
    EXPECT_EQ(resetsRun(), (std::vector<std::string>{"test.squares", "test.words"}));
    const auto names = platform::caches::names();
    const auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name); };
    ASSERT_NE(at("test.squares"), names.end());
    ASSERT_NE(at("test.words"), names.end());
    EXPECT_LT(at("test.squares"), at("test.words"));
    // A cache enrols once, however often it is used.
    EXPECT_EQ(std::count(names.begin(), names.end(), "test.squares"), 1);

    // Filled again after a reset, it is emptied by the next one.
    squares()[4] = 16;
    platform::caches::resetAll();
    EXPECT_TRUE(squares().empty());
}
