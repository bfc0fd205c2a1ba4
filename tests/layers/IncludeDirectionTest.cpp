/*
 * Checks that includes follow the layer order, first for the real sources and then for the checker
 * itself. The first two tests read the order from the `layers.txt` files, compare it with what is
 * expected here, and require that the checker finds no violation. The last two write small source
 * trees into a test folder, with allowed and forbidden includes side by side, and compare the
 * exact list of violations. Without them, a checker that reported nothing would pass the first
 * two.
 */
#include "support/IncludeCheck.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const fs::path sourceRoot = fs::path(TOVIRA_SOURCE_DIR) / "src";

// The line of `name` in `levels`, or -1.
int levelOf(const includecheck::Levels& levels, const std::string& name) {
    // A smaller index means a lower layer, which other parts may include.
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (std::find(levels[i].begin(), levels[i].end(), name) != levels[i].end())
            return static_cast<int>(i);
    return -1;
}

} // namespace

TEST(IncludeDirection, EveryIncludeOfTheSourcesPointsDownOrSideways) {
    const auto layers = includecheck::readLayers(sourceRoot / "layers.txt");
    // Has to stop the test, since `front` and `back` need a list that is not empty.
    ASSERT_GE(layers.size(), 2u);
    EXPECT_EQ(layers.front(), "platform");
    EXPECT_EQ(layers.back(), "demo");
    // Every folder of src/ is in the list, so none escapes the check.
    for (const auto& entry : fs::directory_iterator(sourceRoot)) {
        if (!entry.is_directory()) continue;
        // Compares bare folder names, as the list holds them; plain files directly in `src/` are
        // skipped.
        EXPECT_NE(std::find(layers.begin(), layers.end(), entry.path().filename().string()), layers.end())
            << entry.path().filename() << " is missing from src/layers.txt";
    }
    const auto violations = includecheck::check(sourceRoot, layers);
    EXPECT_TRUE(violations.empty()) << includecheck::describe(violations);
}

TEST(IncludeDirection, ThePlatformsPartsIncludeDownwardsOnly) {
    const auto levels = includecheck::readLevels(sourceRoot / "platform/layers.txt");
    // The basics lie below the contracts, the contracts below the shell's services, those below
    // the simulated desktop, and that below the stage.
    const std::vector<std::vector<std::string>> order{
        {"loop", "text", "gfx"}, {"ax", "net"}, {"ui"}, {"sim"}, {"stage"}};
    // Comparing neighbouring groups is enough, because the order carries over: with `loop` below
    // `ax` and `ax` below `ui`, `loop` is below `ui`. Parts of one group are not compared with
    // each other.
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        for (const auto& lower : order[i])
            for (const auto& upper : order[i + 1]) {
                // A missing name gives -1, which would count as below everything in the next
                // check. If the upper name is the missing one, that check fails by itself.
                EXPECT_GE(levelOf(levels, lower), 0) << lower;
                EXPECT_LT(levelOf(levels, lower), levelOf(levels, upper)) << lower << " below " << upper;
            }
    const auto violations = includecheck::checkInside(sourceRoot, "platform", levels);
    EXPECT_TRUE(violations.empty()) << includecheck::describe(violations);
}

TEST(IncludeDirection, TheCheckCatchesIncludesAgainstThePlatformsOrder) {
    const fs::path root = freshTestFolder("include-check");
    writeFile(root / "platform/log.h", "#pragma once\n#include \"platform/text/Utf8.h\"\n");
    writeFile(root / "platform/log.cpp", "#include \"platform/log.h\"\n#include \"platform/text/Text.h\"\n");
    writeFile(root / "platform/text/Utf8.h", "#pragma once\n");
    // The first two includes point down. The third goes to `loop`, which shares a level with
    // `text`, and is still expected as a violation: parts of one level may not include each other.
    writeFile(root / "platform/text/Text.cpp", "#include \"platform/text/Utf8.h\"\n#include "
                                               "\"platform/log.h\"\n#include \"platform/loop/Clock.h\"\n");
    writeFile(root / "platform/loop/Clock.h", "#pragma once\n#include \"platform/log.h\"\n");
    // Only the first include is expected in the list; `ax/Tabs.h` lies outside the platform, which
    // this check does not judge.
    writeFile(root / "platform/loop/Task.cpp", "#include \"platform/ui/View.h\"\n#include \"ax/Tabs.h\"\n");
    writeFile(root / "platform/ui/View.h", "#pragma once\n#include \"platform/loop/Clock.h\"\n");
    writeFile(root / "platform/ui/Loose.h", "#include \"platform/Stray.h\"\n");
    writeFile(root / "platform/Stray.h", "#pragma once\n");
    // `text/Utf8` names a single file and takes precedence over its folder `text`. Nothing in the
    // tree belongs to `sim`, so that entry is reported against `layers.txt`.
    const includecheck::Levels levels{{"text/Utf8"}, {"log"}, {"loop", "text"}, {"ui"}, {"sim"}};

    const auto violations = includecheck::checkInside(root, "platform", levels);
    std::vector<std::string> seen;
    for (const auto& v : violations)
        seen.push_back(v.file + ":" + std::to_string(v.line) + " " + v.included);
    // The order counts too: files by path, with capitals before small letters, and the unused
    // level last.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "platform/Stray.h:0 ",
                        "platform/log.cpp:2 platform/text/Text.h",
                        "platform/loop/Task.cpp:1 platform/ui/View.h",
                        "platform/text/Text.cpp:3 platform/loop/Clock.h",
                        "platform/ui/Loose.h:1 platform/Stray.h",
                        "platform/layers.txt:0 sim",
                    }))
        << includecheck::describe(violations);
}

TEST(IncludeDirection, TheCheckCatchesUpwardSimulationAndUnlistedIncludes) {
    const fs::path root = freshTestFolder("include-check");
    writeFile(root / "ax/Low.h", "#pragma once\n#include \"platform/log.h\"\n#include \"ax/Other.h\"\n");
    writeFile(root / "chat/Reader.cpp",
              "#include <vector>\n#include \"chat/Reader.h\"\n  #  include \"places/Place.h\"\n");
    // `places` may include `chat` below it, but not the simulated desktop, although `platform` is
    // the lowest layer.
    writeFile(root / "places/Place.cpp", "#include \"platform/sim/Desktop.h\"\n#include \"chat/Reader.h\"\n");
    // Inside the platform the same include is allowed, so no violation is expected for this file.
    writeFile(root / "platform/ax/Default.cpp", "#include \"platform/sim/Desktop.h\"\n");
    // Neither path begins with a listed layer, so both includes are expected as violations.
    writeFile(root / "app/Shell.cpp", "#include \"support/DesktopTest.h\"\n#include \"Loose.h\"\n");
    // A file directly in the root may include the top layer, but the simulation is closed to it as
    // well.
    writeFile(root / "main.cpp", "#include \"app/Shell.h\"\n#include \"platform/sim/Desktop.h\"\n");
    const std::vector<std::string> layers{"platform", "ax", "chat", "places", "app"};

    const auto violations = includecheck::check(root, layers);
    std::vector<std::string> seen;
    for (const auto& v : violations)
        seen.push_back(v.file + ":" + std::to_string(v.line) + " " + v.included);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "app/Shell.cpp:1 support/DesktopTest.h",
                        "app/Shell.cpp:2 Loose.h",
                        "chat/Reader.cpp:3 places/Place.h",
                        "main.cpp:2 platform/sim/Desktop.h",
                        "places/Place.cpp:1 platform/sim/Desktop.h",
                    }))
        << includecheck::describe(violations);
}
