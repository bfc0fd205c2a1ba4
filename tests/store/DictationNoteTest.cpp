// The dictation-target note: the target (the hovered tile's chat, else the chat of the tile whose
// result is in front), the file's content and renewal on the front timer's ticks, the one log
// line per change, the field focused once, and the note's place in the shared /tmp, where it is
// replaced by a fresh file and never follows a link or replaces a file that is not ours.

#include "platform/ownfiles.h"
#include "support/StoreDesktopTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class DictationNoteTest : public StoreDesktopTest {
  protected:
    void SetUp() override {
        StoreDesktopTest::SetUp();
        mail = app("Mail");
        notes = app("Notes");
        web = app("Web", false);
        makeStore();
        store->pointerTile = [](const TileStore::TileID&) { return true; };
        note = store->notePath();
    }
    bool noted() const { return fs::exists(fs::symlink_status(note)); }
    std::size_t focusSets(const std::string& key) const {
        const auto all = desktop->requests();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), "set " + key + " AXFocused true"));
    }
    std::size_t frontLines() const {
        const auto all = log.lines();
        return static_cast<std::size_t>(std::count_if(
            all.begin(), all.end(), [](const std::string& l) { return l.rfind("front=", 0) == 0; }));
    }
    // One tick of the 0.5 s front timer.
    void tick() {
        loop().advance(0.5);
        if (TileStore::fullFrontDue(++ticks))
            store->followFront();
        else
            store->renewNote();
    }

    platform::Pid mail = 0, notes = 0, web = 0;
    fs::path note;
    std::int64_t ticks = 0;
};

TEST_F(DictationNoteTest, TheNoteIsAFreshFileReadableByAllInTheSharedTmpFolder) {
    // The outside tool reads /tmp/tovira-tile-target; this test's store keeps it in its own folder.
    EXPECT_EQ(TileStore(defaults).notePath(), fs::path("/tmp/tovira-tile-target"));
    EXPECT_EQ(note, folder / "tmp" / "tovira-tile-target");

    store->tiles.set({tileWith(placeOf(mail))});
    store->hovered.set(store->tiles->at(0).id);
    desktop->activate(notes);
    // A renewal puts a new file in place (a reader never sees a half-written one), with its
    // mode whatever the umask, and leaves nothing else in the folder.
    struct stat first {
    }, second{};
    const mode_t umask = ::umask(077);
    store->followFront();
    const int firstRead = ::lstat(note.c_str(), &first);
    loop().advance(1);
    store->renewNote();
    ::umask(umask);
    ASSERT_EQ(firstRead, 0);
    ASSERT_EQ(::lstat(note.c_str(), &second), 0);
    EXPECT_TRUE(S_ISREG(first.st_mode));
    EXPECT_EQ(first.st_mode & 07777, 0644u);
    EXPECT_EQ(second.st_mode & 07777, 0644u);
    EXPECT_NE(second.st_ino, first.st_ino);
    EXPECT_EQ(slurp(note), std::to_string(mail));
    EXPECT_EQ(std::distance(fs::directory_iterator(note.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(DictationNoteTest, TheHoveredTilesChatIsTheTargetAndTheNoteIsRenewedOnTicks) {
    // Tile A's chat is Mail; tile B's result is Web, which is in front.
    store->tiles.set({tileWith(placeOf(mail)), tileWith(placeOf(notes), placeOf(web))});
    store->hovered.set(store->tiles->at(0).id);
    desktop->activate(web);
    desktop->clearRequests();
    int writes = 0;
    auto token = store->writtenNote.subscribe([&] { ++writes; });

    store->followFront();
    EXPECT_EQ(slurp(note), std::to_string(mail));
    EXPECT_EQ(focusSets("Mail.input"), 1u);
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(log.contains("front=Web/Web window chatOf=false resultOf=true target=Mail field=true"));

    // Ticks at 0.5, 1.0, ... 4.0 s: a write whenever the last one is 0.9 s old or older.
    std::vector<double> at;
    auto again = store->writtenNote.subscribe([&] { at.push_back(elapsed()); });
    for (int i = 0; i < 8; ++i)
        tick();
    EXPECT_EQ(at, (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
    EXPECT_EQ(slurp(note), std::to_string(mail));
    EXPECT_EQ(focusSets("Mail.input"), 1u);
    EXPECT_EQ(frontLines(), 1u);

    // Not hovered: the chat of the tile whose result is in front.
    store->hovered.set(std::nullopt);
    store->followFront();
    EXPECT_EQ(slurp(note), std::to_string(notes));
    EXPECT_EQ(focusSets("Notes.input"), 1u);
    EXPECT_EQ(frontLines(), 2u);
    EXPECT_TRUE(log.contains("front=Web/Web window chatOf=false resultOf=true target=Notes field=true"));
}

TEST_F(DictationNoteTest, NoTargetRemovesTheNote) {
    Tile waitingChat;
    waitingChat.pendingChat = SavedPlace("com.example.Gone", "Gone", "Gone window");
    store->tiles.set({waitingChat, tileWith(placeOf(notes), placeOf(web)), tileWith(placeOf(mail))});

    // A note left by an earlier run, and no target: the first pass removes it.
    ASSERT_TRUE(platform::files::replaceOwnFile(note, "999"));
    desktop->activate(mail);
    store->followFront();
    EXPECT_FALSE(noted());
    EXPECT_TRUE(log.contains("front=Mail/Mail window chatOf=true resultOf=false target=- field=false"));

    // The result in front gives its tile's chat; a chat that is itself in front gives none.
    desktop->activate(web);
    store->followFront();
    EXPECT_EQ(slurp(note), std::to_string(notes));
    store->tiles.modify([&](std::vector<Tile>& list) { list[2].chat = placeOf(web); });
    store->followFront();
    EXPECT_FALSE(noted());
    EXPECT_FALSE(store->notedChat.get());
    EXPECT_FALSE(store->writtenNote.get());

    // Hovering a tile with only a waiting chat: no target (the result rule is not tried).
    store->tiles.modify([&](std::vector<Tile>& list) { list[2].chat = placeOf(mail); });
    desktop->activate(web);
    store->followFront();
    ASSERT_TRUE(noted());
    store->hovered.set(store->tiles->at(0).id);
    store->followFront();
    EXPECT_FALSE(noted());

    // No readable front window: no note, hovered or not.
    store->hovered.set(store->tiles->at(1).id);
    activateWindowless();
    store->followFront();
    EXPECT_FALSE(noted());
    EXPECT_FALSE(store->writtenNote.get());
    EXPECT_TRUE(log.contains("front=-/- chatOf=false resultOf=false target=- field=false"));
}

TEST_F(DictationNoteTest, AChatWithoutAFieldIsNotedButNotFocused) {
    store->tiles.set({tileWith(placeOf(web))});
    store->hovered.set(store->tiles->at(0).id);
    desktop->activate(mail);
    desktop->clearRequests();
    store->followFront();
    EXPECT_EQ(slurp(note), std::to_string(web));
    EXPECT_EQ(focusSets("Web.input"), 0u);
    EXPECT_TRUE(log.contains("front=Mail/Mail window chatOf=false resultOf=false target=Web field=false"));
    EXPECT_EQ(store->notedChat.get(), element("Web.window"));
}

TEST_F(DictationNoteTest, ALinkOrAForeignFileAtTheNotesPathIsNeitherFollowedNorReplaced) {
    store->tiles.set({tileWith(placeOf(mail))});
    store->hovered.set(store->tiles->at(0).id);
    desktop->activate(notes);

    // A link to a file elsewhere.
    const fs::path target = folder / "victim";
    writeFile(target, "keep");
    fs::create_symlink(target, note);
    store->followFront();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(note)));
    EXPECT_EQ(slurp(target), "keep");
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("dictation note:") == 0; }),
              1);
    store->hovered.set(std::nullopt);
    desktop->activate(mail);
    store->followFront();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(note)));
    EXPECT_EQ(slurp(target), "keep");
    fs::remove(note);

    // A folder.
    fs::create_directory(note);
    store->hovered.set(store->tiles->at(0).id);
    desktop->activate(notes);
    store->followFront();
    store->hovered.set(std::nullopt);
    store->followFront();
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(note)));
    fs::remove(note);

    // A file of ours that others may write to is replaced by one they may not.
    writeFile(note, "1");
    fs::permissions(note, fs::perms::all, fs::perm_options::replace);
    store->hovered.set(store->tiles->at(0).id);
    store->followFront();
    EXPECT_EQ(slurp(note), std::to_string(mail));
    EXPECT_EQ(fs::status(note).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::others_read);
    store->hovered.set(std::nullopt);
    store->followFront();
    EXPECT_FALSE(noted());

    // Another user's file.
    if (::geteuid() == 0) {
        writeFile(note, "2");
        ASSERT_EQ(::chown(note.c_str(), 12345, 12345), 0);
        store->hovered.set(store->tiles->at(0).id);
        store->followFront();
        EXPECT_EQ(slurp(note), "2");
        store->renewNote();
        loop().advance(1);
        store->renewNote();
        EXPECT_EQ(slurp(note), "2");
        store->hovered.set(std::nullopt);
        store->followFront();
        EXPECT_EQ(slurp(note), "2");
    }
}

} // namespace
