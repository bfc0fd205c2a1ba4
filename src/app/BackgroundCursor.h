#pragma once
// BackgroundCursor: lets this application set the pointer's shape while it is
// not the active application. Tovira runs as an accessory that stays in the
// background, and its tiles show a hand over their bubbles; the window
// server allows that only after the connection property
// "SetsCursorInBackground" is set, through a private call looked up at run
// time. Where the call is missing the pointer simply keeps its shape.

namespace BackgroundCursor {

// Sets the connection property and logs the call's status, or logs that the
// service is not available. Called once, first thing at start-up.
void enable();

} // namespace BackgroundCursor
