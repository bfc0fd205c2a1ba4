// Finding transcripts: by session id, by tab label (two passes), the
// background tasks around the readers, and the editor link.

#include "chat/ChatHistory.h"

#include "platform/files.h"
#include "platform/text/Text.h"
#include "platform/workspace.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view transcriptSuffix = ".jsonl";

// A transcript found while listing the projects folder.
struct Candidate {
    std::string path;
    std::string id;
    platform::Date modified;
};

// Every "<id>.jsonl" entry of every project folder of `root`, in listing
// order, with its modification date; entries without one are passed over.
template <class Visit> void eachTranscript(const std::string& root, Visit visit) {
    const fs::path rootPath(root);
    for (const std::string& folder : platform::files::list(rootPath)) {
        const fs::path folderPath = rootPath / folder;
        for (const std::string& name : platform::files::list(folderPath)) {
            if (!std::string_view(name).ends_with(transcriptSuffix)) continue;
            if (!visit((folderPath / name).string(), name.substr(0, name.size() - transcriptSuffix.size())))
                return;
        }
    }
}

// Whether any title at all could be named by this label. A label that is
// empty, only "…" or the generic title after trimming names nothing, so the
// search can be spared (it would read every recent transcript whole).
bool mayNameAnything(std::string_view label) {
    namespace text = platform::text;
    const std::string_view trimmed = text::trim(label, text::blanks);
    if (trimmed.empty() || text::equals(trimmed, ChatHistory::genericTitle)) return false;
    if (text::hasSuffix(trimmed, "\u2026") &&
        text::trim(text::dropGraphemeSuffix(trimmed, 1), text::blanks).empty())
        return false;
    return true;
}

bool anyNamed(std::string_view label, const std::vector<std::string>& titles) {
    for (const std::string& title : titles)
        if (ChatHistory::labelMatches(label, title)) return true;
    return false;
}

// Schemes that stand for a standard protocol, answered by whatever handles
// it system-wide; an editor link never uses one of them.
bool isStandardScheme(std::string_view lower) {
    // clang-format off
    static constexpr std::string_view standard[] = {
        "http", "https", "file", "ftp", "ftps", "sftp", "ssh", "telnet", "mailto", "x-man-page",
        "data", "javascript", "about", "blob", "ws", "wss", "smb", "afp", "nfs", "vnc", "rdp",
        "tel", "sms", "facetime", "facetime-audio", "news", "nntp", "irc", "ircs", "ldap", "ldaps",
        "git", "svn", "rtsp", "rtmp", "webcal", "itms", "itms-apps", "applescript", "help",
        "x-apple-helpbasic", "feed", "gopher", "jar",
    };
    // clang-format on
    return std::find(std::begin(standard), std::end(standard), lower) != std::end(standard);
}

// RFC 3986: a letter, then letters, digits, "+", "-" and ".".
bool isSchemeShape(std::string_view scheme) {
    if (scheme.empty() || scheme.size() > 64) return false;
    auto letter = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(scheme.front())) return false;
    for (unsigned char c : scheme)
        if (!(letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
    return true;
}

} // namespace

std::optional<std::string> ChatHistory::transcript(const std::string& id, const std::string& root) {
    if (!isSessionID(id)) return std::nullopt;
    const fs::path rootPath(root);
    const std::string file = id + std::string(transcriptSuffix);
    for (const std::string& folder : platform::files::list(rootPath)) {
        const fs::path candidate = rootPath / folder / file;
        if (platform::files::exists(candidate)) return candidate.string();
    }
    return std::nullopt;
}

std::optional<ChatHistory::Session> ChatHistory::searchForTab(const std::string& label, int days,
                                                              const std::string& root) {
    if (!mayNameAnything(label)) return std::nullopt;

    // First pass: the newest transcript of the look-back whose titles the
    // label names. A file no newer than the best match is never opened.
    const platform::Date cutoff = platform::clock::now() - static_cast<double>(days) * 86400.0;
    std::optional<Session> best;
    eachTranscript(root, [&](std::string path, std::string id) {
        const auto modified = platform::files::modified(path);
        if (!modified || !(*modified > cutoff)) return true;
        if (best && !(*modified > best->modified)) return true;
        std::vector<std::string> titles = readTitles(path);
        if (anyNamed(label, titles))
            best = Session{std::move(id), std::move(titles), *modified, std::move(path)};
        return true;
    });
    if (best) return best;

    // Second pass: the transcripts of the last two days, newest first, by
    // every title they ever had.
    const platform::Date recentCutoff = platform::clock::now() - recentLookBack;
    std::vector<Candidate> recent;
    eachTranscript(root, [&](std::string path, std::string id) {
        const auto modified = platform::files::modified(path);
        if (modified && *modified > recentCutoff)
            recent.push_back({std::move(path), std::move(id), *modified});
        return true;
    });
    std::stable_sort(recent.begin(), recent.end(),
                     [](const Candidate& a, const Candidate& b) { return a.modified > b.modified; });
    for (Candidate& candidate : recent) {
        std::vector<std::string> past = pastTitles(candidate.path);
        if (!anyNamed(label, past)) continue;
        std::vector<std::string> titles = readTitles(candidate.path);
        titles.insert(titles.end(), std::make_move_iterator(past.begin()),
                      std::make_move_iterator(past.end()));
        return Session{std::move(candidate.id), std::move(titles), candidate.modified,
                       std::move(candidate.path)};
    }
    return std::nullopt;
}

std::optional<ChatHistory::Session> ChatHistory::searchByID(const std::string& id, const std::string& root) {
    auto path = transcript(id, root);
    if (!path) return std::nullopt;
    const auto modified = platform::files::modified(*path);
    if (!modified) return std::nullopt;
    std::vector<std::string> titles = readTitles(*path);
    std::vector<std::string> past = pastTitles(*path);
    titles.insert(titles.end(), std::make_move_iterator(past.begin()), std::make_move_iterator(past.end()));
    return Session{id, std::move(titles), *modified, std::move(*path)};
}

// The tasks hold their work in named locals and await it in a statement of
// its own: g++ 12 mishandles temporaries in "co_return co_await".
platform::Task<std::optional<ChatHistory::Session>> ChatHistory::sessionForTab(std::string label, int days) {
    auto search = [label = std::move(label), days, root = defaultRoot()] {
        return searchForTab(label, days, root);
    };
    std::optional<Session> found = co_await platform::background(std::move(search));
    co_return found;
}

platform::Task<std::optional<ChatHistory::Session>> ChatHistory::sessionByID(std::string id) {
    auto search = [id = std::move(id), root = defaultRoot()] { return searchByID(id, root); };
    std::optional<Session> found = co_await platform::background(std::move(search));
    co_return found;
}

platform::Task<std::vector<std::string>> ChatHistory::titlesNow(std::string path) {
    auto read = [path = std::move(path)] { return readTitles(path); };
    std::vector<std::string> titles = co_await platform::background(std::move(read));
    co_return titles;
}

platform::Task<bool> ChatHistory::workingNow(std::string path) {
    auto read = [path = std::move(path)] {
        auto end = tail(path);
        return end ? isWorking(end->lines, end->idleFor) : false;
    };
    const bool working = co_await platform::background(std::move(read));
    co_return working;
}

std::optional<platform::Url> ChatHistory::openURL(const std::string& sessionID, const std::string& scheme) {
    if (!isSessionID(sessionID) || !isSchemeShape(scheme)) return std::nullopt;
    std::string lower(scheme);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (isStandardScheme(lower)) return std::nullopt;
    const std::string text =
        scheme + "://anthropic.claude-code/open?session=" + platform::Url::encodeQueryValue(sessionID);
    return platform::Url::parse(text);
}

std::optional<platform::Url> ChatHistory::openURL(const std::string& sessionID,
                                                  const platform::RunningApplication& editor) {
    if (!editor || !editor.bundleURL()) return std::nullopt;
    const std::optional<platform::BundleInfo> info = editor.bundleInfo();
    if (!info || info->urlTypes.empty() || info->urlTypes.front().schemes.empty()) return std::nullopt;
    return openURL(sessionID, info->urlTypes.front().schemes.front());
}
