// The main window and its message queue.
//
// Messages carry the meanings the engine's window procedure uses. SDL events
// (or the headless input file) are translated into them on the main thread
// when the queue is read.
#pragma once

#include <cstdint>

enum PlatMsgType : uint32_t {
    PMSG_NONE = 0,
    PMSG_DESTROY = 2,  // the window is being destroyed
    PMSG_MOVE = 3,     // the window moved; a = x, b = y of its frame
    PMSG_ACTIVATE = 6, // a = 0 inactive, 1 active, 2 active by a click; b = 1 when minimised
    PMSG_PAINT = 0x0F, // the window needs its picture again
    PMSG_CLOSE = 0x10, // the user asked to close the window
    PMSG_QUIT = 0x12,  // ends the message loop; a = exit code
    PMSG_DISPLAYCHANGE = 0x7E, // a = bits per pixel, b = (width | height << 16)
    PMSG_COMMAND = 0x111,      // a = command id (40001: Alt+Enter)
    PMSG_TIMER = 0x113,
    PMSG_MOUSEMOVE = 0x200, // a = x, b = y in client coordinates
    PMSG_END = 0x8001,      // the host asks for a confirmed quit (headless "end", a
                            // signal, the run time used up)
    PMSG_RAISE = 0x8002,    // a second start asked this instance to come to the front
};

struct PlatMsg {
    uint32_t type;
    int32_t a;
    int32_t b;
};

// The window procedure: the engine's handler of every dispatched message.
using PlatWndProc = int32_t (*)(const PlatMsg& msg);

constexpr uint32_t PLAT_CMD_TOGGLE_DISPLAY = 40001;

struct PlatWindowDesc {
    const char* title; // code page 932 text, converted at the edge
    int width;         // client area
    int height;
    int x, y;       // frame position in windowed mode
    int fullScreen; // 1: a desktop-sized borderless window
};

// Creates the one window (hidden until PlatShowWindow). Messages taken from the
// queue are given to proc by PlatDispatchMessage. 1 on success; 0 when no
// window can be made (sdl without a display) or one already exists. The window
// starts active: PMSG_ACTIVATE reports changes of (active, minimised) only.
int PlatCreateWindow(const PlatWindowDesc& desc, PlatWndProc proc);
void PlatShowWindow();
// Sends PMSG_DESTROY to the window procedure (at once, as the window goes)
// and closes the window.
void PlatDestroyWindow();
int PlatHasWindow();
// Sets the window's caption (code page 932).
void PlatSetWindowTitle(const char* title);
// Restores a minimised window and brings it to the front.
void PlatRaiseWindow();
// Switches the window between the two modes: windowed (800 x 600 client area,
// frame at x, y) and full screen (a desktop-sized borderless window), then
// posts PMSG_DISPLAYCHANGE with the desktop's depth and size.
void PlatSetWindowMode(int fullScreen, int x, int y);
int PlatIsMinimised();
// Desktop size and depth (headless: 1920 x 1080, TESSIVON_DEPTH or 32 bits).
void PlatGetDesktop(int* width, int* height, int* bitsPerPixel);

// Queue: posting never blocks. PlatPeekMessage first translates pending
// events (SDL events, headless input lines due by now), then removes the
// oldest message into out; 0 when the queue is empty.
void PlatPostMessage(uint32_t type, int32_t a = 0, int32_t b = 0);
void PlatPostQuitMessage(int32_t exitCode);
int PlatPeekMessage(PlatMsg* out);
// Gives a message to the window procedure; returns its result (0 without a window).
int32_t PlatDispatchMessage(const PlatMsg& msg);

// With TESSIVON_TRACE_PRESENT set, prints "tessivon: start phase NAME at
// SECONDS" (CLOCK_MONOTONIC) on stderr, so that scripts/bench can tell where
// the time to the first frame goes; nothing otherwise. Any thread may call it.
void PlatTraceStartPhase(const char* name);

// The input method switch (SDL: text input on or off; headless: recorded only).
void PlatEnableTextInput(int on);
int PlatIsTextInputOn();
