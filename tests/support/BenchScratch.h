#pragma once
// A scratch folder for a whole benchmark run, made on first use and removed at exit.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

class BenchScratch {
  public:
    // The run's folder under the temporary folder, named after `area`; empty when it could not be made.
    static const std::filesystem::path& folder(std::string_view area) {
        static BenchScratch instance(area);
        return instance.folder_;
    }

  private:
    explicit BenchScratch(std::string_view area) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("tovira-bench-" + std::string(area) + "-XXXXXX"))
                .string();
        if (::mkdtemp(pattern.data())) folder_ = pattern;
    }
    ~BenchScratch() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path folder_;
};
