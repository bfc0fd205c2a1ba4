/*
 * Checks decoding, encoding and pixel handling of images on pictures assembled in memory. Small
 * builders write icon, bitmap and PNG bytes field by field, so a test can make a valid file and
 * then spoil one field. The valid files must decode to known pixels; the spoiled ones must be
 * refused with a reason. The last test covers copying, cropping and scaling, where an impossible
 * request gives an empty result.
 */
#include "platform/gfx/Image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using platform::gfx::Image;
using Pixel = Image::Pixel;

namespace {

// Taking ints lets character literals, hex numbers and computed values stand in one list. Only the
// low eight bits of each are kept.
std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Stores the low count bytes of value, lowest first: 0x0120 with a count of 2 becomes 0x20, 0x01.
// The vector must already reach at + count, because indexing neither grows it nor checks the
// range.
void putLE(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
        v[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A solid opaque picture of one colour.
Image solid(int w, int h, Pixel p) {
    // The result is dereferenced unchecked, so callers must pass a size that bitmap() accepts.
    Image img = *Image::bitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, p);
    return img;
}

// A 32-bit bitmap entry of an icon file: header, bottom-up BGRA rows, an all-zero mask.
std::vector<std::uint8_t> bitmapEntry(int w, int h, Pixel p) {
    // The mask has one bit per pixel and its rows are padded to four bytes: 16 pixels take 4
    // bytes, 48 take 8.
    std::size_t maskRow = ((w + 31) / 32) * 4;
    // A 16 x 16 entry has 40 bytes of header, 1024 of colour and 64 of mask, 1128 in all.
    std::vector<std::uint8_t> v(40 + std::size_t(w) * h * 4 + maskRow * h, 0);
    putLE(v, 0, 40, 4);
    putLE(v, 4, w, 4);
    // In an icon the height field counts the colour rows and the mask rows together, so it is
    // twice the picture's height.
    putLE(v, 8, 2 * h, 4);
    putLE(v, 12, 1, 2);
    putLE(v, 14, 32, 2);
    // Every pixel is the same, so the bottom-up row order needs no handling here.
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
        v[40 + 4 * i] = p.b, v[41 + 4 * i] = p.g, v[42 + 4 * i] = p.r, v[43 + 4 * i] = p.a;
    }
    return v;
}

struct IcoEntry {
    int side;
    int depth;
    std::vector<std::uint8_t> data;
};

// Lays out the six-byte header and a 16-byte directory record per entry first, then appends the
// data in the same order. The directory has its full size from the start, so the offsets written
// into it stay right as the file grows.
std::vector<std::uint8_t> icoFile(const std::vector<IcoEntry>& entries) {
    std::vector<std::uint8_t> v(6 + 16 * entries.size(), 0);
    putLE(v, 2, 1, 2);
    putLE(v, 4, std::uint32_t(entries.size()), 2);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::size_t e = 6 + 16 * i;
        // The side is held in one byte, where 0 stands for 256. Other sides must be below 256, or
        // the cast would cut them.
        v[e] = v[e + 1] = static_cast<std::uint8_t>(entries[i].side == 256 ? 0 : entries[i].side);
        putLE(v, e + 4, 1, 2);
        putLE(v, e + 6, entries[i].depth, 2);
        putLE(v, e + 8, std::uint32_t(entries[i].data.size()), 4);
        // The offset is the file's length before this entry's data is appended, so this line must
        // come before the insert. With two entries the first data starts at 6 + 2 * 16 = 38.
        putLE(v, e + 12, std::uint32_t(v.size()), 4);
        v.insert(v.end(), entries[i].data.begin(), entries[i].data.end());
    }
    return v;
}

std::vector<std::uint8_t> png(const Image& img) {
    return *img.pngData();
}

// A PNG whose header claims the given size (the pixel data does not matter: it must never be read).
std::vector<std::uint8_t> pngClaiming(std::uint32_t w, std::uint32_t h) {
    auto v = png(solid(2, 2, {0, 0, 0, 255}));
    auto be = [&](std::size_t at, std::uint32_t x) {
        // PNG stores its numbers highest byte first, the reverse of putLE().
        v[at] = x >> 24, v[at + 1] = (x >> 16) & 0xff, v[at + 2] = (x >> 8) & 0xff, v[at + 3] = x & 0xff;
    };
    // Width and height follow the 8-byte signature and the 8 bytes of the first chunk's length and
    // type, so they sit at 16 and 20.
    be(16, w);
    be(20, h);
    return v;
}

} // namespace

TEST(Image, PngRoundTripKeepsPixelsAndAlpha) {
    Image img = *Image::bitmap(4, 3);
    img.setPixel(0, 0, {255, 0, 0, 255});
    img.setPixel(1, 0, {0, 128, 0, 128}); // half-transparent green, premultiplied
    img.setPixel(3, 2, {10, 20, 30, 40});
    auto data = img.pngData();
    ASSERT_TRUE(data);
    std::string why;
    auto back = Image::decode(*data, &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->pixelWidth(), 4);
    EXPECT_EQ(back->pixelHeight(), 3);
    EXPECT_EQ(back->pixel(0, 0), (Pixel{255, 0, 0, 255}));
    // This pixel was never set: a new bitmap starts out fully transparent.
    EXPECT_EQ(back->pixel(2, 1), (Pixel{0, 0, 0, 0}));
    // PNG holds colours that are not multiplied by alpha, so translucent pixels are divided on
    // writing and multiplied again on reading. Rounding in those two steps may shift a channel by
    // one; the alpha itself is stored as it is.
    for (auto [x, y] : {std::pair{1, 0}, std::pair{3, 2}}) {
        Pixel a = img.pixel(x, y), b = back->pixel(x, y);
        EXPECT_EQ(a.a, b.a);
        EXPECT_NEAR(a.r, b.r, 1);
        EXPECT_NEAR(a.g, b.g, 1);
        EXPECT_NEAR(a.b, b.b, 1);
    }

    auto dir = std::filesystem::path(TOVIRA_TEST_OUTPUT) / "gfx";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(img.writePNG((dir / "roundtrip.png").string()));
    auto fromFile = Image::read((dir / "roundtrip.png").string());
    ASSERT_TRUE(fromFile);
    // The file is compared with the picture decoded from memory, not with img, whose translucent
    // pixels may differ by that rounding.
    EXPECT_EQ(*fromFile, *back);

    // An opaque picture (a screen) comes back byte for byte.
    Image screen = *Image::bitmap(5, 2);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 2; ++y)
            screen.setPixel(
                x, y, {static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(200 - 90 * y), 7, 255});
    auto opaque = Image::decode(*screen.pngData());
    ASSERT_TRUE(opaque);
    EXPECT_EQ(*opaque, screen);
}

TEST(Image, DecodesTheRasterFormatsOfSiteIcons) {
    // JPEG as the system's encoder writes it (with its APP0 segment before the frame header).
    std::vector<std::uint8_t> jpeg;
    {
        GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 24, 16);
        // The fill value is red, green, blue, alpha from the highest byte down. The pixbuf has no
        // alpha channel, so the final ff has no effect.
        gdk_pixbuf_fill(pb, 0x2060e0ff);
        gchar* buffer = nullptr;
        gsize size = 0;
        ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pb, &buffer, &size, "jpeg", nullptr, "quality", "95", nullptr));
        // The bytes are copied out before the buffer, which GLib allocated, is released with
        // g_free().
        jpeg.assign(buffer, buffer + size);
        g_free(buffer);
        g_object_unref(pb);
    }
    // A 1 x 1 GIF of one red pixel.
    auto gif = bytesOf({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0, 0, 0,  0,
                        0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 'D',  1, 0, ';'});
    // A 2 x 2 24-bit BMP, rows bottom-up and padded to four bytes: green below, white on top.
    std::vector<std::uint8_t> bmp(54 + 16, 0);
    // The 54 bytes are a 14-byte file header and a 40-byte picture header. A row of two pixels is
    // 6 bytes padded to 8, so the two rows take 16.
    bmp[0] = 'B', bmp[1] = 'M';
    putLE(bmp, 2, std::uint32_t(bmp.size()), 4);
    // Offset 10 says where the pixels start, 14 the length of the picture header, 18 and 22 the
    // width and height, 26 the number of planes and 28 the bits per pixel.
    putLE(bmp, 10, 54, 4);
    putLE(bmp, 14, 40, 4);
    putLE(bmp, 18, 2, 4);
    putLE(bmp, 22, 2, 4);
    putLE(bmp, 26, 1, 2);
    putLE(bmp, 28, 24, 2);
    // Pixels are stored blue, green, red, so + 1 is the green byte. The next row starts at 54 + 8
    // = 62.
    for (int i : {0, 1})
        bmp[54 + 3 * i + 1] = 255; // bottom row green
    for (int i : {0, 1})
        bmp[62 + 3 * i] = bmp[62 + 3 * i + 1] = bmp[62 + 3 * i + 2] = 255; // top row white

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int width, height;
        Pixel topLeft;
        // JPEG is lossy, so its channels may be a few steps off; the GIF and the BMP must match
        // exactly.
        int tolerance;
    };
    const Case cases[] = {
        {"jpeg", jpeg, 24, 16, {0x20, 0x60, 0xe0, 255}, 3},
        {"gif", gif, 1, 1, {255, 0, 0, 255}, 0},
        {"bmp", bmp, 2, 2, {255, 255, 255, 255}, 0},
    };
    for (const auto& c : cases) {
        std::string why;
        auto img = Image::decode(c.bytes, &why);
        ASSERT_TRUE(img) << c.name << ": " << why;
        EXPECT_EQ(img->pixelWidth(), c.width) << c.name;
        EXPECT_EQ(img->pixelHeight(), c.height) << c.name;
        Pixel p = img->pixel(0, 0);
        EXPECT_NEAR(p.r, c.topLeft.r, c.tolerance) << c.name;
        EXPECT_NEAR(p.g, c.topLeft.g, c.tolerance) << c.name;
        EXPECT_NEAR(p.b, c.topLeft.b, c.tolerance) << c.name;
        EXPECT_EQ(p.a, c.topLeft.a) << c.name;
    }
}

TEST(Image, IcoGivesItsLargestEntryWhetherBitmapOrPng) {
    Pixel red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
    // The bitmap entry is the largest.
    auto ico = icoFile({{16, 32, bitmapEntry(16, 16, red)}, {32, 32, bitmapEntry(32, 32, blue)}});
    std::string why;
    auto a = Image::decode(ico, &why);
    ASSERT_TRUE(a) << why;
    EXPECT_EQ(a->pixelWidth(), 32);
    EXPECT_EQ(a->pixel(5, 5), blue);

    // A PNG-compressed 48 px entry beats the bitmaps; equal sizes go to the deeper entry.
    ico = icoFile({{16, 32, bitmapEntry(16, 16, red)},
                   {48, 8, png(solid(48, 48, red))},
                   {48, 32, png(solid(48, 48, green))}});
    // The two 48 px entries hold PNGs made in the same way. The depths 8 and 32 stand only in the
    // directory, so the tie has to be settled from there.
    auto b = Image::decode(ico, &why);
    ASSERT_TRUE(b) << why;
    EXPECT_EQ(b->pixelWidth(), 48);
    EXPECT_EQ(b->pixel(47, 47), green);

    // An entry pointing outside the file is skipped.
    ico = icoFile({{16, 32, bitmapEntry(16, 16, red)}, {64, 32, png(solid(64, 64, green))}});
    // This is the offset field of the second directory record: 6 for the header, 16 for the first
    // record, 12 within the second. The smaller entry, still intact, must then be used.
    putLE(ico, 6 + 16 + 12, 0x7ffffff0, 4);
    auto c = Image::decode(ico, &why);
    ASSERT_TRUE(c) << why;
    EXPECT_EQ(c->pixelWidth(), 16);
}

TEST(Image, RefusesOversizeAndMalformedInput) {
    // One byte over the limit, and starting like a GIF so that it does not look like an unknown
    // format.
    std::vector<std::uint8_t> huge(Image::maxEncodedBytes + 1, 0);
    std::memcpy(huge.data(), "GIF89a", 6);

    // The four-byte segment ahead of the frame header has to be stepped over by its length to find
    // the size. The frame header gives the height before the width, highest byte first: 5000 is
    // 0x13, 0x88.
    auto jpegClaiming = [](int w, int h) {
        return bytesOf({0xff, 0xd8, 0xff,   0xe0,     0,      4,        0, 0, 0xff, 0xc0, 0,
                        11,   8,    h >> 8, h & 0xff, w >> 8, w & 0xff, 3, 0, 0,    0});
    };
    // Fields not written here stay zero, and the cases below fill in those they need. A height of
    // 0x80000000 reads as -2^31 in a signed field, and its positive counterpart does not fit into
    // 32 bits.
    auto bmpClaiming = [](std::uint32_t w, std::uint32_t h) {
        std::vector<std::uint8_t> v(54, 0);
        v[0] = 'B', v[1] = 'M';
        putLE(v, 14, 40, 4);
        putLE(v, 18, w, 4);
        putLE(v, 22, h, 4);
        return v;
    };
    // Only the bitmap's own header is changed; the directory goes on saying 16 x 16.
    auto icoWithBitmapHeader = [](std::uint32_t w, std::uint32_t h) {
        auto entry = bitmapEntry(2, 2, {0, 0, 0, 255});
        putLE(entry, 4, w, 4);
        putLE(entry, 8, h, 4);
        return icoFile({{16, 32, entry}});
    };

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not a picture", bytesOf({'h', 'e', 'l', 'l', 'o'})},
        {"svg text", bytesOf({'<', 's', 'v', 'g', '/', '>'})},
        {"more bytes than allowed", huge},
        {"png wider than allowed", pngClaiming(4097, 1)},
        {"png of 2^31 rows", pngClaiming(1, 0x80000000u)},
        {"png with no pixels", pngClaiming(0, 5)},
        {"png truncated after its header",
         [] {
             auto v = pngClaiming(2, 2);
             // The size fields are complete, as the header's data ends at byte 29, but the file
             // stops inside the checksum that follows.
             v.resize(30);
             return v;
         }()},
        {"gif wider than allowed", bytesOf({'G', 'I', 'F', '8', '9', 'a', 0xff, 0xff, 1, 0})},
        {"jpeg taller than allowed", jpegClaiming(10, 5000)},
        {"jpeg without a frame header", bytesOf({0xff, 0xd8, 0xff, 0xda, 0, 2, 0xff, 0xd9})},
        {"bmp wider than allowed", bmpClaiming(100000, 10)},
        {"bmp with the most negative height", bmpClaiming(10, 0x80000000u)},
        {"bmp whose pixel data lies beyond the file",
         [&] {
             auto v = bmpClaiming(2, 2);
             putLE(v, 10, 0xaf000036u, 4);
             return v;
         }()},
        {"bmp with more colours than its file holds",
         [&] {
             auto v = bmpClaiming(2, 2);
             putLE(v, 10, 54, 4);
             putLE(v, 28, 8, 2);
             // Offset 46 holds the number of palette colours. It claims over 14 million, though
             // 8-bit pixels can address 256 and the file ends right after its headers.
             putLE(v, 46, 0xdddddd, 4);
             return v;
         }()},
        {"bmp whose header is longer than the file",
         [&] {
             auto v = bmpClaiming(2, 2);
             // The length is the largest signed 32-bit number, so adding the 14 bytes in front of
             // it would overflow an int.
             putLE(v, 14, 0x7fffffffu, 4);
             return v;
         }()},
        {"ico with a truncated directory", bytesOf({0, 0, 1, 0, 5, 0, 16, 16})},
        {"ico entry whose bitmap is too tall", icoWithBitmapHeader(16, 0x80000000u)},
        {"ico entry holding an oversize png", icoFile({{0, 32, pngClaiming(8000, 8000)}})},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so that an earlier message cannot pass for this one's.
        std::string why;
        EXPECT_FALSE(Image::decode(c.bytes, &why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
    EXPECT_FALSE(Image::bitmap(Image::maxSide + 1, 1));
    EXPECT_FALSE(Image::bitmap(0, 1));
    EXPECT_FALSE(Image::read("/nonexistent/picture.png"));
}

TEST(Image, CopiesShareUntilWrittenAndCropClipsToTheImage) {
    Image a = solid(8, 6, {0, 0, 255, 255});
    a.setPixel(5, 4, {255, 255, 255, 255});
    Image b = a;
    EXPECT_TRUE(a.sharesPixelsWith(b));
    // Writing to b gives it pixels of its own, which is why a still has its opaque corner below.
    b.setPixel(0, 0, {0, 0, 0, 0});
    EXPECT_FALSE(a.sharesPixelsWith(b));
    EXPECT_EQ(a.pixel(0, 0).a, 255);
    EXPECT_EQ(a.pixel(-1, 0), Pixel{}); // outside reads as transparent

    auto crop = a.cropped(4, 3, 10, 10); // clipped to 4 x 3
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->pixelWidth(), 4);
    EXPECT_EQ(crop->pixelHeight(), 3);
    EXPECT_EQ(crop->size(), (platform::gfx::Size{4, 3}));
    // Pixel (1, 1) of the crop is (5, 4) of the original, the one white pixel.
    EXPECT_EQ(crop->pixel(1, 1), (Pixel{255, 255, 255, 255}));
    // Column 8 is just past the right edge, and a 5 x 5 area from (-5, -5) ends where the image
    // begins. Neither holds a pixel, so there is no crop.
    EXPECT_FALSE(a.cropped(8, 0, 2, 2));
    EXPECT_FALSE(a.cropped(-5, -5, 5, 5));

    // The size in points is separate from the pixel count. Scaling from 8 x 6 to 16 x 12 pixels
    // keeps the 2 x 1.5 points.
    Image sized = a.withSize({2, 1.5});
    auto big = sized.scaled(16, 12);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size(), (platform::gfx::Size{2, 1.5}));
    EXPECT_EQ(big->pixel(1, 1), (Pixel{0, 0, 255, 255}));
    // The far corner must stay opaque blue: scaling may not fade the picture towards its edges.
    EXPECT_EQ(big->pixel(15, 11), (Pixel{0, 0, 255, 255}));
    EXPECT_FALSE(a.scaled(0, 4));
}
