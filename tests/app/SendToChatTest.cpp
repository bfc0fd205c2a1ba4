// Sending words to a tile's chat: the repeat filter and its keyed mark, the
// pictures that go with the words (and come back when the delivery fails
// before pasting them), the usage event and the log.

#include <algorithm>

#include "app/SendToChat.h"
#include "delivery/RepeatFilter.h"
#include "platform/sim/Pasteboard.h"
#include "support/StoreDesktopTest.h"

namespace {

// Two filters stand for two runs. Marks can be compared within one filter but not across two,
// because the hash depends on the filter's own key.
TEST(RepeatFilterTest, MarksAreLengthAndKeyedHash) {
    RepeatFilter filter, other;
    const std::string five = filter.mark("héllo");
    // The word has five characters but more than five UTF-8 bytes, so the prefix shows that
    // characters are counted.
    EXPECT_EQ(five.rfind("5:", 0), 0u) << five;
    EXPECT_EQ(filter.mark("héllo"), five);
    // The thumb and its skin tone are two code points but one character; with the space, "o" and
    // "k" that makes 4, where code points would give 5.
    EXPECT_EQ(filter.mark("👍🏽 ok").rfind("4:", 0), 0u); // characters, not bytes or units
    // This word is also five characters long, so the prefixes agree and the difference has to come
    // from the hash.
    EXPECT_NE(filter.mark("hellp"), five);
    // Another run (another key) marks the same words differently.
    EXPECT_NE(other.mark("héllo"), five);
    // Marks are written to the log, so the words must not be readable in them.
    EXPECT_EQ(five.find("héllo"), std::string::npos);
}

TEST(RepeatFilterTest, RepeatsToTheSameChatWithinFourSecondsOfTheKeptOneAreDropped) {
    // Two tabs of one window, and the first tab's name in another process.
    const RepeatFilter::Chat a{7, {}, "a"}, b{7, {}, "b"}, elsewhere{8, {}, "a"}, whole{7, {}, std::nullopt};
    struct Arrival {
        std::string words;
        RepeatFilter::Chat chat;
        // Seconds after the base of 1000 that the loop below adds.
        double at;
    };
    // `dropped` holds one answer per arrival, in order. The time runs from the last kept arrival:
    // with "a" at 0, 3, 6 and 9, the one at 3 is dropped and does not restart the wait, so 6 is
    // measured from 0 and kept, and 9 is dropped as 3 s after 6. Exactly 4 s is no longer a
    // repeat, and a "b" kept in between makes the next "a" new.
    struct Case {
        std::vector<Arrival> arrivals;
        std::vector<bool> dropped;
    } cases[] = {
        {{{"a", a, 0}, {"a", a, 3.9}, {"a", a, 5}}, {false, true, false}},
        {{{"a", a, 0}, {"b", a, 1}, {"a", a, 2}}, {false, false, false}},
        {{{"a", a, 0}, {"a", a, 3}, {"a", a, 6}, {"a", a, 9}}, {false, true, false, true}},
        {{{"a", a, 0}, {"a", a, 4}}, {false, false}},
        // The same words on purpose to another chat go through; back at the first they count anew.
        {{{"yes", a, 0}, {"yes", b, 1}, {"yes", a, 2}, {"yes", a, 3}}, {false, false, false, true}},
        {{{"yes", a, 0}, {"yes", elsewhere, 1}, {"yes", whole, 2}}, {false, false, false}},
    };
    for (const auto& c : cases) {
        // The filter remembers what it kept last, so a new one per case stops one row from
        // deciding the next, which starts again at time 0.
        RepeatFilter filter;
        std::vector<bool> dropped;
        for (const auto& arrival : c.arrivals)
            dropped.push_back(filter.isRepeat(filter.mark(arrival.words), arrival.chat, 1000 + arrival.at));
        EXPECT_EQ(dropped, c.dropped);
    }
}

// Two applications run, and the one in front is not the chat's. A delivery therefore has to reach
// an application behind and leave the user's own in front when it ends.
class SendToChatTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        // Comes before the store is made, so that nothing built on the standard defaults touches
        // the real preferences of whoever runs the tests.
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
    // Deliveries still under way are run to their end while the store, the desktop and `redirect`
    // exist; only then is the base fixture taken down.
    void TearDown() override {
        settle();
        StoreDesktopTest::TearDown();
    }
    // Lets the deliveries started so far run to their end.
    void settle(double seconds = 10) {
        // Small steps let a delivery's successive waits fall due one after another. The sum of
        // 0.01 is inexact and may add a step, so the tests stay well clear of the 4 s limit.
        for (double t = 0; t < seconds; t += 0.01)
            loop().advance(0.01);
        loop().drain();
    }
    // Counts since the start of the test, not since the last send. A record without an event name
    // reads as "" and is passed over.
    int sentEvents() const {
        const auto& queue = recorder->queue();
        return static_cast<int>(std::count_if(queue.begin(), queue.end(), [](const nlohmann::json& r) {
            return r.value("event", "") == "dictation_sent";
        }));
    }

    // Carries the repeat filter from one call to the next, so a repeat is noticed only when both
    // sends are given this same object.
    PasteRedirect redirect;
    platform::Pid chatPid = 0, notesPid = 0;
    Place chat{0, "", std::nullopt, {}, {}, ""};
    TileStore::TileID tileID = platform::UUID::make();
};

TEST_F(SendToChatTest, TheSameWordsTwiceWithinFourSecondsAreDeliveredOnce) {
    sendToChat(redirect, *store, "hello chat", chat, true, "paste");
    settle(2);
    sendToChat(redirect, *store, "hello chat", chat, true, "paste");
    // This brings the clock to 5.5 s after the delivered words but only 3.5 s after the ignored
    // ones. That the next send goes through shows that an ignored repeat does not extend the wait.
    settle(3.5);
    EXPECT_EQ(desktop->sent(chatPid), std::vector<std::string>{"hello chat"});
    EXPECT_EQ(sentEvents(), 1);
    EXPECT_TRUE(log.contains("dictation: the same words again within 4 s, ignored"));
    // The expected mark has to come from the filter inside `redirect`; a filter made here would
    // have another key and give another mark.
    const std::string mark = redirect.repeats.mark("hello chat");
    EXPECT_TRUE(log.contains("dictation received: " + mark + " via paste"));
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find("hello"), std::string::npos) << line;

    sendToChat(redirect, *store, "hello chat", chat, true, "paste"); // 5.5 s after the first
    settle(3);
    EXPECT_EQ(desktop->sent(chatPid), (std::vector<std::string>{"hello chat", "hello chat"}));
    ASSERT_EQ(sentEvents(), 2);
    // The `true` and "paste" handed to the send are expected back as the event's `submit` and
    // `via`.
    const auto& event = recorder->queue().back();
    EXPECT_EQ(event["properties"].value("submit", false), true);
    EXPECT_EQ(event["properties"].value("via", ""), "paste");
    // The focus went back to where the user was.
    EXPECT_EQ(desktop->frontPid(), notesPid);
}

TEST_F(SendToChatTest, QueuedPicturesGoWithTheWords) {
    const auto picture = *platform::gfx::Image::bitmap(3, 3);
    // The same picture is queued twice and must count as two; equal pictures are not merged.
    store->attached(tileID, picture);
    store->attached(tileID, picture);
    sendToChat(redirect, *store, "see these", chat, false, "paste");
    // The queue is emptied inside the call, before the loop has run at all, so a second message
    // sent at once could not take the same pictures again.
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
    // The widths differ, 3 and 5, so that the order of the returned pictures can be read from
    // them.
    const auto second = *platform::gfx::Image::bitmap(5, 5);
    store->attached(tileID, first);
    store->attached(tileID, second);
    // The chat's input is gone: the forward path finds no field to type into.
    Place fieldless = chat;
    // The remembered field is dropped here and the live input is removed next, so the delivery has
    // neither to type into.
    fieldless.field.reset();
    desktop->remove(desktop->find("Chat.input"));
    sendToChat(redirect, *store, "see these", fieldless, false, "paste");
    EXPECT_TRUE(store->images(tileID).empty()); // right after the key
    settle();
    EXPECT_TRUE(log.contains("deliver: the app's keyboard focus is in another input, nothing typed"));
    EXPECT_TRUE(desktop->pastedPictures(chatPid).empty());
    // The pictures must return in their old order, and the tile's counter must follow the queue
    // back up to 2.
    const auto back = store->images(tileID);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].pixelWidth(), 3);
    EXPECT_EQ(back[1].pixelWidth(), 5);
    EXPECT_EQ(store->tile(tileID)->attachedImages, 2);
}

TEST_F(SendToChatTest, PicturesThePasteboardWouldNotTakeComeBackAheadOfNewOnes) {
    const auto first = *platform::gfx::Image::bitmap(3, 3);
    const auto second = *platform::gfx::Image::bitmap(5, 5);
    store->attached(tileID, first);
    store->attached(tileID, second);
    // Another application writes to the pasteboard all the time: every paste gives up.
    const auto writer = loop().addTimer(0.03, true, [this] { desktop->pasteboard()->copyText("busy"); });
    sendToChat(redirect, *store, "see these", chat, true, "paste");
    // Half a second in, the delivery has not given up yet, so the next picture joins the queue
    // before the first two come back to it.
    settle(0.5);
    store->attached(tileID, *platform::gfx::Image::bitmap(7, 7)); // queued meanwhile
    settle();
    // The timer's callback uses the fixture, and the wait in TearDown would keep firing it, so it
    // ends here.
    loop().cancel(writer);
    EXPECT_TRUE(log.contains("picture: the clipboard kept changing, not pasted"));
    EXPECT_TRUE(desktop->pastedPictures(chatPid).empty());
    // Failing to paste the pictures does not hold back the words: they are still submitted, once.
    EXPECT_EQ(desktop->sent(chatPid), std::vector<std::string>{"see these"});
    EXPECT_TRUE(log.contains("2 picture(s) not pasted, queued again"));
    std::vector<int> widths;
    for (const auto& picture : store->images(tileID))
        widths.push_back(picture.pixelWidth());
    // Pictures that come back go in front of the one queued meanwhile: 3 and 5 were there first,
    // then 7.
    EXPECT_EQ(widths, (std::vector<int>{3, 5, 7}));
    EXPECT_EQ(store->tile(tileID)->attachedImages, 3);
    // The last image remains the newest one attached, not the last one put back.
    EXPECT_EQ(store->tile(tileID)->lastImage->pixelWidth(), 7);
}

TEST_F(SendToChatTest, AChatOfNoTileIsStillDeliveredWithoutPictures) {
    Tile other = tileWith(std::nullopt);
    // The picture is put straight into a tile that has no chat, as bait: the send must not take it
    // for a chat it does not belong to.
    other.queuedImages = {*platform::gfx::Image::bitmap(3, 3)};
    // Setting the list replaces it whole, so the tile made in SetUp is gone while `chat` still
    // names a live input.
    store->tiles.set({other}); // the chat's tile was removed meanwhile
    sendToChat(redirect, *store, "words", chat, true, "paste");
    settle();
    EXPECT_EQ(desktop->sent(chatPid), std::vector<std::string>{"words"});
    EXPECT_FALSE(log.contains("sending 1 picture(s) with the message"));
    EXPECT_EQ(store->images(other.id).size(), 1u);
    EXPECT_EQ(sentEvents(), 1);
}

// An application with two chat windows side by side, "<name>.one" and "<name>.two", each with
// an input; each Return notes which input submitted what.
class TwoChatsOfOneAppTest : public SendToChatTest {
  protected:
    struct Submitted {
        std::string input, words;
        bool operator==(const Submitted&) const = default;
        // GoogleTest finds this function by its name and prints, say, "one: yes" in a failed
        // comparison instead of raw bytes.
        friend void PrintTo(const Submitted& s, std::ostream* out) { *out << s.input << ": " << s.words; }
    };

    // Makes the application and a tile for each of its chats; "one" has the keyboard focus.
    void makeTwin(const std::string& name, const std::string& bundleID) {
        platform::sim::AppDescription twin;
        twin.bundleID = bundleID;
        twin.name = name;
        twin.focused = name + ".one.input";
        double x = 0;
        for (const std::string& window : {name + ".one", name + ".two"}) {
            twin.windows.push_back(
                platform::sim::node("AXWindow")
                    .id(window)
                    .title(window + " window")
                    .frame(x, 0, 600, 500)
                    .child(
                        platform::sim::node("AXTextArea").id(window + ".input").frame(x + 10, 400, 580, 80)));
            // Windows are 600 wide and start at 0 and 620, so they do not overlap.
            x += 620;
        }
        const platform::Pid pid = desktop->addApp(std::move(twin));
        // A place is read from what has the focus at that moment. The focus therefore moves to the
        // second chat before `two` is read, and back to the first afterwards.
        one = placeOf(pid);
        desktop->focus(desktop->find(name + ".two"));
        desktop->focus(desktop->find(name + ".two.input"));
        two = placeOf(pid);
        desktop->focus(desktop->find(name + ".one"));
        desktop->focus(desktop->find(name + ".one.input"));
        desktop->activate(notesPid);
        loop().drain();
        store->tiles.set({tileWith(one), tileWith(two)});
        submitted.clear();
        // The hook outlives this call, so it holds `name` and `pid` as copies. It returns false on
        // every path: it notes the submission and leaves the key to the application, whose inputs
        // are later expected to be empty.
        desktop->setKeyHook(pid, [this, name, pid](platform::sim::Desktop& d,
                                                   const platform::events::Event& e) {
            // Key releases are skipped so that one press counts once, and Return with Shift is not
            // taken as a submission.
            if (e.type() != platform::events::Type::keyDown ||
                e.keyCode() != platform::events::key::returnKey || (e.flags() & platform::events::shiftFlag))
                return false;
            const auto node = d.focusedNode(pid);
            const auto words = d.text(node, "AXValue").value_or("");
            // Words submitted from anywhere else are noted as "?", which makes the comparison fail
            // instead of hiding the stray Return.
            const std::string input = node == d.find(name + ".one.input")   ? "one"
                                      : node == d.find(name + ".two.input") ? "two"
                                                                            : "?";
            if (!words.empty()) submitted.push_back({input, words});
            return false;
        });
        inputs = {name + ".one.input", name + ".two.input"};
    }
    std::string valueOf(const std::string& key) {
        return desktop->text(desktop->find(key), "AXValue").value_or("");
    }

    Place one{0, "", std::nullopt, {}, {}, ""}, two{0, "", std::nullopt, {}, {}, ""};
    std::vector<std::string> inputs;
    std::vector<Submitted> submitted;
};

TEST_F(TwoChatsOfOneAppTest, TheSameWordsToAnotherChatAreNoRepeat) {
    makeTwin("Twin", "com.example.Twin");
    sendToChat(redirect, *store, "yes", one, true, "paste");
    settle(1);
    // Both chats belong to one process and this comes 1 s after the first, so only the window and
    // its input can tell it from a repeat.
    sendToChat(redirect, *store, "yes", two, true, "paste");
    settle(1);
    sendToChat(redirect, *store, "yes", two, true, "paste"); // the repeat
    settle();
    EXPECT_EQ(submitted, (std::vector<Submitted>{{"one", "yes"}, {"two", "yes"}}));
    EXPECT_EQ(sentEvents(), 2);
}

TEST_F(TwoChatsOfOneAppTest, TwoPastesInQuickSuccessionEachReachTheirOwnInput) {
    // An application brought forward for the words, and one typed into behind.
    const struct {
        // `path` is the start of the log line that proves which way of delivering was taken.
        std::string name, bundleID, path;
    } apps[] = {{"Twin", "com.example.Twin", "deliver to Twin chromium=true"},
                {"Codex", "com.openai.codex", "deliver: typed in the background"}};
    int round = 0;
    for (const auto& [name, bundleID, path] : apps) {
        makeTwin(name, bundleID);
        // The second message follows after about 2, 10 or 45 steps of the clock, so it meets the
        // first delivery at different stages.
        for (double gap : {0.02, 0.1, 0.45}) {
            SCOPED_TRACE(name + " " + std::to_string(gap));
            submitted.clear();
            // The number is raised here and reused for the second text, so words left over from an
            // earlier round cannot pass for this one's.
            const std::string first = "words for the first chat " + std::to_string(++round);
            const std::string second = "and these for the second " + std::to_string(round);
            sendToChat(redirect, *store, first, one, true, "paste");
            settle(gap);
            sendToChat(redirect, *store, second, two, true, "paste");
            settle();
            EXPECT_EQ(submitted, (std::vector<Submitted>{{"one", first}, {"two", second}}));
            // Both inputs must end empty: text left behind would mean words typed but not
            // submitted, or typed into the wrong chat.
            EXPECT_EQ(valueOf(inputs[0]), "");
            EXPECT_EQ(valueOf(inputs[1]), "");
            EXPECT_EQ(desktop->frontPid(), notesPid);
            const auto lines = log.lines();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.rfind(path, 0) == 0; }));
            // Without this, the path line of an earlier round would satisfy the check of the next
            // one.
            log.clear();
        }
    }
}

} // namespace
