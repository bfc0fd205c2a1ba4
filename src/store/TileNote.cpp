// The dictation-target note: which process an outside dictation tool should hand dictated
// text to. The chat of the tile under the pointer, else the chat of the tile whose result is in
// front; its process identifier in decimal, no line break, in "/tmp/tovira-tile-target", a file
// that exists only while there is a target and is removed when the application ends.

#include "store/TileStore.h"

#include "platform/ax/Value.h"
#include "platform/log.h"
#include "platform/ownfiles.h"

#include <string>

bool TileStore::fullFrontDue(std::int64_t count) {
    return count % 4 == 0;
}

std::optional<TileStore::TileID> TileStore::dictationTileID() {
    dropStaleHover();
    const auto id = hovered.get();
    if (!id || !indexOf(*id)) return std::nullopt;
    return id;
}

std::optional<Place> TileStore::redirectChat(const Place& here, bool fresh, Tabs::Memo& memo) {
    const auto& all = tiles.get();
    // Without a result in the front window there is no target whatever the chats show: the
    // chats' tabs are asked only when a result is in front.
    const Tile* redirected = nullptr;
    for (const auto& tile : all)
        if (tile.result && tile.result->sameWindow(here)) {
            redirected = &tile;
            break;
        }
    if (!redirected) return std::nullopt;
    for (const auto& tile : all)
        if (tile.chat && tile.chat->isShown(here, fresh, memo)) return std::nullopt;
    return redirected->chat;
}

std::optional<Place> TileStore::dictationChat(const std::optional<Place>& here, bool fresh,
                                              Tabs::Memo& memo) {
    if (const auto id = dictationTileID()) return tiles.get()[*indexOf(*id)].chat;
    if (!here) return std::nullopt;
    return redirectChat(*here, fresh, memo);
}

void TileStore::noteProblem(const std::string& problem) {
    if (problem == noteProblem_) return;
    noteProblem_ = problem;
    if (!problem.empty()) tileLog.log("dictation note: %{public}s, left alone", problem);
}

void TileStore::writeNote(const std::string& text) {
    std::string problem;
    platform::files::replaceOwnFile(notePath(), text, &problem);
    noteProblem(problem);
}

void TileStore::removeNote() {
    std::string problem;
    platform::files::removeOwnFile(notePath(), &problem);
    noteProblem(problem);
}

void TileStore::noteDictationTarget(const std::optional<Place>& here, Tabs::Memo& memo) {
    const auto target = here ? dictationChat(here, false, memo) : std::nullopt;

    const auto& all = tiles.get();
    auto anyHas = [&](const std::optional<Place> Tile::*slot) {
        if (!here) return false;
        for (const auto& tile : all)
            if ((tile.*slot) && (tile.*slot)->sameWindow(*here)) return true;
        return false;
    };
    const std::string line = "front=" + (here ? here->appName : std::string("-")) + "/" +
                             (here ? here->title : std::string("-")) +
                             " chatOf=" + (anyHas(&Tile::chat) ? "true" : "false") +
                             " resultOf=" + (anyHas(&Tile::result) ? "true" : "false") +
                             " target=" + (target ? target->appName : std::string("-")) +
                             " field=" + (target && target->field ? "true" : "false");
    if (line != lastFrontNote.get()) {
        lastFrontNote.set(line);
        tileLog.log("%{public}s", line);
    }

    if (!target) {
        if (!notedChat.get() && !writtenNote.get() &&
            platform::files::ownEntry(notePath()) == platform::files::OwnEntry::absent)
            return;
        removeNote();
        if (notedChat.get()) notedChat.set(std::nullopt);
        writtenNote.set(std::nullopt);
        return;
    }

    const platform::ax::Element element = target->field ? *target->field : target->window;
    if (!notedChat.get() || !(*notedChat.get() == element)) {
        // Focused inside its application, which stays where it is.
        if (target->field) target->field->setAttribute("AXFocused", platform::ax::Value::boolean(true));
        notedChat.set(element);
    }

    const std::string text = std::to_string(target->pid);
    const Date now = platform::clock::now();
    const auto& written = writtenNote.get();
    if (written && written->text == text && now - written->at < noteRenewAge) return;
    writeNote(text);
    writtenNote.set(NoteWrite{text, now});
}

void TileStore::renewNote() {
    const auto written = writtenNote.get();
    if (!written) return;
    const Date now = platform::clock::now();
    if (now - written->at < noteRenewAge) return;
    writeNote(written->text);
    writtenNote.set(NoteWrite{written->text, now});
}

void TileStore::endNote() {
    if (!writtenNote.get()) return;
    removeNote();
    writtenNote.set(std::nullopt);
    if (notedChat.get()) notedChat.set(std::nullopt);
}
