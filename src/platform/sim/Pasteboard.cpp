// The simulated general pasteboard, and the picture representations of the
// platform's image classes (TIFF through gdk-pixbuf's TIFF loader and saver).

#include "platform/sim/Pasteboard.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cctype>

#include "platform/text/Url.h"

namespace platform::sim {

namespace {

// Holds a list of items, each a list of typed entries, and converts pictures between the
// platform's image class, TIFF and PNG. The copy methods replace the whole contents as another
// application would, while declareTypes and setData fill them in two steps. An entry may be
// declared without data: types then lists it, but data passes over it. One mutex guards the items,
// the change count and the failure switch; changes are counted by bumpLocked, called with the
// mutex held. Picture conversion runs outside the lock.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string fileURLOf(const std::string& path) {
    std::string out = "file://";
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string segment =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        out += Url::encodePathSegment(segment);
        if (slash == std::string::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

} // namespace

void Pasteboard::copyText(const std::string& text, const std::vector<std::string>& alsoTypes) {
    std::lock_guard lock(mutex_);
    items_.clear();
    Item item{{std::string(pasteboard::stringType), pasteboard::Data(text.begin(), text.end())}};
    // These types carry empty data rather than none, so data returns an empty value for them and
    // not nullopt.
    for (const auto& t : alsoTypes)
        item.push_back({t, pasteboard::Data()});
    items_.push_back(std::move(item));
    bumpLocked();
}

void Pasteboard::copyFiles(const std::vector<std::string>& paths) {
    std::lock_guard lock(mutex_);
    items_.clear();
    for (const auto& path : paths) {
        std::string url = fileURLOf(path);
        // Without a slash the search gives npos, and adding 1 wraps to 0, so the whole path is the
        // name.
        std::string name = path.substr(path.find_last_of('/') + 1);
        items_.push_back({{std::string(pasteboard::fileURLType), pasteboard::Data(url.begin(), url.end())},
                          {std::string(pasteboard::stringType), pasteboard::Data(name.begin(), name.end())}});
    }
    // Counted once for the whole set of files, and also when the list is empty, since the old
    // contents are gone either way.
    bumpLocked();
}

void Pasteboard::copyData(std::string_view type, const pasteboard::Data& data) {
    std::lock_guard lock(mutex_);
    items_.clear();
    items_.push_back({{std::string(type), data}});
    bumpLocked();
}

void Pasteboard::setPNGConversionFails(bool fails) {
    std::lock_guard lock(mutex_);
    pngFails_ = fails;
}

std::int64_t Pasteboard::changeCount() {
    std::lock_guard lock(mutex_);
    return changeCount_;
}

// Each type is named once, in the order first met across all items, including types declared
// without data.
std::optional<std::vector<std::string>> Pasteboard::types() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& item : items_)
        for (const auto& e : item)
            if (std::find(out.begin(), out.end(), e.type) == out.end()) out.push_back(e.type);
    return out;
}

std::optional<pasteboard::Data> Pasteboard::data(std::string_view type) {
    std::lock_guard lock(mutex_);
    for (const auto& item : items_)
        for (const auto& e : item)
            if (e.type == type && e.data) return e.data;
    return std::nullopt;
}

std::int64_t Pasteboard::clearContents() {
    std::lock_guard lock(mutex_);
    items_.clear();
    return bumpLocked();
}

// Starts one item whose entries have no data yet; setData fills them later. A type named twice
// gets one entry, because setData would fill only the first.
std::int64_t Pasteboard::declareTypes(const std::vector<std::string>& types) {
    std::lock_guard lock(mutex_);
    items_.clear();
    Item item;
    for (const auto& t : types)
        if (std::none_of(item.begin(), item.end(), [&](const Entry& e) { return e.type == t; }))
            item.push_back({t, std::nullopt});
    items_.push_back(std::move(item));
    return bumpLocked();
}

bool Pasteboard::setData(const pasteboard::Data& data, std::string_view type) {
    std::lock_guard lock(mutex_);
    // Data can be set without declaring a type first. It goes to the last item, replacing the
    // entry of that type or adding one, so after copyFiles with three files it lands on the third.
    if (items_.empty()) items_.emplace_back();
    Item& item = items_.back();
    auto it = std::find_if(item.begin(), item.end(), [&](const Entry& e) { return e.type == type; });
    if (it != item.end())
        it->data = data;
    else
        item.push_back({std::string(type), data});
    bumpLocked();
    return true;
}

std::vector<std::string> Pasteboard::fileURLs(std::optional<std::string_view> conformingTo) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& item : items_)
        for (const auto& e : item) {
            if (e.type != pasteboard::fileURLType || !e.data) continue;
            std::string url(e.data->begin(), e.data->end());
            if (conformingTo) {
                // The URL is parsed only for the filter; without one, entries are returned as
                // stored. With a filter, a URL that does not parse is left out.
                auto parsed = Url::parse(url);
                if (!parsed || !conforms(parsed->path(), *conformingTo)) continue;
            }
            out.push_back(std::move(url));
        }
    return out;
}

std::optional<gfx::Image> Pasteboard::image() {
    // A PNG that fails to decode falls through to the TIFF. No lock is taken here because data
    // takes it by itself, so decoding does not hold up other callers.
    if (auto png = data(pasteboard::pngType))
        if (auto image = gfx::Image::decode(*png)) return image;
    if (auto tiff = data(pasteboard::tiffType)) return decodeTIFF(*tiff);
    return std::nullopt;
}

std::optional<pasteboard::Data> Pasteboard::tiffRepresentation(const gfx::Image& image) {
    if (image.isEmpty()) return std::nullopt;
    int w = image.pixelWidth(), h = image.pixelHeight();
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);
    if (!pixbuf) return std::nullopt;
    guchar* dst = gdk_pixbuf_get_pixels(pixbuf);
    // Rows may be padded, so each row starts at a multiple of the stride and not of 4 * w.
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = image.data() + static_cast<std::size_t>(y) * image.bytesPerRow();
        guchar* out = dst + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < w; ++x, in += 4, out += 4) {
            // Dividing by alpha with half of it added rounds to nearest: colour 64 at alpha 128
            // gives (64 * 255 + 64) / 128 = 128. Alpha 0 has no colour to recover and must not be
            // divided by, and the cap at 255 catches a colour above its alpha.
            unsigned a = in[3];
            // Stored premultiplied; TIFF carries straight colour here.
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<guchar>(a ? std::min(255u, (in[c] * 255u + a / 2) / a) : 0);
            out[3] = static_cast<guchar>(a);
        }
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    gboolean ok = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "tiff", &error, nullptr);
    g_object_unref(pixbuf);
    if (error) g_error_free(error);
    if (!ok || !buffer) return std::nullopt;
    pasteboard::Data out(reinterpret_cast<std::uint8_t*>(buffer),
                         reinterpret_cast<std::uint8_t*>(buffer) + size);
    // The saver allocated the buffer with GLib, so it is released the same way, after the copy.
    g_free(buffer);
    return out;
}

std::optional<pasteboard::Data> Pasteboard::pngFromTIFF(const pasteboard::Data& tiff) {
    {
        // The lock covers only reading the switch and ends before the conversion.
        std::lock_guard lock(mutex_);
        if (pngFails_) return std::nullopt;
    }
    auto image = decodeTIFF(tiff);
    if (!image) return std::nullopt;
    return image->pngData();
}

std::optional<gfx::Image> Pasteboard::decodeTIFF(const pasteboard::Data& tiff) {
    // Eight bytes is the length of a TIFF header, so the byte tests below stay in range. Both byte
    // orders are accepted, with 42 stored low byte first after "II" and high byte first after
    // "MM".
    if (tiff.size() < 8 || tiff.size() > gfx::Image::maxEncodedBytes) return std::nullopt;
    bool le = tiff[0] == 'I' && tiff[1] == 'I' && tiff[2] == 42 && tiff[3] == 0;
    bool be = tiff[0] == 'M' && tiff[1] == 'M' && tiff[2] == 0 && tiff[3] == 42;
    if (!le && !be) return std::nullopt;
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("tiff", &error);
    if (!loader) {
        if (error) g_error_free(error);
        return std::nullopt;
    }
    // Refuse pictures larger than the decoder allows before pixels are made.
    g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, int w, int h, gpointer) {
                         if (w > gfx::Image::maxSide || h > gfx::Image::maxSide)
                             gdk_pixbuf_loader_set_size(l, 1, 1);
                     }),
                     nullptr);
    bool ok = gdk_pixbuf_loader_write(loader, tiff.data(), tiff.size(), &error);
    // GLib expects the error pointer to be null on the next call, so it is cleared and reset
    // between writing and closing. The loader is closed even after a failed write, as it must be
    // before it is released.
    if (error) g_clear_error(&error);
    bool closed = gdk_pixbuf_loader_close(loader, &error);
    if (error) g_clear_error(&error);
    std::optional<gfx::Image> out;
    // The loader owns this pixbuf, so the loader may be released only after the pixels have been
    // copied.
    GdkPixbuf* pixbuf = ok && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf && gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
        gdk_pixbuf_get_bits_per_sample(pixbuf) == 8) {
        int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
        int channels = gdk_pixbuf_get_n_channels(pixbuf);
        bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
        auto image = gfx::Image::bitmap(w, h);
        if (image && (channels == 4 || channels == 3)) {
            const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
            int stride = gdk_pixbuf_get_rowstride(pixbuf);
            std::uint8_t* dst = image->mutableData();
            for (int y = 0; y < h; ++y) {
                const guchar* in = src + static_cast<std::size_t>(y) * stride;
                std::uint8_t* o = dst + static_cast<std::size_t>(y) * image->bytesPerRow();
                // The TIFF loader reads through libtiff's RGBA interface,
                // which hands out premultiplied colour already.
                for (int x = 0; x < w; ++x, in += channels, o += 4) {
                    // Without an alpha channel the pixel is opaque. The minimum keeps the rule of
                    // premultiplied colour that no channel exceeds alpha: 200 at alpha 128 is
                    // stored as 128.
                    unsigned a = alpha ? in[3] : 255;
                    for (int c = 0; c < 3; ++c)
                        o[c] = static_cast<std::uint8_t>(std::min<unsigned>(in[c], a));
                    o[3] = static_cast<std::uint8_t>(a);
                }
            }
            out = std::move(image);
        }
    }
    g_object_unref(loader);
    return out;
}

bool Pasteboard::conforms(std::string_view path, std::string_view type) {
    auto dot = path.find_last_of('.');
    auto slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder, so "/a.b/c" has no extension and conforms
    // to nothing, not even "public.data".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
    std::string ext = lower(path.substr(dot + 1));
    struct Kind {
        const char* ext;
        const char* type;
    };
    // Every row counts as a picture, because a match also conforms to the general image type; an
    // extension that is not a picture must not be added here. Unlisted extensions conform to
    // "public.data" only.
    static constexpr Kind kinds[] = {
        {"png", "public.png"},         {"jpg", "public.jpeg"},     {"jpeg", "public.jpeg"},
        {"gif", "com.compuserve.gif"}, {"tif", "public.tiff"},     {"tiff", "public.tiff"},
        {"bmp", "com.microsoft.bmp"},  {"heic", "public.heic"},    {"webp", "org.webmproject.webp"},
        {"ico", "com.microsoft.ico"},  {"icns", "com.apple.icns"},
    };
    for (const auto& k : kinds)
        if (ext == k.ext) return type == k.type || type == pasteboard::imageType || type == "public.data";
    return type == "public.data" && !ext.empty();
}

} // namespace platform::sim
