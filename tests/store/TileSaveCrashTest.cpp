// A process killed while it saves never leaves a broken tile list: a child saves a changing
// list in a loop on a defaults file and is killed at a random moment, again and again, and
// after every kill the file reads and its list reads in full.

#include "store/TileStore.h"

#include "support/TestFolder.h"
#include "support/TileStoreAccess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child: saves forever, each save a little different and some thousand bytes long.
[[noreturn]] void saveForever(const std::filesystem::path& file) {
    platform::Defaults defaults(file);
    TileStore tiles(defaults);
    for (long round = 0;; ++round) {
        tiles.tiles.modify([&](std::vector<Tile>& all) {
            if (all.size() < 40) all.push_back(tiles.fresh());
            Tile& tile = all[static_cast<std::size_t>(round) % all.size()];
            tile.customName = "Round " + std::to_string(round);
            tile.pendingMore.assign(
                3, SavedPlace("com.example.Notes", "Notes", "Note " + std::to_string(round)));
        });
        TileStoreAccess::save(tiles);
    }
}

TEST(TileSaveCrash, AKillDuringASaveLeavesAListThatReads) {
    const auto folder = freshTestFolder("store");
    const auto file = folder / "configuration" / "defaults.json";
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pause(0, 40'000); // microseconds
    int killsAfterAWrite = 0;
    for (int run = 0; run < 25; ++run) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) saveForever(file);
        std::this_thread::sleep_for(std::chrono::microseconds(2'000 + pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";

        if (!std::filesystem::exists(file)) continue; // killed before its first save
        platform::Defaults after(file);
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
            ASSERT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos)
                << "run " << run << ": the defaults file did not read";
        const auto data = after.getData("savedTiles");
        ASSERT_TRUE(data) << "run " << run;
        const auto reading = SavedTile::decodeList(*data);
        ASSERT_TRUE(reading.complete()) << "run " << run;
        ASSERT_FALSE(reading.tiles.empty());
        ++killsAfterAWrite;
    }
    EXPECT_GT(killsAfterAWrite, 0) << "no kill came after a save";
}

} // namespace
