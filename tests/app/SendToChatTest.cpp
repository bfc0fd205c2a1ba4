// Sending words to a tile's chat: the repeat filter and its keyed mark, the
// pictures that go with the words (and come back when the delivery fails
// before pasting them), the usage event and the log.

#include <algorithm>

#include "app/SendToChat.h"
#include "delivery/RepeatFilter.h"
#include "support/StoreDesktopTest.h"

namespace {

TEST(RepeatFilterTest, MarksAreLengthAndKeyedHash) {
    RepeatFilter filter, other;
    const std::string five = filter.mark("héllo");
    EXPECT_EQ(five.rfind("5:", 0), 0u) << five;
    EXPECT_EQ(filter.mark("héllo"), five);
    EXPECT_EQ(filter.mark("👍🏽 ok").rfind("4:", 0), 0u); // characters, not bytes or units
    EXPECT_NE(filter.mark("hellp"), five);
    // Another run (another key) marks the same words differently.
    EXPECT_NE(other.mark("héllo"), five);
    EXPECT_EQ(five.find("héllo"), std::string::npos);
}

TEST(RepeatFilterTest, RepeatsWithinFourSecondsOfTheKeptOneAreDropped) {
    struct Case {
        std::vector<std::pair<std::string, double>> arrivals;
        std::vector<bool> dropped;
    } cases[] = {
        {{{"a", 0}, {"a", 3.9}, {"a", 5}}, {false, true, false}},
        {{{"a", 0}, {"b", 1}, {"a", 2}}, {false, false, false}},
        {{{"a", 0}, {"a", 3}, {"a", 6}, {"a", 9}}, {false, true, false, true}},
        {{{"a", 0}, {"a", 4}}, {false, false}},
    };
    for (const auto& c : cases) {
        RepeatFilter filter;
        std::vector<bool> dropped;
        for (const auto& [words, at] : c.arrivals)
            dropped.push_back(filter.isRepeat(filter.mark(words), 1000 + at));
        EXPECT_EQ(dropped, c.dropped);
    }
}

class SendToChatTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        platform::Defaults::useInMemoryStandardForTesting();
        chatPid = app("Chat");
        notesPid = app("Notes");
        chat = placeOf(chatPid);
        desktop->activate(notesPid);
        loop().drain();
        makeStore();
        Tile tile = tileWith(chat);
        tileID = tile.id;
        store->tiles.set({tile});
    }
    void TearDown() override {
        settle();
        StoreDesktopTest::TearDown();
    }
    // Lets the deliveries started so far run to their end.
    void settle(double seconds = 10) {
        for (double t = 0; t < seconds; t += 0.01)
            loop().advance(0.01);
        loop().drain();
    }
    int sentEvents() const {
        const auto& queue = recorder->queue();
        return static_cast<int>(std::count_if(queue.begin(), queue.end(), [](const nlohmann::json& r) {
            return r.value("event", "") == "dictation_sent";
        }));
    }

    PasteRedirect redirect;
    platform::Pid chatPid = 0, notesPid = 0;
    Place chat{0, "", std::nullopt, {}, {}, ""};
    TileStore::TileID tileID = platform::UUID::make();
};

TEST_F(SendToChatTest, TheSameWordsTwiceWithinFourSecondsAreDeliveredOnce) {
    sendToChat(redirect, *store, "hello chat", chat, true, "paste");
    settle(2);
    sendToChat(redirect, *store, "hello chat", chat, true, "paste");
    settle(3.5);
    EXPECT_EQ(desktop->sent(chatPid), std::vector<std::string>{"hello chat"});
    EXPECT_EQ(sentEvents(), 1);
    EXPECT_TRUE(log.contains("dictation: the same words again within 4 s, ignored"));
    const std::string mark = redirect.repeats.mark("hello chat");
    EXPECT_TRUE(log.contains("dictation received: " + mark + " via paste"));
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find("hello"), std::string::npos) << line;

    sendToChat(redirect, *store, "hello chat", chat, true, "paste"); // 5.5 s after the first
    settle(3);
    EXPECT_EQ(desktop->sent(chatPid), (std::vector<std::string>{"hello chat", "hello chat"}));
    ASSERT_EQ(sentEvents(), 2);
    const auto& event = recorder->queue().back();
    EXPECT_EQ(event["properties"].value("submit", false), true);
    EXPECT_EQ(event["properties"].value("via", ""), "paste");
    // The focus went back to where the user was.
    EXPECT_EQ(desktop->frontPid(), notesPid);
}

TEST_F(SendToChatTest, QueuedPicturesGoWithTheWords) {
    const auto picture = *platform::gfx::Image::bitmap(3, 3);
    store->attached(tileID, picture);
    store->attached(tileID, picture);
    sendToChat(redirect, *store, "see these", chat, false, "paste");
    EXPECT_TRUE(store->images(tileID).empty());
    EXPECT_EQ(store->tile(tileID)->attachedImages, 0);
    EXPECT_FALSE(store->tile(tileID)->lastImage);
    EXPECT_TRUE(log.contains("sending 2 picture(s) with the message"));
    settle();
    EXPECT_EQ(desktop->pastedPictures(chatPid).size(), 2u);
    EXPECT_TRUE(store->images(tileID).empty());
}

TEST_F(SendToChatTest, PicturesComeBackWhenTheDeliveryFailsBeforePasting) {
    const auto first = *platform::gfx::Image::bitmap(3, 3);
    const auto second = *platform::gfx::Image::bitmap(5, 5);
    store->attached(tileID, first);
    store->attached(tileID, second);
    // The chat's input is gone: the forward path finds no field to type into.
    Place fieldless = chat;
    fieldless.field.reset();
    desktop->remove(desktop->find("Chat.input"));
    sendToChat(redirect, *store, "see these", fieldless, false, "paste");
    EXPECT_TRUE(store->images(tileID).empty()); // right after the key
    settle();
    EXPECT_TRUE(log.contains("deliver: the app's keyboard focus is in another input, nothing typed"));
    EXPECT_TRUE(desktop->pastedPictures(chatPid).empty());
    const auto back = store->images(tileID);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].pixelWidth(), 3);
    EXPECT_EQ(back[1].pixelWidth(), 5);
    EXPECT_EQ(store->tile(tileID)->attachedImages, 2);
}

TEST_F(SendToChatTest, AChatOfNoTileIsStillDeliveredWithoutPictures) {
    Tile other = tileWith(std::nullopt);
    other.queuedImages = {*platform::gfx::Image::bitmap(3, 3)};
    store->tiles.set({other}); // the chat's tile was removed meanwhile
    sendToChat(redirect, *store, "words", chat, true, "paste");
    settle();
    EXPECT_EQ(desktop->sent(chatPid), std::vector<std::string>{"words"});
    EXPECT_FALSE(log.contains("sending 1 picture(s) with the message"));
    EXPECT_EQ(store->images(other.id).size(), 1u);
    EXPECT_EQ(sentEvents(), 1);
}

} // namespace
