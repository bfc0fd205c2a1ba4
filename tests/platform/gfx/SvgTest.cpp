/*
 * Checks that SVG text is drawn at the asked size and scale, that unusable input gives no image,
 * and that rendering opens no file a document refers to. For the last, a red picture and a text
 * file are written to the output folder, and documents pointing at them by different routes are
 * rendered while inotify watches both. Two things must hold each time: the watches stay silent,
 * and no red reaches the centre of an image that comes back. A picture embedded in the document as
 * base64 must still be drawn, so refusing images altogether would not pass.
 */
#include "platform/gfx/Svg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::gfx::Image;
using platform::gfx::Size;
namespace svg = platform::gfx::svg;

namespace {

// Watches one file and tells whether anything opened it.
class OpenWatch {
  public:
    explicit OpenWatch(const fs::path& file) {
        // Non-blocking, because touched() reads when there may be no event: the read then fails at
        // once instead of hanging the test.
        fd_ = inotify_init1(IN_NONBLOCK);
        // Events queue up from here on, so the file must exist already and the watch must be made
        // before the action it is to observe.
        if (fd_ >= 0) inotify_add_watch(fd_, file.c_str(), IN_OPEN | IN_ACCESS);
    }
    // Closing the descriptor drops the watch with it.
    ~OpenWatch() {
        if (fd_ >= 0) close(fd_);
    }
    bool valid() const { return fd_ >= 0; }
    // Reading takes the events off the queue, so a second call tells only of what happened since
    // the first.
    bool touched() const {
        // The kernel writes inotify_event records into the buffer, which therefore needs their
        // alignment.
        alignas(inotify_event) char buffer[4096];
        return read(fd_, buffer, sizeof buffer) > 0;
    }

  private:
    int fd_ = -1;
};

// Creating a folder that already exists is no error, so the tests can share it and run in either
// order.
fs::path outputDir() {
    auto dir = fs::path(TOVIRA_TEST_OUTPUT) / "gfx";
    fs::create_directories(dir);
    return dir;
}

const char* square = R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24">)"
                     R"(<rect x="6" y="6" width="12" height="12" fill="#FF0000"/></svg>)";

} // namespace

TEST(Svg, RendersToTheAskedSizeAndScale) {
    // The intrinsic size comes from the width and height attributes, not from the 24-unit view
    // box.
    EXPECT_EQ(svg::intrinsicSize(square), (Size{64, 64}));
    // 32 points at scale 2 make 64 pixels, and size() gives the points back.
    auto img = svg::render(square, Size{32, 32}, 2);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelWidth(), 64);
    EXPECT_EQ(img->size(), (Size{32, 32}));
    // The view box maps 24 units onto 64 pixels: the square covers 16...48.
    EXPECT_EQ(img->pixel(32, 32), (Image::Pixel{255, 0, 0, 255}));
    // Probes stand a pixel or more away from the edges at 16 and 48, so anti-aliasing there cannot
    // upset them.
    EXPECT_EQ(img->pixel(17, 17), (Image::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(img->pixel(14, 32).a, 0);
    EXPECT_EQ(img->pixel(50, 32).a, 0);

    // Without a size the intrinsic one is used, at one pixel per point.
    auto own = svg::render(square);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->pixelWidth(), 64);

    // Empty text, plain text, a cut-off tag and a root element other than svg each give no image.
    for (const char* bad : {"", "not svg", "<svg", "<html><body/></html>"})
        EXPECT_FALSE(svg::render(bad, {8, 8})) << bad;
    // A side of 0 or of 5000 points is refused, though the document itself is good.
    EXPECT_FALSE(svg::render(square, Size{0, 8}));
    EXPECT_FALSE(svg::render(square, Size{5000, 8}));
}

TEST(Svg, NeverReadsWhatADocumentPointsAt) {
    fs::path dir = outputDir();
    fs::path picture = dir / "outside.png";
    fs::path text = dir / "outside.txt";
    {
        // Solid red, so that a picture that did get loaded would show at the centre pixel probed
        // below.
        Image red = *Image::bitmap(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                red.setPixel(x, y, {255, 0, 0, 255});
        ASSERT_TRUE(red.writePNG(picture.string()));
        std::ofstream(text) << "SECRET";
    }
    std::string pictureURL = "file://" + picture.string();
    // Both files exist and can be read, so a silent watch means that rendering did not try them,
    // not that it tried and failed.
    const std::string documents[] = {
        // An image by absolute file address, by plain path and relative to the working folder.
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="16" height="16">)"
        R"(<image width="16" height="16" xlink:href=")" +
            pictureURL + R"("/></svg>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><image width="16" height="16" href=")" +
            picture.string() + R"("/></svg>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><image width="16" height="16" href=")" +
            fs::relative(picture).string() + R"("/></svg>)",
        // A fill pattern whose image lives outside, and a use of an outside document.
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><defs><pattern id="p" width="16" )"
        R"(height="16" patternUnits="userSpaceOnUse"><image width="16" height="16" href=")" +
            pictureURL + R"svg("/></pattern></defs><rect width="16" height="16" fill="url(#p)"/></svg>)svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><use href="file://)" +
            text.string() + R"(#x"/></svg>)",
        // An external entity and an XInclude of the text file.
        R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY ext SYSTEM "file://)" + text.string() +
            R"(">]><svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><text y="12">&ext;</text></svg>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xi="http://www.w3.org/2001/XInclude" width="16" )"
        R"(height="16"><text y="12"><xi:include href="file://)" +
            text.string() + R"(" parse="text"/></text></svg>)",
        // A stylesheet outside.
        R"(<?xml-stylesheet type="text/css" href="file://)" + text.string() +
            R"("?><svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"/>)",
    };
    {
        // The watch itself sees a read.
        OpenWatch watch(text);
        // Without this control, a watch that never reported anything would let the checks below
        // pass.
        std::string word;
        std::ifstream(text) >> word;
        ASSERT_TRUE(watch.touched());
    }
    for (const auto& doc : documents) {
        // Fresh watches for each document keep an event caused by one from being blamed on the
        // next.
        OpenWatch pictureWatch(picture), textWatch(text);
        ASSERT_TRUE(pictureWatch.valid() && textWatch.valid());
        auto img = svg::render(doc, Size{16, 16});
        EXPECT_FALSE(pictureWatch.touched()) << doc;
        EXPECT_FALSE(textWatch.touched()) << doc;
        // Refusing the document and drawing it without the outside part are both accepted.
        if (img) {
            EXPECT_EQ(img->pixel(8, 8).r, 0) << doc; // nothing of the red picture arrived
        }
    }

    // A picture inside the document itself (a data: address) is drawn.
    Image blue = *Image::bitmap(2, 2);
    // i % 2 is the column and i / 2 the row: 0...3 visit (0,0), (1,0), (0,1) and (1,1).
    for (int i = 0; i < 4; ++i)
        blue.setPixel(i % 2, i / 2, {0, 0, 255, 255});
    auto data = *blue.pngData();
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string b64;
    // Base64 by hand: three bytes make a 24-bit number, cut into four 6-bit digits. A PNG begins
    // 0x89 0x50 0x4E, whose top six bits are 34, the letter i. Bytes past the end count as 0 and
    // their digits become '=', so one leftover byte gives two digits and "==".
    for (std::size_t i = 0; i < data.size(); i += 3) {
        std::uint32_t n = data[i] << 16 | (i + 1 < data.size() ? data[i + 1] << 8 : 0) |
                          (i + 2 < data.size() ? data[i + 2] : 0);
        b64 += alphabet[n >> 18 & 63];
        b64 += alphabet[n >> 12 & 63];
        b64 += i + 1 < data.size() ? alphabet[n >> 6 & 63] : '=';
        b64 += i + 2 < data.size() ? alphabet[n & 63] : '=';
    }
    auto inline_ =
        svg::render(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><image width="16" )"
                    R"(height="16" href="data:image/png;base64,)" +
                        b64 + R"("/></svg>)",
                    Size{16, 16});
    ASSERT_TRUE(inline_);
    // The picture is one flat colour, so stretching it from 2 to 16 pixels cannot change the value
    // expected here.
    EXPECT_EQ(inline_->pixel(8, 8), (Image::Pixel{0, 0, 255, 255}));
}
