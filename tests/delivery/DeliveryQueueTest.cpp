// The deliveries one at a time, in the order asked, and what is left when the queue goes away.

#include <memory>
#include <string>
#include <vector>

#include "delivery/DeliveryQueue.h"
#include "support/VirtualLoopTest.h"

namespace {

class DeliveryQueueTest : public VirtualLoopTest {
  protected:
    // A delivery that notes its start and end and takes `seconds`; it hands back one picture
    // `width` pixels wide as not pasted.
    DeliveryQueue::Work work(std::string name, double seconds, int width = 1) {
        return [this, name, seconds, width] { return run(name, seconds, width); };
    }
    platform::Task<Delivered> run(std::string name, double seconds, int width) {
        events.push_back("start " + name + " " + at());
        co_await platform::sleep(seconds);
        events.push_back("end " + name + " " + at());
        co_return Delivered{true, {*platform::gfx::Image::bitmap(width, 1)}};
    }
    DeliveryQueue::Done done(std::string name) {
        return [this, name](Delivered outcome) {
            events.push_back("done " + name + " " + std::to_string(outcome.unpasted.at(0).pixelWidth()));
        };
    }
    static std::string at() { return std::to_string(static_cast<int>(elapsed() * 100 + 0.5)); }

    std::vector<std::string> events;
};

TEST_F(DeliveryQueueTest, DeliveriesRunOneAtATimeInTheOrderAsked) {
    DeliveryQueue queue;
    queue.add(work("a", 0.3, 3), done("a"));
    EXPECT_EQ(events, std::vector<std::string>{"start a 0"}); // at once when nothing runs
    loop().advance(0.05);
    queue.add(work("b", 0.1, 5), done("b"));
    queue.add(work("c", 0.2)); // no done
    EXPECT_EQ(queue.pending(), 3u);
    loop().advance(2);
    EXPECT_EQ(events, (std::vector<std::string>{"start a 0", "end a 30", "done a 3", "start b 30", "end b 40",
                                                "done b 5", "start c 40", "end c 60"}));
    EXPECT_EQ(queue.pending(), 0u);
    queue.add(work("d", 0.1), done("d"));
    EXPECT_EQ(events.back(), "start d 205");
    loop().advance(1);
    EXPECT_EQ(events.back(), "done d 1");
}

TEST_F(DeliveryQueueTest, AQueueThatGoesAwayDropsWhatWaitsAndCallsNoDone) {
    auto queue = std::make_unique<DeliveryQueue>();
    queue->add(work("a", 0.3), done("a"));
    queue->add(work("b", 0.1), done("b"));
    loop().advance(0.1);
    queue.reset();
    loop().advance(2);
    // The running one goes on to its end; the waiting one never starts.
    EXPECT_EQ(events, (std::vector<std::string>{"start a 0", "end a 30"}));
}

} // namespace
