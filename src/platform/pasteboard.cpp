#include "platform/pasteboard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/BackendSlot.h"
#include "platform/log.h"
#include "platform/text/Text.h"
#include "platform/text/Url.h"

namespace platform::pasteboard {

namespace {

using Slot = BackendSlot<Backend, makeDefaultBackend>;

// The local path a file address names, its escapes decoded to the exact bytes of the file's
// name (a name is looked up as it is spelt, whatever its normalisation); none for another
// scheme or host, a malformed escape, or an escaped NUL byte (the path would be cut there).
std::optional<std::string> localPath(std::string_view fileURL) {
    auto url = Url::parse(fileURL);
    if (!url || url->scheme() != "file") return std::nullopt;
    if (auto host = url->host(); host && !host->empty() && *host != "localhost") return std::nullopt;
    auto path = Url::percentDecodeBytes(url->encodedPath());
    if (!path || path->find('\0') != std::string::npos) return std::nullopt;
    if (path->empty() || path->front() != '/') return std::nullopt;
    return path;
}

} // namespace

std::shared_ptr<Backend> backend() {
    return Slot::get();
}

void setBackend(std::shared_ptr<Backend> b) {
    Slot::set(std::move(b));
}

Pasteboard Pasteboard::general() {
    return Pasteboard(backend());
}

std::int64_t Pasteboard::changeCount() const {
    return backend_->changeCount();
}

std::optional<std::vector<std::string>> Pasteboard::types() const {
    return backend_->types();
}

std::optional<std::string> Pasteboard::string() const {
    auto bytes = backend_->data(stringType);
    if (!bytes) return std::nullopt;
    // Another application's bytes: what is not UTF-8 reads as U+FFFD; the text is otherwise
    // kept as copied.
    return text::validUtf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::optional<Data> Pasteboard::data(std::string_view type) const {
    return backend_->data(type);
}

std::int64_t Pasteboard::clearContents() {
    return backend_->clearContents();
}

std::int64_t Pasteboard::declareTypes(const std::vector<std::string>& types) {
    return backend_->declareTypes(types);
}

bool Pasteboard::setData(const Data& data, std::string_view type) {
    return backend_->setData(data, type);
}

bool Pasteboard::setString(const std::string& text, std::string_view type) {
    return backend_->setData(Data(text.begin(), text.end()), type);
}

std::vector<std::string> Pasteboard::fileURLs(std::optional<std::string_view> conformingTo) const {
    return backend_->fileURLs(conformingTo);
}

std::optional<gfx::Image> Pasteboard::image() const {
    return backend_->image();
}

std::optional<Data> tiffRepresentation(const gfx::Image& image) {
    if (image.isEmpty()) return std::nullopt;
    return backend()->tiffRepresentation(image);
}

std::optional<Data> pngFromTIFF(const Data& tiff) {
    return backend()->pngFromTIFF(tiff);
}

std::optional<gfx::Image> imageFromFileURL(std::string_view fileURL) {
    auto path = localPath(fileURL);
    if (!path) {
        tileLog.log("picture file: %{public}s is not a local file address", std::string(fileURL));
        return std::nullopt;
    }
    // Opened without blocking, so a named pipe cannot hold the caller; only
    // a regular file is read.
    int fd = ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        tileLog.log("picture file: %{public}s cannot be opened", *path);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        tileLog.log("picture file: %{public}s is not a regular file", *path);
        return std::nullopt;
    }
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) >= maxFileBytes) {
        ::close(fd);
        tileLog.log("picture file: %{public}s is too large", *path);
        return std::nullopt;
    }
    Data bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
        // The file may grow while it is read: the limit holds for what is read.
        if (bytes.size() >= maxFileBytes) {
            ::close(fd);
            tileLog.log("picture file: %{public}s is too large", *path);
            return std::nullopt;
        }
    }
    ::close(fd);
    std::string why;
    auto image = gfx::Image::decode(bytes, &why);
    if (!image) tileLog.log("picture file: %{public}s does not decode: %{public}s", *path, why);
    return image;
}

} // namespace platform::pasteboard
