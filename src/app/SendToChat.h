#pragma once
// Sending dictated or pasted words to the chat of a tile: the step between
// Command-V over a tile and the delivery into the chat's input.

#include <string>

#include "delivery/PasteRedirect.h"
#include "places/Place.h"
#include "store/TileStore.h"

// Drops the same words arriving again for the same chat within 4 s
// (`PasteRedirect::repeats`), hands the tile's queued pictures to the message
// (the queue is empty when this returns), records "dictation_sent" and asks
// the redirect's queue for the delivery; it runs when every delivery asked
// before has ended, and hands the focus back to where the user is then. `via`
// says how the words came ("paste"). Returns at once; main thread.
//
// The log names the words only by their mark. Pictures the delivery did not
// paste go back to the front of the tile's queue. The store must outlive the
// redirect (the application owns both).
void sendToChat(PasteRedirect& redirect, TileStore& store, const std::string& words, const Place& chat,
                bool submit, const std::string& via);
