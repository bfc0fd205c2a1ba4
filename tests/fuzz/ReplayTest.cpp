// Replays every kept input of the fuzz targets (tests/fuzz/crashes/<target>/:
// the inputs that once crashed a reader or broke its property, and
// tests/fuzz/seeds/<target>/) through the same target functions the fuzz
// build runs, so a regression shows in the normal test run.

#include "fuzz/Targets.h"

#include "platform/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;

namespace {

const fs::path fuzzDir = TOVIRA_FUZZ_DIR;

std::vector<std::string>& failures() {
    static std::vector<std::string> all;
    return all;
}

void record(const std::string& message) {
    failures().push_back(message);
}

std::vector<fs::path> inputsOf(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
            out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(FuzzReplay, TargetListMatchesTheBuild) {
    std::ifstream list(fuzzDir / "targets.txt");
    std::set<std::string> listed;
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) listed.insert(line);
    std::set<std::string> built;
    for (const auto& target : fuzz::targets())
        built.insert(std::string(target.name));
    EXPECT_EQ(listed, built);
    EXPECT_GE(built.size(), 14u);
}

TEST(FuzzReplay, KeptInputsHoldEveryProperty) {
    platform::CapturedLog quiet; // the readers log every damaged input
    fuzz::setFailureHandler(&record);
    std::size_t replayed = 0;
    for (const auto& target : fuzz::targets()) {
        for (const char* kind : {"crashes", "seeds"}) {
            for (const auto& file : inputsOf(fuzzDir / kind / target.name)) {
                failures().clear();
                const auto bytes = bytesOf(file);
                target.run(fuzz::Bytes(bytes.data(), bytes.size()));
                ++replayed;
                for (const auto& failure : failures())
                    ADD_FAILURE() << file.string() << ": " << failure;
            }
        }
    }
    fuzz::setFailureHandler(nullptr);
    EXPECT_GT(replayed, 0u);
}
