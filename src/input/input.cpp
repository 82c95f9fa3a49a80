#include "input/input.h"

#include <initializer_list>

#include "base/not_built.h"

InputMode gInputMode = INPUT_MODE_MOUSE;
InputSnapshot gKeyInput;
InputSnapshot gPadInput;
MouseSnapshot gMouseInput;
KeyMap gKeyMap = {{0xC8, 0xD0, 0xCB, 0xCD, 0x1C, 0x39, 0x1D, 0x9D, 0x0F, 0x01,
                   0x3B, 0x3C, 0x3D, 0x3E, 0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C,
                   0x4D, 0x47, 0x48, 0x49, 0xC7, 0xCF, 0xC9, 0xD1}};

// Not built yet: the input devices. There is always an input "device" with
// nothing pressed, so start-up and the frame loop run.
int InitInput(int32_t /*instance*/, WndHandle /*window*/) {
    NOT_BUILT_YET();
    return 1;
}

// Not built yet: no timer samples the devices.
void StartInputTimer() {
    NOT_BUILT_YET();
}

// Not built yet: nothing is held, so whatever was down is now released.
int ReadInputState(const KeyMap* /*keyMap*/, InputSnapshot* keys, MouseSnapshot* mouse,
                   InputSnapshot* pad, int32_t /*cursorOwned*/) {
    NOT_BUILT_YET();
    for (InputSnapshot* s : {keys, pad}) {
        s->released = s->cur;
        s->pressed = 0;
        s->cur = 0;
    }
    mouse->dx = mouse->dy = mouse->wheel = 0;
    mouse->released = mouse->buttons;
    mouse->pressed = 0;
    mouse->buttons = 0;
    return 1;
}

// Not built yet: there is no device state to clear.
void ClearInputState() {
    NOT_BUILT_YET();
}

// Not built yet: there are no devices to release.
void ReleaseInput() {
    NOT_BUILT_YET();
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
