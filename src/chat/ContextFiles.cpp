#include "chat/ContextFiles.h"

#include "platform/text/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace ContextFiles {

// Non-blocking, so that a path that names a pipe cannot stall the reader; it
// changes nothing for a regular file.
Tail::Tail(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}

Tail::~Tail() {
    if (fd_ >= 0) ::close(fd_); // a failure to close is of no consequence to a reader
}

std::uint64_t Tail::size() const {
    if (fd_ < 0) return 0;
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

std::optional<std::string> Tail::lastLines(std::uint64_t size, std::uint64_t window) const {
    if (fd_ < 0) return std::nullopt;
    const std::uint64_t offset = size > window ? size - window : 0;
    // One byte more in front when the window starts inside the file: the byte
    // that tells whether the window's first line is whole.
    const std::uint64_t start = offset > 0 ? offset - 1 : 0;
    std::uint64_t count = offset > 0 ? window + 1 : window;
    // The size was taken when the file was opened; a short file needs no
    // larger buffer (a size of 0 may mean the seek failed, so read the window).
    if (size > 0) count = std::min(count, size - start);
    if (start > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return std::nullopt;

    std::string bytes;
    bytes.resize(static_cast<std::size_t>(count));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n =
            ::pread(fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(start + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    if (bytes.empty()) return std::nullopt;
    if (offset == 0) return bytes;

    if (bytes.front() == '\n') return bytes.substr(1);
    const std::size_t firstBreak = bytes.find('\n');
    if (firstBreak == std::string::npos) return std::string();
    return bytes.substr(firstBreak + 1);
}

std::vector<std::string_view> lines(std::string_view block, std::size_t limit) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < block.size() && out.size() < limit) {
        std::size_t end = block.find('\n', start);
        if (end == std::string_view::npos) end = block.size();
        if (end > start) out.push_back(block.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool contains(std::string_view text, std::string_view marker) {
    if (marker.empty()) return true;
    return ::memmem(text.data(), text.size(), marker.data(), marker.size()) != nullptr;
}

std::optional<Json> parseObject(std::string_view line) {
    Json value;
    if (platform::text::isValidUtf8(line)) {
        value = Json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
    } else {
        const std::string valid = platform::text::validUtf8(line);
        value = Json::parse(valid.begin(), valid.end(), nullptr, /*allow_exceptions=*/false);
    }
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(std::string(key));
    return found == object.end() ? nullptr : &*found;
}

const Json* object(const Json& parent, std::string_view key) {
    const Json* value = member(parent, key);
    return value && value->is_object() ? value : nullptr;
}

std::optional<std::int64_t> integer(const Json* value) {
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    return std::nullopt;
}

} // namespace ContextFiles
