#include "support/IncludeCheck.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const fs::path sourceRoot = fs::path(TOVIRA_SOURCE_DIR) / "src";

} // namespace

TEST(IncludeDirection, EveryIncludeOfTheSourcesPointsDownOrSideways) {
    const auto layers = includecheck::readLayers(sourceRoot / "layers.txt");
    ASSERT_GE(layers.size(), 2u);
    EXPECT_EQ(layers.front(), "platform");
    EXPECT_EQ(layers.back(), "demo");
    // Every folder of src/ is in the list, so none escapes the check.
    for (const auto& entry : fs::directory_iterator(sourceRoot)) {
        if (!entry.is_directory()) continue;
        EXPECT_NE(std::find(layers.begin(), layers.end(), entry.path().filename().string()), layers.end())
            << entry.path().filename() << " is missing from src/layers.txt";
    }
    const auto violations = includecheck::check(sourceRoot, layers);
    EXPECT_TRUE(violations.empty()) << includecheck::describe(violations);
}

TEST(IncludeDirection, TheCheckCatchesUpwardSimulationAndUnlistedIncludes) {
    const fs::path root = freshTestFolder("include-check");
    writeFile(root / "ax/Low.h", "#pragma once\n#include \"platform/log.h\"\n#include \"ax/Other.h\"\n");
    writeFile(root / "chat/Reader.cpp",
              "#include <vector>\n#include \"chat/Reader.h\"\n  #  include \"places/Place.h\"\n");
    writeFile(root / "places/Place.cpp", "#include \"platform/sim/Desktop.h\"\n#include \"chat/Reader.h\"\n");
    writeFile(root / "platform/ax/Default.cpp", "#include \"platform/sim/Desktop.h\"\n");
    writeFile(root / "app/Shell.cpp", "#include \"support/DesktopTest.h\"\n#include \"Loose.h\"\n");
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
