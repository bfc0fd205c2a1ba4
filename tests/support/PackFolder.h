#pragma once
// A writable copy of a test resource folder (tests/fixtures/packs/<name>) that
// the bundle resource lookup points at while it lives. The brand caches are
// emptied on the way in and out, so every test starts from nothing.

#include "brands/BrandIcons.h"
#include "brands/SimpleIcons.h"
#include "brands/SVGLogos.h"
#include "platform/files.h"
#include "platform/gfx/Image.h"
#include "support/TestFolder.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class PackFolder {
  public:
    // A copy of the named fixture pack; an empty name gives an empty folder.
    explicit PackFolder(const std::string& fixture = "small") {
        static std::atomic<int> counter{0};
        root_ = std::filesystem::path(TOVIRA_TEST_OUTPUT) / "packs" /
                (std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        if (!fixture.empty())
            std::filesystem::copy(std::filesystem::path(TOVIRA_FIXTURES) / "packs" / fixture, root_,
                                  std::filesystem::copy_options::recursive);
        platform::files::setResourceFolderForTesting(root_);
        resetCaches();
    }
    ~PackFolder() {
        resetCaches();
        platform::files::setResourceFolderForTesting(std::nullopt);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    PackFolder(const PackFolder&) = delete;
    PackFolder& operator=(const PackFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }

    void write(const std::string& relative, const std::string& content) const {
        writeFile(root_ / relative, content);
    }
    void writePNG(const std::string& relative, const platform::gfx::Image& image) const {
        auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        image.writePNG(path.string());
    }

    static void resetCaches() {
        BrandIcons::resetForTesting();
        SVGLogos::resetForTesting();
        SimpleIcons::resetForTesting();
    }

  private:
    std::filesystem::path root_;
};

// An opaque picture of one colour.
inline platform::gfx::Image solidImage(int w, int h, platform::gfx::Image::Pixel p) {
    auto img = *platform::gfx::Image::bitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, p);
    return img;
}
