// Keyboard, mouse and pad input: the per-frame snapshots and their sampling.
//
// Not built yet: the sampling on the input timer. The functions below are
// placeholders that do the least the frame loop needs (no device, nothing
// pressed); the input task replaces them.
#pragma once

#include <cstdint>

#include "base/wnd_handle.h"

struct InputSnapshot {
    uint32_t cur;      // bits down in this frame
    uint32_t pressed;  // down now, up in the previous snapshot
    uint32_t released; // up now, down in the previous snapshot
};

struct MouseSnapshot {
    int32_t dx;
    int32_t dy;
    int32_t wheel;
    uint16_t buttons;
    uint16_t pressed;
    uint16_t released;
};

constexpr int KEY_MAP_SIZE = 28;
struct KeyMap {
    uint8_t code[KEY_MAP_SIZE];
};

extern InputSnapshot gKeyInput;
extern InputSnapshot gPadInput;
extern MouseSnapshot gMouseInput;
extern KeyMap gKeyMap;

// 1 all devices ready and the mouse acquired, -1 ready without the mouse, 0 failure.
int InitInput(int32_t instance, WndHandle window);
void StartInputTimer();
int ReadInputState(const KeyMap* keyMap, InputSnapshot* keys, MouseSnapshot* mouse,
                   InputSnapshot* pad, int32_t cursorOwned);
void ClearInputState();
void ReleaseInput();
// The window is inactive: the key and pad snapshots hold nothing down, and
// whatever was down is reported released once.
void ReleaseHeldInput();
// Forgets the mouse motion, wheel and buttons: the frame loop starts from a
// still mouse.
void ClearMouseInput();

// Whether the keys and pad or the mouse drive the interface; the input
// dispatch switches it.
enum InputMode : int32_t {
    INPUT_MODE_KEYS = 0,
    INPUT_MODE_MOUSE = 1,
};
extern InputMode gInputMode;
