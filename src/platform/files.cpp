/*
 * Wraps POSIX file calls so that failures come back as empty values or false instead of
 * exceptions. Folder lookups consult one mutex-guarded set of overrides first, then the
 * environment or the system. Reads open a descriptor, check it with fstat and pass it to a shared
 * pread loop, so the check and the bytes concern the same open file. Writes go through a temporary
 * sibling that is completed, flushed and closed before it is renamed over the target. A small
 * owning class closes descriptors on every return path.
 */
#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform::files {
namespace {

// One mutex guards all three fields; they are reached only through overridden() and setOverride(),
// which take it.
struct Overrides {
    std::mutex lock;
    std::optional<fs::path> home;
    std::optional<fs::path> temporary;
    std::optional<fs::path> resources;
};

Overrides& overrides() {
    // Built on first use, which the language makes thread-safe, so callers running during static
    // initialisation also find it ready.
    static Overrides o;
    return o;
}

// The member pointer picks the field, so one locking path serves all three folders. The result is
// a copy made while the lock is held; returning a reference would let a concurrent setOverride()
// change it under the reader.
std::optional<fs::path> overridden(std::optional<fs::path> Overrides::*which) {
    auto& o = overrides();
    std::lock_guard guard(o.lock);
    return o.*which;
}

void setOverride(std::optional<fs::path> Overrides::*which, std::optional<fs::path> value) {
    auto& o = overrides();
    std::lock_guard guard(o.lock);
    o.*which = std::move(value);
}

std::optional<fs::path> absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An unset, empty or relative value counts as absent, so the caller moves on to its next
    // fallback. In an empty string value[0] is the terminator, which fails the same test.
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

Date dateOf(const struct timespec& t) {
    // 5 s and 250000000 ns give 5.25. A double cannot hold every nanosecond of a present-day time,
    // so exact comparison belongs to stamp(), which keeps the integers.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Sole owner of a descriptor, with a negative value meaning none. Copying is deleted because two
// owners would close the same number twice, and the second close could hit a descriptor opened in
// between.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports whether the close succeeded (a delayed write error
    // can surface here).
    bool close() {
        int fd = fd_;
        // Cleared before the close so that the destructor never closes the number again, even when
        // this close fails.
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_;
};

// Reads up to `count` bytes at `offset` from an open file.
std::optional<std::string> readAt(int fd, std::uint64_t offset, std::uint64_t count) {
    std::string out;
    constexpr std::uint64_t chunk = 1 << 16;
    // Memory grows by at most 64 KiB per round, so a huge `count` costs no more than the file
    // delivers. For 100000 bytes the full rounds ask for 65536, then 34464; a short read only
    // makes the loop go round again.
    while (count > 0) {
        const std::uint64_t want = std::min(count, chunk);
        const std::size_t had = out.size();
        out.resize(had + want);
        // An offset that off_t cannot hold would turn negative in the cast, so it is treated as
        // the end of the file and what was read so far is returned.
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
            out.resize(had);
            break;
        }
        const ssize_t got = ::pread(fd, out.data() + had, want, static_cast<off_t>(offset));
        if (got < 0) {
            // Drops the space grown for this round before a retry; otherwise the next round would
            // append after a gap of zero bytes.
            out.resize(had);
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        out.resize(had + static_cast<std::size_t>(got));
        if (got == 0) break;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::uint64_t>(got);
    }
    return out;
}

// A NUL would end the path early once it is handed over as a C string, so the name checked and the
// name opened would differ.
bool hasNul(std::string_view s) {
    return s.find('\0') != std::string_view::npos;
}

bool safeLeafPart(std::string_view s) {
    // Refuses ".." anywhere, not just as a whole component, so a name such as "a..b" is turned
    // down too.
    return s.find('/') == std::string_view::npos && !hasNul(s) && s.find("..") == std::string_view::npos;
}

bool safeSubdirectory(std::string_view s) {
    if (s.empty()) return true;
    if (s.front() == '/' || hasNul(s)) return false;
    std::size_t start = 0;
    // Walks the components between slashes. "Marks/brands" gives "Marks" (0 to 5), then "brands"
    // (6 to 12), and start becomes 13, past the size of 12, which ends the loop. Empty components
    // from doubled or trailing slashes pass.
    while (start <= s.size()) {
        std::size_t end = s.find('/', start);
        if (end == std::string_view::npos) end = s.size();
        const std::string_view part = s.substr(start, end - start);
        if (part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<fs::path> executableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe.parent_path();
}

std::vector<fs::path> resourceFolders() {
    // An override replaces the whole search, so a file missing there is not looked for in the real
    // folders.
    if (auto folder = overridden(&Overrides::resources)) return {*folder};
    std::vector<fs::path> folders;
    if (auto exe = executableFolder()) folders.push_back(*exe / ".." / "share" / "tovira" / "resources");
#ifdef TOVIRA_RESOURCE_DIR
    folders.emplace_back(TOVIRA_RESOURCE_DIR);
#endif
    return folders;
}

bool isRegularFile(const fs::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

int openRetrying(const char* path, int flags, unsigned mode) {
    int fd;
    do {
        // O_CLOEXEC is set in the open itself, leaving no moment in which another thread's fork
        // and exec could inherit the descriptor. `mode` matters only when the flags create a file.
        fd = ::open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // A short write leaves the rest in the view: 10 bytes with 4 taken continue with the last
        // 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// --- folders -----------------------------------------------------------------

fs::path home() {
    if (auto folder = overridden(&Overrides::home)) return *folder;
    if (auto folder = absoluteFromEnvironment("HOME")) return *folder;
    // The account entry; getpwuid_r with a buffer of the size the system suggests.
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no suggestion, hence the fixed size. The strings of `entry`
    // point into this buffer, so it has to live until the path has been copied from pw_dir.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    // getpwuid_r returns 0 with a null `found` when the user has no entry, so both are tested.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return fs::path(found->pw_dir);
    return fs::path("/");
}

void setHomeForTesting(std::optional<fs::path> folder) {
    setOverride(&Overrides::home, std::move(folder));
}

fs::path temporary() {
    if (auto folder = overridden(&Overrides::temporary)) return *folder;
    if (auto folder = absoluteFromEnvironment("TMPDIR")) return *folder;
    return fs::path("/tmp");
}

void setTemporaryForTesting(std::optional<fs::path> folder) {
    setOverride(&Overrides::temporary, std::move(folder));
}

// --- resources -----------------------------------------------------------------

std::optional<fs::path> resource(std::string_view name, std::string_view ext, std::string_view subdirectory) {
    if (name.empty() || name == "." || !safeLeafPart(name) || !safeLeafPart(ext) ||
        !safeSubdirectory(subdirectory))
        return std::nullopt;
    std::string fileName(name);
    if (!ext.empty()) {
        fileName += '.';
        fileName += ext;
    }
    // The first folder holding a regular file wins. "logo", "png" and "Marks/brands" give
    // <folder>/Marks/brands/logo.png.
    for (const auto& folder : resourceFolders()) {
        fs::path candidate = folder;
        if (!subdirectory.empty()) candidate /= fs::path(std::string(subdirectory));
        candidate /= fileName;
        if (isRegularFile(candidate)) return candidate;
    }
    return std::nullopt;
}

void setResourceFolderForTesting(std::optional<fs::path> folder) {
    setOverride(&Overrides::resources, std::move(folder));
}

// --- reading -------------------------------------------------------------------

bool exists(const fs::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const fs::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::uint64_t> size(const fs::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<Stamp> stamp(const fs::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
    return Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                 static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                 static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

// Unlike size() and stamp(), this answers for folders and other kinds too, which entries() relies
// on.
std::optional<Date> modified(const fs::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return dateOf(st.st_mtim);
}

std::optional<std::string> read(const fs::path& path, std::uint64_t cap) {
    Descriptor file(openRetrying(path.c_str(), O_RDONLY));
    if (!file.valid()) return std::nullopt;
    struct stat st;
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
    if (static_cast<std::uint64_t>(st.st_size) > cap) return std::nullopt;
    // Read one byte past the size seen, so a file that grew meanwhile past the
    // cap is still refused rather than cut.
    const std::uint64_t want = cap == std::numeric_limits<std::uint64_t>::max() ? cap : cap + 1;
    auto bytes = readAt(file.get(), 0, want);
    if (!bytes || bytes->size() > cap) return std::nullopt;
    return bytes;
}

std::optional<std::string> readRange(const fs::path& path, std::uint64_t offset, std::uint64_t count) {
    Descriptor file(openRetrying(path.c_str(), O_RDONLY));
    if (!file.valid()) return std::nullopt;
    struct stat st;
    if (::fstat(file.get(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    // Never reserve more than the file holds: `count` may be huge.
    if (S_ISREG(st.st_mode)) {
        const auto fileSize = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
        if (offset >= fileSize) return std::string();
        // The subtraction cannot wrap because the offset is below the size here. Size 100, offset
        // 90 and count 50 leave 10 bytes to read.
        count = std::min(count, fileSize - offset);
    }
    return readAt(file.get(), offset, count);
}

std::vector<Entry> entries(const fs::path& folder, bool withDates) {
    std::vector<Entry> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        Entry entry;
        entry.name = it->path().filename().string();
        std::error_code kindError;
        // The error is swallowed on purpose of keeping the entry: a dangling link, or one that
        // vanished meanwhile, stays listed as not a folder.
        entry.isDirectory = it->is_directory(kindError);
        if (withDates) entry.modified = modified(it->path());
        out.push_back(std::move(entry));
    }
    // The system returns entries in no fixed order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return out;
}

std::vector<std::string> list(const fs::path& folder) {
    std::vector<std::string> names;
    for (auto& entry : entries(folder, false))
        names.push_back(std::move(entry.name));
    return names;
}

// --- writing -------------------------------------------------------------------

fs::path writeTemporaryBeside(const fs::path& path, std::string_view bytes, unsigned mode) {
    if (path.empty() || !path.has_filename()) return {};
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // Shared by all threads of the process; each attempt takes a new number, so two writers of the
    // same path get different names.
    static std::atomic<std::uint64_t> counter{0};

    // A fresh name beside the target: hidden, and unique within this process
    // and across processes.
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // For "settings.json", process 42 and number 3 the name is ".settings.json.tmp-42-3".
        // Staying in the target's folder keeps both on one file system, which rename and link
        // require.
        temp = folder / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                         std::to_string(counter.fetch_add(1)));
        // O_EXCL refuses an existing entry, links included, so nothing is overwritten; only that
        // refusal leads to another attempt. The file starts as 0600 and gets its final mode after
        // all bytes are written.
        fd = openRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno != EEXIST) return {};
    }
    if (fd < 0) return {};
    Descriptor file(fd);

    bool ok = writeAll(file.get(), bytes) && ::fchmod(file.get(), static_cast<mode_t>(mode & 07777)) == 0 &&
              ::fsync(file.get()) == 0;
    // The close stands first so that it runs even when an earlier step failed, and its own failure
    // counts as a failed write.
    ok = file.close() && ok;
    if (!ok) {
        // unlink may change errno, so the reason for the failure is kept across it.
        const int failed = errno;
        ::unlink(temp.c_str());
        errno = failed;
        return {};
    }
    return temp;
}

bool writeAtomically(const fs::path& path, std::string_view bytes, unsigned mode) {
    const fs::path temp = writeTemporaryBeside(path, bytes, mode);
    if (temp.empty()) return false;
    // Readers opening `path` see either the old file or the complete new one. On success the
    // temporary name is gone, so only a failure needs the unlink.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int failed = errno;
        ::unlink(temp.c_str());
        errno = failed;
        return false;
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // Flush the folder so the rename itself survives a crash. The new file is
    // already in place; a folder that refuses fsync (some file systems) does
    // not undo that.
    Descriptor dir(openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY));
    if (dir.valid()) ::fsync(dir.get());
    return true;
}

bool remove(const fs::path& path) {
    if (::unlink(path.c_str()) == 0) return true;
    // Already missing counts as success, so repeating the call is harmless. For a symbolic link,
    // the link goes and its target stays.
    return errno == ENOENT;
}

} // namespace platform::files
