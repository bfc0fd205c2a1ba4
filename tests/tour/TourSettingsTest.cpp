// A tour whose settings cannot be written (a full disk) fails and says so instead of printing
// its summary.

#include "demo/DemoRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/defaults.h"
#include "support/ScopedEnv.h"
#include "support/TestFolder.h"

#include <cerrno>

namespace fs = std::filesystem;

TEST(TourSettings, ARunWhoseSettingsCannotBeWrittenEndsWithAFailure) {
    ScopedEnv homeVariable{"HOME", nullptr};
    ScopedEnv configVariable{"XDG_CONFIG_HOME", nullptr};
    const fs::path folder = freshTestFolder("tour");
    // One hot key step is enough: it pins a window into a tile, which gives the run something to
    // save.
    writeFile(folder / "pin.json", R"([{"keys": "ctrl+opt+p"}])");
    CommandLine::Options options;
    options.tour = true;
    options.out = (folder / "out").string();
    options.home = (folder / "home").string();
    options.scenario = (folder / "pin.json").string();

    platform::Defaults::failWritesForTesting(ENOSPC);
    const auto outcome = DemoRun::tour(options);
    // The forced failure is set through a static call and outlives the run, so it is lifted before
    // the checks; otherwise later tests in this process would fail to write too.
    platform::Defaults::failWritesForTesting(std::nullopt);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.message, "settings " +
                                   (folder / "home" / ".config" / "tovira" / "defaults.json").string() +
                                   ": could not be written (No space left on device)");
    // A failed run leaves no output folder, so nobody can take its pictures for a finished tour.
    EXPECT_FALSE(fs::exists(folder / "out"));
}
