/*
 * Gives a test a private home folder, so that code looking up the home through platform::files
 * finds only the transcripts placed there. The constructor makes the folder and sets the override;
 * add() then writes a file and dates it, and addFixture() does the same with bytes read from a
 * fixture. The destructor clears the override instead of restoring an earlier one, so two of these
 * objects must not overlap in time.
 */
#pragma once
// A temporary home folder holding Claude Code transcripts for a test: files
// are placed under .claude/projects/<project>/<id>.jsonl with a chosen
// modification date, and the home override points at the folder while the
// object lives.

#include "platform/files.h"
#include "platform/loop/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>

class TranscriptHome {
  public:
    TranscriptHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovira-chat-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, so it needs a writable buffer, and
        // `pattern` holds the real path afterwards.
        char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        home_ = pattern;
        // root() is derived from home_, which must be assigned before this.
        std::filesystem::create_directories(root());
        platform::files::setHomeForTesting(home_);
    }
    ~TranscriptHome() {
        platform::files::setHomeForTesting(std::nullopt);
        // With an error code remove_all reports failure without throwing, and an exception leaving
        // a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
    // A copy would delete the same folder and clear the override while the other object still
    // needs both.
    TranscriptHome(const TranscriptHome&) = delete;
    TranscriptHome& operator=(const TranscriptHome&) = delete;

    const std::filesystem::path& home() const { return home_; }
    std::string root() const { return (home_ / ".claude" / "projects").string(); }

    // Writes a transcript and gives it the modification date `modified`.
    std::string add(std::string_view project, std::string_view id, std::string_view bytes,
                    platform::Date modified) {
        const std::filesystem::path folder = std::filesystem::path(root()) / std::string(project);
        std::filesystem::create_directories(folder);
        const std::string path = (folder / (std::string(id) + ".jsonl")).string();
        write(path, bytes);
        // Must follow the write, which sets the modification date to the present.
        touch(path, modified);
        return path;
    }

    // Copies a fixture of tests/fixtures/transcripts into place.
    std::string addFixture(std::string_view project, std::string_view id, std::string_view fixture,
                           platform::Date modified) {
        return add(project, id, fixtureBytes(fixture), modified);
    }

    static std::string fixtureBytes(std::string_view fixture) {
        const std::filesystem::path path =
            std::filesystem::path(TOVIRA_FIXTURES) / "transcripts" / std::string(fixture);
        std::ifstream in(path, std::ios::binary);
        // An ASSERT needs a function returning void, so a missing fixture is recorded as a failure
        // and the bytes come back empty.
        EXPECT_TRUE(in.good()) << path;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void write(const std::string& path, std::string_view bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << path;
    }

    static void touch(const std::string& path, platform::Date modified) {
        // Splits the seconds for timespec: 1.5 becomes 1 s and 500000000 ns.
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
