#include "input/cursor.h"

#include <cmath>
#include <cstdlib>

#include "base/cfg.h"
#include "gfx/display.h"
#include "gfx/loaders.h"
#include "gfx/slots.h"
#include "input/input.h"
#include "platform/plat_clock.h"
#include "platform/plat_input.h"

GameCursor gCursor;
CursorMask gCursorMask;

namespace {

CursorHooks gHooks;

const int32_t kNoHotspot[2] = {0, 0};

int32_t CurrentKind() {
    return gHooks.kind ? gHooks.kind() : 0;
}

int32_t CurrentFrame() {
    return gHooks.frame ? gHooks.frame() : 0;
}

const int32_t* CurrentHotspot() {
    const int32_t* h = gHooks.hotspot ? gHooks.hotspot() : nullptr;
    return h ? h : kNoHotspot;
}

int IsInsideScreen(int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < SCREEN_WIDTH && y < SCREEN_HEIGHT;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// from + (to - from) x t, truncated towards zero.
int32_t GlideAxis(int32_t from, int32_t to, double t) {
    double step = (static_cast<double>(to) - static_cast<double>(from)) * t;
    return from + static_cast<int32_t>(std::trunc(step));
}

} // namespace

void SetCursorHooks(const CursorHooks& hooks) {
    gHooks = hooks;
}

void SetCursorOwned(int32_t owned) {
    gCursor.owned = owned;
}

void ShowSysCursor(int32_t show) {
    if (show) {
        if (!PlatIsPointerShown())
            PlatShowPointer(1);
        return;
    }
    if (GetSystemDraw() == 0 && PlatIsPointerShown())
        PlatShowPointer(0);
}

void DrawGameCursor(WndHandle window) {
    if (!gCursor.owned || gInputMode != INPUT_MODE_MOUSE)
        return;
    if (!gDisplay.windowed) {
        gCursor.x = Clamp(gCursor.x, 0, SCREEN_WIDTH - 1);
        gCursor.y = Clamp(gCursor.y, 0, SCREEN_HEIGHT - 1);
    }
    if (GetSystemDraw() == 0) {
        DrawSoftCursor(gCursor.x, gCursor.y, CurrentHotspot(), CurrentFrame(), SLOT_CURSOR,
                       CurrentKind(), GetCursorMask());
    }
    if (gDisplay.windowed && !IsInsideScreen(gCursor.x, gCursor.y)) {
        gCursor.owned = 0;
        ReleaseCursorToSystem(window);
    }
}

void DrawSoftCursor(int32_t x, int32_t y, const int32_t* hotspot, int32_t frame, int32_t sheetSlot,
                    int32_t kind, const MaskPlane* mask) {
    if (sheetSlot < 0 || !GetSlotSurface(sheetSlot) || !GetSlotSurface(SLOT_BACK) || !mask ||
        !mask->bytes)
        return;
    if ((gHooks.isBrandRunning && gHooks.isBrandRunning()) ||
        (gHooks.isMoviePlaying && gHooks.isMoviePlaying()))
        return;
    if (!hotspot)
        hotspot = kNoHotspot;
    // The cell and where it goes, in 64 bits: kind, frame and hot spot come
    // from tables and scripts.
    int64_t srcLeft = int64_t(CURSOR_CELL) * frame;
    int64_t srcTop = int64_t(CURSOR_CELL) * kind;
    int64_t dstLeft = int64_t(x) - hotspot[0];
    int64_t dstTop = int64_t(y) - hotspot[1];
    int64_t dstRight = dstLeft + CURSOR_CELL;
    int64_t dstBottom = dstTop + CURSOR_CELL;
    // Clip to the display, moving the source edges along.
    if (dstLeft < 0) {
        srcLeft -= dstLeft;
        dstLeft = 0;
    }
    if (dstTop < 0) {
        srcTop -= dstTop;
        dstTop = 0;
    }
    if (dstRight > gDisplay.width)
        dstRight = gDisplay.width;
    if (dstBottom > gDisplay.height)
        dstBottom = gDisplay.height;
    if (dstRight <= dstLeft || dstBottom <= dstTop || srcLeft > INT32_MAX || srcTop > INT32_MAX)
        return;
    BlendSize size{int32_t(dstRight - dstLeft), int32_t(dstBottom - dstTop)};
    BlendPos dst{int32_t(dstLeft), int32_t(dstTop)};
    BlendPos src{int32_t(srcLeft), int32_t(srcTop)};
    // A cell outside the sheet is refused by the blend; nothing is copied then.
    if (!BlendSurface(size, dst, src, SLOT_FRAME, SLOT_FRAME, sheetSlot, dst, 0, mask, BLEND_MASK))
        return;
    SlotRect r{dst.x, dst.y, dst.x + size.w, dst.y + size.h};
    BltEntry list[2] = {{SLOT_BACK, SLOT_FRAME, r, r, 0}, {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(list);
}

const MaskPlane* GetCursorMask() {
    return gCursorMask.plane.bytes ? &gCursorMask.plane : nullptr;
}

int LoadCursorMask(const char* archive) {
    FreeCursorMask();
    uint8_t* raw = nullptr;
    uint8_t* bytes = nullptr;
    int32_t width = 0, height = 0;
    if (!GetSurfaceSize(SLOT_CURSOR, &width, &height) ||
        !LoadSlotMask(SLOT_CURSOR, 1, "cursor.msk", archive, &raw, &bytes))
        return 0;
    gCursorMask.raw = raw;
    gCursorMask.plane = {bytes, width, height};
    return 1;
}

void FreeCursorMask() {
    free(gCursorMask.raw);
    gCursorMask = {};
}

void ReleaseCursorToSystem(WndHandle /*window*/) {
    PlatSetPointerPos(gCursor.x, gCursor.y);
    ShowSysCursor(1);
}

void StartCursorMove(int32_t x, int32_t y, uint32_t durationMs) {
    gCursor.fromX = gCursor.x;
    gCursor.fromY = gCursor.y;
    gCursor.toX = x;
    gCursor.toY = y;
    gCursor.startMs = PlatGetTime();
    gCursor.durationMs = durationMs;
    gCursor.glideActive = 1;
}

void StartCursorMoveBack(uint32_t durationMs) {
    int32_t backX = gCursor.fromX, backY = gCursor.fromY;
    gCursor.fromX = gCursor.x;
    gCursor.fromY = gCursor.y;
    gCursor.toX = backX;
    gCursor.toY = backY;
    gCursor.startMs = PlatGetTime();
    gCursor.durationMs = durationMs;
    gCursor.glideActive = 1;
}

void UpdateCursorMove(uint32_t now, WndHandle /*window*/) {
    uint32_t elapsed = now - gCursor.startMs;
    if (elapsed >= gCursor.durationMs) {
        gCursor.x = gCursor.toX;
        gCursor.y = gCursor.toY;
        gCursor.glideActive = 0;
    } else {
        double t = static_cast<double>(elapsed) / static_cast<double>(gCursor.durationMs);
        gCursor.x = GlideAxis(gCursor.fromX, gCursor.toX, t);
        gCursor.y = GlideAxis(gCursor.fromY, gCursor.toY, t);
    }
    // The pointer follows in every step, so the mouse and the cursor stay together.
    PlatSetPointerPos(gCursor.x, gCursor.y);
}

int32_t IsCursorGliding() {
    return gCursor.glideActive;
}

void CancelCursorMove() {
    gCursor.glideActive = 0;
}

void SetGameCursorPos(int32_t x, int32_t y) {
    gCursor.x = x;
    gCursor.y = y;
}

void MoveCursorTo(int32_t x, int32_t y) {
    gCursor.x = x;
    gCursor.y = y;
    PlatSetPointerPos(x, y);
}

void ResetCursor() {
    gCursor = {};
}
