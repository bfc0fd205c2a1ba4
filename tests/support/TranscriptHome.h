#pragma once
// A temporary home holding Claude Code transcripts for a test: files are
// placed under .claude/projects/<project>/<id>.jsonl with a chosen
// modification date.

#include "support/TempHome.h"

#include <filesystem>
#include <string>
#include <string_view>

class TranscriptHome : public TempHome {
  public:
    TranscriptHome() { std::filesystem::create_directories(root()); }

    std::string root() const { return path(".claude/projects"); }

    // Writes a transcript and gives it the modification date `modified`.
    std::string add(std::string_view project, std::string_view id, std::string_view bytes,
                    platform::Date modified) const {
        const std::filesystem::path folder = std::filesystem::path(root()) / std::string(project);
        const std::string path = (folder / (std::string(id) + ".jsonl")).string();
        writeFile(path, bytes);
        touch(path, modified);
        return path;
    }

    // Copies a fixture of tests/fixtures/transcripts into place.
    std::string addFixture(std::string_view project, std::string_view id, std::string_view fixture,
                           platform::Date modified) const {
        return add(project, id, TempHome::fixture("transcripts", fixture), modified);
    }
};
