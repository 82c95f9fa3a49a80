// Surface slots and blit lists.
//
// Every picture the engine draws lives in one of 1024 numbered slots; -1
// (SLOT_BACK) names the back buffer in blit lists, fills and device-context
// access. An empty slot has no surface: drawing on or from it does nothing,
// and operations with a result return 0. Beside each slot the display keeps
// the size it was made with (SlotInfo) and where its picture came from
// (SlotSource), so every slot can be re-created and reloaded after a
// display-mode switch or a lost surface.
#pragma once

#include <cstdint>

#include "gfx/surface.h"

constexpr int32_t SLOT_COUNT = 1024;
constexpr int32_t SLOT_BACK = -1;
constexpr int32_t BLT_LIST_END = -2;

// Fixed slots, by role.
constexpr int32_t SLOT_FRAME = 0;     // 800 x 600: the frame image
constexpr int32_t SLOT_MSGWND = 1;    // 616 x 182: the finished message window
constexpr int32_t SLOT_MSGTEXT = 2;   // 616 x 182: message text layer
constexpr int32_t SLOT_MSGWND_BG = 3; // 616 x 182: message window background
constexpr int32_t SLOT_NVL_TEXT = 4;  // 800 x 600: full-screen text layer
constexpr int32_t SLOT_NVL_PAGE = 5;  // 800 x 600: full-screen text page
constexpr int32_t SLOT_SCENE_A = 7;   // 800 x 600: the two scene composition surfaces
constexpr int32_t SLOT_SCENE_B = 8;
constexpr int32_t SLOT_LAYER_PARTS = 9; // part i (0..99) of layer L: 9 + 101 x L + i
constexpr int32_t SLOT_LAYER_PARTS_STRIDE = 101;
constexpr int32_t SLOT_YESNO = 413;   // + i: yes/no dialog sheet
constexpr int32_t SLOT_SYSMENU = 514; // + i: popup menu sheet
constexpr int32_t SLOT_SCREEN = 615;  // 615..715: the open interface screen
constexpr int32_t SLOT_SCREEN_LAST = 715;
constexpr int32_t SLOT_MSGWND_PARTS = 716;  // + i: message window style sheet
constexpr int32_t SLOT_LAYER_COMPOSE = 817; // + L: composition surface of layer L
constexpr int32_t SLOT_LAYER_ZOOM = 821;    // + L: zoomed output of layer L
constexpr int32_t SLOT_EFFECT = 825;        // + 30 x s + f: frame f of effect animation s
constexpr int32_t SLOT_EFFECT_STRIDE = 30;
constexpr int32_t SLOT_HUD = 999;
constexpr int32_t SLOT_TVFRAME = 1000;
constexpr int32_t SLOT_CHAR_OVERLAY = 1001; // + i: overlay picture of character layer i + 1
constexpr int32_t SLOT_NEW_MARK = 1004;
constexpr int32_t SLOT_MENU_BG = 1005; // 800 x 600: dimmed copy of the frame behind menus
constexpr int32_t SLOT_DIM_FILTER = 1006;
constexpr int32_t SLOT_SELWND1 = 1007;     // choice row background, highlighted
constexpr int32_t SLOT_SELWND0 = 1008;     // choice row background, normal
constexpr int32_t SLOT_SEL_COMPOSE = 1009; // 444 x 204
constexpr int32_t SLOT_SEL_TEXT = 1010;    // 444 x 204
constexpr int32_t SLOT_FRAME_OVERLAY = 1011;
constexpr int32_t SLOT_FACE_WND = 1012; // 172 x 172
constexpr int32_t SLOT_FACE = 1013;     // 172 x 172
constexpr int32_t SLOT_MOVIE = 1014;
constexpr int32_t SLOT_TEMP2 = 1015;
constexpr int32_t SLOT_TEMP = 1016;
constexpr int32_t SLOT_CUTIN = 1017;
constexpr int32_t SLOT_RAIN = 1019;
constexpr int32_t SLOT_SNOW = 1021;
constexpr int32_t SLOT_CLKWAIT = 1022;
constexpr int32_t SLOT_CURSOR = 1023;

constexpr int32_t SLOT_NAME_SIZE = 260;
constexpr uint32_t SLOT_SOURCE_IMAGE = 0;     // one image uploaded whole
constexpr uint32_t SLOT_SOURCE_COMPOSITE = 1; // a base image with part images over it

// StretchBltList flag: keep the source's colour key.
constexpr uint32_t STRETCH_COLORKEY = 0x2000;

struct SlotInfo {
    uint32_t used; // 1 while the slot holds a surface made by CreateSlot
    int32_t width; // the size it was created with
    int32_t height;
};

struct SlotSource {
    uint32_t kind;  // SLOT_SOURCE_IMAGE or SLOT_SOURCE_COMPOSITE
    uint32_t image; // 1-based image number of a whole-image upload
    uint32_t width; // size of the uploaded image
    uint32_t height;
    uint32_t partMask;            // the part mask of a composite
    char archive[SLOT_NAME_SIZE]; // "" for a plain file
    char file[SLOT_NAME_SIZE];    // "" when there is nothing to reload
};

// Read-only view of gSlotInfo (gfx/gfx_blocks.h); written only by gfx/.
namespace view {
extern const SlotInfo (&gSlotInfo)[SLOT_COUNT];
// Read-only view of gSlotSource (gfx/gfx_blocks.h); written only by gfx/.
extern const SlotSource (&gSlotSource)[SLOT_COUNT];
} // namespace view

// One entry of a blit list. The list ends with an entry whose dst is
// BLT_LIST_END. dstRect's left and top place the copy; its right and bottom
// only serve the clipping.
struct BltEntry {
    int32_t dst; // destination slot, or SLOT_BACK
    int32_t src; // source slot
    SlotRect srcRect;
    SlotRect dstRect;
    uint32_t flags; // BltList: BLTFAST_SRCCOLORKEY or 0; StretchBltList: STRETCH_COLORKEY
};

// Clears both slot tables (a display set-up without reload).
void ClearSlotTables();
// Makes the slot's surface width x height. A slot that already has a surface
// of that size keeps it (picture, colour key, SlotInfo); otherwise it gets a
// new black one with colour key 0. SLOT_FRAME of the back buffer's size gets
// the back buffer itself, made black (the finished frame is what the back
// buffer shows, so it is drawn there; its copy to SLOT_BACK moves nothing).
// 1 or 0 (no display, bad size, no memory; the old surface is gone then).
int CreateSlot(int32_t slot, int32_t width, int32_t height);
// Releases the slot's surface (the back buffer stays, where SLOT_FRAME is
// it); its SlotInfo keeps the size but is no longer used, and its source
// file is cleared so nothing is reloaded.
void FreeSlot(int32_t slot);
// Converts a planar image (planes: blue, green, red, each width x height
// bytes) into the slot's top-left corner, makes the converted top-left pixel
// the slot's colour key and records the source (image number, archive, file).
// 0 when the slot is empty or smaller than the image, or a name does not fit
// its 260-byte field; nothing is drawn or recorded then.
int UploadPlanarImage(int32_t slot, int32_t width, int32_t height, const uint8_t* planes,
                      uint32_t image, const char* archive, const char* file);
// Converts a planar image into the slot at (x, y), leaving the slot's pixel
// where the image is pure green (blue 0, green 255, red 0) when keyed is
// nonzero; the image is clipped to the slot. Records a composite with
// partMask. 1, or 0 when the slot is empty.
int PutPlanarImage(const uint8_t* planes, int32_t slot, int32_t width, int32_t height, int32_t x,
                   int32_t y, uint32_t partMask, int32_t keyed);
// Sets the slot's source colour key. 0 when the slot is empty.
int SetSlotColorKey(int32_t slot, uint32_t key);
// Fills the whole slot (or the back buffer) with a COLORREF.
void FillSlot(int32_t slot, uint32_t colorref);
// Fills a rectangle of a slot (not SLOT_BACK); a rectangle that leaves the
// slot draws nothing.
void FillSlotRect(int32_t slot, uint32_t colorref, const SlotRect* rect);
// Fills a whole surface with a COLORREF.
void FillSurface(Surface* surface, uint32_t colorref);
// Device-context access for text drawing: the surface to draw on between the
// two calls. 0 (and *dc NULL) when the slot is empty.
int GetSlotDC(int32_t slot, Surface** dc);
void ReleaseSlotDC(int32_t slot, Surface* dc);
// The surface's real size. 0 when the slot is empty.
int GetSurfaceSize(int32_t slot, int32_t* width, int32_t* height);
// The slot's surface (SLOT_BACK: the back buffer), or NULL. Handing out a
// surface counts as writing all of it (see NoteSlotWrite and
// GetBackBufferSerial); a reader takes PeekSlotSurface.
Surface* GetSlotSurface(int32_t slot);

// The back buffer for reading only: not counted as a write. NULL without a
// display.
const Surface* PeekBackBuffer();

// The back buffer's write count: every hand-out of the back buffer (and so
// every blit or fill into it), a new back buffer and a restored lost surface
// add one; presented is the count at the last successful present, valid once
// a present happened. Equal counts mean the back buffer still holds the
// picture presented last.
struct BackBufferSerial {
    uint32_t count;
    uint32_t presented;
    uint32_t presentedValid;
};
// Read-only view of gBackSerial (gfx/gfx_blocks.h); written only by gfx/.
namespace view {
extern const BackBufferSerial& gBackSerial;
} // namespace view
// The back buffer's write count now: the frame update compares it with the
// count after its own last copy to learn that nothing else drew there.
uint32_t GetBackBufferSerial();
// The back buffer (or a surface the frame is drawn from) was made or filled
// outside the blit and fill calls: count it as written.
void MarkBackBufferWritten();
// 1 when the back buffer was not written since the last successful present,
// so it holds exactly the picture on screen.
int32_t IsBackBufferPresented();
// A present of the back buffer succeeded: what it holds now is on screen.
void NoteBackBufferPresented();
// Where the slots were written. Every drawing call that names its
// destination slot (blit and stretch lists, fills, blends, scales, glyphs,
// uploads) notes the rectangle it wrote; handing out a slot's surface
// (GetSlotSurface, GetSlotDC) counts as writing all of it. From the notes:
// - each slot's write count: equal counts mean the slot's pixels are the
//   same (the frame update knows the shown scene did not change);
// - the frame area: the rectangles of SLOT_FRAME's surface written since the
//   frame update last took them (TakeFrameWrites), so that the frame can be
//   put back to the scene where it was drawn over and nowhere else;
// - the back buffer's rows written since the last present, so that the
//   present reads and uploads only those rows. A write to the back buffer's
//   surface (SLOT_FRAME is it at the screen's size) also moves the back
//   buffer's write count on.
// A surface written outside these calls must be noted by its writer
// (NoteSlotWrite), or taken through GetSlotSurface.
constexpr int32_t SLOT_WRITE_RECTS = 8;
// A set of at most SLOT_WRITE_RECTS rectangles (they may overlap); a
// rectangle added to a full set is merged into the one it grows least.
struct SlotWriteArea {
    int32_t count;
    SlotRect rect[SLOT_WRITE_RECTS];
};
struct SlotWrites {
    uint32_t count[SLOT_COUNT]; // each slot's write count
    SlotWriteArea frame;        // SLOT_FRAME's surface written since TakeFrameWrites
    int32_t backTop;            // the back buffer's rows written since the last
    int32_t backBottom;         // present, bottom exclusive (equal: none)
};
// Read-only view of gSlotWrites (gfx/gfx_blocks.h); written only by gfx/.
namespace view {
extern const SlotWrites& gSlotWrites;
} // namespace view
// A drawing call wrote rect of the slot (SLOT_BACK: the back buffer); the
// rectangle is clipped to the surface. Nothing for an empty slot.
void NoteSlotWrite(int32_t slot, const SlotRect& rect);
// The same for the whole slot.
void NoteSlotWrittenWhole(int32_t slot);
// The slot's write count (0 for a number outside the table).
uint32_t GetSlotWriteCount(int32_t slot);
// The area of SLOT_FRAME's surface written since the last call, into *out;
// starts a new one, empty.
void TakeFrameWrites(SlotWriteArea* out);
// 1 when the area covers the whole w x h surface.
int32_t IsWriteAreaWhole(const SlotWriteArea& area, int32_t width, int32_t height);
// The back buffer's rows written since the last successful present (top ==
// bottom: none).
void GetBackRowsWritten(int32_t* top, int32_t* bottom);
// What the back buffer's notes say (its write count and written rows), kept
// by a check that draws the back buffer again to compare it: once the check
// found it holds the same picture, it puts the notes back, so that the check
// changes nothing the frames after it decide.
struct BackWriteMark {
    uint32_t count;
    int32_t top, bottom;
};
BackWriteMark SaveBackWrites();
void RestoreBackWrites(const BackWriteMark& mark);
// The slot's surface (SLOT_BACK: the back buffer) for reading: not counted as
// a write. NULL for an empty slot.
const Surface* PeekSlotSurface(int32_t slot);
// Runs a blit list. Each entry is clipped against its destination's left and
// top (moving the source along) and its right and bottom (trimming the
// source); an entry whose rectangles then leave a surface, or come to
// nothing, draws nothing. 1.
int BltList(const BltEntry* list);
// The same walk and clipping, with the destination rectangle clipped too, and
// each entry stretched from the source rectangle into the destination
// rectangle. 1.
int StretchBltList(const BltEntry* list);
// Re-creates every used slot at its recorded size, in ascending order, and
// reloads those with a source file. Work surfaces come back black: the caller
// (the display-mode switch) then has the scene and the message text redrawn.
// 0 at the first slot that cannot be made or reloaded.
int RecreateSlots();
