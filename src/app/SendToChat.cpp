// Sending words to a tile's chat: the repeat filter, the pictures that go
// with the words, the usage event and the start of the delivery.

#include "app/SendToChat.h"

#include <optional>
#include <vector>

#include "platform/log.h"
#include "platform/loop/Clock.h"

namespace {

// Awaits the delivery; pictures it did not paste go back to the tile.
platform::Task<> deliverAndKeep(TileStore& store, std::string words, Place chat, bool submit,
                                std::optional<Place> back, std::optional<TileStore::TileID> id,
                                std::vector<platform::gfx::Image> images) {
    const bool reached = co_await PasteRedirect::deliver(std::move(words), std::move(chat), submit,
                                                         std::move(back), images, false);
    if (!reached && id && !images.empty()) {
        tileLog.log("delivery ended before the pictures were pasted, %{public}ld picture(s) queued again",
                    static_cast<long>(images.size()));
        store.putBack(*id, std::move(images));
    }
}

} // namespace

void sendToChat(PasteRedirect& redirect, TileStore& store, const std::string& words, const Place& chat,
                bool submit, const std::string& via) {
    const std::string mark = redirect.repeats.mark(words);
    tileLog.log("dictation received: %{public}s via %{public}s", mark, via);
    if (redirect.repeats.isRepeat(mark, platform::clock::continuous())) {
        tileLog.log("dictation: the same words again within 4 s, ignored");
        return;
    }
    auto back = Place::current(false);
    const auto id = store.tileID(chat);
    std::vector<platform::gfx::Image> images;
    if (id) {
        images = store.images(*id);
        if (!images.empty())
            tileLog.log("sending %{public}ld picture(s) with the message", static_cast<long>(images.size()));
        store.sent(*id);
    }
    store.capture("dictation_sent", {{"submit", submit}, {"via", via}});
    deliverAndKeep(store, words, chat, submit, std::move(back), id, std::move(images));
}
