#include "input/input.h"
#include "input/input_blocks.h"

#include <cstring>
#include <initializer_list>

#include "base/cfg.h"

InputMode gInputMode = INPUT_MODE_MOUSE;
const InputMode& view::gInputMode = ::gInputMode;
InputSnapshot gKeyInput;
const InputSnapshot& view::gKeyInput = ::gKeyInput;
InputSnapshot gPadInput;
const InputSnapshot& view::gPadInput = ::gPadInput;
MouseSnapshot gMouseInput;
const MouseSnapshot& view::gMouseInput = ::gMouseInput;
KeyMap gKeyMap = {{0xC8, 0xD0, 0xCB, 0xCD, 0x1C, 0x39, 0x1D, 0x9D, 0x0F, 0x01,
                   0x3B, 0x3C, 0x3D, 0x3E, 0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C,
                   0x4D, 0x47, 0x48, 0x49, 0xC7, 0xCF, 0xC9, 0xD1}};
const KeyMap& view::gKeyMap = ::gKeyMap;
InputDevices gInputDevices;
const InputDevices& view::gInputDevices = ::gInputDevices;
InputAccum gInputAccum;
const InputAccum& view::gInputAccum = ::gInputAccum;

namespace {

// Empties buffer b; the caller holds the lock (or no ticker runs).
void ClearBuffer(int b) {
    gInputAccum.dx[b] = gInputAccum.dy[b] = gInputAccum.wheel[b] = 0;
    memset(gInputAccum.keys[b], 0, sizeof gInputAccum.keys[b]);
    memset(gInputAccum.mouse[b], 0, sizeof gInputAccum.mouse[b]);
    gInputAccum.joy[b] = PadRecord{};
}

// new bits into a snapshot: pressed and released by the change from its cur.
void UpdateSnapshot(InputSnapshot* s, uint32_t now) {
    uint32_t changed = now ^ s->cur;
    s->pressed = now & changed;
    s->released = s->cur & changed;
    s->cur = now;
}

bool AllZero(const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

// The devices read nothing: what a reading of an unchanged mirror gives again.
bool IsReadingEmpty(const PlatInputState& s) {
    return AllZero(s.keys, PLAT_KEY_COUNT) && AllZero(s.buttons, PLAT_MOUSE_BUTTONS) && s.dx == 0 &&
           s.dy == 0 && s.wheel == 0 && s.padX == 0 && s.padY == 0 &&
           AllZero(s.padButtons, PLAT_PAD_BUTTONS);
}

// Buffer b holds what an empty reading leaves in an emptied buffer (the pad's
// presence as read); the caller holds the lock.
bool IsBufferEmpty(int b, int32_t padPresent) {
    const PadRecord& joy = gInputAccum.joy[b];
    return AllZero(gInputAccum.keys[b], PLAT_KEY_COUNT) &&
           AllZero(gInputAccum.mouse[b], PLAT_MOUSE_BUTTONS) && gInputAccum.dx[b] == 0 &&
           gInputAccum.dy[b] == 0 && gInputAccum.wheel[b] == 0 &&
           joy.present == (padPresent ? 1 : 0) && joy.x == 0 && joy.y == 0 &&
           AllZero(joy.buttons, PLAT_PAD_BUTTONS);
}

void UpdateButtons(MouseSnapshot* m, uint16_t now) {
    uint16_t changed = uint16_t(now ^ m->buttons);
    m->pressed = uint16_t(now & changed);
    m->released = uint16_t(m->buttons & changed);
    m->buttons = now;
}

} // namespace

void OrBytes(uint8_t* destination, const uint8_t* source, int count) {
    for (int i = 0; i < count; ++i) {
        destination[i] |= source[i];
    }
}

int InitInput(int32_t /*instance*/, WndHandle /*window*/) {
    if (!PlatOpenInput()) {
        ReleaseInput();
        return 0;
    }
    {
        std::lock_guard<std::mutex> hold(gInputDevices.lock);
        gInputDevices.opened = 1;
        gInputDevices.joyXOffCentre = 0;
        gInputDevices.padSeen = 0;
        gInputAccum.swapButtons = PlatAreMouseButtonsSwapped();
        gInputAccum.joyPadEnabled.store(GetEnableJoyPad());
    }
    gInputDevices.lockReady = 1;
    return 1;
}

void StartInputTimer() {
    PlatStopTicker();
    {
        std::lock_guard<std::mutex> hold(gInputDevices.lock);
        gInputAccum.consumed = 0;
        gInputAccum.running = 0;
        gInputAccum.index = 0;
        for (int b = 0; b < INPUT_BUFFERS; ++b) {
            ClearBuffer(b);
        }
        gInputAccum.joyPadEnabled.store(GetEnableJoyPad());
    }
    int running = PlatStartTicker(INPUT_TIMER_PERIOD_MS, InputTimerProc, nullptr);
    std::lock_guard<std::mutex> hold(gInputDevices.lock);
    gInputAccum.running = running ? 1 : 0;
}

int InputTimerProc(void* /*arg*/) {
    std::lock_guard<std::mutex> hold(gInputDevices.lock);
    if (!gInputDevices.opened) {
        return 0;
    }
    if (gInputAccum.consumed) {
        gInputAccum.index = 1 - gInputAccum.index;
        gInputAccum.consumed = 0;
        ClearBuffer(gInputAccum.index);
    }
    PlatInputState state;
    PlatReadInput(&state);
    const int b = gInputAccum.index;
    OrBytes(gInputAccum.keys[b], state.keys, PLAT_KEY_COUNT);
    gInputAccum.dx[b] = PlatAddSaturating(gInputAccum.dx[b], state.dx);
    gInputAccum.dy[b] = PlatAddSaturating(gInputAccum.dy[b], state.dy);
    gInputAccum.wheel[b] = PlatAddSaturating(gInputAccum.wheel[b], state.wheel);
    OrBytes(gInputAccum.mouse[b], state.buttons, PLAT_MOUSE_BUTTONS);
    // A pad that is switched off in the settings reads as one with nothing
    // pressed and its stick centred.
    PadRecord& joy = gInputAccum.joy[b];
    if (state.padPresent) {
        joy.present = 1;
        if (gInputAccum.joyPadEnabled.load()) {
            joy.x |= state.padX;
            joy.y |= state.padY;
            OrBytes(joy.buttons, state.padButtons, PLAT_PAD_BUTTONS);
        }
    }
    return IsReadingEmpty(state) && IsBufferEmpty(b, state.padPresent);
}

int ReadInputState(const KeyMap* keyMap, InputSnapshot* keys, MouseSnapshot* mouse,
                   InputSnapshot* pad, int32_t cursorOwned) {
    if (!gInputDevices.lockReady) {
        return 0;
    }
    int b;
    int fresh;
    {
        std::lock_guard<std::mutex> hold(gInputDevices.lock);
        b = gInputAccum.index;
        fresh = !gInputAccum.consumed;
        gInputAccum.consumed = 1;
        gInputAccum.joyPadEnabled.store(GetEnableJoyPad());
    }
    // Buffer b is read without the lock: from the next tick on the ticker
    // fills the other one, and it comes back to b only after the next call
    // has marked that one taken.
    const uint8_t* keyState = gInputAccum.keys[b];
    uint32_t keyBits = 0;
    for (int i = 0; i < KEY_MAP_SIZE; ++i) {
        if (keyState[keyMap->code[i]] & PLAT_KEY_DOWN) {
            keyBits |= 1u << i;
        }
    }
    if (keyState[KEY_CODE_NUMPADENTER] & PLAT_KEY_DOWN) {
        keyBits |= 1u << KEY_BIT_RETURN;
    }
    UpdateSnapshot(keys, keyBits);

    if (cursorOwned) {
        // The motion of a buffer counts once: a frame that comes before the
        // next tick reads the same buffer again and sees no motion.
        mouse->dx = fresh ? gInputAccum.dx[b] : 0;
        mouse->dy = fresh ? gInputAccum.dy[b] : 0;
        mouse->wheel = (fresh && !gInputDevices.noWheel) ? gInputAccum.wheel[b] : 0;
        const uint8_t* buttons = gInputAccum.mouse[b];
        uint16_t bits = 0;
        int primary = gInputAccum.swapButtons ? 1 : 0;
        if (buttons[primary]) {
            bits |= 1;
        }
        if (buttons[1 - primary]) {
            bits |= 2;
        }
        for (int i = 2; i < PLAT_MOUSE_BUTTONS; ++i) {
            if (buttons[i]) {
                bits |= uint16_t(1u << i);
            }
        }
        UpdateButtons(mouse, bits);
    } else {
        mouse->buttons = mouse->pressed = mouse->released = 0;
    }

    const PadRecord& joy = gInputAccum.joy[b];
    uint32_t padBits = 0;
    if (joy.present) {
        // A pad that appears (at start-up or plugged later) with its X off
        // centre reports no left or right until X has once read 0.
        if (!gInputDevices.padSeen) {
            gInputDevices.joyXOffCentre = joy.x < 0 ? 1 : 0;
        }
        if (joy.y < 0) {
            padBits |= 1u << PAD_BIT_UP;
        }
        if (joy.y > 0) {
            padBits |= 1u << PAD_BIT_DOWN;
        }
        if (gInputDevices.joyXOffCentre) {
            if (joy.x == 0) {
                gInputDevices.joyXOffCentre = 0;
            }
        } else {
            if (joy.x < 0) {
                padBits |= 1u << PAD_BIT_LEFT;
            }
            if (joy.x > 0) {
                padBits |= 1u << PAD_BIT_RIGHT;
            }
        }
        for (int i = 0; i < PLAT_PAD_BUTTONS; ++i) {
            if (joy.buttons[i]) {
                padBits |= 1u << (PAD_BIT_BUTTON0 + i);
            }
        }
    }
    gInputDevices.padSeen = joy.present;
    UpdateSnapshot(pad, padBits);
    return 1;
}

int ReadFrameInput(int cursorOwned) {
    return ReadInputState(&gKeyMap, &gKeyInput, &gMouseInput, &gPadInput, cursorOwned);
}

void ClearInputState() {
    if (!gInputDevices.lockReady) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(gInputDevices.lock);
        for (int b = 0; b < INPUT_BUFFERS; ++b) {
            ClearBuffer(b);
        }
        gInputAccum.consumed = 1;
        gInputAccum.joyPadEnabled.store(GetEnableJoyPad());
    }
    // The emptied buffers lack what a tick puts in even over a quiet mirror
    // (a plugged pad's presence): a resting ticker has to tick again.
    PlatWakeTicker();
}

void ReleaseInput() {
    // The ticker is stopped first, without the lock: a tick that is waiting
    // for the lock must be able to finish.
    PlatStopTicker();
    {
        std::lock_guard<std::mutex> hold(gInputDevices.lock);
        gInputAccum.running = 0;
        gInputDevices.opened = 0;
    }
    PlatCloseInput();
    gInputDevices.lockReady = 0;
}

void SetInputNoWheel(int32_t noWheel) {
    gInputDevices.noWheel = noWheel ? 1 : 0;
}

void ReleaseHeldInput() {
    for (InputSnapshot* s : {&gKeyInput, &gPadInput}) {
        s->released = s->cur;
        s->pressed = 0;
        s->cur = 0;
    }
}

void ClearMouseInput() {
    gMouseInput = {};
}

void SetInputMode(InputMode mode) {
    gInputMode = mode;
}
