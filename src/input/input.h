// Keyboard, mouse and pad input: the per-frame snapshots and their sampling.
//
// A ticker samples the platform's devices every 16 ms (InputTimerProc, on a
// thread of its own, or stepped by the virtual clock in a headless run) and
// ORs what it read into the current one of two accumulation buffers; once a
// frame the main thread takes the buffer the ticker filled and turns it into
// three snapshots, each with current, newly pressed and newly released bits.
// A press shorter than a frame is therefore never lost.
#pragma once

#include <cstdint>
#include <atomic>
#include <mutex>

#include "base/wnd_handle.h"
#include "platform/plat_input.h"

struct InputSnapshot {
    uint32_t cur;      // bits down in this frame
    uint32_t pressed;  // down now, up in the previous snapshot
    uint32_t released; // up now, down in the previous snapshot
};

// Pad bits: 0 up, 1 down, 2 left, 3 right, 4.. the buttons 0..9.
constexpr int PAD_BIT_UP = 0;
constexpr int PAD_BIT_DOWN = 1;
constexpr int PAD_BIT_LEFT = 2;
constexpr int PAD_BIT_RIGHT = 3;
constexpr int PAD_BIT_BUTTON0 = 4;

struct MouseSnapshot {
    int32_t dx; // motion summed since the buffer was started
    int32_t dy;
    int32_t wheel;    // PLAT_WHEEL_NOTCH a notch, away from the player positive
    uint16_t buttons; // bit 0 primary, 1 secondary, 2 middle, 3..7 further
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
    uint8_t code[KEY_MAP_SIZE]; // key code of each key bit
};
// Key bit 4 (Enter) is also set by the keypad's Enter.
constexpr int KEY_BIT_RETURN = 4;
constexpr uint8_t KEY_CODE_NUMPADENTER = 0x9C;

// Read-only view of gKeyInput (input/input_blocks.h); written only by input/.
namespace view {
extern const InputSnapshot& gKeyInput;
// Read-only view of gPadInput (input/input_blocks.h); written only by input/.
extern const InputSnapshot& gPadInput;
// Read-only view of gMouseInput (input/input_blocks.h); written only by input/.
extern const MouseSnapshot& gMouseInput;
// Read-only view of gKeyMap (input/input_blocks.h); written only by input/.
extern const KeyMap& gKeyMap;
} // namespace view

// The devices and the lock that stands in for the input semaphore: it guards
// the buffer index, the consumed flag and the buffer being filled.
struct InputDevices {
    std::mutex lock;
    int32_t lockReady;     // InitInput made the lock usable (the semaphore exists)
    int32_t opened;        // the platform's devices are open
    int32_t joyXOffCentre; // the pad's X read off centre when it appeared
    int32_t padSeen;       // the last snapshot had a pad
    int32_t noWheel;       // the /w option: the wheel reads 0
};
// Read-only view of gInputDevices (input/input_blocks.h); written only by input/.
namespace view {
extern const InputDevices& gInputDevices;
} // namespace view

constexpr int INPUT_BUFFERS = 2;               // the ticker fills one while a frame reads the other
constexpr uint32_t INPUT_TIMER_PERIOD_MS = 16; // the ticker's period

// The pad as one tick read it: axes -1000..1000 and the first ten buttons.
struct PadRecord {
    int32_t present;
    int32_t x, y;
    uint8_t buttons[PLAT_PAD_BUTTONS];
};

// What the ticker gathered, per buffer. Shared by the ticker and the main thread.
struct InputAccum {
    int32_t swapButtons;                // the system swaps the mouse buttons
    std::atomic<int32_t> joyPadEnabled; // the EnableJoyPad setting as of the last frame
    int32_t consumed;                   // 1 when the main thread has taken the current buffer
    int32_t running;                    // the ticker runs
    int32_t dx[INPUT_BUFFERS], dy[INPUT_BUFFERS], wheel[INPUT_BUFFERS];
    int32_t index; // the buffer the ticker fills
    uint8_t keys[INPUT_BUFFERS][PLAT_KEY_COUNT];
    uint8_t mouse[INPUT_BUFFERS][PLAT_MOUSE_BUTTONS];
    PadRecord joy[INPUT_BUFFERS];
};
// Read-only view of gInputAccum (input/input_blocks.h); written only by input/.
namespace view {
extern const InputAccum& gInputAccum;
} // namespace view

// Opens the keyboard, the mouse and the pad. 1 all devices ready and the mouse
// acquired, -1 ready without the mouse, 0 failure (nothing is left open).
int InitInput(int32_t instance, WndHandle window);
// Empties both buffers and starts the ticker; the last step of start-up.
// When the ticker cannot start, no input arrives.
void StartInputTimer();
// One tick: ORs the devices' state into the current buffer, after switching
// to the other (emptied) buffer when the main thread took this one. The
// ticker's callback; arg is ignored. 1 when the ticker may rest: the devices
// read nothing (no key, button or pad input down or pressed since the last
// read, no motion) and the current buffer holds only what this reading gives
// an emptied buffer, so further ticks over the same reading leave every
// buffer a frame can take with the same contents (they only switch between
// two such buffers, and the motion a frame takes is 0 either way).
// ClearInputState wakes a resting ticker (it empties the buffers).
int InputTimerProc(void* arg);
// Takes this frame's snapshots of the keys (through keyMap), the mouse and the
// pad from what the ticker gathered. The mouse takes motion, wheel and buttons
// only when cursorOwned is set (otherwise its buttons read 0 and its motion
// keeps its values). A buffer read a second time (no tick since) gives the
// same keys and buttons and no motion. 1, or 0 when input was never set up.
int ReadInputState(const KeyMap* keyMap, InputSnapshot* keys, MouseSnapshot* mouse,
                   InputSnapshot* pad, int32_t cursorOwned);
// Takes this frame's snapshots into the input blocks (gKeyInput, gMouseInput,
// gPadInput, through gKeyMap): ReadInputState for the frame loop. Its result.
int ReadFrameInput(int cursorOwned);
// Discards what the ticker gathered; every frame while the window is inactive.
// Does nothing when input was never set up.
void ClearInputState();
// Stops the ticker (waiting for a running tick without holding the lock the
// tick takes) and releases the devices; tolerates input never set up.
void ReleaseInput();
// The /w option: the wheel reads 0 (set by the shell from its command line).
void SetInputNoWheel(int32_t noWheel);
// destination[i] |= source[i] for count bytes.
void OrBytes(uint8_t* destination, const uint8_t* source, int count);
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
// Read-only view of gInputMode (input/input_blocks.h); written only by input/.
namespace view {
extern const InputMode& gInputMode;
} // namespace view
// Switches the input mode (the input dispatch decides it each frame).
void SetInputMode(InputMode mode);
