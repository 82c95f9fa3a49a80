// The message state: the one message the script shows.
//
// Not built yet: the reveal. Only the fields the interpreter reads exist so far.
#pragma once

#include <cstdint>

struct MsgState {
    int32_t scriptNo; // number of the running script: the page of the read flags
    int32_t skip;     // skip mode on
    int32_t readSkip; // read-skip active for the current message
    int32_t active;   // a message is being shown
    int32_t waiting;  // the script waits for the player to dismiss the message
    int32_t complete; // the whole text is revealed
};
extern MsgState gMsg;
