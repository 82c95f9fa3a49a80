/*
 * Keeps the game cursor's position, ownership and glide, and draws its soft cell. Each frame
 * DrawGameCursor checks ownership and the input mode, then asks PlaceSoftCursor for the clipped
 * cell: the sheet's row comes from the kind hook, its column from the frame hook, offset by the
 * hot spot. DrawSoftCursor blends that cell through the mask into the frame image and copies the
 * same rectangle to the back buffer. gDrawnCell remembers the last cell and the back buffer's
 * write count, so a kept frame is not blended over itself. The mask takes its size from the sheet,
 * so the sheet must be in SLOT_CURSOR before LoadCursorMask runs.
 */
#include "input/cursor.h"

#include <cmath>
#include <cstdlib>

#include "base/cfg.h"
#include "gfx/display.h"
#include "gfx/loaders.h"
#include "gfx/slots.h"
#include "input/input.h"
#include "input/input_blocks.h"
#include "platform/plat_clock.h"
#include "platform/plat_input.h"

GameCursor gCursor;
const GameCursor& view::gCursor = ::gCursor;
CursorMask gCursorMask;
const CursorMask& view::gCursorMask = ::gCursorMask;

namespace {

// Read on every draw, so hooks replaced by SetCursorHooks take effect on the next frame.
CursorHooks gHooks;

// Stands in whenever the hook or the caller gives a null hot spot.
const int32_t kNoHotspot[2] = {0, 0};

int32_t CurrentKind() {
    return gHooks.kind();
}

int32_t CurrentFrame() {
    return gHooks.frame();
}

// The kind's hot spot; (0, 0) when the game names none.
const int32_t* CurrentHotspot() {
    const int32_t* h = gHooks.hotspot();
    return h ? h : kNoHotspot;
}

// Right and bottom are exclusive: x == SCREEN_WIDTH counts as outside.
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

// Showing calls the platform only when the pointer is hidden. Hiding is skipped while SystemDraw
// is on, which keeps the system pointer visible.
void ShowSysCursor(int32_t show) {
    if (show) {
        if (!PlatIsPointerShown()) {
            PlatShowPointer(1);
        }
        return;
    }
    if (GetSystemDraw() == 0 && PlatIsPointerShown()) {
        PlatShowPointer(0);
    }
}

namespace {

// The cell DrawGameCursor drew last, and the back buffer's write count right
// after: while nothing wrote the back buffer since, the frame image and the
// back buffer still hold that cell where it was drawn.
struct DrawnCursorCell {
    // 0 when DrawGameCursor last drew nothing it can vouch for; this forces the next draw.
    int32_t valid;
    SoftCursorCell cell;
    // Read after the draw's own copy to the back buffer, so that copy does not count as a later
    // write.
    uint32_t backSerial;
};
DrawnCursorCell gDrawnCell;

// Two empty cells (all fields 0) compare equal.
int SameCell(const SoftCursorCell& a, const SoftCursorCell& b) {
    return a.drawn == b.drawn && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h &&
           a.srcX == b.srcX && a.srcY == b.srcY && a.sheetSlot == b.sheetSlot;
}

// Blends the cell through mask into the frame image. 1 when the blend drew.
int BlendCellOnFrame(const SoftCursorCell& c, const MaskPlane* mask) {
    BlendSize size{c.w, c.h};
    BlendPos dst{c.x, c.y};
    BlendPos src{c.srcX, c.srcY};
    return BlendSurface(size, dst, src, SLOT_FRAME, SLOT_FRAME, c.sheetSlot, dst, 0, mask,
                        BLEND_MASK);
}

// The cell DrawGameCursor draws now (drawn 0 when it draws none).
SoftCursorCell PlaceGameCursor() {
    // Uses the same conditions as DrawGameCursor, but clamps a copy, so querying never moves
    // gCursor.
    if (!gCursor.owned || gInputMode != INPUT_MODE_MOUSE || GetSystemDraw() != 0) {
        return {};
    }
    int32_t x = gCursor.x, y = gCursor.y;
    if (!view::gDisplay.windowed) {
        x = Clamp(x, 0, SCREEN_WIDTH - 1);
        y = Clamp(y, 0, SCREEN_HEIGHT - 1);
    }
    return PlaceSoftCursor(x, y, CurrentHotspot(), CurrentFrame(), SLOT_CURSOR, CurrentKind(),
                           GetCursorMask());
}

} // namespace

SoftCursorCell GetSoftCursorCell() {
    return PlaceGameCursor();
}

void RedrawSoftCursorOnFrame() {
    if (gDrawnCell.valid && gDrawnCell.cell.drawn) {
        BlendCellOnFrame(gDrawnCell.cell, GetCursorMask());
    }
}

// Both rectangles are half-open. Example: a cell at x 10 with w 32 covers 10..41; a rect with left
// 42 is clear, one with left 41 overlaps.
int32_t IsSoftCursorClearOf(const SlotRect& rect) {
    if (!gDrawnCell.valid || !gDrawnCell.cell.drawn) {
        return 1;
    }
    const SoftCursorCell& c = gDrawnCell.cell;
    return c.x + c.w <= rect.left || rect.right <= c.x || c.y + c.h <= rect.top ||
                   rect.bottom <= c.y
               ? 1
               : 0;
}

// Only refreshes the write count; the caller must have checked IsSoftCursorClearOf first, or a
// stale cell would be taken as still shown.
void NoteBackWrittenBesideSoftCursor() {
    if (gDrawnCell.valid) {
        gDrawnCell.backSerial = GetBackBufferSerial();
    }
}

void DrawGameCursor(WndHandle window) {
    if (!gCursor.owned || gInputMode != INPUT_MODE_MOUSE) {
        gDrawnCell.valid = 0;
        return;
    }
    if (!view::gDisplay.windowed) {
        // Full screen clamps the stored position itself, so the cursor stays at the edge on later
        // frames.
        gCursor.x = Clamp(gCursor.x, 0, SCREEN_WIDTH - 1);
        gCursor.y = Clamp(gCursor.y, 0, SCREEN_HEIGHT - 1);
    }
    if (GetSystemDraw() == 0) {
        SoftCursorCell cell = PlaceGameCursor();
        // A frame kept as it was (the back buffer not written since the last
        // draw) still shows the same cell: drawing it again would blend it
        // over itself.
        if (!gDrawnCell.valid || !SameCell(cell, gDrawnCell.cell) ||
            GetBackBufferSerial() != gDrawnCell.backSerial) {
            int drew = DrawSoftCursor(gCursor.x, gCursor.y, CurrentHotspot(), CurrentFrame(),
                                      SLOT_CURSOR, CurrentKind(), GetCursorMask());
            // Marked valid even when nothing drew: the empty cell then differs from any later
            // placed cell, so the draw is retried.
            gDrawnCell.valid = 1;
            gDrawnCell.cell = drew ? cell : SoftCursorCell{};
            gDrawnCell.backSerial = GetBackBufferSerial();
        }
    } else {
        gDrawnCell.valid = 0;
    }
    // The cell was still drawn at the edge this frame before the cursor is handed to the system.
    if (view::gDisplay.windowed && !IsInsideScreen(gCursor.x, gCursor.y)) {
        gCursor.owned = 0;
        ReleaseCursorToSystem(window);
    }
}

SoftCursorCell PlaceSoftCursor(int32_t x, int32_t y, const int32_t* hotspot, int32_t frame,
                               int32_t sheetSlot, int32_t kind, const MaskPlane* mask) {
    if (sheetSlot < 0 || !GetSlotSurface(sheetSlot) || !PeekBackBuffer() || !mask || !mask->bytes) {
        return {};
    }
    if (gHooks.isBrandRunning() || gHooks.isMoviePlaying()) {
        return {};
    }
    if (!hotspot) {
        hotspot = kNoHotspot;
    }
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
    // Right and bottom clipping leaves the source origin unchanged, because the cell is cut from
    // its far side.
    if (dstRight > view::gDisplay.width) {
        dstRight = view::gDisplay.width;
    }
    if (dstBottom > view::gDisplay.height) {
        dstBottom = view::gDisplay.height;
    }
    // Refuses a cell pushed wholly off the display, or a source origin too large for int32.
    if (dstRight <= dstLeft || dstBottom <= dstTop || srcLeft > INT32_MAX || srcTop > INT32_MAX) {
        return {};
    }
    SoftCursorCell c;
    c.drawn = 1;
    c.x = int32_t(dstLeft);
    c.y = int32_t(dstTop);
    c.w = int32_t(dstRight - dstLeft);
    c.h = int32_t(dstBottom - dstTop);
    c.srcX = int32_t(srcLeft);
    c.srcY = int32_t(srcTop);
    c.sheetSlot = sheetSlot;
    return c;
}

int DrawSoftCursor(int32_t x, int32_t y, const int32_t* hotspot, int32_t frame, int32_t sheetSlot,
                   int32_t kind, const MaskPlane* mask) {
    SoftCursorCell c = PlaceSoftCursor(x, y, hotspot, frame, sheetSlot, kind, mask);
    if (!c.drawn) {
        return 0;
    }
    // A cell outside the sheet is refused by the blend; nothing is copied then.
    if (!BlendCellOnFrame(c, mask)) {
        return 0;
    }
    SlotRect r{c.x, c.y, c.x + c.w, c.y + c.h};
    // Copies the blended rectangle to the back buffer at the same place, so both images show the
    // cell; the list ends with BLT_LIST_END.
    BltEntry list[2] = {{SLOT_BACK, SLOT_FRAME, r, r, 0}, {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(list);
    return 1;
}

const MaskPlane* GetCursorMask() {
    // A plane without bytes counts as not loaded, so a plane a test lends works only when its
    // bytes are set.
    return gCursorMask.plane.bytes ? &gCursorMask.plane : nullptr;
}

int LoadCursorMask(const char* archive) {
    // Freed first, so a failed load leaves no mask and GetCursorMask returns null.
    FreeCursorMask();
    uint8_t* bytes = nullptr;
    int32_t width = 0, height = 0;
    if (!GetSurfaceSize(SLOT_CURSOR, &width, &height) ||
        !LoadSlotMask(SLOT_CURSOR, 1, "cursor.msk", archive, &bytes)) {
        return 0;
    }
    gCursorMask.owned = bytes;
    gCursorMask.plane = {bytes, width, height};
    return 1;
}

void FreeCursorMask() {
    // free(nullptr) does nothing; a borrowed plane has owned null and is not freed.
    free(gCursorMask.owned);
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
    // Saved before fromX and fromY are overwritten. Called twice in a row, the cursor goes back
    // and forth between two points.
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
    // Unsigned subtraction survives the clock's wrap. With durationMs 0, elapsed >= 0 always
    // holds, so the glide ends at once and nothing divides by zero.
    uint32_t elapsed = now - gCursor.startMs;
    if (elapsed >= gCursor.durationMs) {
        gCursor.x = gCursor.toX;
        gCursor.y = gCursor.toY;
        gCursor.glideActive = 0;
    } else {
        // t lies in [0, 1) here, so the cursor never passes the target before the end step.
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

// Leaves x, y and the glide's start as they are, so StartCursorMoveBack still returns to where the
// cancelled glide began.
void CancelCursorMove() {
    gCursor.glideActive = 0;
}

// Moves only the game's copy; the system pointer stays where it is.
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
    // Clears gCursor only; gDrawnCell, the hooks and the mask keep their state.
    gCursor = {};
}
