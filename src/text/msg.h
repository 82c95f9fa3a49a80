// The message state: the one message the script shows.
//
// Not built yet: the reveal. Only the fields the script engine reads and writes exist so far.
#pragma once

#include <cstdint>

struct MsgState {
    int32_t scriptNo;    // number of the running script: the page of the read flags
    int32_t skip;        // skip mode on
    int32_t readSkip;    // read-skip active for the current message
    int32_t skipStopped; // the player stopped skipping until the next message
    int32_t active;      // a message is being shown
    int32_t hidden;      // the player hid the message window
    int32_t waiting;     // the script waits for the player to dismiss the message
    int32_t complete;    // the whole text is revealed
    int32_t redraw;      // rebuild the window background on the next draw
    int32_t sizeMode;    // text size mode 0, 1 or 2
    int32_t timed;       // timed text: the message ends by itself
};
extern MsgState gMsg;

// Rebuilds the message window's picture (full: re-blend it whole).
// Placeholder until the reveal is built: it only asks for a redraw.
void RedrawMsgText(int32_t full);
