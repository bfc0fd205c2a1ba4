#pragma once
// ChatContext: how full one AI conversation's context window is, and Claude
// Code's reader of it.
//
// The record holds the tokens now in the context, the model's window, the
// window that the assistant's settings give for automatic compaction, and two
// flags; the figures a tile's context bar shows (fill, tick, colour) are
// derived from them on every read. Claude Code's reader works them out from
// the end of a transcript, Claude Code's settings files and its cached model
// catalog, all under the user's home folder; those files belong to Claude
// Code and are only ever read. The readers of other assistants fill the same
// record (AgentContext.h).
//
// Numbers come from other applications' files: every sum, doubling and
// difference is computed so that it cannot overflow, and a value no real
// file holds (a negative count, a window below 1) gives no reading.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loop/Task.h"

struct ChatContext {
    std::int64_t tokens = 0; // tokens in the context window now
    std::int64_t window = 0; // the model's context window (its maximum input tokens)
    // The window the assistant's settings give for automatic compaction.
    std::optional<std::int64_t> compactWindow;
    // The assistant compacts the conversation by itself.
    bool autoCompact = true;
    // Compaction sets in a fixed margin below the window (Claude Code).
    bool compactable = true;

    ChatContext() = default;
    ChatContext(std::int64_t tokens, std::int64_t window, std::optional<std::int64_t> compactWindow = {},
                bool autoCompact = true, bool compactable = true)
        : tokens(tokens), window(window), compactWindow(compactWindow), autoCompact(autoCompact),
          compactable(compactable) {}

    bool operator==(const ChatContext&) const = default;

    // How far below the (compaction) window Claude Code compacts.
    static constexpr std::int64_t compactMargin = 33000;
    // The two tail windows of a transcript read: the usual one and the last try.
    static constexpr std::uint64_t shortTail = 262144;
    static constexpr std::uint64_t longTail = 4194304;

    static constexpr std::string_view boundaryMarker = R"("subtype":"compact_boundary")";
    static constexpr std::string_view usageMarker = R"("usage")";

    // --- derived values ------------------------------------------------------

    // Where compaction sets in: for a compactable record the smaller of the
    // window and the compaction window, less the margin; otherwise the window.
    std::int64_t compactAt() const;
    // The compaction point as a share of the window, when the assistant
    // compacts by itself (negative for a window below the margin).
    std::optional<double> mark() const;
    // The context has passed half the compaction point.
    bool isBig() const;
    // Tokens as a share of the window, at most 1.
    double fraction() const;

    // --- Claude Code's reader ---------------------------------------------------

    // Model windows by model key.
    using Windows = std::map<std::string, std::int64_t>;

    // The key of a model identifier: the identifier without a trailing dash
    // and eight digits ("claude-opus-4-5-20251101" -> "claude-opus-4-5").
    static std::string modelKey(std::string_view model);

    // The usage of the transcript at `path` now, read on the shared
    // background executor.
    static platform::Task<std::optional<ChatContext>> now(std::string path);
    // The synchronous reading behind `now`, on the caller's thread: the end of
    // the transcript (its last 256 KiB, then its last 4 MiB) with the settings,
    // the global configuration and the model catalogs of the home folder.
    static std::optional<ChatContext> measure(const std::string& path);

    // The usage that transcript lines (oldest first) show: the newest
    // assistant line with usage decides, unless a compaction boundary is newer,
    // whose count after compaction then stands in for the line's.
    static std::optional<ChatContext> read(const std::vector<std::string>& lines,
                                           const std::optional<std::string>& settings, const Windows& windows,
                                           bool autoCompact = true);
    // The windows that catalog files give; of two catalogs naming one key the
    // one fetched later wins, on equal times the one given first.
    static Windows windows(const std::vector<std::string>& catalogs);
    // The window of a model (by its key).
    static std::optional<std::int64_t> windowOf(const std::optional<std::string>& model,
                                                const Windows& windows);
    // The compaction window of the settings file: the model's own (by its full
    // identifier) before the top-level one. A window below 1 counts as unset.
    static std::optional<std::int64_t> compactWindowOf(const std::optional<std::string>& model,
                                                       const std::optional<std::string>& settings);
    // Whether auto-compaction is on: off when any readable configuration says
    // "autoCompactEnabled": false at its top level. Each configuration is read
    // only up to that member (ContextFiles::topLevelBool).
    static bool autoCompactOn(const std::vector<std::optional<std::string>>& configs);
    // The top-level "autoCompactEnabled" of the configuration file at `path`,
    // streamed from the file whatever its size; none when the file does not
    // say (missing, unreadable, malformed before the member, another kind).
    static std::optional<bool> autoCompactSetting(const std::string& path);

    static constexpr std::string_view autoCompactKey = "autoCompactEnabled";
};
