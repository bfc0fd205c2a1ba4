#include "platform/defaults.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/JsonNumbers.h"
#include "platform/JsonScan.h"
#include "platform/log.h"
#include "platform/text/Text.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace platform {

// --- values ----------------------------------------------------------------------

DefaultsValue DefaultsValue::boolean(bool value) {
    return {Kind::boolean, value};
}
DefaultsValue DefaultsValue::integer(std::int64_t value) {
    return {Kind::integer, value};
}
DefaultsValue DefaultsValue::real(double value) {
    return {Kind::real, value};
}
DefaultsValue DefaultsValue::string(std::string value) {
    return {Kind::string, std::move(value)};
}
DefaultsValue DefaultsValue::data(std::string bytes) {
    return {Kind::data, std::move(bytes)};
}
DefaultsValue DefaultsValue::date(Date value) {
    return {Kind::date, value};
}
DefaultsValue DefaultsValue::strings(std::vector<std::string> value) {
    return {Kind::strings, std::move(value)};
}
DefaultsValue DefaultsValue::dictionary(Dictionary value) {
    return {Kind::dictionary, std::make_shared<const Dictionary>(std::move(value))};
}

std::optional<bool> DefaultsValue::asBool() const {
    if (kind_ != Kind::boolean) return std::nullopt;
    return std::get<bool>(storage_);
}

std::optional<std::int64_t> DefaultsValue::asInteger() const {
    if (kind_ == Kind::integer) return std::get<std::int64_t>(storage_);
    if (kind_ != Kind::real) return std::nullopt;
    const double d = std::trunc(std::get<double>(storage_));
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(d) || d >= limit || d < -limit) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

std::optional<double> DefaultsValue::asDouble() const {
    if (kind_ == Kind::real) return std::get<double>(storage_);
    if (kind_ == Kind::integer) return static_cast<double>(std::get<std::int64_t>(storage_));
    return std::nullopt;
}

std::optional<std::string> DefaultsValue::asString() const {
    if (kind_ != Kind::string) return std::nullopt;
    return std::get<std::string>(storage_);
}

std::optional<std::string> DefaultsValue::asData() const {
    if (kind_ != Kind::data) return std::nullopt;
    return std::get<std::string>(storage_);
}

std::optional<Date> DefaultsValue::asDate() const {
    if (kind_ != Kind::date) return std::nullopt;
    return std::get<double>(storage_);
}

std::optional<std::vector<std::string>> DefaultsValue::asStrings() const {
    if (kind_ != Kind::strings) return std::nullopt;
    return std::get<std::vector<std::string>>(storage_);
}

std::optional<DefaultsValue::Dictionary> DefaultsValue::asDictionary() const {
    if (kind_ != Kind::dictionary) return std::nullopt;
    return *std::get<std::shared_ptr<const Dictionary>>(storage_);
}

const DefaultsValue::Dictionary* DefaultsValue::dictionaryView() const {
    if (kind_ != Kind::dictionary) return nullptr;
    return std::get<std::shared_ptr<const Dictionary>>(storage_).get();
}

bool DefaultsValue::operator==(const DefaultsValue& other) const {
    if (kind_ != other.kind_) return false;
    if (kind_ == Kind::dictionary)
        return *std::get<std::shared_ptr<const Dictionary>>(storage_) ==
               *std::get<std::shared_ptr<const Dictionary>>(other.storage_);
    return storage_ == other.storage_;
}

// --- the file form -----------------------------------------------------------------

namespace {

constexpr std::string_view standardFileName = "defaults.json";
// Deeper nesting than this is not something this store writes; such a file is
// treated as unreadable rather than walked recursively.
constexpr int maxDepth = 200;

constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n =
            (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) | std::uint8_t(bytes[i + 2]);
        out += base64Alphabet[(n >> 18) & 63];
        out += base64Alphabet[(n >> 12) & 63];
        out += base64Alphabet[(n >> 6) & 63];
        out += base64Alphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t n = std::uint8_t(bytes[i]) << 16;
        if (rest == 2) n |= std::uint8_t(bytes[i + 1]) << 8;
        out += base64Alphabet[(n >> 18) & 63];
        out += base64Alphabet[(n >> 12) & 63];
        out += rest == 2 ? base64Alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Strict: the canonical padded form only.
std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::array<int, 256> value;
    value.fill(-1);
    for (int i = 0; i < 64; ++i)
        value[std::uint8_t(base64Alphabet[i])] = i;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        if (pad == 1 && text[i + 2] == '=') return std::nullopt;
        std::uint32_t n = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int v = 0;
            if (k >= 4 - pad) {
                if (c != '=') return std::nullopt;
            } else {
                v = value[std::uint8_t(c)];
                if (v < 0) return std::nullopt;
            }
            n = (n << 6) | std::uint32_t(v);
        }
        out += char((n >> 16) & 0xFF);
        if (pad < 2) out += char((n >> 8) & 0xFF);
        if (pad < 1) out += char(n & 0xFF);
    }
    return out;
}

json tagged(std::string_view type, json value) {
    json out = json::object();
    out["type"] = type;
    out["value"] = std::move(value);
    return out;
}

json nonFinite(double d) {
    return std::isnan(d) ? json("nan") : json(d > 0 ? "inf" : "-inf");
}

std::optional<double> nonFiniteFrom(const json& j) {
    if (!j.is_string()) return std::nullopt;
    const auto& s = j.get_ref<const std::string&>();
    if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (s == "inf") return std::numeric_limits<double>::infinity();
    if (s == "-inf") return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

json encodeValue(const DefaultsValue& v) {
    switch (v.kind()) {
    case DefaultsValue::Kind::boolean:
        return json(*v.asBool());
    case DefaultsValue::Kind::integer:
        return json(*v.asInteger());
    case DefaultsValue::Kind::real: {
        const double d = *v.asDouble();
        return std::isfinite(d) ? json(d) : tagged("double", nonFinite(d));
    }
    case DefaultsValue::Kind::string:
        return json(*v.asString());
    case DefaultsValue::Kind::data:
        return tagged("data", base64Encode(*v.asData()));
    case DefaultsValue::Kind::date: {
        const double d = *v.asDate();
        return tagged("date", std::isfinite(d) ? json(d) : nonFinite(d));
    }
    case DefaultsValue::Kind::strings:
        return json(*v.asStrings());
    case DefaultsValue::Kind::dictionary: {
        json object = json::object();
        for (const auto& [key, value] : *v.dictionaryView())
            object[key] = encodeValue(value);
        return tagged("dictionary", std::move(object));
    }
    }
    return json();
}

std::optional<DefaultsValue> decodeValue(const json& j) {
    switch (j.type()) {
    case json::value_t::boolean:
        return DefaultsValue::boolean(j.get<bool>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        if (auto number = jsonInteger<std::int64_t>(j)) return DefaultsValue::integer(*number);
        return std::nullopt;
    case json::value_t::number_float:
        return DefaultsValue::real(j.get<double>());
    case json::value_t::string:
        return DefaultsValue::string(j.get<std::string>());
    case json::value_t::array: {
        std::vector<std::string> strings;
        strings.reserve(j.size());
        for (const auto& item : j) {
            if (!item.is_string()) return std::nullopt;
            strings.push_back(item.get<std::string>());
        }
        return DefaultsValue::strings(std::move(strings));
    }
    case json::value_t::object: {
        if (j.size() != 2) return std::nullopt;
        const auto type = j.find("type");
        const auto value = j.find("value");
        if (type == j.end() || value == j.end() || !type->is_string()) return std::nullopt;
        const auto& name = type->get_ref<const std::string&>();
        if (name == "data") {
            if (!value->is_string()) return std::nullopt;
            auto bytes = base64Decode(value->get_ref<const std::string&>());
            if (!bytes) return std::nullopt;
            return DefaultsValue::data(std::move(*bytes));
        }
        if (name == "date") {
            if (value->is_number()) return DefaultsValue::date(value->get<double>());
            if (auto d = nonFiniteFrom(*value)) return DefaultsValue::date(*d);
            return std::nullopt;
        }
        if (name == "double") {
            if (auto d = nonFiniteFrom(*value)) return DefaultsValue::real(*d);
            return std::nullopt;
        }
        if (name == "dictionary") {
            if (!value->is_object()) return std::nullopt;
            DefaultsValue::Dictionary dictionary;
            for (const auto& [key, item] : value->items()) {
                auto decoded = decodeValue(item);
                if (!decoded) return std::nullopt;
                dictionary.emplace(key, std::move(*decoded));
            }
            return DefaultsValue::dictionary(std::move(dictionary));
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// --- reading the file form -----------------------------------------------------------

// Entries kept as the file holds them: key → the JSON text of the value.
using Kept = std::map<std::string, std::string, std::less<>>;

// A file larger than the whole-file cap is read a chunk at a time; a value larger than
// this in it is not read, and values stop being taken once they add up to the cap.
constexpr std::uint64_t streamedValueCap = 16ull << 20;
// A key longer than this is not read.
constexpr std::uint64_t keyCap = 64ull << 10;
constexpr std::uint64_t noCap = std::numeric_limits<std::uint64_t>::max();
// Files up to this size are read whole.
constexpr std::uint64_t readCap = files::defaultReadCap;

// Where the reader takes its bytes from: a text in memory, or an open file read a chunk
// at a time.
class ByteSource {
  public:
    explicit ByteSource(std::string_view bytes) : view_(bytes) {}
    explicit ByteSource(int fd) : fd_(fd) {}
    // The next byte, or -1 at the end (also after a read that failed).
    int peek() {
        if (pos_ == view_.size() && !refill()) return -1;
        return static_cast<unsigned char>(view_[pos_]);
    }
    void skip() { ++pos_; }
    std::uint64_t offset() const { return consumed_ + pos_; }
    // The errno of a read that failed, else 0.
    int error() const { return error_; }

  private:
    bool refill() {
        if (fd_ < 0 || error_ != 0) return false;
        consumed_ += view_.size();
        chunk_.resize(chunkSize);
        ssize_t n = 0;
        do {
            n = ::read(fd_, chunk_.data(), chunk_.size());
        } while (n < 0 && errno == EINTR);
        if (n < 0) error_ = errno;
        chunk_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        view_ = chunk_;
        pos_ = 0;
        return n > 0;
    }
    static constexpr std::size_t chunkSize = 1 << 20;
    int fd_ = -1;
    std::string chunk_;
    std::string_view view_;
    std::size_t pos_ = 0;
    std::uint64_t consumed_ = 0;
    int error_ = 0;
};

// The text of one JSON value as the reader met it.
struct Token {
    std::string text;       // emptied when the value is longer than the cap it was read with
    std::uint64_t size = 0; // its length in bytes
    int depth = 0;          // the deepest nesting of arrays and objects in it
};

void skipSpace(ByteSource& in) {
    while (isJsonSpace(in.peek()))
        in.skip();
}

// Reads one value leniently: a string up to its closing quote, an array or object up to
// its matching bracket (strings inside passed over), or a bare word (a number, true,
// false, null or anything else) up to the next delimiter. Whether the text is valid JSON
// is decided later, value by value. False when the bytes end first or no value begins.
bool scanValue(ByteSource& in, std::uint64_t cap, Token& token) {
    token = Token{};
    auto take = [&](int c) {
        if (token.size < cap) token.text += static_cast<char>(c);
        ++token.size;
        in.skip();
    };
    auto done = [&](bool ok) {
        if (token.size > cap) std::string().swap(token.text);
        return ok;
    };
    int c = in.peek();
    if (c == '"' || c == '[' || c == '{') {
        JsonStructure scan;
        while ((c = in.peek()) >= 0) {
            take(c);
            const auto byte = scan.feed(static_cast<char>(c));
            if (byte == JsonStructure::Byte::open && scan.depth() > token.depth)
                token.depth = scan.depth() > maxDepth ? maxDepth + 1 : static_cast<int>(scan.depth());
            // A string at the top ends the value that was one string; a bracket back at the top
            // ends an array or object.
            if ((byte == JsonStructure::Byte::closeQuote || byte == JsonStructure::Byte::close) &&
                scan.depth() == 0)
                return done(true);
        }
        return done(false);
    }
    while (c >= 0 && !isJsonSpace(c) && c != ',' && c != ':' && c != '"' && c != '[' && c != ']' &&
           c != '{' && c != '}') {
        take(c);
        c = in.peek();
    }
    return done(token.size > 0);
}

// What reading a file gave.
struct Reading {
    DefaultsValue::Dictionary values;
    Kept kept;                          // entries not understood, as the file holds them
    std::vector<std::string> oversized; // the keys of values too large to read
    bool repaired = false;              // text that was not UTF-8 was read with U+FFFD
    bool whole = false;                 // the bytes read to their end as one JSON object
    std::uint64_t damageAt = 0;         // where reading stopped when not whole
};

std::string repairedText(std::string text, bool& repaired) {
    if (text::isValidUtf8(text)) return text;
    repaired = true;
    return text::validUtf8(text);
}

// The key of a member; std::nullopt when its text is no JSON string.
std::optional<std::string> keyOf(Token& token, bool& repaired) {
    const json key = json::parse(repairedText(std::move(token.text), repaired), nullptr, false);
    if (!key.is_string()) return std::nullopt;
    return key.get<std::string>();
}

// Takes one member: understood, or kept as the file holds it (after UTF-8 repair) when its
// value does not read, is nested too deep or is none of the forms of this store.
void takeMember(std::string key, Token& value, Reading& reading) {
    // A later duplicate wins, as in a JSON object.
    reading.values.erase(key);
    reading.kept.erase(key);
    std::string text = repairedText(std::move(value.text), reading.repaired);
    if (value.depth <= maxDepth) {
        const json parsed = json::parse(text, nullptr, false);
        if (!parsed.is_discarded()) {
            if (auto decoded = decodeValue(parsed)) {
                reading.values.emplace(std::move(key), std::move(*decoded));
                return;
            }
        }
    }
    reading.kept.emplace(std::move(key), std::move(text));
}

// Reads the members of the top-level object one by one, so a value that does not read costs
// only itself. A value longer than `valueCap`, or one that would take the values read past
// `budget` bytes, is not read (its key is listed as oversized). Stops at the first break in
// the object's own structure, keeping what was read before it.
Reading readMembers(ByteSource& in, std::uint64_t valueCap, std::uint64_t budget) {
    Reading reading;
    std::uint64_t taken = 0;
    Token key, value;
    auto broken = [&] {
        reading.damageAt = in.offset();
        return std::move(reading);
    };
    skipSpace(in);
    if (in.peek() != '{') return broken();
    in.skip();
    skipSpace(in);
    if (in.peek() == '}') {
        in.skip();
    } else {
        for (;;) {
            skipSpace(in);
            if (in.peek() != '"' || !scanValue(in, keyCap, key)) return broken();
            skipSpace(in);
            if (in.peek() != ':') return broken();
            in.skip();
            skipSpace(in);
            if (!scanValue(in, valueCap, value)) return broken();
            if (key.size > keyCap) {
                reading.oversized.push_back("a key of " + std::to_string(key.size) + " bytes");
            } else {
                auto name = keyOf(key, reading.repaired);
                if (!name) return broken();
                if (value.size > valueCap || value.size > budget - taken) {
                    reading.oversized.push_back(std::move(*name));
                } else {
                    taken += value.size;
                    takeMember(std::move(*name), value, reading);
                }
            }
            skipSpace(in);
            const int c = in.peek();
            if (c == ',') {
                in.skip();
                continue;
            }
            if (c != '}') return broken();
            in.skip();
            break;
        }
    }
    skipSpace(in);
    if (in.peek() >= 0) return broken(); // something after the object
    reading.whole = true;
    return reading;
}

Reading readText(std::string_view bytes) {
    ByteSource in(bytes);
    return readMembers(in, noCap, noCap);
}

std::string dumpValue(const DefaultsValue& value) {
    return encodeValue(value).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The file: one JSON object, keys in byte order, the entries kept as they are spliced in.
std::string encodeFile(const DefaultsValue::Dictionary& values, const Kept& kept) {
    std::string out = "{";
    auto put = [&](const std::string& key, const std::string& text) {
        if (out.size() > 1) out += ',';
        out += json(key).dump(-1, ' ', false, json::error_handler_t::replace);
        out += ':';
        out += text;
    };
    auto value = values.begin();
    auto entry = kept.begin();
    while (value != values.end() || entry != kept.end()) {
        if (entry == kept.end() || (value != values.end() && value->first < entry->first)) {
            put(value->first, dumpValue(value->second));
            ++value;
        } else {
            put(entry->first, entry->second);
            ++entry;
        }
    }
    out += '}';
    return out;
}

// Reads a whole regular file of at most `cap` bytes; std::nullopt (with `error` 0) when it
// holds more, and with `error` set when a read failed.
std::optional<std::string> readAll(int fd, std::uint64_t cap, int& error) {
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            return std::nullopt;
        }
        if (n == 0) return bytes;
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.size() > cap) return std::nullopt;
    }
}

std::atomic<int>& injectedWriteFault() {
    static std::atomic<int> error{0};
    return error;
}

// Writes the file (0600, atomically), making its folder first; 0 or the errno of the failure.
int writeFile(const fs::path& path, std::string_view bytes) {
    if (const int injected = injectedWriteFault().load()) return injected;
    errno = 0;
    if (path.has_parent_path() && !files::makeOwnFolders(path.parent_path())) return errno != 0 ? errno : EIO;
    if (files::writeAtomically(path, bytes, 0600)) return 0;
    return errno != 0 ? errno : EIO;
}

std::string reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string utcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// Moves an unreadable file aside under a name not taken yet; the new path, or
// std::nullopt when it could not be moved.
std::optional<fs::path> moveAside(const fs::path& file) {
    const std::string base = file.string() + ".unreadable-" + utcStamp();
    for (int n = 1; n < 100; ++n) {
        fs::path aside = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        if (files::exists(aside)) continue;
        std::error_code ec;
        fs::rename(file, aside, ec);
        if (ec) return std::nullopt;
        return aside;
    }
    return std::nullopt;
}

struct StandardConfig {
    std::mutex lock;
    std::optional<fs::path> folder;
};

StandardConfig& standardConfig() {
    static StandardConfig config;
    return config;
}

} // namespace

// --- the store -------------------------------------------------------------------------

struct Defaults::State {
    std::optional<fs::path> file;
    // False when the file could not be read (a permission or transient error) or, being
    // unreadable, could not be moved aside: nothing is written then, so the file is never
    // overwritten.
    bool writable = true;
    DefaultsValue::Dictionary values;
    Kept unknown;                 // entries not understood, written back as they are
    std::uint64_t generation = 0; // bumped on every change (under lock_)
    std::uint64_t written = 0;    // the generation the file holds (under fileLock_)
    bool writeFailing = false;    // the last write failed (under fileLock_); logs once per failing run
    int writeError = 0;           // the errno of the last failed write (under fileLock_)
};

// Notes the outcome of a write of `generation`. Called under fileLock_ (or before the object
// is shared).
void Defaults::noteWrite(const fs::path& path, int error, std::uint64_t generation) {
    State& s = *state_;
    if (error == 0) {
        s.written = generation;
        s.writeFailing = false;
        s.writeError = 0;
        return;
    }
    s.writeError = error;
    if (s.writeFailing) return;
    s.writeFailing = true;
    tileLog.log("defaults: could not write %{public}s (%{public}s); changes stay in memory until a write "
                "succeeds",
                path.string(), reason(error));
}

Defaults::Defaults() : state_(std::make_unique<State>()) {}

Defaults::Defaults(fs::path file) : state_(std::make_unique<State>()) {
    state_->file = std::move(file);
    load();
}

Defaults::~Defaults() = default;

std::string Defaults::encode(const DefaultsValue::Dictionary& values) {
    return encodeFile(values, {});
}

std::optional<DefaultsValue::Dictionary> Defaults::decode(std::string_view bytes) {
    auto reading = readText(bytes);
    if (!reading.whole) return std::nullopt;
    return std::move(reading.values);
}

// Reads the file into the state. Called with both locks held, or before the
// object is shared.
void Defaults::load() {
    State& s = *state_;
    s.values.clear();
    s.unknown.clear();
    s.writable = true;
    s.generation = 0;
    s.written = 0;
    s.writeFailing = false;
    s.writeError = 0;
    if (!s.file) return;
    const fs::path& path = *s.file;

    // A file that cannot be opened or read (no permission, too many open files, an I/O
    // error) is not damaged: it stays where it is and nothing is written over it.
    auto leaveAlone = [&](int error) {
        s.values.clear();
        s.unknown.clear();
        s.writable = false;
        tileLog.log("defaults: %{public}s could not be read (%{public}s); it stays as it is and changes "
                    "stay in memory",
                    path.string(), reason(error));
    };
    const int fd = files::openRetrying(path.c_str(), O_RDONLY);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) leaveAlone(errno);
        return;
    }
    Reading reading;
    int error = 0;
    {
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        struct stat st;
        std::optional<std::string> bytes;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= readCap)
            bytes = readAll(fd, readCap, error);
        if (bytes) {
            reading = readText(*bytes);
        } else if (error == 0) {
            // Larger than the whole-file cap: read as a stream, leaving its largest values unread.
            if (::lseek(fd, 0, SEEK_SET) != 0) error = errno;
            ByteSource in(fd);
            if (error == 0) reading = readMembers(in, streamedValueCap, readCap);
            if (error == 0) error = in.error();
        }
    }
    if (error != 0) {
        leaveAlone(error);
        return;
    }

    if (reading.repaired)
        tileLog.log("defaults: %{public}s holds text that is not UTF-8; it is read with U+FFFD in place of "
                    "the bad bytes",
                    path.string());
    // A file whose structure breaks, or that holds values too large to read, is moved aside
    // whole (a rename: nothing is copied or lost); what did read is kept and written anew.
    std::optional<fs::path> aside;
    if (!reading.whole || !reading.oversized.empty()) {
        aside = moveAside(path);
        if (!aside) {
            s.writable = false;
            tileLog.log("defaults: %{public}s could not be read nor moved aside; changes stay in memory",
                        path.string());
        } else if (!reading.whole && reading.values.empty() && reading.kept.empty()) {
            tileLog.log("defaults: %{public}s could not be read; kept aside as %{public}s", path.string(),
                        aside->string());
        } else if (!reading.whole) {
            tileLog.log("defaults: %{public}s is damaged at byte %{public}llu; kept aside as %{public}s, the "
                        "%{public}lu entries before the damage are read",
                        path.string(), reading.damageAt, aside->string(),
                        reading.values.size() + reading.kept.size());
        }
        for (const auto& key : reading.oversized)
            tileLog.log("defaults: the value under %{public}s is too large to read; it is kept in %{public}s",
                        key, aside ? aside->string() : path.string());
    }
    for (const auto& entry : reading.kept)
        tileLog.log("defaults: the value under %{public}s is not understood; it is kept as it is",
                    entry.first);
    s.values = std::move(reading.values);
    s.unknown = std::move(reading.kept);
    if (aside && (!s.values.empty() || !s.unknown.empty())) {
        // Written at once, so a relaunch finds what was read even when nothing changes before.
        s.generation = 1;
        noteWrite(path, writeFile(path, encodeFile(s.values, s.unknown)), s.generation);
    }
}

void Defaults::reopen(std::optional<fs::path> file) {
    std::lock_guard fileGuard(fileLock_);
    std::lock_guard guard(lock_);
    state_->file = std::move(file);
    load();
}

void Defaults::restart() {
    std::lock_guard fileGuard(fileLock_);
    std::lock_guard guard(lock_);
    State& s = *state_;
    if (s.file) {
        load();
        return;
    }
    // In memory: the values go through their file form, as they would on disk.
    auto reading = readText(encodeFile(s.values, s.unknown));
    s.values = std::move(reading.values);
    s.unknown = std::move(reading.kept);
}

std::optional<fs::path> Defaults::file() const {
    std::lock_guard guard(lock_);
    return state_->file;
}

// Writes the current values unless the file already holds them. Takes `held`
// (a lock on lock_) and releases it; the values are encoded again under the
// file lock, so whichever write comes last carries the newest state, and
// readers never wait for a disk flush.
void Defaults::persist(std::unique_lock<std::mutex>& held) {
    held.unlock();
    std::lock_guard fileGuard(fileLock_);
    std::unique_lock guard(lock_);
    State& s = *state_;
    if (!s.file || !s.writable || s.written >= s.generation) return; // in memory, or already on disk
    const std::uint64_t generation = s.generation;
    const fs::path path = *s.file;
    const std::string bytes = encodeFile(s.values, s.unknown);
    guard.unlock();
    noteWrite(path, writeFile(path, bytes), generation);
}

// Sets (or, with std::nullopt, removes) the value under `key`; true when that changed
// anything. Called under lock_.
bool Defaults::assign(std::string_view key, std::optional<DefaultsValue> value) {
    State& s = *state_;
    bool hadUnknown = false;
    if (auto kept = s.unknown.find(key); kept != s.unknown.end()) {
        s.unknown.erase(kept);
        hadUnknown = true;
    }
    auto it = s.values.find(key);
    if (value) {
        if (it == s.values.end()) {
            s.values.emplace(std::string(key), std::move(*value));
            return true;
        }
        if (it->second == *value) return hadUnknown; // the same value again: the file already holds it
        it->second = std::move(*value);
        return true;
    }
    if (it == s.values.end()) return hadUnknown; // removing what is not there changes nothing
    s.values.erase(it);
    return true;
}

void Defaults::store(std::string_view key, std::optional<DefaultsValue> value) {
    std::unique_lock guard(lock_);
    if (assign(key, std::move(value))) ++state_->generation;
    // Also without a change: a write that failed earlier is tried again.
    persist(guard);
}

std::optional<std::string> Defaults::entry(std::string_view key) const {
    std::lock_guard guard(lock_);
    const State& s = *state_;
    if (auto it = s.values.find(key); it != s.values.end()) return dumpValue(it->second);
    if (auto it = s.unknown.find(key); it != s.unknown.end()) return it->second;
    return std::nullopt;
}

bool Defaults::copyEntry(std::string_view from, std::string_view to) {
    std::unique_lock guard(lock_);
    State& s = *state_;
    if (auto it = s.values.find(from); it != s.values.end()) {
        if (from != to && assign(to, DefaultsValue(it->second))) ++s.generation;
    } else if (auto kept = s.unknown.find(from); kept != s.unknown.end()) {
        if (from != to) {
            std::string text = kept->second;
            assign(to, std::nullopt);
            s.unknown.insert_or_assign(std::string(to), std::move(text));
            ++s.generation;
        }
    } else {
        return false;
    }
    persist(guard);
    return true;
}

bool Defaults::synchronize() {
    std::unique_lock guard(lock_);
    State& s = *state_;
    if (!s.file) return true;
    if (!s.writable) return false;
    // Always writes, even when nothing changed since the last write: the file
    // may have been removed or replaced underneath.
    const std::uint64_t wanted = ++s.generation;
    persist(guard);
    std::lock_guard fileGuard(fileLock_);
    return s.written >= wanted;
}

bool Defaults::isWritten() {
    std::lock_guard fileGuard(fileLock_);
    std::lock_guard guard(lock_);
    const State& s = *state_;
    if (!s.file) return true;
    return s.writable && s.written >= s.generation;
}

std::optional<std::string> Defaults::writeFault() {
    std::lock_guard fileGuard(fileLock_);
    std::lock_guard guard(lock_);
    const State& s = *state_;
    if (!s.file) return std::nullopt;
    if (!s.writable) return std::string("the file could not be read, so nothing is written over it");
    if (s.written >= s.generation) return std::nullopt;
    return s.writeError != 0 ? reason(s.writeError) : std::string("not written yet");
}

void Defaults::failWritesForTesting(std::optional<int> error) {
    injectedWriteFault().store(error.value_or(0));
}

// --- reading ---

std::optional<DefaultsValue> Defaults::get(std::string_view key) const {
    std::lock_guard guard(lock_);
    auto it = state_->values.find(key);
    if (it == state_->values.end()) return std::nullopt;
    return it->second;
}

std::optional<bool> Defaults::getBool(std::string_view key) const {
    auto v = get(key);
    return v ? v->asBool() : std::nullopt;
}
std::optional<std::int64_t> Defaults::getInteger(std::string_view key) const {
    auto v = get(key);
    return v ? v->asInteger() : std::nullopt;
}
std::optional<double> Defaults::getDouble(std::string_view key) const {
    auto v = get(key);
    return v ? v->asDouble() : std::nullopt;
}
std::optional<std::string> Defaults::getString(std::string_view key) const {
    auto v = get(key);
    return v ? v->asString() : std::nullopt;
}
std::optional<std::string> Defaults::getData(std::string_view key) const {
    auto v = get(key);
    return v ? v->asData() : std::nullopt;
}
std::optional<Date> Defaults::getDate(std::string_view key) const {
    auto v = get(key);
    return v ? v->asDate() : std::nullopt;
}
std::optional<std::vector<std::string>> Defaults::getStrings(std::string_view key) const {
    auto v = get(key);
    return v ? v->asStrings() : std::nullopt;
}
std::optional<DefaultsValue::Dictionary> Defaults::getDictionary(std::string_view key) const {
    auto v = get(key);
    return v ? v->asDictionary() : std::nullopt;
}

bool Defaults::contains(std::string_view key) const {
    std::lock_guard guard(lock_);
    return state_->values.find(key) != state_->values.end();
}

std::vector<std::string> Defaults::keys() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> out;
    out.reserve(state_->values.size());
    for (const auto& entry : state_->values)
        out.push_back(entry.first);
    return out;
}

// --- writing ---

void Defaults::set(std::string_view key, DefaultsValue value) {
    store(key, std::move(value));
}
void Defaults::setBool(std::string_view key, bool value) {
    store(key, DefaultsValue::boolean(value));
}
void Defaults::setInteger(std::string_view key, std::int64_t value) {
    store(key, DefaultsValue::integer(value));
}
void Defaults::setDouble(std::string_view key, double value) {
    store(key, DefaultsValue::real(value));
}
void Defaults::setString(std::string_view key, std::string value) {
    store(key, DefaultsValue::string(std::move(value)));
}
void Defaults::setData(std::string_view key, std::string bytes) {
    store(key, DefaultsValue::data(std::move(bytes)));
}
void Defaults::setDate(std::string_view key, Date value) {
    store(key, DefaultsValue::date(value));
}
void Defaults::setStrings(std::string_view key, std::vector<std::string> value) {
    store(key, DefaultsValue::strings(std::move(value)));
}
void Defaults::setDictionary(std::string_view key, DefaultsValue::Dictionary value) {
    store(key, DefaultsValue::dictionary(std::move(value)));
}
void Defaults::remove(std::string_view key) {
    store(key, std::nullopt);
}

// --- the standard store ---

fs::path Defaults::folder() {
    {
        auto& config = standardConfig();
        std::lock_guard guard(config.lock);
        if (config.folder) return *config.folder;
    }
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return fs::path(xdg) / "tovira";
    return files::home() / ".config" / "tovira";
}

fs::path Defaults::standardFile() {
    return folder() / standardFileName;
}

namespace {
Defaults*& standardInstance() {
    static Defaults* instance = nullptr;
    return instance;
}
std::mutex& standardLock() {
    static std::mutex lock;
    return lock;
}
} // namespace

Defaults& Defaults::standard() {
    std::lock_guard guard(standardLock());
    auto& instance = standardInstance();
    // Made once and never destroyed, so references stay good until exit.
    if (instance == nullptr) instance = new Defaults(standardFile());
    return *instance;
}

void Defaults::setFolderForTesting(std::optional<fs::path> folder) {
    const bool toFile = folder.has_value();
    {
        auto& config = standardConfig();
        std::lock_guard guard(config.lock);
        config.folder = std::move(folder);
    }
    std::lock_guard guard(standardLock());
    auto& instance = standardInstance();
    if (toFile) {
        if (instance == nullptr)
            instance = new Defaults(standardFile());
        else
            instance->reopen(standardFile());
    } else if (instance != nullptr) {
        instance->reopen(std::nullopt);
    }
}

void Defaults::useInMemoryStandardForTesting() {
    std::lock_guard guard(standardLock());
    auto& instance = standardInstance();
    if (instance == nullptr)
        instance = new Defaults();
    else
        instance->reopen(std::nullopt);
}

} // namespace platform
