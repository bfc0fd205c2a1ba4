/*
 * Turns encoded picture bytes into premultiplied RGBA pixels, and edits, resamples and encodes
 * those pixels. Decoding runs in a fixed order: the input length is checked, the format is told
 * from the leading bytes, the size is read from the header and held against the cap, and then
 * gdk-pixbuf's loader for that one format decodes the data. Icon files take a detour in which one
 * entry is chosen and decoded by itself. Copies of an image share one pixel buffer, so writing
 * goes through a step that first gives the image a buffer of its own. PNG output comes from
 * libpng, which gathers it in memory before a file is opened.
 */
#include "platform/gfx/Image.h"

#include "platform/gfx/CairoBridge.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace platform::gfx {

namespace {

// Callers may pass no string, so each failure path can report its reason without testing the
// pointer itself.
void setWhy(std::string* why, const char* text) {
    if (why) *why = text;
}

// --- reading numbers from untrusted bytes ----------------------------------

struct Bytes {
    // A view that does not own its bytes: the caller's buffer has to outlive it. The number
    // readers below do no bounds check, so `has` must have covered their bytes first.
    std::span<const std::uint8_t> b;
    bool has(std::size_t offset, std::size_t count) const {
        // Compares by subtraction because offset + count could wrap round. With 10 bytes, offset 8
        // and count 4, the test is 4 <= 2, which fails; the first comparison keeps the subtraction
        // from going below zero.
        return offset <= b.size() && count <= b.size() - offset;
    }
    std::uint32_t be16(std::size_t o) const { return (b[o] << 8) | b[o + 1]; }
    std::uint32_t be32(std::size_t o) const {
        // The top bytes are widened to unsigned before the shift, since a byte of 0x80 or more
        // shifted left by 24 does not fit a signed int.
        return (std::uint32_t(b[o]) << 24) | (std::uint32_t(b[o + 1]) << 16) |
               (std::uint32_t(b[o + 2]) << 8) | b[o + 3];
    }
    std::uint32_t le16(std::size_t o) const { return b[o] | (b[o + 1] << 8); }
    std::uint32_t le24(std::size_t o) const {
        return b[o] | (b[o + 1] << 8) | (std::uint32_t(b[o + 2]) << 16);
    }
    std::uint32_t le32(std::size_t o) const {
        return b[o] | (b[o + 1] << 8) | (std::uint32_t(b[o + 2]) << 16) | (std::uint32_t(b[o + 3]) << 24);
    }
};

enum class Format { unknown, png, jpeg, gif, ico, bmp, webp };

// Tells the format from the leading bytes alone, checking the length before each comparison, so
// empty or very short input comes out as unknown. A match says nothing yet about the rest of the
// data.
Format sniff(const Bytes& in) {
    static const std::uint8_t pngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (in.has(0, 8) && std::memcmp(in.b.data(), pngMagic, 8) == 0) return Format::png;
    if (in.has(0, 3) && in.b[0] == 0xff && in.b[1] == 0xd8 && in.b[2] == 0xff) return Format::jpeg;
    if (in.has(0, 6) &&
        (std::memcmp(in.b.data(), "GIF87a", 6) == 0 || std::memcmp(in.b.data(), "GIF89a", 6) == 0))
        return Format::gif;
    // Icon files have no magic text: the test is a zero word, the type 1 and an entry count above
    // zero. decodeIco relies on this check for its first six bytes.
    if (in.has(0, 6) && in.le16(0) == 0 && in.le16(2) == 1 && in.le16(4) > 0) return Format::ico;
    if (in.has(0, 2) && in.b[0] == 'B' && in.b[1] == 'M') return Format::bmp;
    if (in.has(0, 12) && std::memcmp(in.b.data(), "RIFF", 4) == 0 &&
        std::memcmp(in.b.data() + 8, "WEBP", 4) == 0)
        return Format::webp;
    return Format::unknown;
}

struct Dimensions {
    // 64 bits wide, so that the formats that store a side less one, and the magnitude of the most
    // negative 32-bit height, fit without wrapping.
    std::uint64_t width = 0, height = 0;
};

// Whether a bitmap file's own fields agree with its length and with what
// bitmap files hold: a known header size, the header, colour table and pixel
// data inside the file, a usual depth. The system loader reserves memory for
// what these fields claim before it reads on.
bool bmpFieldsFit(const Bytes& in) {
    // The caller must already have made sure of the first 18 bytes, since the data offset and
    // header size are read before any length check here.
    static constexpr std::uint32_t headers[] = {12, 40, 52, 56, 64, 108, 124};
    const std::uint64_t size = in.b.size();
    const std::uint32_t offset = in.le32(10), header = in.le32(14);
    if (std::find(std::begin(headers), std::end(headers), header) == std::end(headers)) return false;
    // Passing this also covers the reads below: the shortest header left after the 12-byte one has
    // 40 bytes and so reaches byte 54, while the last field read ends at byte 50.
    if (offset > size || offset < 14 + header || !in.has(14, header)) return false;
    // The 12-byte header has no image size or colour count field, so there is nothing further to
    // compare.
    if (header == 12) return true;
    const std::uint32_t depth = in.le16(28), image = in.le32(34), colours = in.le32(46);
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;
    // The colour table takes four bytes an entry and must end before the pixel data: with a
    // 40-byte header and 256 colours, the data offset has to be at least 14 + 40 + 1024 = 1078.
    return image <= size && colours <= 256 && 14 + header + std::uint64_t(colours) * 4 <= offset;
}

// The picture size a file's header declares, read before anything is decoded.
std::optional<Dimensions> declaredSize(Format f, const Bytes& in) {
    // Gives none when the header is cut short or malformed. The sizes are returned as declared,
    // zero or huge ones included; holding them against the cap is left to decodeChecked.
    switch (f) {
    case Format::png:
        // The IHDR chunk always comes first.
        if (!in.has(12, 16) || std::memcmp(in.b.data() + 12, "IHDR", 4) != 0) return std::nullopt;
        return Dimensions{in.be32(16), in.be32(20)};
    case Format::gif:
        if (!in.has(6, 4)) return std::nullopt;
        return Dimensions{in.le16(6), in.le16(8)};
    case Format::bmp: {
        if (!in.has(14, 4)) return std::nullopt;
        std::uint32_t header = in.le32(14);
        if (!bmpFieldsFit(in)) return std::nullopt;
        // The 12-byte header stores its sides as 16-bit numbers, the later ones as signed 32-bit
        // numbers.
        if (header == 12) {
            if (!in.has(18, 4)) return std::nullopt;
            return Dimensions{in.le16(18), in.le16(20)};
        }
        if (!in.has(18, 8)) return std::nullopt;
        auto w = static_cast<std::int32_t>(in.le32(18)), h = static_cast<std::int32_t>(in.le32(22));
        // A negative height marks rows stored top to bottom, so the magnitude is what counts.
        // Negating in 64 bits keeps the most negative 32-bit value representable.
        auto mag = [](std::int32_t v) { return v < 0 ? std::uint64_t(-(std::int64_t)v) : std::uint64_t(v); };
        return Dimensions{mag(w), mag(h)};
    }
    case Format::jpeg: {
        // Walks the segments from just after the two-byte start marker until a frame header turns
        // up, which is the segment holding the picture size.
        std::size_t o = 2;
        while (in.has(o, 4)) {
            if (in.b[o] != 0xff) return std::nullopt;
            std::uint8_t marker = in.b[o + 1];
            if (marker == 0xff) { // fill byte
                ++o;
                continue;
            }
            // These markers stand alone without a length field, so only their own two bytes are
            // skipped.
            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
                o += 2;
                continue;
            }
            std::uint32_t length = in.be16(o + 2);
            // The length counts its own two bytes, so a smaller value is malformed.
            if (length < 2) return std::nullopt;
            // The three codes left out lie in the same range but do not start a frame: they mark
            // Huffman tables, a reserved extension and arithmetic coding conditions.
            bool frame =
                marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (frame) {
                if (!in.has(o + 5, 4)) return std::nullopt;
                // After the marker and length comes one byte of sample precision, then the height
                // and then the width, which is why the later offset is passed first.
                return Dimensions{in.be16(o + 7), in.be16(o + 5)};
            }
            if (marker == 0xda || marker == 0xd9) return std::nullopt; // scan data before any frame header
            // The marker's two bytes are not part of the length. A segment at 2 with length 16 is
            // followed by the next one at 2 + 2 + 16 = 20.
            o += 2 + length;
        }
        return std::nullopt;
    }
    case Format::webp: {
        if (!in.has(12, 8)) return std::nullopt;
        const char* chunk = reinterpret_cast<const char*>(in.b.data() + 12);
        // The first chunk's data starts after the 12-byte RIFF header and the 8-byte chunk header.
        // Each of the three chunk kinds keeps the size in a different place.
        std::size_t d = 20;
        if (std::memcmp(chunk, "VP8 ", 4) == 0 && in.has(d, 10))
            return Dimensions{in.le16(d + 6) & 0x3fffu, in.le16(d + 8) & 0x3fffu};
        if (std::memcmp(chunk, "VP8L", 4) == 0 && in.has(d, 5)) {
            // Skips the signature byte; the width less one is in the low 14 bits and the height
            // less one in the next 14. A stored 99 thus means 100 pixels.
            std::uint32_t bits = in.le32(d + 1);
            return Dimensions{(bits & 0x3fffu) + 1, ((bits >> 14) & 0x3fffu) + 1};
        }
        if (std::memcmp(chunk, "VP8X", 4) == 0 && in.has(d, 10))
            return Dimensions{std::uint64_t(in.le24(d + 4)) + 1, std::uint64_t(in.le24(d + 7)) + 1};
        return std::nullopt;
    }
    case Format::ico:
    case Format::unknown:
        break;
    }
    return std::nullopt;
}

bool withinCap(const Dimensions& d) {
    // Fails for zero sides as well as for sides that are too large; decodeChecked tells the two
    // apart for its message.
    return d.width >= 1 && d.height >= 1 && d.width <= std::uint64_t(Image::maxSide) &&
           d.height <= std::uint64_t(Image::maxSide);
}

// --- gdk-pixbuf ---------------------------------------------------------------

std::optional<Image> fromPixbuf(GdkPixbuf* pixbuf) {
    // The pixel loop assumes 8-bit RGB with or without an alpha byte, so other layouts are turned
    // away before any pixel is read. The pixbuf stays the caller's to release.
    if (!pixbuf || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
        return std::nullopt;
    int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    if ((alpha && channels != 4) || (!alpha && channels != 3)) return std::nullopt;
    auto out = Image::bitmap(w, h);
    if (!out) return std::nullopt;
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    std::uint8_t* dst = out->mutableData();
    for (int y = 0; y < h; ++y) {
        // The source rows may be padded, so each row starts from the pixbuf's own stride, while
        // the destination rows are packed.
        const guchar* in = src + static_cast<std::size_t>(y) * stride;
        std::uint8_t* o = dst + static_cast<std::size_t>(y) * out->bytesPerRow();
        for (int x = 0; x < w; ++x, in += channels, o += 4) {
            unsigned a = alpha ? in[3] : 255;
            // Premultiplies and rounds to the nearest value: 200 at alpha 128 gives (25600 + 127)
            // / 255 = 100. At alpha 255 the colour comes out unchanged.
            o[0] = static_cast<std::uint8_t>((in[0] * a + 127) / 255);
            o[1] = static_cast<std::uint8_t>((in[1] * a + 127) / 255);
            o[2] = static_cast<std::uint8_t>((in[2] * a + 127) / 255);
            o[3] = static_cast<std::uint8_t>(a);
        }
    }
    return out;
}

// Decodes with the loader of one named format only, so that bytes claiming
// to be a raster picture never reach another format's loader.
std::optional<Image> loadWith(const char* type, std::span<const std::uint8_t> bytes, std::string* why) {
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, &error);
    if (!loader) {
        if (error) g_error_free(error);
        setWhy(why, "no loader for this picture format");
        return std::nullopt;
    }
    bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error);
    if (error) g_clear_error(&error);
    // The loader is closed even after a failed write, since it must be closed before its last
    // reference goes. Closing also finishes the decoding, so a picture counts only when both steps
    // succeeded.
    bool closed = gdk_pixbuf_loader_close(loader, &error);
    if (error) g_clear_error(&error);
    std::optional<Image> out;
    if (ok && closed) {
        GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader); // owned by the loader
        // The size is tested again on the decoded picture, because the earlier check went by what
        // the header declared.
        if (pixbuf && gdk_pixbuf_get_width(pixbuf) <= Image::maxSide &&
            gdk_pixbuf_get_height(pixbuf) <= Image::maxSide) {
            // Turns the picture according to the orientation stored with it. The result is a
            // reference of its own and is released below, whereas `pixbuf` goes with the loader;
            // the pixels must be copied out before either is released.
            GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(pixbuf);
            out = fromPixbuf(upright ? upright : pixbuf);
            if (upright) g_object_unref(upright);
        }
    }
    g_object_unref(loader);
    if (!out) setWhy(why, "the picture data does not decode");
    return out;
}

// Declared ahead because the two functions call each other: decodeIco hands a PNG entry back here.
// That goes one level deep, as the format passed is then PNG and not an icon.
std::optional<Image> decodeChecked(Format f, std::span<const std::uint8_t> bytes, std::string* why);

// An icon file: its largest entry (then the deepest), PNG-compressed or a bitmap.
std::optional<Image> decodeIco(const Bytes& in, std::string* why) {
    // The directory is six bytes of header followed by 16 bytes for each entry, and it must be
    // complete before any entry is looked at.
    std::size_t count = in.le16(4);
    if (!in.has(6, count * 16)) {
        setWhy(why, "the icon directory is truncated");
        return std::nullopt;
    }
    std::optional<std::size_t> best;
    std::uint64_t bestArea = 0;
    std::uint32_t bestDepth = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t e = 6 + 16 * i;
        std::uint32_t size = in.le32(e + 8), offset = in.le32(e + 12);
        // Entries that are empty or point outside the file are passed over, so one bad entry does
        // not spoil the others.
        if (size == 0 || !in.has(offset, size)) continue;
        // A side is stored in one byte, where 0 stands for 256.
        std::uint64_t w = in.b[e] ? in.b[e] : 256, h = in.b[e + 1] ? in.b[e + 1] : 256;
        std::uint32_t depth = in.le16(e + 6);
        // Area decides first and depth breaks a tie: of 48×48 at 8 bits and 48×48 at 32 bits the
        // second wins. When both are equal the earlier entry stays.
        if (!best || w * h > bestArea || (w * h == bestArea && depth > bestDepth)) {
            best = i;
            bestArea = w * h;
            bestDepth = depth;
        }
    }
    if (!best) {
        setWhy(why, "the icon has no readable entry");
        return std::nullopt;
    }
    std::size_t e = 6 + 16 * *best;
    std::uint32_t size = in.le32(e + 8), offset = in.le32(e + 12);
    auto entry = in.b.subspan(offset, size);
    Bytes data{entry};
    if (sniff(data) == Format::png) return decodeChecked(Format::png, entry, why);
    // A bitmap entry: its header gives the width and twice the height (colours and mask).
    if (!data.has(0, 12)) {
        setWhy(why, "the icon entry is truncated");
        return std::nullopt;
    }
    std::int64_t w = static_cast<std::int32_t>(data.le32(4)), h = static_cast<std::int32_t>(data.le32(8));
    // Negated after widening to 64 bits, so the most negative 32-bit height has a magnitude too. A
    // 32×32 icon declares a height of 64, hence the halving in the test below.
    if (h < 0) h = -h;
    if (w <= 0 || h == 0 || w > Image::maxSide || h / 2 > Image::maxSide) {
        setWhy(why, "the picture is larger than allowed");
        return std::nullopt;
    }
    // Hand the one entry to the icon loader as an icon file of its own.
    std::vector<std::uint8_t> single(22 + entry.size());
    std::memcpy(single.data(), in.b.data(), 4);
    single[4] = 1;
    single[5] = 0;
    // Copies the directory entry up to its last field, the data offset. The size field stays true
    // because the data is copied whole.
    std::memcpy(single.data() + 6, in.b.data() + e, 12);
    // The offset, low byte first, now points just behind the new directory.
    single[18] = 22, single[19] = 0, single[20] = 0, single[21] = 0;
    std::memcpy(single.data() + 22, entry.data(), entry.size());
    return loadWith("ico", single, why);
}

std::optional<Image> decodeChecked(Format f, std::span<const std::uint8_t> bytes, std::string* why) {
    // Each format passes through here before a loader sees it, so the size cap is applied ahead of
    // decoding. Icons branch off first, because their sizes belong to the entries and decodeIco
    // checks the chosen one.
    Bytes in{bytes};
    if (f == Format::ico) return decodeIco(in, why);
    auto size = declaredSize(f, in);
    if (!size) {
        setWhy(why, "the picture header cannot be read");
        return std::nullopt;
    }
    if (!withinCap(*size)) {
        setWhy(why, size->width == 0 || size->height == 0 ? "the picture has no pixels"
                                                          : "the picture is larger than allowed");
        return std::nullopt;
    }
    switch (f) {
    case Format::png:
        return loadWith("png", bytes, why);
    case Format::jpeg:
        return loadWith("jpeg", bytes, why);
    case Format::gif:
        return loadWith("gif", bytes, why);
    case Format::bmp:
        return loadWith("bmp", bytes, why);
    case Format::webp:
        return loadWith("webp", bytes, why);
    default:
        break;
    }
    setWhy(why, "the data is no picture format that is read here");
    return std::nullopt;
}

} // namespace

std::optional<Image> Image::bitmap(int pixelWidth, int pixelHeight) {
    if (pixelWidth < 1 || pixelHeight < 1 || pixelWidth > maxSide || pixelHeight > maxSide)
        return std::nullopt;
    Image out;
    out.width_ = pixelWidth;
    out.height_ = pixelHeight;
    out.size_ = {double(pixelWidth), double(pixelHeight)};
    // The multiplication is done in size_t. Zero bytes are transparent black, which is also valid
    // as premultiplied colour.
    out.pixels_ = std::make_shared<std::vector<std::uint8_t>>(std::size_t(pixelWidth) * pixelHeight * 4, 0);
    return out;
}

std::optional<Image> Image::fromRGBA(int pixelWidth, int pixelHeight, std::vector<std::uint8_t> rgba) {
    if (pixelWidth < 1 || pixelHeight < 1 || pixelWidth > maxSide || pixelHeight > maxSide)
        return std::nullopt;
    // The length must match exactly. Whether the colours really are premultiplied is not checked;
    // pngRow clamps for the case that one exceeds its alpha.
    if (rgba.size() != std::size_t(pixelWidth) * pixelHeight * 4) return std::nullopt;
    Image out;
    out.width_ = pixelWidth;
    out.height_ = pixelHeight;
    out.size_ = {double(pixelWidth), double(pixelHeight)};
    out.pixels_ = std::make_shared<std::vector<std::uint8_t>>(std::move(rgba));
    return out;
}

std::optional<Image> Image::decode(std::span<const std::uint8_t> bytes, std::string* why) {
    if (bytes.size() > maxEncodedBytes) {
        setWhy(why, "the picture data is larger than allowed");
        return std::nullopt;
    }
    Format f = sniff(Bytes{bytes});
    if (f == Format::unknown) {
        setWhy(why, "the data is no picture format that is read here");
        return std::nullopt;
    }
    return decodeChecked(f, bytes, why);
}

std::optional<Image> Image::read(const std::string& path, std::string* why) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        setWhy(why, "the file cannot be opened");
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    while (file) {
        file.read(chunk, sizeof chunk);
        // The last read usually comes up short and sets the stream's fail state, yet its bytes
        // count: gcount tells how many arrived, and the loop ends after they are added.
        std::size_t n = static_cast<std::size_t>(file.gcount());
        // Tested before the bytes are added, so the buffer does not grow past the limit, however
        // long the file is.
        if (bytes.size() + n > maxEncodedBytes) {
            setWhy(why, "the picture data is larger than allowed");
            return std::nullopt;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // Reaching the end of the file also ends the loop; `bad` singles out a real read error, so
    // that a partly read file is not decoded.
    if (file.bad()) {
        setWhy(why, "the file cannot be read");
        return std::nullopt;
    }
    return decode(bytes, why);
}

Image::Pixel Image::pixel(int x, int y) const {
    // An empty image has sides of 0, so this test also returns before the missing pixel buffer
    // would be used.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const std::uint8_t* p = pixels_->data() + (std::size_t(y) * width_ + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Image::setPixel(int x, int y, Pixel px) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = mutableData() + (std::size_t(y) * width_ + x) * 4;
    p[0] = px.r, p[1] = px.g, p[2] = px.b, p[3] = px.a;
}

std::uint8_t* Image::mutableData() {
    if (!pixels_) return nullptr;
    // Copies the buffer when another image holds it too. A pointer obtained here should not be
    // written through once the image has been copied, as the copy would then show the change; ask
    // again instead.
    if (pixels_.use_count() > 1) pixels_ = std::make_shared<std::vector<std::uint8_t>>(*pixels_);
    return pixels_->data();
}

std::optional<Image> Image::cropped(int x, int y, int width, int height) const {
    if (isEmpty() || width <= 0 || height <= 0) return std::nullopt;
    // Works in 64 bits because x + width may exceed an int. For an image 10 wide, x = -3 and width
    // = 5 leave columns 0 to 2, end excluded, so the result is two pixels wide.
    std::int64_t x0 = std::max<std::int64_t>(x, 0), y0 = std::max<std::int64_t>(y, 0);
    std::int64_t x1 = std::min<std::int64_t>(std::int64_t(x) + width, width_);
    std::int64_t y1 = std::min<std::int64_t>(std::int64_t(y) + height, height_);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    auto out = bitmap(int(x1 - x0), int(y1 - y0));
    if (!out) return std::nullopt;
    std::uint8_t* dst = out->mutableData();
    for (std::int64_t row = y0; row < y1; ++row)
        std::memcpy(dst + std::size_t(row - y0) * out->bytesPerRow(),
                    data() + (std::size_t(row) * width_ + x0) * 4, out->bytesPerRow());
    return out;
}

std::optional<Image> Image::scaled(int pixelWidth, int pixelHeight) const {
    if (isEmpty()) return std::nullopt;
    auto src = cairo::surfaceOf(*this);
    auto dst = cairo::newSurface(pixelWidth, pixelHeight);
    if (!src || !dst) return std::nullopt;
    cairo::ContextPtr cr(cairo_create(dst.get()));
    cairo_scale(cr.get(), double(pixelWidth) / width_, double(pixelHeight) / height_);
    cairo_set_source_surface(cr.get(), src.get(), 0, 0);
    // The filter and extend mode belong to the pattern that setting the source has just created,
    // so they must come after it.
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
    // Repeats the edge pixels outward; otherwise samples taken past the border would be
    // transparent and fade the edges. The source operator then replaces the target's pixels rather
    // than blending with them.
    cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    return cairo::imageOf(dst.get(), size_);
}

namespace {

// What libpng writes, gathered in memory.
void appendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void flushPng(png_structp) {}
void pngFailed(png_structp png, png_const_charp) {
    // libpng requires its error handler not to return, so this jumps to the point set in
    // encodePng.
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// One row of premultiplied RGBA as PNG wants it: RGB when the picture is opaque, else straight
// (unpremultiplied) RGBA, rounded as the inverse of premultiplying.
void pngRow(const std::uint8_t* in, int width, bool opaque, std::uint8_t* out) {
    for (int x = 0; x < width; ++x, in += 4) {
        if (opaque) {
            out[0] = in[0], out[1] = in[1], out[2] = in[2];
            out += 3;
            continue;
        }
        const unsigned a = in[3];
        for (int c = 0; c < 3; ++c)
            out[c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (in[c] * 255u + a / 2) / a));
        out[3] = static_cast<std::uint8_t>(a);
        out += 4;
    }
}

// Encodes with libpng into `out`; false when libpng gives up. Nothing with a destructor is made
// between its error jump's setting and a jump back (`row` and `out` belong to the caller).
bool encodePng(const std::uint8_t* pixels, int width, int height, bool opaque, std::uint8_t* row,
               std::vector<std::uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // A failure in any later libpng call comes back here with a nonzero result, and the structures
    // are freed in this one place. `png` and `info` are not reassigned after this point, so their
    // values hold after the jump.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, out, appendPng, flushPng);
    // Screen pictures are flat colour and long runs: unfiltered rows at zlib's usual level come out
    // as small as adaptive filtering gives, in less than half the time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        pngRow(pixels + static_cast<std::size_t>(y) * stride, width, opaque, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::optional<std::vector<std::uint8_t>> Image::pngData() const {
    if (isEmpty() || !pixels_) return std::nullopt;
    const std::uint8_t* pixels = data();
    bool opaque = true;
    // Looks at the alpha bytes alone and stops at the first that is not 255. An opaque picture is
    // written without alpha, which takes three bytes a pixel instead of four.
    for (std::size_t i = 3; i < pixels_->size() && opaque; i += 4)
        opaque = pixels[i] == 255;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width_) * (opaque ? 3 : 4));
    std::vector<std::uint8_t> out;
    if (!encodePng(pixels, width_, height_, opaque, row.data(), &out)) return std::nullopt;
    return out;
}

bool Image::writePNG(const std::string& path) const {
    // Encoding comes before opening, since opening truncates: if encoding fails, an existing file
    // keeps its contents.
    auto png = pngData();
    if (!png) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    // Flushing first lets a write error that was still buffered show up in the result.
    return static_cast<bool>(file.flush());
}

bool Image::operator==(const Image& other) const {
    if (width_ != other.width_ || height_ != other.height_ || !(size_ == other.size_)) return false;
    // Shared storage, or none on either side, settles the matter without comparing bytes.
    if (pixels_ == other.pixels_) return true;
    if (!pixels_ || !other.pixels_) return false;
    return *pixels_ == *other.pixels_;
}

} // namespace platform::gfx
