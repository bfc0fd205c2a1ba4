#pragma once
// The general pasteboard, and the picture representations it carries.
//
// The pasteboard holds items, each with data under type identifiers (UTIs:
// "public.png", "public.utf8-plain-text", ...). Every write of anyone,
// this process or another application, raises the change count, so a writer
// can tell whether its content is still there. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Image.h"

namespace platform::pasteboard {

using Data = std::vector<std::uint8_t>;

inline constexpr std::string_view pngType = "public.png";
inline constexpr std::string_view tiffType = "public.tiff";
inline constexpr std::string_view stringType = "public.utf8-plain-text";
inline constexpr std::string_view fileURLType = "public.file-url";
// The type a password manager adds to a copy it wants kept out of sight.
inline constexpr std::string_view concealedType = "org.nspasteboard.ConcealedType";
inline constexpr std::string_view imageType = "public.image";

// A file address read from the pasteboard is opened only when it names a
// regular file below this size.
inline constexpr std::uint64_t maxFileBytes = 20u * 1024 * 1024;

class Backend;

// A handle on the general pasteboard.
class Pasteboard {
  public:
    static Pasteboard general();

    std::int64_t changeCount() const;
    // The type identifiers of its items, in order, each once; none when the
    // pasteboard gives no type list.
    std::optional<std::vector<std::string>> types() const;
    // The plain text of the first item that has one; bytes that are not UTF-8
    // read as U+FFFD.
    std::optional<std::string> string() const;
    // The data of the first item that has the type.
    std::optional<Data> data(std::string_view type) const;
    // Empties it; returns the new change count.
    std::int64_t clearContents();
    // Empties it and declares the types of one new item, with no owner (their
    // data is set with setData); returns the new change count.
    std::int64_t declareTypes(const std::vector<std::string>& types);
    // Sets the data of a declared type (or of a new type on the item written
    // since the last clear); false when refused.
    bool setData(const Data& data, std::string_view type);
    bool setString(const std::string& text, std::string_view type = stringType);
    // The file addresses ("file://...") on it; with `conformingTo`, only those
    // whose file's content type conforms to it (for example "public.image").
    std::vector<std::string> fileURLs(std::optional<std::string_view> conformingTo = std::nullopt) const;
    // A picture made from its PNG or TIFF data, else none.
    std::optional<gfx::Image> image() const;

  private:
    explicit Pasteboard(std::shared_ptr<Backend> backend) : backend_(std::move(backend)) {}
    std::shared_ptr<Backend> backend_;
};

// --- picture representations ---------------------------------------------------

// The picture as TIFF data; none for an empty picture.
std::optional<Data> tiffRepresentation(const gfx::Image& image);
// PNG data made from TIFF data (a bitmap representation of it); none when the
// TIFF data cannot be read or written again as PNG.
std::optional<Data> pngFromTIFF(const Data& tiff);
// The picture in a file named by a file address. Refused (none, one log line)
// unless it is a regular file below maxFileBytes; the file is opened without
// blocking, so a pipe or a device never holds the caller; the decoder's own
// size limits apply.
std::optional<gfx::Image> imageFromFileURL(std::string_view fileURL);

// --- backend seam -------------------------------------------------------------

class Backend {
  public:
    virtual ~Backend() = default;
    virtual std::int64_t changeCount() = 0;
    virtual std::optional<std::vector<std::string>> types() = 0;
    virtual std::optional<Data> data(std::string_view type) = 0;
    virtual std::int64_t clearContents() = 0;
    virtual std::int64_t declareTypes(const std::vector<std::string>& types) = 0;
    virtual bool setData(const Data& data, std::string_view type) = 0;
    virtual std::vector<std::string> fileURLs(std::optional<std::string_view> conformingTo) = 0;
    virtual std::optional<gfx::Image> image() = 0;
    virtual std::optional<Data> tiffRepresentation(const gfx::Image& image) = 0;
    virtual std::optional<Data> pngFromTIFF(const Data& tiff) = 0;
};

std::shared_ptr<Backend> backend();
void setBackend(std::shared_ptr<Backend> backend);
// Provided by the platform's implementation (the simulated desktop here).
std::shared_ptr<Backend> makeDefaultBackend();

} // namespace platform::pasteboard
