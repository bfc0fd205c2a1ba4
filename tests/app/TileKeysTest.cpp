// Keys over a tile through the real key tap on its own thread: Command-V sends the pasteboard's
// words to the tile's chat behind the front application or queues a picture, a Return right
// after a taken paste is swallowed, queued pictures go with the next plain Return in the chat,
// Control-Tab steps, Command-W/H/N/P/R act on the tile, and the inline rename takes the keyboard
// and gives it back.

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/pasteboard.h"
#include "platform/sim/Pasteboard.h"
#include "platform/sim/ShellState.h"
#include "platform/ui/HostContent.h"
#include "support/AppDelegateTest.h"
#include "support/TapKeys.h"

namespace events = platform::events;
using platform::gfx::Point;

namespace {

constexpr std::uint16_t keyH = 4, keyW = 13, keyR = 15, keyP = 35, keyN = 45, keyK = 40;

class TileKeysTest : public AppDelegateTest {
  protected:
    void SetUp() override {
        AppDelegateTest::SetUp();
        chatPid = app("ChatGPT", "com.openai.chat", 0);
        notesPid = app("Notes", "com.example.Notes", 820);
        desktop->activate(chatPid);
        chat = *Place::current(false);
        desktop->activate(notesPid);
        loop().drain();
        // The launch's empty tile stands beside the pointer.
        pointAt(1000, 650);
        launch();
        startTap();
        // The launch's empty tile, and a tile holding the chat, far from the windows.
        empty = firstTile();
        pointAt(1000, 200);
        tile = addTileWith(chat);
        loop().advance(0.5);
        overTile(tile);
    }
    void TearDown() override {
        settle(6);
        AppDelegateTest::TearDown();
    }

    // An application with one window whose text input has the keyboard focus.
    platform::Pid app(const std::string& name, const std::string& bundleID, double x) {
        platform::sim::AppDescription description;
        description.bundleID = bundleID;
        description.name = name;
        description.focused = name + ".input";
        description.windows.push_back(
            platform::sim::node("AXWindow")
                .id(name + ".window")
                .title(name + " window")
                .frame(x, 0, 800, 600)
                .child(platform::sim::node("AXTextArea").id(name + ".input").frame(x + 10, 500, 780, 80)));
        return desktop->addApp(std::move(description));
    }
    platform::UUID addTileWith(std::optional<Place> chatPlace) {
        const auto id = addTile();
        delegate->store.changeTile(id, [&](Tile& t) { t.chat = chatPlace; });
        delegate->store.changed();
        return id;
    }

    void startTap() {
        ASSERT_TRUE(delegate->keyTap.hasTap());
        for (int i = 0; i < 20000 && !delegate->keyTap.isEnabled(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(delegate->keyTap.isEnabled());
    }
    // The pointer over the middle of a tile.
    void overTile(const platform::UUID& id) {
        const auto rects = delegate->tileRects();
        ASSERT_TRUE(rects.count(id));
        const Point c = rects.at(id).center();
        pointAt(c.x, c.y);
    }
    void awayFromTiles() { pointAt(400, 300); }

    // The user presses a key; it passes the taps and reaches whoever takes keys now.
    void press(std::uint16_t code, events::Flags flags = 0) {
        pressAtHID(code, flags);
        answerTaps(*desktop);
    }
    void typeText(const std::string& text) {
        for (char c : text)
            press(*platform::sim::shell::keyCodeFor(c),
                  std::isupper(static_cast<unsigned char>(c)) ? events::shiftFlag : 0);
    }
    // Lets the virtual clock run: deliveries and fades go on meanwhile.
    void settle(double seconds) {
        for (double t = 0; t < seconds; t += 0.01)
            loop().advance(0.01);
        loop().drain();
    }

    std::string valueOf(const std::string& key) {
        auto r = element(key).copyAttribute("AXValue");
        return r.ok() ? r->asText().value_or("") : "";
    }
    void setValue(const std::string& key, const std::string& text) {
        desktop->set(desktop->find(key), "AXValue", text);
    }
    platform::sim::Pasteboard& board() { return *desktop->pasteboard(); }
    TileStore& store() { return delegate->store; }
    bool has(const platform::UUID& id) { return store().tile(id).has_value(); }
    std::size_t panelObservers() { return shell().data().panelObservers.size(); }
    int activations(platform::Pid pid) {
        int n = 0;
        for (const auto& r : desktop->requests())
            if (r == "activate " + std::to_string(pid)) ++n;
        return n;
    }

    platform::Pid chatPid = 0, notesPid = 0;
    Place chat{0, "", std::nullopt, {}, {}, ""};
    platform::UUID tile = platform::UUID::make(), empty = platform::UUID::make();
};

TEST_F(TileKeysTest, CommandVTypesTheWordsIntoTheChatBehindTheFrontApplication) {
    struct Case {
        const char* words;
        bool sendAutomatically;
        bool shiftHeld;
        bool submitted;
    } cases[] = {{"first words", true, false, true},
                 {"second words", false, false, false},
                 {"third words", true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        setValue("ChatGPT.input", "");
        store().sendAutomatically.set(c.sendAutomatically);
        if (c.shiftHeld) shell().setModifiers(events::shiftFlag);
        board().copyText(c.words);
        press(events::key::v, events::commandFlag);
        shell().setModifiers(0);
        settle(3);
        const auto sent = desktop->sent(chatPid);
        if (c.submitted) {
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.back(), c.words);
            EXPECT_EQ(valueOf("ChatGPT.input"), "");
        } else {
            EXPECT_TRUE(sent.empty() || sent.back() != c.words);
            EXPECT_EQ(valueOf("ChatGPT.input"), c.words);
        }
        // Typed behind: the front application neither came away nor got the paste.
        EXPECT_EQ(desktop->frontPid(), notesPid);
        EXPECT_EQ(valueOf("Notes.input"), "");
    }
    EXPECT_EQ(queued("dictation_sent"), 3);
    EXPECT_TRUE(
        log.contains("dictation received: " + delegate->redirect.repeats.mark("third words") + " via paste"));
}

TEST_F(TileKeysTest, CopiesThatAreNotWordsPassToTheFrontApplication) {
    struct Case {
        const char* what;
        std::function<void()> copy;
        std::string pasted;
        std::string types;
    } cases[] = {
        {"concealed",
         [&] { board().copyText("hunter2", {std::string(platform::pasteboard::concealedType)}); }, "hunter2",
         "public.utf8-plain-text,org.nspasteboard.ConcealedType"},
        {"white space", [&] { board().copyText(" \n\t "); }, " \n\t ", "public.utf8-plain-text"},
        {"files", [&] { board().copyFiles({"/tmp/notes.txt"}); }, "notes.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setValue("Notes.input", "");
        c.copy();
        press(events::key::v, events::commandFlag);
        settle(1);
        EXPECT_EQ(valueOf("Notes.input"), c.pasted);
        if (!c.types.empty())
            EXPECT_TRUE(log.contains("cmd+V over a tile: nothing to take (" + c.types + "), passed on"));
        else
            EXPECT_TRUE(log.contains(
                "cmd+V over a tile: nothing to take (public.file-url,public.utf8-plain-text), passed on"));
    }
    // Words are never taken with Shift, Option or Control beside Command, nor over empty space.
    board().copyText("plain");
    for (events::Flags extra : {events::shiftFlag, events::alternateFlag, events::controlFlag})
        press(events::key::v, events::commandFlag | extra);
    EXPECT_FALSE(delegate->redirect.tookPasteAt);
    setValue("Notes.input", "");
    awayFromTiles();
    press(events::key::v, events::commandFlag);
    EXPECT_EQ(valueOf("Notes.input"), "plain");
    settle(2);
    EXPECT_EQ(valueOf("ChatGPT.input"), "");
    EXPECT_TRUE(desktop->sent(chatPid).empty());
    EXPECT_EQ(queued("dictation_sent"), 0);
}

TEST_F(TileKeysTest, APictureIsQueuedWithPopAndSentByTheNextPlainReturnInTheChat) {
    const auto picture = *platform::gfx::Image::bitmap(4, 3);
    board().copyData(platform::pasteboard::tiffType, *platform::pasteboard::tiffRepresentation(picture));
    // Over a tile without a chat the key passes silently.
    overTile(empty);
    press(events::key::v, events::commandFlag);
    EXPECT_FALSE(log.contains("picture queued"));
    EXPECT_EQ(desktop->pastedPictures(notesPid).size(), 1u);

    overTile(tile);
    press(events::key::v, events::commandFlag);
    ASSERT_EQ(store().images(tile).size(), 1u);
    const auto sounds = shell().soundsPlayed();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Pop"), 1);
    EXPECT_TRUE(log.contains("picture queued for ChatGPT (public.tiff)"));
    EXPECT_EQ(desktop->pastedPictures(notesPid).size(), 1u) << "the front application got nothing";

    // A Return where the chat is not in front leaves the pictures queued.
    setValue("Notes.input", "note");
    press(events::key::returnKey);
    EXPECT_EQ(desktop->sent(notesPid), std::vector<std::string>{"note"});
    EXPECT_EQ(store().images(tile).size(), 1u);

    // In the chat, Shift-Return breaks the line and a plain Return sends the words with the picture.
    desktop->activate(chatPid);
    awayFromTiles();
    typeText("look");
    press(events::key::returnKey, events::shiftFlag);
    EXPECT_EQ(store().images(tile).size(), 1u);
    typeText("here");
    press(events::key::returnKey);
    EXPECT_TRUE(store().images(tile).empty());
    settle(3);
    EXPECT_EQ(desktop->pastedPictures(chatPid).size(), 1u);
    EXPECT_EQ(desktop->sent(chatPid), std::vector<std::string>{"look\nhere"});

    // Away from the tiles a copied picture passes with a hint in the log.
    press(events::key::v, events::commandFlag);
    EXPECT_TRUE(log.contains("cmd+V with a picture, no tile under the pointer at 400,300"));
    EXPECT_TRUE(store().images(tile).empty());

    // A picture file copied in the file manager is a picture, although its name comes as text.
    const auto file = folder / "shot.png";
    ASSERT_TRUE(platform::gfx::Image::bitmap(6, 5)->writePNG(file.string()));
    board().copyFiles({file.string()});
    overTile(tile);
    press(events::key::v, events::commandFlag);
    const auto queuedNow = store().images(tile);
    ASSERT_EQ(queuedNow.size(), 1u);
    EXPECT_EQ(queuedNow[0].pixelWidth(), 6);
}

TEST_F(TileKeysTest, PicturesAReturnCouldNotPasteGoBackToTheFrontOfTheQueue) {
    const auto picture = *platform::gfx::Image::bitmap(4, 3);
    board().copyData(platform::pasteboard::tiffType, *platform::pasteboard::tiffRepresentation(picture));
    press(events::key::v, events::commandFlag);
    ASSERT_EQ(store().images(tile).size(), 1u);
    desktop->activate(chatPid);
    awayFromTiles();
    typeText("here");
    // Another application writes to the pasteboard all the time: the paste gives up.
    const auto writer = loop().addTimer(0.03, true, [this] { board().copyText("busy"); });
    press(events::key::returnKey);
    EXPECT_TRUE(store().images(tile).empty());
    settle(0.5);
    store().attached(tile, *platform::gfx::Image::bitmap(7, 7)); // queued meanwhile
    settle(3);
    loop().cancel(writer);
    EXPECT_TRUE(log.contains("picture: the clipboard kept changing, not pasted"));
    EXPECT_TRUE(desktop->pastedPictures(chatPid).empty());
    EXPECT_EQ(desktop->sent(chatPid), std::vector<std::string>{"here"});
    const auto back = store().images(tile);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].pixelWidth(), 4);
    EXPECT_EQ(back[1].pixelWidth(), 7);
}

// The pictures' Return waits its turn behind a delivery already under way; when its turn comes
// another window of the chat's application is in front: nothing goes into that window, and the
// picture stays for the tile.
TEST_F(TileKeysTest, PicturesWaitingTheirTurnGoNowhereButTheirChat) {
    desktop->addWindow(
        chatPid,
        platform::sim::node("AXWindow")
            .id("ChatGPT.other")
            .title("Other chat")
            .frame(0, 0, 800, 600)
            .child(platform::sim::node("AXTextArea").id("ChatGPT.other.input").frame(10, 500, 780, 80)));
    const auto picture = *platform::gfx::Image::bitmap(4, 3);
    board().copyData(platform::pasteboard::tiffType, *platform::pasteboard::tiffRepresentation(picture));
    press(events::key::v, events::commandFlag);
    ASSERT_EQ(store().images(tile).size(), 1u);

    desktop->activate(chatPid);
    desktop->set(desktop->find("ChatGPT.window"), "AXMain", true);
    desktop->focus(desktop->find("ChatGPT.input"));
    awayFromTiles();
    typeText("here");
    // A delivery under way for the next second.
    delegate->redirect.deliveries.add([]() -> platform::Task<Delivered> {
        co_await platform::sleep(1);
        co_return Delivered{};
    });
    press(events::key::returnKey);
    EXPECT_TRUE(store().images(tile).empty()) << "the Return took the picture";
    settle(0.5);
    // The person moves to the application's other window before the pictures' turn.
    desktop->set(desktop->find("ChatGPT.other"), "AXMain", true);
    desktop->focus(desktop->find("ChatGPT.other.input"));
    settle(5);

    EXPECT_TRUE(desktop->pastedPictures(chatPid).empty());
    EXPECT_TRUE(desktop->sent(chatPid).empty());
    EXPECT_TRUE(log.contains("pictures: the chat in ChatGPT is no longer in front, nothing pasted or sent"));
    ASSERT_EQ(store().images(tile).size(), 1u);
    EXPECT_EQ(store().images(tile)[0].pixelWidth(), 4);
}

TEST_F(TileKeysTest, TheStoresCommandsWaitForTheWordsPastedBefore) {
    board().copyText("words first");
    press(events::key::v, events::commandFlag);
    settle(0.05);
    ASSERT_TRUE(store().deliverer);
    store().deliverer("/compact", chat, true, std::nullopt, {}, true);
    EXPECT_EQ(delegate->redirect.deliveries.pending(), 2u);
    settle(5);
    EXPECT_EQ(desktop->sent(chatPid), (std::vector<std::string>{"words first", "/compact"}));
    EXPECT_EQ(delegate->redirect.deliveries.pending(), 0u);
}

TEST_F(TileKeysTest, OneReturnWithinASecondAfterATakenPasteIsSwallowed) {
    store().sendAutomatically.set(false);
    struct Case {
        const char* what;
        double wait;
        bool away;
        bool swallowed;
    } cases[] = {{"right after, over the tile", 0.5, false, true},
                 {"after a second", 1.1, false, false},
                 {"pointer away", 0.5, true, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        overTile(tile);
        setValue("Notes.input", "draft");
        board().copyText("words " + std::to_string(++n));
        press(events::key::v, events::commandFlag);
        settle(c.wait);
        if (c.away) awayFromTiles();
        const auto before = desktop->sent(notesPid).size();
        press(events::key::returnKey);
        EXPECT_EQ(desktop->sent(notesPid).size(), before + (c.swallowed ? 0 : 1));
        if (c.swallowed) {
            // Only once: the next Return reaches the application.
            press(events::key::returnKey);
            EXPECT_EQ(desktop->sent(notesPid).size(), before + 1);
        }
        settle(5);
    }
}

TEST_F(TileKeysTest, ControlTabStepsAndTheCommandShortcutsActOnTheTile) {
    int spoiled = 0;
    delegate->keys.commandDown = [&, spoil = delegate->keys.commandDown] {
        ++spoiled;
        spoil();
    };

    press(events::key::tab, events::controlFlag | events::alternateFlag);
    EXPECT_EQ(queued("tile_switched"), 0);
    press(events::key::tab, events::controlFlag | events::shiftFlag);
    EXPECT_EQ(queued("tile_switched"), 1);
    EXPECT_EQ(recorder->queue().back()["properties"].value("how", ""), "control_tab");
    settle(1);
    EXPECT_EQ(desktop->frontPid(), chatPid);
    // Over the empty tile it passes.
    overTile(empty);
    press(events::key::tab, events::controlFlag);
    EXPECT_EQ(queued("tile_switched"), 1);

    // Command-R over a tile without a chat passes; Command-N adds a tile, Command-P pins the
    // front window into a new one.
    press(keyR, events::commandFlag);
    EXPECT_FALSE(store().editing.get());
    const auto count = store().tiles->size();
    press(keyN, events::commandFlag);
    EXPECT_EQ(store().tiles->size(), count + 1);
    desktop->activate(notesPid);
    press(keyP, events::commandFlag);
    EXPECT_EQ(store().tiles->size(), count + 2);
    EXPECT_EQ(queued("window_pinned"), 1);

    // Command-H hides a tile with a chat and removes an empty one; Command-W removes.
    settle(0.5);
    overTile(empty);
    press(keyH, events::commandFlag);
    EXPECT_FALSE(has(empty));
    overTile(tile);
    press(keyH, events::commandFlag);
    ASSERT_TRUE(has(tile));
    EXPECT_TRUE(store().tile(tile)->hidden);
    const auto added = store().tiles->back().id;
    panelOf(added).setFrameOrigin({200, 100});
    settle(1);
    overTile(added);
    press(keyW, events::commandFlag);
    EXPECT_FALSE(has(added));
    // Over no tile every shortcut passes.
    awayFromTiles();
    press(keyK, events::commandFlag);
    press(keyW, events::commandFlag);
    EXPECT_EQ(spoiled, 8) << "every Command key-down";
}

TEST_F(TileKeysTest, CommandRRenamesInPlaceAndGivesTheKeyboardBack) {
    struct Case {
        const char* what;
        std::function<void()> end;
        bool kept;
    } cases[] = {{"Return", [&] { press(events::key::returnKey); }, true},
                 {"Escape", [&] { press(events::key::escape); }, false},
                 {"click into another application",
                  [&] {
                      shell().click({100, 100});
                  },
                  true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        desktop->activate(notesPid);
        store().rename(tile, "Plan");
        desktop->clearRequests();
        const auto observers = panelObservers();
        press(keyR, events::commandFlag);
        ASSERT_EQ(store().editing.get(), tile);
        EXPECT_TRUE(panelOf(tile).isKey());
        settle(0.2);
        EXPECT_EQ(store().draftName.get(), "Plan");
        // Typing goes to the field, not to the front application, and replaces the name it starts
        // with selected; Command-V pastes into it.
        typeText("Plan B");
        board().copyText("2");
        press(events::key::v, events::commandFlag);
        EXPECT_EQ(store().draftName.get(), "Plan B2");
        EXPECT_EQ(valueOf("Notes.input"), "");
        c.end();
        settle(0.5);
        EXPECT_EQ(store().tile(tile)->customName, c.kept ? "Plan B2" : "Plan");
        EXPECT_FALSE(store().editing.get());
        EXPECT_FALSE(panelOf(tile).isKey());
        EXPECT_FALSE(panelOf(tile).allowsKey);
        EXPECT_EQ(panelObservers(), observers);
        EXPECT_FALSE(delegate->frontBeforeRename);
        EXPECT_EQ(activations(notesPid), 1);
        EXPECT_EQ(desktop->frontPid(), notesPid);
    }
    EXPECT_TRUE(desktop->sent(chatPid).empty());
}

TEST_F(TileKeysTest, ASecondRenameEndsTheFirstWithItsDraftAndRemovalEndsARename) {
    pointAt(1000, 500);
    const auto second = addTileWith(chat);
    settle(0.5);
    store().rename(tile, "One");
    store().rename(second, "Two");
    const auto observers = panelObservers();
    // A tile without a panel cannot be renamed.
    delegate->beginRename(platform::UUID::make());
    EXPECT_FALSE(store().editing.get());
    EXPECT_FALSE(delegate->frontBeforeRename);

    overTile(tile);
    press(keyR, events::commandFlag);
    settle(0.2);
    press(events::key::rightArrow); // after the selected name
    typeText("x");
    overTile(second);
    press(keyR, events::commandFlag);
    settle(0.2);
    EXPECT_EQ(store().tile(tile)->customName, "Onex");
    EXPECT_EQ(store().editing.get(), second);
    EXPECT_FALSE(panelOf(tile).allowsKey);
    EXPECT_TRUE(panelOf(second).isKey());
    EXPECT_EQ(store().draftName.get(), "Two");
    typeText("y");
    press(events::key::escape);
    settle(0.2);
    EXPECT_EQ(store().tile(second)->customName, "Two");
    for (const auto& [id, panel] : delegate->panels)
        EXPECT_FALSE(panel->allowsKey);
    EXPECT_EQ(panelObservers(), observers);
    EXPECT_EQ(desktop->frontPid(), notesPid);

    // Command-W over the tile being renamed removes it and ends the rename.
    press(keyR, events::commandFlag);
    ASSERT_EQ(store().editing.get(), second);
    press(keyW, events::commandFlag);
    settle(0.5);
    EXPECT_FALSE(has(second));
    EXPECT_FALSE(store().editing.get());
    EXPECT_FALSE(delegate->resignObserver);
    EXPECT_FALSE(delegate->frontBeforeRename);
    EXPECT_FALSE(shell().keyPanel());
    // Words go to chats again.
    overTile(tile);
    board().copyText("after");
    press(events::key::v, events::commandFlag);
    settle(3);
    EXPECT_EQ(desktop->sent(chatPid), std::vector<std::string>{"after"});
}

// The group that clips a focused field (the parent of its caret), found in a display list node.
const platform::gfx::Node* caretField(const platform::gfx::Node& node) {
    for (const auto& child : node.children) {
        if (child.name == "caret") return &node;
        if (const auto* found = caretField(child)) return found;
    }
    return nullptr;
}

TEST_F(TileKeysTest, PictureOfATileWithALongNameInItsRenameField) {
    store().rename(tile, "Release notes for the login");
    press(keyR, events::commandFlag);
    settle(0.2);
    press(events::key::rightArrow);
    typeText(" flow");
    settle(0.3);
    EXPECT_EQ(store().draftName.get(), "Release notes for the login flow");
    // The name is wider than the field: the text is scrolled so that the caret after it shows.
    auto content = std::dynamic_pointer_cast<platform::ui::HostContent>(panelOf(tile).content());
    ASSERT_TRUE(content);
    const auto list = content->host().displayList();
    const platform::gfx::Node* field = nullptr;
    for (const auto& node : list.nodes)
        if (!field) field = caretField(node);
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->clipsToFrame);
    const auto caret = field->find("caret")->frame;
    EXPECT_GE(caret.minX(), 0);
    EXPECT_LE(caret.maxX(), field->frame.width());
    EXPECT_GT(content->host().fieldScroll(), 0);

    const auto path = folder / "tile_rename_field.png";
    ASSERT_TRUE(shell().writePNG(path.string(), 2));
    // The panel alone, close up, over a dark ground.
    const auto close =
        content->host().render(3, std::nullopt, platform::gfx::Color::rgb(0.25, 0.22, 0.35, 1));
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->writePNG((folder / "tile_rename_field_panel.png").string()));
    // Just opened, the name shows selected.
    press(events::key::escape);
    settle(0.3);
    press(keyR, events::commandFlag);
    settle(0.2);
    const auto selected =
        content->host().render(3, std::nullopt, platform::gfx::Color::rgb(0.25, 0.22, 0.35, 1));
    ASSERT_TRUE(selected);
    EXPECT_TRUE(selected->writePNG((folder / "tile_rename_field_selected.png").string()));
    press(events::key::escape);
}

} // namespace
