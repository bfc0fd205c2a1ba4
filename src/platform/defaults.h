#pragma once
// User defaults: the small key → value store that keeps the application's
// settings and remembered state across launches (tile positions, saved tiles,
// hints, the analytics queue).
//
// Kinds of value: Boolean, integer (64-bit), double, string, data (bytes),
// date, array of strings, and dictionary (string → value, nested).
//
// Reading is by kind, and an absent value or one of another kind reads as
// absent (std::nullopt). Numbers bridge the way the platform's defaults do:
//   - getInteger() also reads a double, truncated toward zero, when it is
//     finite and fits in 64 bits;
//   - getDouble() also reads an integer.
// Booleans are not numbers here: getBool() reads only a Boolean, and the number
// readers never read a Boolean.
//
// Persistence. The standard store lives in <configuration folder>/defaults.json,
// where the configuration folder is $XDG_CONFIG_HOME/tovira (when that variable
// holds an absolute path) or <home>/.config/tovira; the folder (and any folder
// above it that is missing) is made 0700 when the file is first written, and the
// file is readable by the user alone (0600), whatever the umask.
// Every change (setting a key to the value it already holds is none) rewrites
// the whole file atomically (files::writeAtomically: temporary file, fsync,
// rename, fsync of the folder) before the setter returns, so a crash leaves the
// old file or the new one. A change that could not be written stays in memory
// and is written with the next change or synchronize(); the failure is logged
// once until a write succeeds again, and writeFault() tells why.
//
// Reading is entry by entry, so damage costs as little as it can:
//   - text that is not UTF-8 (in keys and values) is read with U+FFFD in its
//     place, and one line is logged;
//   - a value that does not read (a number out of range, broken JSON inside it,
//     nesting deeper than 200) or is none of the forms below is kept under its
//     key as the file holds it, logged once, reads as absent and is written back
//     as it is until its key is set or removed; the rest is read;
//   - a file larger than 64 MiB is read as a stream: a value larger than 16 MiB,
//     or one that would take the values read past 64 MiB, is not read (nor, in
//     any file, an entry whose key is longer than 64 KiB);
//   - a file whose own structure breaks (not one JSON object) is read up to the
//     damage.
// A file that breaks, or holds values too large to read, is never overwritten:
// it is renamed to "defaults.json.unreadable-<UTC time as YYYYMMDDTHHMMSSZ>"
// (with "-2", "-3", ... added when that name is taken), one line is logged, and
// what did read is written at once to a new file. When even the rename fails,
// the store keeps its changes in memory only, for the life of the object.
// A file that cannot be opened or read (a permission error, too many open
// files, an I/O error) is not damage: it stays where it is, one line is logged,
// and the store starts empty with changes kept in memory only.
//
// File form: one JSON object mapping each key to its value, keys in byte order:
//   Boolean            true / false
//   integer            a JSON integer                          7
//   double             a JSON number with a fraction/exponent  7.0, 1.5e-05
//   string             a JSON string (UTF-8; invalid sequences, in keys too, are replaced)
//   array of strings   a JSON array of strings                 ["a","b"]
//   data               {"type":"data","value":"<base64>"}
//   date               {"type":"date","value":<seconds since 1970 as a JSON number>}
//   dictionary         {"type":"dictionary","value":{<key>: <value in this same form>, ...}}
//   non-finite double  {"type":"double","value":"nan" | "inf" | "-inf"}  (also for dates)
//
// Threads: the main thread owns the store, but every call takes an internal
// lock, so other threads (analytics, the key tap) may read and write too.

#include "platform/loop/Clock.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// One stored value of any kind.
class DefaultsValue {
  public:
    enum class Kind { boolean, integer, real, string, data, date, strings, dictionary };
    using Dictionary = std::map<std::string, DefaultsValue, std::less<>>;

    static DefaultsValue boolean(bool value);
    static DefaultsValue integer(std::int64_t value);
    static DefaultsValue real(double value);
    static DefaultsValue string(std::string value);
    static DefaultsValue data(std::string bytes);
    static DefaultsValue date(Date value);
    static DefaultsValue strings(std::vector<std::string> value);
    static DefaultsValue dictionary(Dictionary value);

    Kind kind() const { return kind_; }

    // Readers with the bridging rules at the top of this file.
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asDouble() const;
    std::optional<std::string> asString() const;
    std::optional<std::string> asData() const;
    std::optional<Date> asDate() const;
    std::optional<std::vector<std::string>> asStrings() const;
    std::optional<Dictionary> asDictionary() const;
    // The dictionary without a copy; nullptr for other kinds. Valid while this value lives.
    const Dictionary* dictionaryView() const;

    // Same kind and same contents (dictionaries compared deeply).
    bool operator==(const DefaultsValue& other) const;

  private:
    using Storage = std::variant<bool, std::int64_t, double, std::string, std::vector<std::string>,
                                 std::shared_ptr<const Dictionary>>;
    DefaultsValue(Kind kind, Storage storage) : kind_(kind), storage_(std::move(storage)) {}
    Kind kind_;
    Storage storage_;
};

class Defaults {
  public:
    // A store kept in memory only (tests). restart() round-trips its values
    // through the file form, as a relaunch would.
    Defaults();
    // A store kept in `file`, read now. A second object on the same file is a
    // relaunch of the first.
    explicit Defaults(std::filesystem::path file);
    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    // The application's store, made at first use in standardFile(). The same
    // object for the life of the process (tests may move where it keeps its
    // values, below).
    static Defaults& standard();
    // The configuration folder (see the top of this file) and the standard file in it.
    static std::filesystem::path folder();
    static std::filesystem::path standardFile();
    // Tests: puts the configuration folder at `folder` and (re)opens the
    // standard store in it. std::nullopt puts folder() back to the real one but
    // leaves the standard store, when already made, empty in memory, so a test
    // never reads or writes the user's real settings.
    static void setFolderForTesting(std::optional<std::filesystem::path> folder);
    // Tests: makes the standard store an empty in-memory store (made now when
    // it was not made yet).
    static void useInMemoryStandardForTesting();

    // --- reading ---
    std::optional<DefaultsValue> get(std::string_view key) const;
    std::optional<bool> getBool(std::string_view key) const;
    std::optional<std::int64_t> getInteger(std::string_view key) const;
    std::optional<double> getDouble(std::string_view key) const;
    std::optional<std::string> getString(std::string_view key) const;
    std::optional<std::string> getData(std::string_view key) const;
    std::optional<Date> getDate(std::string_view key) const;
    std::optional<std::vector<std::string>> getStrings(std::string_view key) const;
    std::optional<DefaultsValue::Dictionary> getDictionary(std::string_view key) const;
    bool contains(std::string_view key) const;
    // The keys that hold a readable value, sorted.
    std::vector<std::string> keys() const;

    // --- writing (each one persists at once) ---
    void set(std::string_view key, DefaultsValue value);
    void setBool(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    void setDouble(std::string_view key, double value);
    void setString(std::string_view key, std::string value);
    void setData(std::string_view key, std::string bytes);
    void setDate(std::string_view key, Date value);
    void setStrings(std::string_view key, std::vector<std::string> value);
    void setDictionary(std::string_view key, DefaultsValue::Dictionary value);
    void remove(std::string_view key);

    // Writes the values to the file now (changes are written as they happen;
    // this also covers a file removed underneath or an earlier failed write).
    // True when the file holds the current values afterwards; always true in
    // memory, false when the store may not write its file.
    bool synchronize();
    // True when the file holds every change made so far (always true in memory): false
    // after a write that failed until a later write succeeds.
    bool isWritten();
    // Why the file does not hold every change: the reason of the last write that failed
    // ("No space left on device"), or that the file could not be read and so is not written
    // over. std::nullopt when it holds them (always in memory).
    std::optional<std::string> writeFault();
    // Forgets the values in memory and reads them again from the file (in
    // memory: from their file form), as a relaunch would.
    void restart();
    // The file this store keeps its values in; std::nullopt in memory.
    std::optional<std::filesystem::path> file() const;

    // The entry under `key` in its file form (the JSON text of its value), also when it is
    // one this store does not understand and reads as absent; std::nullopt when there is none.
    std::optional<std::string> entry(std::string_view key) const;
    // Puts a copy of the entry under `from`, as stored (understood or not), under `to`,
    // replacing what `to` held; false when `from` holds nothing.
    bool copyEntry(std::string_view from, std::string_view to);

    // The file form of a set of values, and back (std::nullopt when `bytes` is
    // not one whole JSON object; values that do not read are left out). Exposed
    // for tests and tools.
    static std::string encode(const DefaultsValue::Dictionary& values);
    static std::optional<DefaultsValue::Dictionary> decode(std::string_view bytes);

    // Tests: every store's writes fail as if with `error` (an errno value such as
    // ENOSPC) until this is called with std::nullopt.
    static void failWritesForTesting(std::optional<int> error);

  private:
    struct State;
    void reopen(std::optional<std::filesystem::path> file);
    void load();
    bool assign(std::string_view key, std::optional<DefaultsValue> value);
    void store(std::string_view key, std::optional<DefaultsValue> value);
    void persist(std::unique_lock<std::mutex>& held);
    void noteWrite(const std::filesystem::path& path, int error, std::uint64_t generation);

    mutable std::mutex lock_; // guards state_
    std::mutex fileLock_;     // orders writes of the file; taken before lock_, never while holding it
    std::unique_ptr<State> state_;
};

} // namespace platform
