// Sending words to a tile's chat: the repeat filter, the pictures that go
// with the words, the usage event and the delivery's place in the queue.

#include "app/SendToChat.h"

#include <optional>
#include <vector>

#include "platform/log.h"
#include "platform/loop/Clock.h"

void sendToChat(PasteRedirect& redirect, TileStore& store, const std::string& words, const Place& chat,
                bool submit, const std::string& via) {
    const std::string mark = redirect.repeats.mark(words);
    tileLog.log("dictation received: %{public}s via %{public}s", mark, via);
    if (redirect.repeats.isRepeat(mark, RepeatFilter::Chat::of(chat), platform::clock::continuous())) {
        tileLog.log("dictation: the same words again within 4 s, ignored");
        return;
    }
    const auto id = store.tileID(chat);
    std::vector<platform::gfx::Image> images;
    if (id) {
        images = store.images(*id);
        if (!images.empty())
            tileLog.log("sending %{public}ld picture(s) with the message", static_cast<long>(images.size()));
        store.sent(*id);
    }
    store.capture("dictation_sent", {{"submit", submit}, {"via", via}});
    // Where the user is, for the focus to go back to, is read when the delivery's turn comes:
    // until then an earlier delivery may hold the front with its own chat.
    auto deliver = [words, chat, submit, images] {
        return PasteRedirect::deliver(words, chat, submit, Place::current(false), images, false);
    };
    auto keep = [&store, id](Delivered outcome) {
        if (id) store.putBack(*id, std::move(outcome.unpasted));
    };
    redirect.deliveries.add(std::move(deliver), std::move(keep));
}
