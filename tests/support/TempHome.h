#pragma once
// A fresh temporary home folder for a test: the home override points at it
// while the object lives, files are written below it by relative path, and
// fixtures of tests/fixtures/<folder> can be copied in.

#include "platform/files.h"
#include "platform/loop/Clock.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>

class TempHome {
  public:
    TempHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovira-home-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        home_ = pattern;
        platform::files::setHomeForTesting(home_);
    }
    ~TempHome() {
        platform::files::setHomeForTesting(std::nullopt);
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    std::string home() const { return home_.string(); }
    std::string path(std::string_view relative) const { return (home_ / std::string(relative)).string(); }

    // Writes `bytes` to the relative path, making its folders; gives the full path.
    std::string write(std::string_view relative, std::string_view bytes) const {
        const std::string target = path(relative);
        writeFile(target, bytes);
        return target;
    }

    // Copies a fixture of tests/fixtures/<folder> to the relative path; gives the full path.
    std::string copyFixture(std::string_view folder, std::string_view name, std::string_view relative) const {
        return write(relative, fixture(folder, name));
    }

    // The bytes of a fixture of tests/fixtures/<folder>.
    static std::string fixture(std::string_view folder, std::string_view name) {
        const std::filesystem::path path =
            std::filesystem::path(TOVIRA_FIXTURES) / std::string(folder) / std::string(name);
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(in.good()) << path;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Gives a file the access and modification date `modified`.
    static void touch(const std::string& path, platform::Date modified) {
        double whole = 0;
        const double fraction = std::modf(modified, &whole);
        timespec times[2];
        times[0].tv_sec = static_cast<time_t>(whole);
        times[0].tv_nsec = static_cast<long>(fraction * 1e9);
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }

  private:
    std::filesystem::path home_;
};
