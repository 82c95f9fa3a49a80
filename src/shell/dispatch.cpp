#include "shell/dispatch.h"

#include "base/consts.h"
#include "game/handlers.h"
#include "input/cursor.h"
#include "platform/plat_input.h"

namespace {

constexpr uint16_t kLeftButton = 1u << 0;
constexpr uint16_t kRightButton = 1u << 1;
constexpr uint16_t kMiddleButton = 1u << 2;
constexpr uint16_t kClickButtons = kLeftButton | kRightButton | kMiddleButton;

constexpr DispatchTargets kGameTargets = {
    .onKeyInput = OnKeyInput,
    .onMouseMove = OnMouseMove,
    .onLeftClick = OnLeftClick,
    .onRightClick = OnRightClick,
    .onMiddleClick = OnMiddleClick,
    .onNoButton = OnNoButton,
    .isCursorGliding = IsCursorGliding,
    .cancelCursorMove = CancelCursorMove,
    .updateCursorMove = UpdateCursorMove,
};

DispatchTargets sTargets = kGameTargets;

int32_t IsBeyond(int32_t units) {
    return units > MOUSE_MODE_THRESHOLD || units < -MOUSE_MODE_THRESHOLD;
}

} // namespace

void SetDispatchTargets(const DispatchTargets* targets) {
    sTargets = targets ? *targets : kGameTargets;
}

void DispatchInput(const InputSnapshot* keys, const MouseSnapshot* mouse, const InputSnapshot* pad,
                   uint32_t now, WndHandle window) {
    // A key or pad press gives the interface to the keys and stops a glide
    // where it is; mouse activity of the same frame wins the mode back.
    if (keys->pressed || pad->pressed) {
        SetInputMode(INPUT_MODE_KEYS);
        sTargets.cancelCursorMove();
    }
    if (IsBeyond(mouse->dx) || IsBeyond(mouse->dy) || IsBeyond(mouse->wheel) || mouse->pressed) {
        SetInputMode(INPUT_MODE_MOUSE);
    }
    sTargets.onKeyInput(window, now, keys, pad);

    if (!view::gCursor.owned || view::gInputMode != INPUT_MODE_MOUSE) {
        return;
    }
    // A glide takes the whole frame: no hover and no clicks.
    if (sTargets.isCursorGliding()) {
        sTargets.updateCursorMove(now, window);
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    if (!PlatGetPointerPos(&x, &y)) {
        return;
    }
    // Kept also outside the game screen, so the cursor can be handed back to
    // the system where the pointer left it.
    SetGameCursorPos(x, y);
    if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT) {
        return;
    }
    sTargets.onMouseMove(x, y, mouse->wheel);
    if (mouse->pressed & kLeftButton) {
        sTargets.onLeftClick(window, x, y);
    }
    if (mouse->pressed & kRightButton) {
        sTargets.onRightClick();
    }
    if (mouse->pressed & kMiddleButton) {
        sTargets.onMiddleClick();
    }
    if (!(mouse->pressed & kClickButtons)) {
        sTargets.onNoButton();
    }
}
