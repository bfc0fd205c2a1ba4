#pragma once
// Sending dictated or pasted words to the chat of a tile: the step between
// Command-V over a tile and the delivery into the chat's input.

#include <string>

#include "delivery/PasteRedirect.h"
#include "places/Place.h"
#include "store/TileStore.h"

// Drops the same words arriving again within 4 s (`PasteRedirect::repeats`),
// notes the place the user is in so that the focus can go back there, hands
// the tile's queued pictures to the message (the queue is empty when this
// returns), records "dictation_sent" and starts the delivery in a task of its
// own. `via` says how the words came ("paste"). Returns at once; main thread.
//
// The log names the words only by their mark. When the delivery ends before
// anything went into the input, the pictures go back to the tile's queue.
// The store and the redirect must outlive the delivery (both live as long as
// the application).
void sendToChat(PasteRedirect& redirect, TileStore& store, const std::string& words, const Place& chat,
                bool submit, const std::string& via);
