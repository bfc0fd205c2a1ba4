// The keys over a tile: the paste road (words and pictures), the Return after
// a paste and before queued pictures, stepping with Control-Tab and the
// Command shortcuts of a tile.

#include "app/TileKeys.h"

#include <algorithm>
#include <vector>

#include "app/SendToChat.h"
#include "platform/log.h"
#include "platform/loop/RunLoop.h"
#include "platform/pasteboard.h"
#include "platform/ui/Event.h"
#include "platform/ui/Sound.h"

namespace events = platform::events;
namespace board = platform::pasteboard;
using events::Flags;

namespace {

// The letters the tile shortcuts use.
namespace letter = events::key;

// The modifiers that make a chord (Caps Lock, the keypad and Fn do not).
constexpr Flags chordKeys =
    events::shiftFlag | events::controlFlag | events::alternateFlag | events::commandFlag;

std::string joined(const std::optional<std::vector<std::string>>& types) {
    if (!types) return "none";
    std::string text;
    for (const auto& type : *types) {
        if (!text.empty()) text += ',';
        text += type;
    }
    return text;
}

// Pastes the pictures one after another into the chat's application, then sends the message
// with one Return. The delivery waits its turn behind the others, which may select another tab
// or window of the same application meanwhile: when the chat is no longer what is in front,
// nothing is pasted or pressed and every picture stays for the tile.
platform::Task<Delivered> pasteAndSend(std::vector<platform::gfx::Image> pictures, Place chat) {
    Delivered outcome;
    const auto front = Place::current(false);
    if (!front || !chat.isShown(*front, false)) {
        tileLog.log("pictures: the chat in %{public}s is no longer in front, nothing pasted or sent",
                    chat.appName);
        outcome.unpasted = std::move(pictures);
        co_return outcome;
    }
    for (auto& picture : pictures) {
        const bool pasted = co_await Delivery::paste(picture, chat.pid);
        if (pasted)
            outcome.reached = true;
        else
            outcome.unpasted.push_back(std::move(picture));
    }
    Delivery::postKey(events::key::returnKey, 0, chat.pid);
    co_return outcome;
}

} // namespace

void TileKeys::later(std::function<void()> work) {
    platform::RunLoop::main().post([life = life_.weak(), work = std::move(work)] {
        if (life) work();
    });
}

bool TileKeys::handle(events::Type type, const events::Event& event) {
    // The notices that the tap was turned off: the tap is on again already.
    if (type != events::Type::keyDown) return false;
    const std::uint16_t key = event.keyCode();
    const Flags flags = event.flags();
    if ((flags & events::commandFlag) && commandDown) commandDown();
    if (key == events::key::returnKey || key == events::key::enter) return returnKey(flags);
    if (key == events::key::tab) return controlTab(flags);
    if ((flags & chordKeys) != events::commandFlag) return false;
    return commandKey(key);
}

bool TileKeys::returnKey(Flags flags) {
    // One Return right after words were taken (a dictation tool's own, or the
    // user's) is swallowed, whatever modifiers it has.
    if (PasteRedirect::eatsReturn(redirect_.tookPasteAt, platform::clock::continuous()) &&
        redirect_.tileUnderPointer()) {
        redirect_.tookPasteAt.reset();
        return true;
    }
    if (flags & chordKeys) return false;
    const auto& tiles = store_.tiles.get();
    if (std::none_of(tiles.begin(), tiles.end(), [](const Tile& t) { return !t.queuedImages.empty(); }))
        return false;
    const auto front = Place::current(false);
    if (!front) return false;
    for (const Tile& tile : tiles) {
        if (tile.queuedImages.empty() || !tile.chat || !tile.chat->isShown(*front, false)) continue;
        // Copied out first: emptying the queue changes the tile list.
        auto pictures = tile.queuedImages;
        const auto id = tile.id;
        Place chat = *tile.chat;
        store_.sent(id);
        // The user's Return is dropped; the one posted after the pictures sends the message,
        // in turn with the other deliveries. Pictures not pasted go back to the tile.
        later([this, pictures = std::move(pictures), chat = std::move(chat), id] {
            auto send = [pictures, chat] { return pasteAndSend(pictures, chat); };
            auto keep = [&store = store_, id](Delivered outcome) {
                store.putBack(id, std::move(outcome.unpasted));
            };
            redirect_.deliveries.add(std::move(send), std::move(keep));
        });
        return true;
    }
    return false;
}

bool TileKeys::controlTab(Flags flags) {
    const Flags held = flags & (events::controlFlag | events::alternateFlag | events::commandFlag);
    if (held != events::controlFlag) return false;
    const auto id = redirect_.tileUnderPointer();
    if (!id) return false;
    const auto tile = store_.tile(*id);
    if (!tile || tile->hidden || tile->places().empty()) return false;
    store_.stepWindows(*id, (flags & events::shiftFlag) != 0, "control_tab");
    return true;
}

bool TileKeys::commandKey(std::uint16_t key) {
    if (key == letter::w || key == letter::h) {
        const auto id = redirect_.tileUnderPointer();
        const auto tile = id ? store_.tile(*id) : std::nullopt;
        if (!tile) return false;
        // A tile with anything pinned or waiting is hidden; only an empty one goes.
        if (key == letter::h && (tile->pendingChat || tile->bubbleCount() > 0))
            store_.setHidden(*id, true);
        else
            store_.remove(*id);
        return true;
    }
    if (key != letter::v && key != letter::r && key != letter::p && key != letter::n) return false;
    const auto id = redirect_.tileUnderPointer();
    if (!id) {
        if (key == letter::v) {
            const auto pasteboard = board::Pasteboard::general();
            if (pasteboard.data(board::pngType) || pasteboard.data(board::tiffType)) {
                const auto at = platform::ui::mouseLocation();
                tileLog.log("cmd+V with a picture, no tile under the pointer at %{public}ld,%{public}ld",
                            static_cast<long>(at.x), static_cast<long>(at.y));
            }
        }
        return false;
    }
    if (key == letter::r) {
        const auto tile = store_.tile(*id);
        if (!tile || (!tile->chat && !tile->pendingChat)) return false;
        redirect_.rename(*id);
        return true;
    }
    if (key == letter::p) {
        store_.pinToNewTile();
        return true;
    }
    if (key == letter::n) {
        store_.add();
        return true;
    }
    return paste(*id);
}

bool TileKeys::paste(const TileStore::TileID& id) {
    const auto pasteboard = board::Pasteboard::general();
    const auto types = pasteboard.types();
    const std::string typeText = joined(types);
    const auto string = pasteboard.string();

    // A picture: the pasteboard's own, else the first picture file copied.
    std::optional<platform::gfx::Image> filePicture;
    if (const auto urls = pasteboard.fileURLs(board::imageType); !urls.empty())
        filePicture = board::imageFromFileURL(urls.front());
    auto picture = pasteboard.image();
    if (!picture) picture = filePicture;
    // A picture that comes along with copied text (a document's own flavour) leaves it words.
    const bool isPicture = picture && (!string || filePicture || pasteboard.data(board::pngType) ||
                                       pasteboard.data(board::tiffType));

    const auto tile = store_.tile(id);
    if (isPicture) {
        if (!tile || !tile->chat) return false;
        tileLog.log("picture queued for %{public}s (%{public}s)", tile->chat->appName, typeText);
        store_.attached(id, *picture);
        platform::ui::playSound("Pop");
        return true;
    }

    // The name being edited inline takes the paste itself.
    if (store_.editing.get()) return passPaste(typeText);
    auto words = PasteRedirect::pasteWords(string, types.value_or(std::vector<std::string>{}));
    if (!words || !tile || !tile->chat) return passPaste(typeText);
    redirect_.tookPasteAt = platform::clock::continuous();
    // Shift as held now, not as the event has it: a dictation tool pastes with its own flags.
    const bool shift = (events::flagsState(events::SourceState::hidSystem) & events::shiftFlag) != 0;
    const bool submit = store_.sendAutomatically.get() && !shift;
    later([this, words = std::move(*words), chat = *tile->chat, submit] {
        sendToChat(redirect_, store_, words, chat, submit, "paste");
    });
    return true;
}

bool TileKeys::passPaste(const std::string& typeText) {
    tileLog.log("cmd+V over a tile: nothing to take (%{public}s), passed on", typeText);
    return false;
}
