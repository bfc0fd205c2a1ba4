#pragma once
// ContextFiles: the small reading helpers shared by the context readers of
// Claude Code transcripts and Codex logs: the end of a file read through one
// open handle, a top-level member of a JSON file of any size read as a
// stream, splitting bytes into lines, the marker test, and the JSON pieces
// (an object from one line, an integer that fits 64 bits).
//
// Nothing here logs or throws; every failure is an absent answer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ContextFiles {

using Json = nlohmann::json;

// A file opened read-only for reading its end. Closed when the object goes.
class Tail {
  public:
    explicit Tail(const std::string& path);
    ~Tail();
    Tail(const Tail&) = delete;
    Tail& operator=(const Tail&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The file's size, found by seeking to its end; 0 when that fails.
    std::uint64_t size() const;
    // The whole lines among the last `window` bytes of a file of `size`
    // bytes (all of it when it is no longer than `window`). A read that starts
    // inside the file leaves out the line it cuts: the byte just before the
    // window tells whether the window starts a line or cuts one. None on a
    // read error or when there was no data at all; an empty text when the
    // window held only a cut line.
    std::optional<std::string> lastLines(std::uint64_t size, std::uint64_t window) const;

  private:
    int fd_ = -1;
};

// The Boolean value of the member `key` of a JSON object's top level, found
// by a streaming (SAX) read that stops at the first top-level member of that
// name: the text before it is only lexed, nothing of it is kept, and the text
// after it is not read at all. None when the member is missing or not a
// Boolean, when the text is not a JSON object, or when it is malformed before
// that member. Text that does not hold the key's bytes is not parsed.
std::optional<bool> topLevelBool(std::string_view text, std::string_view key);
// The same for the file at `path`, read in small chunks whatever its size, so
// that memory holds at most the longest single string of the file. A byte
// search for the key comes first, and a file without those bytes is not
// parsed at all (a key written with \u escapes is therefore not seen; Claude
// Code writes none). None also when the file is no regular file or cannot be
// read.
std::optional<bool> topLevelBoolOfFile(const std::string& path, std::string_view key);

// The non-empty pieces of a block split at line feeds, at most `limit` of them.
std::vector<std::string_view> lines(std::string_view block, std::size_t limit = SIZE_MAX);

bool contains(std::string_view text, std::string_view marker);

// One line as a JSON object (ill-formed UTF-8 replaced first); none for a
// parse error or another kind of value.
std::optional<Json> parseObject(std::string_view line);

// The member `key` of an object, or null when there is none.
const Json* member(const Json& object, std::string_view key);
// The member as an object, or null when it is missing or of another kind.
const Json* object(const Json& parent, std::string_view key);
// A JSON integer that fits a signed 64-bit integer; none for anything else
// (a missing member, a number with a fraction or exponent, a larger value).
std::optional<std::int64_t> integer(const Json* value);

} // namespace ContextFiles
