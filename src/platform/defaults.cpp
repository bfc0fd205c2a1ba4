#include "platform/defaults.h"

#include "platform/files.h"
#include "platform/JsonNumbers.h"
#include "platform/log.h"

#include <nlohmann/json.hpp>

#include <array>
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

// The deepest nesting of arrays and objects in a JSON text (strings skipped).
int nestingDepth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// A parsed file: the values understood, and the entries kept as they are.
struct Parsed {
    DefaultsValue::Dictionary values;
    json unknown = json::object();
};

std::optional<Parsed> parseFile(std::string_view bytes) {
    if (nestingDepth(bytes) > maxDepth) return std::nullopt;
    json top = json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (!top.is_object()) return std::nullopt;
    Parsed parsed;
    for (auto& [key, item] : top.items()) {
        if (auto value = decodeValue(item))
            parsed.values.emplace(key, std::move(*value));
        else
            parsed.unknown[key] = item;
    }
    return parsed;
}

std::string encodeFile(const DefaultsValue::Dictionary& values, const json& unknown) {
    json top = unknown.is_object() ? unknown : json::object();
    for (const auto& [key, value] : values)
        top[key] = encodeValue(value);
    return top.dump(-1, ' ', false, json::error_handler_t::replace);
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
    // False when an unreadable file could not be moved aside: nothing is
    // written then, so the file is never overwritten.
    bool writable = true;
    DefaultsValue::Dictionary values;
    json unknown = json::object();
    std::uint64_t generation = 0; // bumped on every change (under lock_)
    std::uint64_t written = 0;    // the generation the file holds (under fileLock_)
    bool writeFailing = false;    // the last write failed (under fileLock_); logs once per failing run
};

Defaults::Defaults() : state_(std::make_unique<State>()) {}

Defaults::Defaults(fs::path file) : state_(std::make_unique<State>()) {
    state_->file = std::move(file);
    load();
}

Defaults::~Defaults() = default;

std::string Defaults::encode(const DefaultsValue::Dictionary& values) {
    return encodeFile(values, json::object());
}

std::optional<DefaultsValue::Dictionary> Defaults::decode(std::string_view bytes) {
    auto parsed = parseFile(bytes);
    if (!parsed) return std::nullopt;
    return std::move(parsed->values);
}

// Reads the file into the state. Called with both locks held, or before the
// object is shared.
void Defaults::load() {
    State& s = *state_;
    s.values.clear();
    s.unknown = json::object();
    s.writable = true;
    s.generation = 0;
    s.written = 0;
    s.writeFailing = false;
    if (!s.file) return;
    const fs::path& path = *s.file;
    if (!files::exists(path)) return;

    std::optional<Parsed> parsed;
    if (auto bytes = files::read(path)) parsed = parseFile(*bytes);
    if (!parsed) {
        if (auto aside = moveAside(path)) {
            tileLog.log("defaults: %{public}s could not be read; kept aside as %{public}s", path.string(),
                        aside->string());
        } else {
            s.writable = false;
            tileLog.log("defaults: %{public}s could not be read nor moved aside; changes stay in memory",
                        path.string());
        }
        return;
    }
    for (const auto& [key, item] : parsed->unknown.items())
        tileLog.log("defaults: the value under %{public}s is not understood; it is kept as it is", key);
    s.values = std::move(parsed->values);
    s.unknown = std::move(parsed->unknown);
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
    auto parsed = parseFile(encodeFile(s.values, s.unknown));
    s.values = parsed ? std::move(parsed->values) : DefaultsValue::Dictionary{};
    s.unknown = parsed ? std::move(parsed->unknown) : json::object();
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

    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    if (files::writeAtomically(path, bytes, 0600)) {
        s.written = generation;
        s.writeFailing = false;
    } else if (!s.writeFailing) {
        s.writeFailing = true;
        tileLog.log("defaults: could not write %{public}s; changes stay in memory until a write succeeds",
                    path.string());
    }
}

void Defaults::store(std::string_view key, std::optional<DefaultsValue> value) {
    std::unique_lock guard(lock_);
    State& s = *state_;
    const bool hadUnknown = s.unknown.erase(std::string(key)) > 0;
    auto it = s.values.find(key);
    bool changed = true;
    if (value) {
        if (it == s.values.end())
            s.values.emplace(std::string(key), std::move(*value));
        else if (it->second == *value)
            changed = hadUnknown; // the same value again: the file already holds it
        else
            it->second = std::move(*value);
    } else if (it != s.values.end()) {
        s.values.erase(it);
    } else {
        changed = hadUnknown; // removing what is not there changes nothing
    }
    if (changed) ++s.generation;
    // Also without a change: a write that failed earlier is tried again.
    persist(guard);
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
