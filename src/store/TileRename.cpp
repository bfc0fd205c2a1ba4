// Renaming a tile: the inline edit's end, the custom name, and the "/rename" words that rename
// the tile's Claude Code conversation along with it.

#include "store/TileStore.h"

#include "ax/AppKinds.h"
#include "chat/SessionCache.h"
#include "delivery/PasteRedirect.h"
#include "platform/log.h"
#include "platform/text/Text.h"

namespace text = platform::text;

// Ends the inline edit only for the tile that is being edited; a call for another tile changes
// nothing. A null name leaves the stored name alone and sends no command, yet the edit still
// closes and `onEditingEnded` is still told, after the new name is stored and `editing` is
// cleared.
void TileStore::endEditing(const TileID& tileID, const std::optional<std::string>& name) {
    if (editing.get() != tileID) return;
    const auto found = tile(tileID);
    // Built from the name held before `rename` runs, because `renameCommand` compares old and new
    // and gives nothing when they are equal.
    const auto command = renameCommand(found ? found->name() : std::nullopt, name);
    if (name) rename(tileID, name);
    editing.set(std::nullopt);
    if (const auto& ended = onEditingEnded.get()) ended(tileID);
    if (!command || !found) return;
    auto chat = editorChat(*found);
    if (!chat) return;
    // Read before the task pauses, so it is the place in front as the edit ends, not one that
    // comes forward during the wait.
    auto back = Place::current(false);
    tileLog.log("rename: the chat of %{public}s is renamed too", chat->tab ? *chat->tab : chat->appName);
    renameTask(*command, std::move(*chat), std::move(back));
}

// A null name and a name of blanks alone both clear the custom name. Line breaks inside a name are
// kept here; only the command flattens them.
void TileStore::rename(const TileID& tileID, const std::optional<std::string>& name) {
    if (!indexOf(tileID)) return;
    capture("ui_action", {{"element", "renamed"}});
    std::optional<std::string> custom;
    if (name) {
        const auto trimmed = text::trim(*name, text::whitespacesAndNewlines);
        if (!trimmed.empty()) custom = std::string(trimmed);
    }
    changeTile(tileID, [&](Tile& tile) { tile.customName = std::move(custom); });
    save();
}

// With the old name "Plan", a new name of "Plan", a line feed and "B " gives "/rename Plan B";
// "Plan " trims to the old name and gives nothing, as does a blank one.
std::optional<std::string> TileStore::renameCommand(const std::optional<std::string>& old,
                                                    const std::optional<std::string>& newName) {
    if (!newName) return std::nullopt;
    // Every line break becomes one space (a carriage return and a line feed, two).
    std::string joined;
    bool first = true;
    for (const auto piece : text::split(*newName, text::newlines)) {
        if (!first) joined += ' ';
        joined.append(piece);
        first = false;
    }
    std::string line(text::trim(joined, text::blanks));
    if (line.empty() || (old && *old == line)) return std::nullopt;
    return "/rename " + line;
}

// The first place, in the tile's own order, for which the session cache knows a session. A place
// with a session identifier is still passed over when it is in a terminal.
std::optional<Place> TileStore::editorChat(const Tile& tile) const {
    for (const auto& place : tile.places()) {
        const bool mayHoldConversation = place.sessionID || SessionCache::readsTranscript(place);
        // Claude Code in a terminal never gets the command.
        if (!mayHoldConversation || BrandIcons::isTerminal(place.bundleID)) continue;
        const std::string label = place.tab ? *place.tab : Place::normalized(place.title);
        if (SessionCache::session(label, place.sessionID)) return place;
    }
    return std::nullopt;
}

// The parameters are taken by value because the coroutine goes on after `endEditing` has returned.
platform::Task<> TileStore::renameTask(std::string command, Place chat, std::optional<Place> back) {
    // The delivery is chosen before the wait: the task reads nothing of the store afterwards.
    const Deliverer deliver = commandDeliverer();
    // Tested after the pause: when the store has gone by then, the command is dropped.
    const auto life = life_.weak();
    co_await platform::sleep(renamePause);
    if (!life) co_return;
    deliver(std::move(command), std::move(chat), true, std::move(back), std::vector<platform::gfx::Image>{},
            true);
}

// A `deliverer` set on the store wins over the paste. The fallback captures nothing, so it does
// not depend on the store.
TileStore::Deliverer TileStore::commandDeliverer() const {
    if (deliverer) return deliverer;
    return [](std::string text, Place place, bool submit, std::optional<Place> back,
              std::vector<platform::gfx::Image> images, bool onlyIfEmpty) {
        PasteRedirect::deliver(std::move(text), std::move(place), submit, std::move(back), std::move(images),
                               onlyIfEmpty);
    };
}
