// The choice panel.
//
// Not built yet: the panel itself. The record of the items exists so the
// chosen item's action can be carried out; StartSelFadeOut is a placeholder.
#pragma once

#include <cstdint>

constexpr int SEL_ITEM_COUNT = 4;
constexpr int SEL_SCRIPT_NAME_SIZE = 262;

// Actions of a choice item.
enum SelAction : uint8_t {
    SEL_ACTION_VAR = 3,    // a variable operation
    SEL_ACTION_JUMP = 6,   // a jump inside the running script
    SEL_ACTION_SCRIPT = 7, // go on in another script
};

struct SelItem {
    uint8_t action;
    uint8_t subOp;
    int32_t var;         // the variable of the operation
    int16_t value;       // resolved when the choice was shown
    uint32_t jumpOffset; // from byte 0 of the running script
    uint16_t msgId;
    char scriptName[SEL_SCRIPT_NAME_SIZE];
};

struct SelState {
    int32_t active; // a choice list is shown
    SelItem items[SEL_ITEM_COUNT];
};
extern SelState gSel;

// Starts fading the choice panel out.
void StartSelFadeOut();
