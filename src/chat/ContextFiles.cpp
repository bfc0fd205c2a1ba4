#include "chat/ContextFiles.h"

#include "platform/JsonNumbers.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <limits>
#include <streambuf>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ContextFiles {

namespace {

// The SAX handler of `topLevelBool`: it follows the nesting depth, notes when
// the wanted key is met at the top level, and stops the parse (returns false)
// at that member's value, whatever its kind, or as soon as the root turns
// out not to be an object.
class TopLevelBool {
  public:
    explicit TopLevelBool(std::string_view key) : key_(key) {}

    std::optional<bool> found;

    bool null() { return scalar(); }
    bool boolean(bool value) {
        if (atKey_) found = value;
        return scalar();
    }
    bool number_integer(Json::number_integer_t) { return scalar(); }
    bool number_unsigned(Json::number_unsigned_t) { return scalar(); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return scalar(); }
    bool string(Json::string_t&) { return scalar(); }
    bool binary(Json::binary_t&) { return scalar(); }
    bool start_object(std::size_t) { return open(); }
    bool start_array(std::size_t) { return depth_ == 0 ? false : open(); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(Json::string_t& name) {
        atKey_ = depth_ == 1 && name == key_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  private:
    // A value outside any object or array is a root that is no object; the
    // value of the wanted key ends the read.
    bool scalar() { return depth_ > 0 && !atKey_; }
    bool open() {
        if (atKey_) return false;
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return depth_ > 0; // the root object closed without the key
    }

    std::string_view key_;
    std::size_t depth_ = 0;
    bool atKey_ = false;
};

template <class Input> std::optional<bool> scanTopLevel(Input&& input, std::string_view key) {
    TopLevelBool handler(key);
    try {
        Json::sax_parse(std::forward<Input>(input), &handler, nlohmann::json::input_format_t::json,
                        /*strict=*/false);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return handler.found;
}

// A read-only stream over an open file, refilled 64 KiB at a time.
class FileChunks : public std::streambuf {
  public:
    explicit FileChunks(int fd) : fd_(fd) {}

  protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return traits_type::eof(); // a read error ends the text like its end
            setg(buffer_, buffer_, buffer_ + n);
            return traits_type::to_int_type(*gptr());
        }
    }

  private:
    int fd_;
    char buffer_[65536];
};

// Whether the bytes of `key` occur anywhere in the file, read in chunks from
// its start; a chunk keeps the last bytes of the one before, so an
// occurrence that straddles two reads is found. A read error counts as found
// (the parse that follows then decides).
bool fileContains(int fd, std::string_view key) {
    std::string chunk(1 << 16, '\0');
    std::size_t kept = 0;
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, chunk.data() + kept, chunk.size() - kept, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return true;
        if (n == 0) return false;
        offset += n;
        const std::size_t filled = kept + static_cast<std::size_t>(n);
        if (contains(std::string_view(chunk.data(), filled), key)) return true;
        kept = std::min(filled, key.size() - 1);
        std::memmove(chunk.data(), chunk.data() + filled - kept, kept);
    }
}

} // namespace

std::optional<bool> topLevelBool(std::string_view text, std::string_view key) {
    if (key.empty() || !contains(text, key)) return std::nullopt;
    return scanTopLevel(text, key);
}

std::optional<bool> topLevelBoolOfFile(const std::string& path, std::string_view key) {
    // Non-blocking, so that a path naming a pipe cannot stall the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<bool> found;
    struct stat st;
    // Lexing JSON is some hundred times slower than a byte search: a file
    // that does not hold the key's bytes at all (the usual case: the member
    // is written only once the user changes the setting) is answered by the
    // search alone. Claude Code writes keys without escapes, so the bytes of
    // a present key are there.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !key.empty() && fileContains(fd, key)) {
        FileChunks chunks(fd);
        std::istream stream(&chunks);
        found = scanTopLevel(stream, key);
    }
    ::close(fd); // a failure to close is of no consequence to a reader
    return found;
}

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
    return value ? platform::jsonInteger<std::int64_t>(*value) : std::nullopt;
}

} // namespace ContextFiles
