/*
 * Works out how full a conversation's context window is from the newest token counts near the end
 * of a transcript, and derives the fill share, compaction point and size flag from that record. A
 * background task runs measure, which gathers the settings, the auto-compaction switch and a
 * merged table of model windows, then hands the transcript's last lines to readLines. That walk
 * picks the count and the model, looks the model up in the table and builds the record. Nothing is
 * cached between calls, so each reading opens its files afresh. Missing or malformed input ends in
 * an empty optional instead of an exception.
 */
#include "chat/ChatContext.h"

#include "chat/ContextFiles.h"
#include "platform/files.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <limits>

namespace {

using ContextFiles::integer;
using ContextFiles::Json;
using ContextFiles::member;
using ContextFiles::object;

constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

std::optional<Json> parseWhole(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    // With exceptions off, a syntax error yields a discarded value, which has to be tested before
    // the value is used as an object.
    Json value = Json::parse(bytes->begin(), bytes->end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

// A compaction window: an integer of at least 1.
std::optional<std::int64_t> positive(const Json* value) {
    auto number = integer(value);
    if (!number || *number < 1) return std::nullopt;
    return number;
}

// The walk of `ChatContext::read` over lines held anywhere.
std::optional<ChatContext> readLines(const std::vector<std::string_view>& lines,
                                     const std::optional<std::string>& settings,
                                     const ChatContext::Windows& windows, bool autoCompact) {
    bool noBoundary = true;
    std::int64_t postTokens = 0;
    // Walks from the newest line to the oldest. A boundary met first only supplies the token
    // count; the walk then goes on, because the model, and with it the window, comes from an older
    // assistant line.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::string_view line = *it;
        // A plain text search spares parsing most lines. Quotes inside a JSON string are escaped,
        // so a message that merely quotes the marker does not match. Once one boundary is found,
        // older ones are not consulted, since the newest count stands.
        if (noBoundary && ContextFiles::contains(line, ChatContext::boundaryMarker)) {
            // A boundary that does not say how many tokens it left makes every
            // older count meaningless: no reading at all.
            auto boundary = ContextFiles::parseObject(line);
            if (!boundary) return std::nullopt;
            const Json* metadata = object(*boundary, "compactMetadata");
            if (!metadata) return std::nullopt;
            auto post = integer(member(*metadata, "postTokens"));
            if (!post || *post < 0) return std::nullopt;
            postTokens = *post;
            noBoundary = false;
            continue;
        }
        if (!ContextFiles::contains(line, ChatContext::usageMarker)) continue;
        auto entry = ContextFiles::parseObject(line);
        if (!entry) continue;
        const Json* type = member(*entry, "type");
        if (!type || !type->is_string() || type->get_ref<const std::string&>() != "assistant") continue;
        const Json* sidechain = member(*entry, "isSidechain");
        // Only a real boolean true marks a side conversation; a missing member or another kind of
        // value lets the line count.
        if (sidechain && sidechain->is_boolean() && sidechain->get<bool>()) continue;
        const Json* message = object(*entry, "message");
        if (!message) continue;
        const Json* usage = object(*message, "usage");
        if (!usage) continue;

        // The three counts add up to the whole input: 10 fresh, 2000 read from cache and 300
        // written to it give 2310. A missing count adds nothing, while a negative one or an
        // overflow abandons the reading.
        std::int64_t sum = 0;
        for (const char* key : {"input_tokens", "cache_read_input_tokens", "cache_creation_input_tokens"}) {
            auto count = integer(member(*usage, key));
            if (!count) continue;
            if (*count < 0) return std::nullopt;
            if (__builtin_add_overflow(sum, *count, &sum)) return std::nullopt;
        }
        // A line whose counts are all zero or absent says nothing about the context, so an older
        // line is tried.
        if (sum < 1) continue;

        std::optional<std::string> model;
        if (const Json* m = member(*message, "model"); m && m->is_string()) model = m->get<std::string>();
        auto window = ChatContext::windowOf(model, windows);
        // An unknown model ends the walk here; falling back to an older line could pair the
        // conversation with a model it no longer uses.
        if (!window || *window < 1) return std::nullopt;
        return ChatContext(noBoundary ? sum : postTokens, *window,
                           ChatContext::compactWindowOf(model, settings), autoCompact, true);
    }
    return std::nullopt;
}

} // namespace

// --- derived values -------------------------------------------------------------

std::int64_t ChatContext::compactAt() const {
    if (!compactable) return window;
    std::int64_t limit = window;
    if (compactWindow && *compactWindow < limit) limit = *compactWindow;
    // The test is made before subtracting, so a hugely negative limit stops at the smallest
    // integer and does not wrap. With a window of 200000 and a compaction window of 150000 the
    // result is 117000.
    return limit < int64Min + compactMargin ? int64Min : limit - compactMargin;
}

// For a window of 200000 and no compaction window this gives 167000 / 200000, or 0.835.
std::optional<double> ChatContext::mark() const {
    if (!autoCompact || window < 1) return std::nullopt;
    return static_cast<double>(compactAt()) / static_cast<double>(window);
}

bool ChatContext::isBig() const {
    // Doubling the tokens in 128 bits cannot overflow. The comparison is strict: with compaction
    // at 167000, 83500 tokens are not yet big and 83501 are.
    return static_cast<__int128>(compactAt()) < 2 * static_cast<__int128>(tokens);
}

double ChatContext::fraction() const {
    // Without a window the share is infinite or not a number, and the cap
    // gives 1 either way.
    if (window < 1) return 1;
    // Both sides become doubles first, as integer division would drop the share: 50000 of 200000
    // gives 0.25, and 250000 is capped at 1.
    return std::min(static_cast<double>(tokens) / static_cast<double>(window), 1.0);
}

// --- reading ----------------------------------------------------------------------

std::string ChatContext::modelKey(std::string_view model) {
    // The pattern is built once and kept. Catalog identifiers and transcript models both pass
    // through here, so normalising to NFC lets differently composed spellings meet under one key.
    static const platform::text::Regex dateSuffix{R"(-\d{8}$)"};
    return dateSuffix.replaceAll(platform::text::nfc(model), "");
}

bool ChatContext::autoCompactOn(const std::vector<std::optional<std::string>>& configs) {
    for (const auto& config : configs) {
        if (!config) continue;
        // An empty optional does not equal false, so a configuration that lacks the switch leaves
        // auto-compaction on.
        if (ContextFiles::topLevelBool(*config, autoCompactKey) == false) return false;
    }
    return true;
}

std::optional<bool> ChatContext::autoCompactSetting(const std::string& path) {
    return ContextFiles::topLevelBoolOfFile(path, autoCompactKey);
}

ChatContext::Windows ChatContext::windows(const std::vector<std::string>& catalogs) {
    struct Entry {
        std::int64_t size;
        double fetched;
    };
    std::map<std::string, Entry> merged;
    for (const std::string& bytes : catalogs) {
        Json root = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
        if (root.is_discarded() || !root.is_object()) continue;
        const Json* catalog = object(root, "catalog");
        const Json* config = catalog ? object(*catalog, "config") : nullptr;
        const Json* models = config ? member(*config, "models") : nullptr;
        if (!models || !models->is_array()) continue;
        const Json* fetchedAt = member(root, "fetchedAt");
        // A catalog without a numeric fetch time counts as 0, so it loses to one with a positive
        // time.
        const double fetched = fetchedAt && fetchedAt->is_number() ? fetchedAt->get<double>() : 0;
        for (const Json& model : *models) {
            if (!model.is_object()) continue;
            const Json* id = member(model, "id");
            const Json* runtime = object(model, "runtime");
            if (!id || !id->is_string() || !runtime) continue;
            auto size = integer(member(*runtime, "max_input_tokens"));
            if (!size) continue;
            const std::string key = modelKey(id->get_ref<const std::string&>());
            auto found = merged.find(key);
            // The strict comparison keeps the first entry on a tie. This also settles a dated and
            // an undated identifier in the same catalog, which share one key and one fetch time.
            if (found == merged.end())
                merged.emplace(key, Entry{*size, fetched});
            else if (found->second.fetched < fetched)
                found->second = Entry{*size, fetched};
        }
    }
    Windows out;
    for (auto& [key, entry] : merged)
        out.emplace(key, entry.size);
    return out;
}

std::optional<std::int64_t> ChatContext::windowOf(const std::optional<std::string>& model,
                                                  const Windows& windows) {
    if (!model) return std::nullopt;
    // The size comes back as the catalog gave it, even below 1; readLines makes that check.
    auto found = windows.find(modelKey(*model));
    if (found == windows.end()) return std::nullopt;
    return found->second;
}

std::optional<std::int64_t> ChatContext::compactWindowOf(const std::optional<std::string>& model,
                                                         const std::optional<std::string>& settings) {
    auto root = parseWhole(settings);
    if (!root) return std::nullopt;
    if (model) {
        if (const Json* perModel = object(*root, "modelSettings")) {
            // The lookup uses the full identifier, not modelKey, so a dated model needs its dated
            // entry. If its own value is missing or below 1, control falls through to the
            // top-level one.
            if (const Json* own = object(*perModel, *model)) {
                if (auto window = positive(member(*own, "autoCompactWindow"))) return window;
            }
        }
    }
    return positive(member(*root, "autoCompactWindow"));
}

std::optional<ChatContext> ChatContext::read(const std::vector<std::string>& lines,
                                             const std::optional<std::string>& settings,
                                             const Windows& windows, bool autoCompact) {
    // The views borrow the caller's strings, which outlive this synchronous call.
    std::vector<std::string_view> views(lines.begin(), lines.end());
    return readLines(views, settings, windows, autoCompact);
}

std::optional<ChatContext> ChatContext::measure(const std::string& path) {
    ContextFiles::Tail transcript(path);
    if (!transcript.isOpen()) return std::nullopt;
    // The size is taken once, so both passes below work back from the same end even if the
    // transcript grows meanwhile.
    const std::uint64_t size = transcript.size();

    namespace files = platform::files;
    const auto home = files::home();
    const auto claude = home / ".claude";
    const std::optional<std::string> settings = files::read(claude / "settings.json");
    // The global configuration holds the user's whole project history and
    // grows past any sensible cap for a whole read: it is streamed instead.
    const bool autoCompact =
        autoCompactOn({settings}) && autoCompactSetting((home / ".claude.json").string()) != false;

    std::vector<std::string> catalogs;
    const auto catalogFolder = claude / "cache" / "model-catalog";
    // A catalog that cannot be read is skipped. The listing order matters only for equal fetch
    // times, where the earlier file wins.
    for (const std::string& name : files::list(catalogFolder))
        if (auto bytes = files::read(catalogFolder / name)) catalogs.push_back(std::move(*bytes));
    const Windows known = windows(catalogs);

    // The short tail usually suffices; the long one is read only when the short one yields no
    // usage and the file extends beyond it.
    for (const std::uint64_t tailWindow : {shortTail, longTail}) {
        auto block = transcript.lastLines(size, tailWindow);
        if (!block) return std::nullopt;
        const std::vector<std::string_view> lines = ContextFiles::lines(*block);
        if (auto found = readLines(lines, settings, known, autoCompact)) return found;
        // This window already covered the whole file, so a longer one would show the same lines: a
        // transcript of 100000 bytes stops after the first pass.
        if (tailWindow >= size) return std::nullopt;
        // A boundary in the window already decided: no older line can count.
        for (std::string_view line : lines)
            if (ContextFiles::contains(line, boundaryMarker)) return std::nullopt;
    }
    return std::nullopt;
}

platform::Task<std::optional<ChatContext>> ChatContext::now(std::string path) {
    // The closure owns the path, so the work does not depend on the caller's string while it runs
    // in the background.
    auto work = [path = std::move(path)] { return measure(path); };
    std::optional<ChatContext> found = co_await platform::background(std::move(work));
    co_return found;
}
