// Reopening closed places (a page opened again in its browser, or an application brought back
// and its window found again) and restoring waiting places, on a simulated desktop with a
// browser that opens pages as windows or tabs and an application that makes its window late.

#include "support/SimBrowser.h"
#include "support/StoreDesktopTest.h"

#include <gtest/gtest.h>

namespace {

using simbrowser::Opens;

// Any one of three conditions opens the page: the first argument true, the second at 2, or the
// third at 15. With the second at 1 and the third at 14 it is still too early.
TEST(RestoreRules, WhenThePageIsOpened) {
    EXPECT_FALSE(TileStore::opensPage(false, 0, 0));
    EXPECT_FALSE(TileStore::opensPage(false, 1, 14));
    EXPECT_TRUE(TileStore::opensPage(true, 0, 0));
    EXPECT_TRUE(TileStore::opensPage(false, 2, 0));
    EXPECT_TRUE(TileStore::opensPage(false, 0, 15));
}

// Tests here start from two running applications and a store whose change calls are counted. Those
// that build a fresh desktop or another store fetch the pids and set the counter again, because
// both belong to the old ones.
class ReopenRestoreTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        notes = app("Notes");
        other = app("Other");
        makeStore();
        store->onChange.set([this] { ++changes; });
    }
    // Puts the tile straight into the list, which neither calls `onChange` nor saves. Counts and
    // saves seen later therefore come from the reopening or restoring under test.
    TileStore::TileID add(Tile tile) {
        // Read before the tile is moved into the list.
        const auto id = tile.id;
        store->tiles.modify([&](std::vector<Tile>& all) { all.push_back(std::move(tile)); });
        return id;
    }
    // A hold at this position is the trace `focusPlace` leaves, so tests use it to tell a place
    // that was focused from one that was only bound.
    bool held(const TileStore::TileID& id, Tile::Position at) const {
        const auto it = store->frontHold->find(id);
        return it != store->frontHold->end() && it->second.position == at;
    }
    // An installed application "Editor" that is not running; launched, it makes its windows
    // (titled as given) `delay` seconds later.
    void installEditor(std::vector<std::string> titles, double delay) {
        platform::sim::AppDescription editor;
        editor.bundleID = "com.example.Editor";
        editor.name = "Editor";
        editor.bundleURL = "file:///Applications/Editor.app/";
        editor.windowDelay = delay;
        // The windows get the ids "editor.later0", "editor.later1" and so on, by which a test
        // tells them from a window of an earlier run. The text area is what a restored chat finds
        // as its field.
        for (std::size_t i = 0; i < titles.size(); ++i)
            editor.windows.push_back(platform::sim::node("AXWindow")
                                         .id("editor.later" + std::to_string(i))
                                         .title(titles[i])
                                         .frame(0, 0, 800, 600)
                                         .child(platform::sim::node("AXTextArea")));
        // Installed but not running: it has no pid until the store launches it.
        desktop->addInstalledApp(editor);
    }
    std::size_t opens() const {
        std::size_t n = 0;
        // Counts the requests that begin with "open ", launches of an application included.
        for (const auto& request : desktop->requests())
            if (request.rfind("open ", 0) == 0) ++n;
        return n;
    }

    platform::Pid notes = 0, other = 0;
    int changes = 0;
};

// --- reopening ---------------------------------------------------------------------------------

TEST_F(ReopenRestoreTest, AClosedPageIsOpenedAgainAndBoundWhenItComesToTheFront) {
    // A new window and a front tab both show the page in front, where it can be recognised. A tab
    // in the background does not, so that place stays closed.
    struct Case {
        Opens opens;
        bool bound;
    };
    for (const Case c :
         {Case{Opens::newWindow, true}, Case{Opens::frontTab, true}, Case{Opens::backgroundTab, false}}) {
        SCOPED_TRACE(static_cast<int>(c.opens));
        // Each case needs its own desktop, since the browser's way of opening pages is fixed when
        // it is added.
        freshDesktop();
        notes = app("Notes");
        other = app("Other");
        // The address has a query and a fragment so that the test can see they are left out of the
        // log and kept in what the browser is asked to open.
        const auto chrome =
            simbrowser::add(*desktop, c.opens,
                            {{"chrome.mail", "https://mail.example.com/inbox", "Inbox"},
                             {"chrome.docs", "https://docs.example.com/d/1?token=secret#top", "Doc"}});
        // The page must be the focused one in the front application, because the place is read
        // from there.
        desktop->focus(desktop->find("chrome.docs.input"));
        desktop->activate(chrome);
        auto docs = Place::current(false);
        ASSERT_TRUE(docs && docs->url);
        // A new store loads what is saved under this key, so the tile of the case before would
        // come back without this.
        defaults.remove(TileStore::savedKey);
        makeStore();
        changes = 0;
        store->onChange.set([this] { ++changes; });
        Tile tile = tileWith(placeOf(notes), std::nullopt, {*docs});
        // Position 1 is the page: the chat is 0, and a missing result takes no number.
        tile.closed = {1};
        const auto id = add(tile);
        // The window goes only after its place was read, so the tile holds an element that no
        // longer exists. Another application then comes forward, so that the page has to arrive in
        // front.
        desktop->remove(desktop->find("chrome.docs"));
        desktop->activate(other);
        log.clear();

        store->focusPlace(id, 1);
        EXPECT_EQ(log.lines(), std::vector<std::string>{
                                   "closed page https://docs.example.com/d/1: opened again in Chrome"});
        EXPECT_EQ(desktop->openedURLs(chrome),
                  std::vector<std::string>{"https://docs.example.com/d/1?token=secret#top"});
        loop().advance(5.0);
        const Tile now = *store->tile(id);
        // The closed mark goes only with a binding. Without one nothing is changed or saved, and
        // the place can be clicked again.
        EXPECT_EQ(now.closed.empty(), c.bound);
        EXPECT_EQ(changes, c.bound ? 1 : 0);
        EXPECT_EQ(store->lastSaved.get().has_value(), c.bound);
        EXPECT_EQ(log.lines().size(), 1u); // the looks themselves log nothing
        EXPECT_FALSE(held(id, 1));         // the page is not focused again
        if (c.bound) {
            EXPECT_EQ(now.frontIndex, 1);
            EXPECT_EQ(now.more[0].pid, chrome);
            // The place must hold the window that was just opened, not the element it had before.
            EXPECT_FALSE(now.more[0].window == docs->window);
            EXPECT_EQ(now.more[0].url->host(), "docs.example.com");
        } else {
            EXPECT_TRUE(now.more[0].window == docs->window);
        }
    }
}

TEST_F(ReopenRestoreTest, AClosedWindowWithoutAnAddressIsFoundAgainAfterItsAppLaunches) {
    // What happens to the place between the launch and the arrival of the window: it stays, it is
    // bound to another window, or it is taken off the tile.
    enum class Meanwhile { nothing, rebound, unpinned };
    for (const auto meanwhile : {Meanwhile::nothing, Meanwhile::rebound, Meanwhile::unpinned}) {
        SCOPED_TRACE(static_cast<int>(meanwhile));
        freshDesktop();
        notes = app("Notes");
        other = app("Other");
        platform::sim::AppDescription editor;
        editor.bundleID = "com.example.Editor";
        editor.name = "Editor";
        editor.bundleURL = "file:///Applications/Editor.app/";
        editor.windows.push_back(
            platform::sim::node("AXWindow").id("editor.window").title("plan.md").frame(0, 0, 800, 600));
        const auto first = desktop->addApp(editor);
        const Place closed = placeOf(first);
        // Quit before the installed one is added, so that the launch makes a new process and a new
        // window with the same title.
        desktop->quit(first);
        installEditor({"plan.md"}, 1.0);
        defaults.remove(TileStore::savedKey);
        makeStore();
        changes = 0;
        store->onChange.set([this] { ++changes; });
        Tile tile = tileWith(placeOf(notes), std::nullopt, {closed});
        tile.closed = {1};
        const auto id = add(tile);
        desktop->activate(other);
        log.clear();

        store->focusPlace(id, 1);
        EXPECT_TRUE(log.contains("closed window Editor: no address, its app comes forward"));
        // Both changes come after the launch and before the window, which takes 1 s. `changeTile`
        // itself neither calls `onChange` nor saves, so a count of 0 at the end shows that the
        // late window was left alone.
        if (meanwhile == Meanwhile::rebound)
            store->changeTile(id, [&](Tile& t) { t.more[0] = placeOf(other); });
        if (meanwhile == Meanwhile::unpinned) store->changeTile(id, [&](Tile& t) { t.more.clear(); });
        loop().advance(3.0);
        const Tile now = *store->tile(id);
        if (meanwhile == Meanwhile::nothing) {
            EXPECT_TRUE(now.closed.empty());
            EXPECT_EQ(now.more[0].appName, "Editor");
            EXPECT_TRUE(now.more[0].window == desktop->element("editor.later0"));
            EXPECT_EQ(changes, 1);
            EXPECT_TRUE(store->lastSaved.get());
            // Unlike a reopened page, which is in front already, the found window still has to be
            // brought there.
            EXPECT_TRUE(held(id, 1)); // focused through focusPlace
            EXPECT_EQ(desktop->frontPid(), now.more[0].pid);
        } else {
            EXPECT_EQ(changes, 0);
            EXPECT_FALSE(store->lastSaved.get());
            if (meanwhile == Meanwhile::rebound) {
                // The newer binding wins over the search that began before it.
                EXPECT_EQ(now.more[0].pid, other);
            }
        }
    }
}

TEST_F(ReopenRestoreTest, ReopenIgnoresUnknownTilesPositionsAndAddressesItMayNotOpen) {
    const auto chrome =
        simbrowser::add(*desktop, Opens::newWindow, {{"chrome.mail", "https://mail.example.com/", "Inbox"}});
    Place page = placeOf(chrome);
    // Put in by hand over the page's real address; the browser runs, so only the scheme can stop
    // the opening.
    page.url = platform::Url::parse("javascript:alert(1)");
    ASSERT_TRUE(page.url);
    Tile tile = tileWith(placeOf(notes), std::nullopt, {page});
    tile.closed = {1};
    const auto id = add(tile);
    log.clear();

    // An unknown tile, then a position past the end, as this tile has only 0 and 1. Both return
    // without a log line.
    store->reopen(platform::UUID::make(), 1);
    store->reopen(id, 2);
    EXPECT_TRUE(log.lines().empty());

    // The log names the scheme and not the address itself.
    store->reopen(id, 1);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"closed page Chrome: a javascript address is not opened"});
    loop().advance(5.0);
    EXPECT_TRUE(desktop->openedURLs(chrome).empty());
    // A refused address leaves the place closed, as it was.
    EXPECT_EQ(store->tile(id)->closed, std::set<Tile::Position>{1});
}

// --- restoring -------------------------------------------------------------------------------

TEST_F(ReopenRestoreTest, AWaitingPageOfARunningBrowserIsOpenedAtOnceAndTakenAfterTheLivePlaces) {
    const auto chrome =
        simbrowser::add(*desktop, Opens::newWindow, {{"chrome.mail", "https://mail.example.com/", "Inbox"}});
    const SavedPlace docs("com.google.Chrome", "Chrome", "Doc", "docs.example.com", std::nullopt,
                          "https://docs.example.com/d/1");
    // The live places are 0 and 1, so the first waiting one is position 2.
    Tile tile = tileWith(placeOf(notes), std::nullopt, {placeOf(other)});
    tile.pendingMore = {docs};
    const auto id = add(tile);
    // The key joins the tile's id, the bundle ID and the title with nothing between them. It is
    // what makes a second request for the same place recognisable while the first still runs.
    const std::string key = TileStore::restoringKey(id, docs);
    EXPECT_EQ(key, id.uuidString() + "com.google.ChromeDoc");
    log.clear();

    // A position past the live places leads to a restore instead of a focus.
    store->focusPlace(id, 2);
    EXPECT_EQ(store->restoring.get(), std::set<std::string>{key});
    store->restore(id, docs); // a second click starts nothing
    loop().advance(0.2);
    EXPECT_TRUE(log.contains("waiting Chrome: page opened after 0 looks"));
    // One address, although the restore was asked for twice.
    EXPECT_EQ(desktop->openedURLs(chrome), std::vector<std::string>{"https://docs.example.com/d/1"});
    loop().advance(0.5);
    const Tile now = *store->tile(id);
    ASSERT_EQ(now.more.size(), 2u);
    // The place moved from the waiting list to the end of the live ones, so it keeps position 2
    // and the hold below is for the same number.
    EXPECT_EQ(now.more[1].pid, chrome);
    EXPECT_TRUE(now.pendingMore.empty());
    EXPECT_TRUE(log.contains("waiting Chrome: restored"));
    EXPECT_TRUE(store->restoring->empty());
    EXPECT_TRUE(held(id, 2));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(store->lastSaved.get());
}

TEST_F(ReopenRestoreTest, AWaitingChatIsRestoredWithItsFieldWhenItsAppMakesItsWindowLate) {
    installEditor({"plan.md"}, 1.0);
    // A closed live result waits behind the chat: its mark moves with it when the chat comes.
    Tile tile = tileWith(std::nullopt, placeOf(notes));
    tile.pendingChat = SavedPlace("com.example.Editor", "Editor", "plan.md");
    // With no live chat the result is position 0. Once the chat arrives it takes 0 and the result
    // becomes 1, so the mark has to go from {0} to {1}; left alone, it would call the new chat
    // closed.
    tile.closed = {0};
    const auto id = add(tile);
    store->restore(id, *tile.pendingChat);
    EXPECT_EQ(store->restoring->size(), 1u);
    EXPECT_EQ(opens(), 1u); // the application was launched
    // The launched application needs 1 s for its window, so the restore has to outlast looks that
    // find nothing.
    loop().advance(2.0);
    const Tile now = *store->tile(id);
    ASSERT_TRUE(now.chat);
    EXPECT_TRUE(now.chat->field);
    EXPECT_FALSE(now.pendingChat);
    EXPECT_EQ(now.leadBubbles(), 0);
    EXPECT_EQ(now.closed, std::set<Tile::Position>{1});
    EXPECT_TRUE(held(id, 0));
    EXPECT_TRUE(store->restoring->empty());
}

TEST_F(ReopenRestoreTest, AClickOnATileWithOnlyAWaitingChatRestoresIt) {
    installEditor({"plan.md"}, 1.0);
    Tile tile;
    tile.pendingChat = SavedPlace("com.example.Editor", "Editor", "plan.md");
    const auto id = add(tile);
    // The tile has no live place to bring forward, so the click selects it and starts the restore
    // of the chat.
    store->click(id, 1);
    EXPECT_EQ(store->selected.get(), id);
    // The key is there at once, long before the window is.
    EXPECT_EQ(store->restoring.get(), std::set<std::string>{TileStore::restoringKey(id, *tile.pendingChat)});
    loop().advance(2.0);
    EXPECT_TRUE(store->tile(id)->chat);
}

TEST_F(ReopenRestoreTest, AWindowThatNeverShowsEndsAfterSixtyLooks) {
    // Two windows do appear, but neither has the title looked for, so neither may be taken in its
    // place.
    installEditor({"notes.md", "todo.md"}, 0.5);
    const SavedPlace gone("com.example.Editor", "Editor", "plan.md");
    Tile tile = tileWith(placeOf(notes));
    tile.pendingResult = gone;
    const auto id = add(tile);
    log.clear();
    store->restore(id, gone);
    // Sixty looks 0.2 s apart make 12 s: at 11.9 s the restore still runs, at 12.4 s it has given
    // up.
    loop().advance(11.9);
    EXPECT_FALSE(log.contains("waiting Editor: no window found for it"));
    EXPECT_EQ(store->restoring->size(), 1u);
    loop().advance(0.5);
    EXPECT_TRUE(log.contains("waiting Editor: no window found for it"));
    EXPECT_TRUE(store->restoring->empty());
    // Giving up keeps the place waiting, so a later click can try again.
    EXPECT_TRUE(store->tile(id)->pendingResult);
    EXPECT_EQ(log.lines().size(), 1u); // never a page for an application that is no browser

    // Not installed: nothing at all.
    store->restore(id, SavedPlace("com.example.Missing", "Missing", "x"));
    EXPECT_TRUE(store->restoring->empty());
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(ReopenRestoreTest, APlaceThatNoLongerWaitsIsNotTakenNorSaved) {
    installEditor({"plan.md"}, 1.0);
    const SavedPlace plan("com.example.Editor", "Editor", "plan.md");
    Tile tile = tileWith(placeOf(notes));
    tile.pendingMore = {plan};
    const auto id = add(tile);
    store->restore(id, plan);
    // The restore is already running with its own copy of the place, so it has to check the tile
    // again when the window shows up.
    store->changeTile(id, [](Tile& t) { t.pendingMore.clear(); }); // unpinned meanwhile
    changes = 0;
    loop().advance(2.0);
    EXPECT_TRUE(log.contains("waiting Editor: no longer waits, nothing restored"));
    EXPECT_FALSE(log.contains("waiting Editor: restored"));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(store->lastSaved.get());
    // Only Notes is live; the window that was found was not added.
    EXPECT_EQ(store->tile(id)->liveCount(), 1u);
}

TEST_F(ReopenRestoreTest, StoredAddressesOfOtherSchemesAreNeverOpened) {
    const auto chrome =
        simbrowser::add(*desktop, Opens::newWindow, {{"chrome.mail", "https://mail.example.com/", "Inbox"}});
    const auto id = platform::UUID::make();
    // The addresses come in through saved data, the one way here for a scheme to reach the store
    // without passing a page in a browser.
    const std::string saved =
        R"json([{"id": ")json" + id.uuidString() + R"json(", "outline": "orange", "more": [
        {"bundleID": "com.google.Chrome", "appName": "Chrome", "title": "Evil page", "url": "javascript:alert(1)"},
        {"bundleID": "com.google.Chrome", "appName": "Chrome", "title": "Custom page", "url": "helper-app://run?x=1"}]}])json";
    // Written before the store is made, which reads it then.
    defaults.setData(TileStore::savedKey, saved);
    makeStore();

    ASSERT_EQ(store->tile(id)->pendingMore.size(), 2u);
    log.clear();
    // The tile has no live places, so its two waiting ones are positions 0 and 1.
    store->focusPlace(id, 0);
    store->focusPlace(id, 1);
    // Past the 12 s the looks may take, so both restores are over and no opening can still follow.
    loop().advance(13.0);
    EXPECT_TRUE(desktop->openedURLs(chrome).empty());
    EXPECT_TRUE(log.contains("waiting Chrome: a javascript address is not opened"));
    EXPECT_TRUE(log.contains("waiting Chrome: a helper-app address is not opened"));
    EXPECT_TRUE(store->restoring->empty());
}

// --- a store that goes while its tasks wait ---------------------------------------------------

// What waits when the store goes: a restore between its looks for the window, a closed page
// opened again and looked for in front, a closed window looked for after its application opens.
enum class Waiting { restore, page, window };

// Takes the set-up of the tests above and adds the kind of waiting task, so each kind runs on its
// own desktop and store.
class GoneStoreTest : public ReopenRestoreTest, public ::testing::WithParamInterface<Waiting> {};

TEST_P(GoneStoreTest, ATaskOfAStoreThatIsGoneEndsWithoutTouchingIt) {
    Tile tile = tileWith(placeOf(notes));
    const SavedPlace plan("com.example.Editor", "Editor", "plan.md");
    switch (GetParam()) {
    // The window is due at 1 s, long after the store is gone.
    case Waiting::restore:
        installEditor({"plan.md"}, 1.0);
        tile.pendingMore = {plan};
        break;
    case Waiting::page: {
        const auto chrome = simbrowser::add(*desktop, Opens::newWindow,
                                            {{"chrome.docs", "https://docs.example.com/d/1", "Doc"}});
        // The place is read while the window exists; only then is it marked closed and the window
        // removed.
        tile.more = {placeOf(chrome)};
        tile.closed = {1};
        desktop->remove(desktop->find("chrome.docs"));
        break;
    }
    case Waiting::window: {
        platform::sim::AppDescription editor;
        editor.bundleID = "com.example.Editor";
        editor.name = "Editor";
        editor.windows.push_back(
            platform::sim::node("AXWindow").id("editor.window").title("plan.md").frame(0, 0, 800, 600));
        const auto first = desktop->addApp(editor);
        tile.more = {placeOf(first)};
        tile.closed = {1};
        // The running Editor has to go before the installed one takes its place, or there would be
        // no launch to wait for.
        desktop->quit(first);
        installEditor({"plan.md"}, 1.0);
        break;
    }
    }
    const auto id = add(tile);
    desktop->activate(other);
    // A waiting place is restored directly, while the two closed ones are reached through a click
    // on position 1.
    if (GetParam() == Waiting::restore)
        store->restore(id, plan);
    else
        store->focusPlace(id, 1);
    // Long enough for the task to start and short of the Editor's 1 s, so it is between two looks
    // when the store goes.
    loop().advance(0.1);
    log.clear();

    store.reset();
    // The window shows up meanwhile: a task that went on would take or bind it into the freed
    // store (AddressSanitizer fails the test there) and log it.
    loop().advance(15.0);
    // The message is built only when the check fails, so `front()` is not called on an empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

// A new kind of waiting needs an entry here as well as a case in the switch.
INSTANTIATE_TEST_SUITE_P(ReopenRestore, GoneStoreTest,
                         ::testing::Values(Waiting::restore, Waiting::page, Waiting::window));

} // namespace
