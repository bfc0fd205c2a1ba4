#pragma once
// A fresh temporary home folder for the context readers' tests: files are
// written below it by relative path, fixtures of tests/fixtures/context are
// copied in, and the home override points at it while the object lives.

#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

class ContextHome {
  public:
    ContextHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovira-context-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        home_ = pattern;
        platform::files::setHomeForTesting(home_);
    }
    ~ContextHome() {
        platform::files::setHomeForTesting(std::nullopt);
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
    ContextHome(const ContextHome&) = delete;
    ContextHome& operator=(const ContextHome&) = delete;

    std::string home() const { return home_.string(); }
    std::string path(std::string_view relative) const { return (home_ / std::string(relative)).string(); }

    // Writes `bytes` to the relative path, making its folders; gives the full path.
    std::string write(std::string_view relative, std::string_view bytes) const {
        const std::filesystem::path target = home_ / std::string(relative);
        std::filesystem::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << target;
        return target.string();
    }

    std::string copyFixture(std::string_view fixture, std::string_view relative) const {
        return write(relative, ContextHome::fixture(fixture));
    }

    // The bytes of a fixture of tests/fixtures/context.
    static std::string fixture(std::string_view name) {
        const std::filesystem::path path =
            std::filesystem::path(TOVIRA_FIXTURES) / "context" / std::string(name);
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(in.good()) << path;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

  private:
    std::filesystem::path home_;
};
