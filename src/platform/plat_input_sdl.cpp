// The sdl backend's input: SDL's keyboard, mouse and game-controller events,
// taken by the window's event pump on the main thread, change the device
// mirror (plat_input.cpp) that the ticker thread samples.
#include "platform/plat_backend.h"
#include "platform/plat_input.h"
#include "platform/plat_input_impl.h"
#include "platform/plat_stderr.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>

namespace {

struct ScancodeKey {
    SDL_Scancode scancode;
    uint8_t code;
};

// SDL scancodes (the key's place on the keyboard) to the key codes of the
// mirror's 256-entry table. Keys that are not here are ignored.
const ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70}, // kana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73}, // ro
    {SDL_SCANCODE_INTERNATIONAL4, 0x79}, // convert
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, // no convert
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, // yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
};

// Controller buttons in the order a DirectInput joystick reports the usual
// pad's buttons: the four face buttons, the shoulders, back and start, the
// stick clicks. The d-pad is the pad's directions.
const SDL_GameControllerButton kPadButtons[PLAT_PAD_BUTTONS] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};
constexpr int kPadDirBase = 100;
// Motion events after a warp among which its own event is looked for.
constexpr int kWarpEchoEvents = 8;

// The sdl input's own state; main thread only (the event pump).
struct SdlInput {
    int controllerUp;        // the game-controller subsystem was brought up here
    SDL_GameController* pad; // the controller in use, or none
    SDL_JoystickID padId;    // its instance id
    int warpPending;         // the pointer was warped since the last motion event
    int32_t warpX, warpY;    // where to, in window pixels
    int32_t stickX, stickY;  // the stick as last reported, scaled
};
SdlInput gSdlInput;

void ReadPadState() {
    if (!gSdlInput.pad) {
        return;
    }
    for (int i = 0; i < PLAT_PAD_BUTTONS; ++i) {
        PlatMirrorPadButton(i, SDL_GameControllerGetButton(gSdlInput.pad, kPadButtons[i]));
    }
    const SDL_GameControllerButton dirs[] = {
        SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
        SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
    for (int d = 0; d < 4; ++d) {
        PlatMirrorPadDir(d, SDL_GameControllerGetButton(gSdlInput.pad, dirs[d]));
    }
    gSdlInput.stickX =
        PlatScalePadAxis(SDL_GameControllerGetAxis(gSdlInput.pad, SDL_CONTROLLER_AXIS_LEFTX));
    gSdlInput.stickY =
        PlatScalePadAxis(SDL_GameControllerGetAxis(gSdlInput.pad, SDL_CONTROLLER_AXIS_LEFTY));
    PlatMirrorPadStick(gSdlInput.stickX, gSdlInput.stickY);
}

// Opens the first attached controller when none is in use.
void OpenFirstPad() {
    if (gSdlInput.pad || !gSdlInput.controllerUp) {
        return;
    }
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count && !gSdlInput.pad; ++i) {
        if (!SDL_IsGameController(i)) {
            continue;
        }
        SDL_GameController* pad = SDL_GameControllerOpen(i);
        if (!pad) {
            continue;
        }
        gSdlInput.pad = pad;
        gSdlInput.padId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        PlatMirrorPadPresent(1);
        ReadPadState();
    }
}

void ClosePad() {
    if (!gSdlInput.pad) {
        return;
    }
    SDL_GameControllerClose(gSdlInput.pad);
    gSdlInput.pad = nullptr;
    gSdlInput.padId = -1;
    gSdlInput.stickX = gSdlInput.stickY = 0;
    PlatMirrorPadPresent(0);
}

} // namespace

int PlatSdlKeyCode(int scancode) {
    for (const ScancodeKey& k : kScancodeKeys) {
        if (int(k.scancode) == scancode) {
            return k.code;
        }
    }
    return 0;
}

int PlatSdlMouseButton(int sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        // X1, X2 and any further buttons follow in SDL's order.
        if (sdlButton >= SDL_BUTTON_X1 && sdlButton - SDL_BUTTON_X1 + 3 < PLAT_MOUSE_BUTTONS) {
            return sdlButton - SDL_BUTTON_X1 + 3;
        }
        return -1;
    }
}

int PlatSdlPadButton(int sdlButton) {
    switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return kPadDirBase + PLAT_PAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return kPadDirBase + PLAT_PAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return kPadDirBase + PLAT_PAD_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return kPadDirBase + PLAT_PAD_RIGHT;
    default:
        for (int i = 0; i < PLAT_PAD_BUTTONS; ++i) {
            if (int(kPadButtons[i]) == sdlButton) {
                return i;
            }
        }
        return -1;
    }
}

void PlatSdlMotion(int32_t x, int32_t y, int32_t xrel, int32_t yrel) {
    if (gSdlInput.warpPending > 0) {
        // Motion the player made before the warp may still come first; the
        // warp's own event is the one at the warp's target.
        if (x == gSdlInput.warpX && y == gSdlInput.warpY) {
            gSdlInput.warpPending = 0;
            return;
        }
        --gSdlInput.warpPending;
    }
    if (xrel != 0 || yrel != 0) {
        PlatMirrorMotion(xrel, yrel);
    }
}

void PlatInputNoteWarp(int32_t x, int32_t y) {
    gSdlInput.warpPending = kWarpEchoEvents;
    gSdlInput.warpX = x;
    gSdlInput.warpY = y;
}

void SdlFeedInputEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e.type == SDL_KEYDOWN && e.key.repeat) {
            break;
        }
        int code = PlatSdlKeyCode(e.key.keysym.scancode);
        if (code == 0) {
            break;
        }
        // Alt+Enter is the display-mode command, which the window posts.
        PlatMirrorKeyEvent(code, e.type == SDL_KEYDOWN, (e.key.keysym.mod & KMOD_ALT) != 0);
        break;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) {
            PlatSdlMotion(e.motion.x, e.motion.y, e.motion.xrel, e.motion.yrel);
        }
        break;
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) {
            break;
        }
        int32_t notches = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            notches = -notches;
        }
        PlatMirrorWheel(int32_t(int64_t(notches) * PLAT_WHEEL_NOTCH));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID) {
            PlatMirrorButton(PlatSdlMouseButton(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
        OpenFirstPad();
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (gSdlInput.pad && e.cdevice.which == gSdlInput.padId) {
            ClosePad();
            OpenFirstPad(); // another one that is still plugged takes over
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (!gSdlInput.pad || e.caxis.which != gSdlInput.padId) {
            break;
        }
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
            gSdlInput.stickX = PlatScalePadAxis(e.caxis.value);
        } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
            gSdlInput.stickY = PlatScalePadAxis(e.caxis.value);
        } else {
            break;
        }
        PlatMirrorPadStick(gSdlInput.stickX, gSdlInput.stickY);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        if (!gSdlInput.pad || e.cbutton.which != gSdlInput.padId) {
            break;
        }
        int b = PlatSdlPadButton(e.cbutton.button);
        int down = e.type == SDL_CONTROLLERBUTTONDOWN;
        if (b >= kPadDirBase) {
            PlatMirrorPadDir(b - kPadDirBase, down);
        } else if (b >= 0) {
            PlatMirrorPadButton(b, down);
        }
        break;
    }
    default:
        break;
    }
}

int PlatOpenSdlInput() {
    gSdlInput.pad = nullptr;
    gSdlInput.padId = -1;
    gSdlInput.warpPending = 0;
    // Controller events come through the window's event pump, so the
    // controller is looked for only where there is a display.
    if (!gSdlInput.controllerUp && SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            gSdlInput.controllerUp = 1;
        } else {
            PlatPrintErr("tessivon: no game controllers: %s\n", SDL_GetError());
        }
    }
    OpenFirstPad();
    return 1;
}

void PlatCloseSdlInput() {
    ClosePad();
    if (gSdlInput.controllerUp) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    gSdlInput = SdlInput{};
    gSdlInput.padId = -1;
}
