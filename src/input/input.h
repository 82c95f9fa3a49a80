// Keyboard, mouse and pad input: the per-frame snapshots and their sampling.
//
// Not built yet: the devices and their sampling on the input timer. The
// functions below do the least the frame loop needs meanwhile (no device,
// nothing pressed).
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

// Bits of the key snapshot: the index into the key map.
constexpr int KEY_UP = 0;
constexpr int KEY_DOWN = 1;
constexpr int KEY_LEFT = 2;
constexpr int KEY_RIGHT = 3;
constexpr int KEY_RETURN = 4; // main or keypad Enter
constexpr int KEY_SPACE = 5;
constexpr int KEY_LCONTROL = 6;
constexpr int KEY_RCONTROL = 7;
constexpr int KEY_TAB = 8;
constexpr int KEY_ESCAPE = 9;
constexpr int KEY_F1 = 10; // F1..F4: 10..13
constexpr int KEY_F2 = 11;
constexpr int KEY_F3 = 12;
constexpr int KEY_F4 = 13;
constexpr int KEY_NUMPAD0 = 14; // keypad n: 14 + n
constexpr int KEY_NUMPAD1 = 15;
constexpr int KEY_NUMPAD2 = 16;
constexpr int KEY_NUMPAD3 = 17;
constexpr int KEY_NUMPAD4 = 18;
constexpr int KEY_NUMPAD5 = 19;
constexpr int KEY_NUMPAD6 = 20;
constexpr int KEY_NUMPAD7 = 21;
constexpr int KEY_NUMPAD8 = 22;
constexpr int KEY_NUMPAD9 = 23;
constexpr int KEY_HOME = 24;
constexpr int KEY_END = 25;
constexpr int KEY_PRIOR = 26; // Page Up
constexpr int KEY_NEXT = 27;  // Page Down
// Bits of the pad snapshot: the four directions, then buttons 0..9.
constexpr int PAD_UP = 0;
constexpr int PAD_DOWN = 1;
constexpr int PAD_LEFT = 2;
constexpr int PAD_RIGHT = 3;
constexpr int PAD_BUTTON0 = 4; // button n: 4 + n
// Bits of the mouse snapshot's buttons.
constexpr int MOUSE_LEFT = 0;
constexpr int MOUSE_RIGHT = 1;
constexpr int MOUSE_MIDDLE = 2;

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
// Starts the input timer that samples the devices; the last step of start-up.
void StartInputTimer();
// Takes this frame's snapshots of the keys (through keyMap), the mouse and the
// pad from what the timer gathered. 1, or 0 when input was never set up.
int ReadInputState(const KeyMap* keyMap, InputSnapshot* keys, MouseSnapshot* mouse,
                   InputSnapshot* pad, int32_t cursorOwned);
// Discards what the timer gathered; every frame while the window is inactive.
void ClearInputState();
// Stops the timer and releases every device; tolerates input never set up.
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
// Switches the input mode (the input dispatch decides it each frame).
void SetInputMode(InputMode mode);
