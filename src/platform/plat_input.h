// Input devices: the keyboard, the mouse, the first game controller, the
// pointer over the window, and the periodic ticker that samples them.
//
// Both backends keep a mirror of the devices that the main thread fills: the
// sdl backend from SDL's events as its event pump takes them, the headless
// backend from the input file's keydown/keyup/move/buttondown/buttonup/wheel/
// paddown/padup events. The ticker reads the mirror: on a thread of its own
// (sdl), or on the main thread at fixed virtual times (headless), so that
// headless runs stay repeatable.
#pragma once

#include <cstdint>
#include <limits>

// a + b, held at the int32_t limits instead of overflowing (the motion and
// wheel sums a sampling period adds up).
inline int32_t PlatAddSaturating(int32_t a, int32_t b) {
    int64_t sum = int64_t(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (sum < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return int32_t(sum);
}

constexpr int PLAT_KEY_COUNT = 256;         // key codes 0..255 (the key map's codes)
constexpr int PLAT_MOUSE_BUTTONS = 8;       // 0 left, 1 right, 2 middle, 3.. further
constexpr int PLAT_PAD_BUTTONS = 10;        // the controller buttons that are read
constexpr int32_t PLAT_PAD_AXIS_MAX = 1000; // axes read -1000..1000
constexpr int32_t PLAT_WHEEL_NOTCH = 120;   // wheel units of one notch
constexpr uint8_t PLAT_KEY_DOWN = 0x80;     // the bit of a key byte that says "down"

// What the devices did since the previous read.
struct PlatInputState {
    uint8_t keys[PLAT_KEY_COUNT]; // PLAT_KEY_DOWN: down, or pressed since the previous read
    int32_t dx, dy;               // relative pointer motion summed since the previous read
    int32_t wheel; // wheel motion summed, PLAT_WHEEL_NOTCH per notch away from the player
    uint8_t buttons[PLAT_MOUSE_BUTTONS];  // nonzero: down, or pressed since the previous read
    int32_t padPresent;                   // 1 while a controller is plugged
    int32_t padX, padY;                   // -1000..1000 (left/up negative), 0 inside the dead zone
    uint8_t padButtons[PLAT_PAD_BUTTONS]; // nonzero: down, or pressed since the previous read
};

// Opens the input devices (keyboard and mouse; a controller whenever one is
// plugged; headless: a controller is plugged from the start). 1 on success,
// 0 when input cannot be read at all.
int PlatOpenInput();
// Stops the ticker and closes the devices; safe when never opened.
void PlatCloseInput();
// Takes the devices' state into out and starts the next period afresh (motion
// and wheel back to 0, keys and buttons that went up since then no longer
// down). Called from the ticker's thread.
void PlatReadInput(PlatInputState* out);
// 1 when the system swaps the primary and secondary mouse buttons. SDL has no
// such query on Linux (the swap is done by the window system before SDL sees
// the buttons), so both backends answer 0.
int PlatAreMouseButtonsSwapped();

// Calls tick(arg) every periodMs: on a thread of its own (sdl), or on the
// main thread whenever the virtual clock passes a period (headless: at the
// start time plus every multiple of the period). tick returns 1 when the ticks
// after it would change nothing anyone can read as long as the device mirror
// stays as this tick read it (PlatReadInput), else 0. sdl: after a 1 the thread
// sleeps until the mirror changes, then goes on with the first tick of its
// grid of periods after the change (a change made while the tick ran counts);
// headless ticks never rest. 1 when it runs; a second start replaces the
// first.
int PlatStartTicker(uint32_t periodMs, int (*tick)(void* arg), void* arg);
// Ends a rest of the sdl ticker: it ticks again at the next period of its
// grid. For a caller that changed, outside a tick, what the ticks fill (a
// change made while a tick runs counts for the rest after it). Nothing for
// headless ticks, which never rest.
void PlatWakeTicker();
// Stops the ticker; returns after a tick that is running has ended (called
// inside a tick, as an exit there would, it lets the thread go instead). The
// caller must not hold anything a tick waits for.
void PlatStopTicker();

// The pointer in game-screen coordinates (the 800 x 600 client area; in full
// screen mapped back through the scaling). May lie outside the game screen.
// 1 on success, 0 without a window.
int PlatGetPointerPos(int32_t* x, int32_t* y);
// Moves the pointer to a point of the game screen. The move itself is not
// reported as relative motion.
void PlatSetPointerPos(int32_t x, int32_t y);
// Shows (1) or hides (0) the system pointer over the window.
void PlatShowPointer(int show);
// 1 while the system pointer is shown (headless: as last set).
int PlatIsPointerShown();
