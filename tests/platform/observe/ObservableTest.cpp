#include "platform/Observable.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using platform::Observable;
using platform::Subscription;

namespace {

TEST(Observable, ChangesNotifyReadersUntilTheirTokenEnds) {
    Observable<int> count(1);
    std::vector<std::string> heard;
    auto a = count.subscribe([&] { heard.push_back("a" + std::to_string(count.get())); });
    auto b = count.subscribe([&] { heard.push_back("b" + std::to_string(count.get())); });

    EXPECT_TRUE(count.set(2));
    EXPECT_FALSE(count.set(2)); // an equal value changes nothing
    count.modify([](int& v) { v += 10; });
    EXPECT_EQ(heard, (std::vector<std::string>{"a2", "b2", "a12", "b12"}));

    heard.clear();
    b.cancel();
    EXPECT_FALSE(b.active());
    {
        Subscription moved = std::move(a);
        EXPECT_FALSE(a.active());
        count.set(3);
    } // the moved-to token ends here
    count.set(4);
    EXPECT_EQ(heard, (std::vector<std::string>{"a3"}));
    EXPECT_EQ(count.subscriberCount(), 0u);
}

TEST(Observable, CollectionsNotifyOnEveryChange) {
    Observable<std::map<std::string, int>> hosts;
    int told = 0;
    auto token = hosts.subscribe([&] { ++told; });
    hosts.modify([](auto& m) { m["a.test"] = 1; });
    hosts.modify([](auto& m) { m["b.test"] = 2; });
    EXPECT_EQ(told, 2);
    EXPECT_EQ(hosts->size(), 2u);
    EXPECT_EQ(hosts->at("b.test"), 2);
}

TEST(Observable, ReadersMayUnsubscribeOthersOrDropTheValueWhileTold) {
    auto value = std::make_unique<Observable<int>>(0);
    std::vector<std::string> heard;
    std::optional<Subscription> second;
    auto first = value->subscribe([&] {
        heard.push_back("first");
        second.reset(); // ends the next reader before it is told
    });
    second = value->subscribe([&] { heard.push_back("second"); });
    auto third = value->subscribe([&] {
        heard.push_back("third");
        value.reset(); // the observable goes away while it is notifying
    });
    value->set(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(value, nullptr);
    first.cancel(); // a token outliving its observable is harmless
    third = Subscription();
}

TEST(Observable, ChangesMadeWhileToldComeAsOneMoreRoundNotReentry) {
    Observable<int> value(0);
    int depth = 0;
    int deepest = 0;
    std::vector<int> seenByA, seenByB;
    auto a = value.subscribe([&] {
        ++depth;
        deepest = std::max(deepest, depth);
        seenByA.push_back(value.get());
        if (value.get() < 3) value.set(value.get() + 1);
        --depth;
    });
    auto b = value.subscribe([&] { seenByB.push_back(value.get()); });
    value.set(1);
    EXPECT_EQ(deepest, 1);
    // Each reader reads the value as it is when told; a change made during a round
    // brings one more round, and a round without a change is the last.
    EXPECT_EQ(seenByA, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(seenByB, (std::vector<int>{2, 3, 3}));
    EXPECT_EQ(value.get(), 3);

    // A reader added while told hears the next change, not the current one.
    Observable<int> other(0);
    std::optional<Subscription> late;
    int lateHeard = 0;
    auto adder = other.subscribe([&] {
        if (!late) late = other.subscribe([&] { ++lateHeard; });
    });
    other.set(1);
    EXPECT_EQ(lateHeard, 0);
    other.set(2);
    EXPECT_EQ(lateHeard, 1);
}

TEST(Observable, TrackingHearsOnceAboutWhatWasRead) {
    Observable<std::string> title("a");
    Observable<int> width(10);
    Observable<int> unread(0);
    int rebuilds = 0;
    std::string built;
    auto token = platform::track([&] { built = *title + std::to_string(width.get()); }, [&] { ++rebuilds; });
    EXPECT_EQ(built, "a10");
    EXPECT_EQ(title.subscriberCount(), 1u);

    unread.set(5); // not read: no rebuild
    EXPECT_EQ(rebuilds, 0);
    width.set(11);
    EXPECT_EQ(rebuilds, 1);
    title.set("b"); // once only
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(title.subscriberCount(), 0u);
    EXPECT_EQ(width.subscriberCount(), 0u);

    // Reads outside a tracking are not noted; a cancelled tracking never fires.
    (void)unread.get();
    auto second = platform::track([&] { (void)title.get(); }, [&] { ++rebuilds; });
    second.cancel();
    title.set("c");
    unread.set(6);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(unread.subscriberCount(), 0u);
}

TEST(Observable, NestedTrackingKeepsItsOwnReads) {
    Observable<int> outerValue(0), innerValue(0);
    int outerFired = 0, innerFired = 0;
    Subscription inner;
    auto outer = platform::track(
        [&] {
            (void)outerValue.get();
            inner = platform::track([&] { (void)innerValue.get(); }, [&] { ++innerFired; });
        },
        [&] { ++outerFired; });
    innerValue.set(1);
    EXPECT_EQ(innerFired, 1);
    EXPECT_EQ(outerFired, 0);
    outerValue.set(1);
    EXPECT_EQ(outerFired, 1);
}

} // namespace
