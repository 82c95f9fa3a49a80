// Inside the platform layer only (and the input tests): how the input area's
// files meet. plat_input.cpp holds the device mirror and the ticker;
// plat_input_sdl.cpp turns SDL's events into mirror changes;
// plat_input_headless.cpp the input file's key names and events.
//
// The mirror is what the devices say between two reads of the ticker: keys
// and buttons that are down, those pressed since the last read (so a press
// and release between two ticks is still seen once), motion and wheel summed.
// The main thread changes it; the ticker reads it. Every function here may be
// called before the devices are opened (the mirror then just keeps the state).
#pragma once

#include <cstdint>
#include <string>

union SDL_Event;

// Key codes of the mirror (the table the engine's key map indexes).
constexpr int PLAT_KEY_RETURN = 0x1C;
constexpr int PLAT_KEY_KP_ENTER = 0x9C;
constexpr int PLAT_KEY_LALT = 0x38;
constexpr int PLAT_KEY_RALT = 0xB8;

// Directions of the controller's d-pad.
enum PlatPadDir {
    PLAT_PAD_UP = 0,
    PLAT_PAD_DOWN = 1,
    PLAT_PAD_LEFT = 2,
    PLAT_PAD_RIGHT = 3,
};

// A key (code 0..255) went down (1) or up (0). Other codes are ignored.
void PlatMirrorKey(int code, int down);
// 1 while the key is down.
int PlatMirrorIsKeyDown(int code);
// A key event as both backends take it: Return or keypad Enter going down
// while an Alt key is held is the display-mode command, not a game key. 1 when
// it was that command (the key is not mirrored; the caller posts the command
// or knows it was posted), 0 when the key went to the mirror.
int PlatMirrorKeyEvent(int code, int down, int altHeld);
// Relative pointer motion, added to the sum (saturating).
void PlatMirrorMotion(int32_t dx, int32_t dy);
// Wheel motion in PLAT_WHEEL_NOTCH units a notch, added to the sum (saturating).
void PlatMirrorWheel(int32_t units);
// A mouse button (0 left, 1 right, 2 middle, 3.. further) went down or up;
// buttons past the last one read are ignored.
void PlatMirrorButton(int button, int down);
// A controller was plugged (1) or unplugged (0). Unplugging releases its
// buttons and directions, also those pressed since the last read.
void PlatMirrorPadPresent(int present);
// The controller's stick, already scaled to -1000..1000 with the dead zone.
void PlatMirrorPadStick(int32_t x, int32_t y);
// A d-pad direction went down or up.
void PlatMirrorPadDir(int dir, int down);
// A controller button (0..PLAT_PAD_BUTTONS-1) went down or up; others ignored.
void PlatMirrorPadButton(int button, int down);
// Forgets everything the mirror holds (nothing down, no controller).
void PlatResetMirror();

// A raw controller axis (-32768..32767) scaled to -1000..1000: the inner 80 %
// of each half reads 0, the rest is spread over 1..1000.
int32_t PlatScalePadAxis(int32_t raw);

// The sdl backend's share (plat_input_sdl.cpp).
// SDL scancode -> key code of the mirror; 0 for keys the table leaves out.
// Keypad keys map by their place, whatever NumLock says.
int PlatSdlKeyCode(int scancode);
// SDL mouse button (1 left, 2 middle, 3 right, 4 X1, 5 X2, ...) -> mirror
// button; -1 past the last one read.
int PlatSdlMouseButton(int sdlButton);
// SDL game-controller button -> mirror pad button, or 100 + a PlatPadDir for
// the d-pad; -1 for buttons that are not read.
int PlatSdlPadButton(int sdlButton);
// Relative motion of one SDL motion event at (x, y) with SDL's (xrel, yrel).
// After a pointer warp (PlatInputNoteWarp) the event at the warp's target is
// the warp's own and counts as no motion; events before it count as usual.
void PlatSdlMotion(int32_t x, int32_t y, int32_t xrel, int32_t yrel);
// One SDL event as the window's event pump takes it (main thread): keys,
// mouse and controller events change the mirror, others are ignored.
void SdlFeedInputEvent(const SDL_Event& e);
// Brings up the game controllers (where SDL's video is up) and opens the first
// one; 1. Closing closes the controller and the subsystem.
int PlatOpenSdlInput();
void PlatCloseSdlInput();

// The headless backend's share (plat_input_headless.cpp).
// The key code of an input-file key name; -1 for an unknown name.
int PlatHeadlessKeyCode(const std::string& name);
// A paddown/padup event: pad 1..32 is a button (the first PLAT_PAD_BUTTONS
// are read), 33..36 the directions up, down, left, right.
void PlatHeadlessPadEvent(int pad, int down);
// A keydown/keyup event: keys go to the mirror; Return or keypad Enter going
// down while Alt is held posts the display-mode command instead.
void PlatHeadlessKeyEvent(int code, int down);

// The headless ticker, stepped by the virtual clock (plat_input.cpp). Due
// times are virtual milliseconds since the clock started.
// 1 while a ticker runs, with its next due time in *due.
int PlatHeadlessTickDue(uint64_t* due);
// Runs the tick that is due and sets the next due time one period later.
void PlatRunHeadlessTick();
// Virtual milliseconds since the headless clock started (plat_headless.cpp).
uint64_t PlatHeadlessElapsed();
// Replaces the input file's events still to come by those of text (lines in
// the input file's grammar, docs/headless.md), their times counted from now:
// a process that drives a headless run itself (the fuzz targets) feeds its
// input through the same delivery as the file's. A line that does not parse
// is reported on standard error and skipped. Nothing without the headless
// backend.
void PlatHeadlessSetInput(const std::string& text);
