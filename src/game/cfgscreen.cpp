/*
 * Runs the settings screen over the paused game. Opening loads the sheet images into slots, the
 * page's hit mask and a font-name buffer; closing frees them and resumes the timers. Drawing
 * rebuilds the whole screen from the hovered item (gCfg.item) and the current settings, as blit
 * lists of sheet pieces into the back scene with the font name rendered between them. It runs only
 * when forced or when gCfg.changed is set, which each hover change and stored setting raises.
 * Keyboard moves walk kCfgGrid's item ids and keep gCfg.cursorRow/cursorCol, the mouse maps points
 * to ids through the hit mask, and ApplyCfgItem acts on the hovered id at once.
 */
#include "game/cfgscreen.h"

#include <cstdlib>
#include <cstring>

#include "base/range.h"
#include "base/alloc.h"
#include "base/filefault.h"
#include "base/cfg.h"
#include "base/consts.h"
#include "game/redraw.h"
#include "game/screens.h"
#include "game/timers.h"
#include "game/game_blocks.h"
#include "gfx/blend.h"
#include "gfx/display.h"
#include "gfx/loaders.h"
#include "gfx/slots.h"
#include "input/cursor.h"
#include "platform/plat_cp932.h"
#include "platform/plat_text.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "script/ops_sound.h"
#include "script/se_entries.h"
#include "sound/sndmgr.h"
#include "text/fonts.h"
#include "text/msg.h"
#include "text/textdraw.h"

// The screen's only instance; the rest of the program sees it through the const reference below.
CfgScreen gCfg;
const CfgScreen& view::gCfg = ::gCfg;

// Rows 10..17 are empty.
const uint8_t kCfgGrid[CFG_GRID_ROWS][CFG_GRID_COLS] = {
    {1, 2, 3, 4},
    {0, 0, 5, 6, 9, 10},
    {0, 0, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
    {0, 21, 22, 0, 25, 26},
    {0, 23, 24, 0, 76, 77},
    {27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 71, 72},
    {38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 73, 74},
    {49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59},
    {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 75},
};

namespace {

// Sheet images by role.
constexpr int32_t IMG_BACKGROUND = 0;
constexpr int32_t IMG_LABELS = 1; // + 1: the group of the hovered item
constexpr int32_t IMG_CLOSE = 3;  // + 1: hovered
constexpr int32_t IMG_MUTED = 5;  // 7 not muted; + 1 any sound item hovered; + 4 this button
constexpr int32_t IMG_UNMUTED = 7;
constexpr int32_t IMG_MUTE_HOVER_ANY = 1;
constexpr int32_t IMG_MUTE_HOVER_THIS = 4;
constexpr int32_t IMG_CHOICE = 13; // 15 hovered, 17 selected; + 1 the group hovered
constexpr int32_t IMG_CHOICE_HOVERED = 15;
constexpr int32_t IMG_CHOICE_SELECTED = 17;
constexpr int32_t IMG_FONT = 19; // 21 hovered; + 1 item 9 or 10 hovered
constexpr int32_t IMG_FONT_HOVERED = 21;
constexpr int32_t IMG_DELAY_EMPTY = 23;
constexpr int32_t IMG_DELAY_HOVER = 24;
constexpr int32_t IMG_DELAY_FILLED = 25;
constexpr int32_t IMG_VOLUME_EMPTY = 26;
constexpr int32_t IMG_VOLUME_HOVER = 27;
constexpr int32_t IMG_VOLUME_FILLED = 28; // 29 muted

constexpr int32_t FONT_BOX_X = 468;
constexpr int32_t FONT_BOX_Y = 60;
constexpr int32_t FONT_BOX_W = 208;
constexpr int32_t FONT_BOX_H = 28;
constexpr int32_t FONT_NAME_BYTES = 18;
constexpr int32_t FONT_TEXT_COLOUR = 13;
constexpr int32_t FONT_TEXT_X = 14;
constexpr int32_t FONT_TEXT_Y = 4;
constexpr int32_t FONT_CELL_W = 10;
constexpr int32_t FONT_CELL_H = 20;

constexpr uint32_t CFG_OPEN_MS = 300;
constexpr uint32_t CFG_CLOSE_MS = 300;
constexpr int32_t CFG_PAGES = 3;
constexpr int32_t SOUND_ROWS = 4;
constexpr int32_t SOUND_ROW_ITEMS = 11; // the mute button and ten steps
constexpr int32_t VOLUME_STEP = 100;
constexpr int32_t VOLUME_STEPS = 10;
constexpr int32_t STEP_W = 24; // volume and delay steps
constexpr int32_t STEP_H = 24;
constexpr int32_t SOUND_ROW_H = 28;
constexpr int32_t SOUND_BUTTON_H = 20;
constexpr int32_t MUTE_W = 20;
constexpr int32_t SE_CHANNELS = 5;
constexpr int32_t VOICE_CHANNEL_MAIN = 0;  // voices of group 0
constexpr int32_t VOICE_CHANNEL_OTHER = 2; // voices of the other groups
constexpr int32_t CLASS_BGM = 0;
constexpr int32_t CLASS_SE = 1;
constexpr int32_t CLASS_VOICE_OTHER = 2;
constexpr int32_t CLASS_VOICE_MAIN = 3;

// Set through SetCfgDisplayToggle; while it is null the windowed and full-screen items do nothing.
void (*gToggleDisplay)(WndHandle window) = nullptr;

struct Rect {
    int32_t l, t, r, b;
};

// The items' rectangles in the coordinates of their images.
Rect ChoiceRect(int32_t item) {
    // Rectangles are relative to the item's own image, and AddPiece offsets them by that image's
    // sheet position. Items 1..4 sit 56 pixels apart and are 52 wide: item 3 gives {112, 0, 164,
    // 24}.
    switch (item) {
    case 1:
    case 2:
    case 3:
    case 4:
        return {56 * (item - 1), 0, 56 * (item - 1) + 52, 24};
    case 5:
        return {56, 44, 136, 68};
    case 6:
        return {140, 44, 220, 68};
    case 7:
        return {56, 88, 136, 112};
    case 8:
        return {140, 88, 220, 112};
    case 9:
        return {0, 0, 24, 24};
    case 10:
        return {28, 0, 52, 24};
    case 21:
        return {12, 188, 92, 212};
    case 22:
        return {96, 188, 176, 212};
    case 23:
        return {12, 232, 92, 256};
    case 24:
        return {96, 232, 176, 256};
    case 25:
        return {368, 188, 448, 212};
    case 26:
        return {452, 188, 532, 212};
    case 76:
        return {368, 232, 448, 256};
    case 77:
        return {452, 232, 532, 256};
    case 71:
        return {368, 352, 448, 376};
    case 72:
        return {452, 352, 532, 376};
    case 73:
        return {368, 416, 448, 440};
    case 74:
        return {452, 416, 532, 440};
    default:
        return {0, 0, 0, 0};
    }
}

// Step j (from 1) of a 24-pixel bar: j = 3 spans x 48..72. A top of 0 gives the 24-pixel delay-bar
// height; other tops give the 20-pixel sound-button height.
Rect StepRect(int32_t j, int32_t top) {
    return {STEP_W * (j - 1), top, STEP_W * j, top + (top == 0 ? STEP_H : SOUND_BUTTON_H)};
}

Rect SoundStepRect(int32_t row, int32_t j) {
    // Sound rows are 28 pixels apart with 20-pixel buttons, so row 2 spans y 56..76.
    int32_t top = SOUND_ROW_H * row;
    return {STEP_W * (j - 1), top, STEP_W * j, top + SOUND_BUTTON_H};
}

Rect MuteRect(int32_t row) {
    int32_t top = SOUND_ROW_H * row;
    return {0, top, MUTE_W, top + SOUND_BUTTON_H};
}

struct CfgGroup {
    int32_t first, last;
    Rect label;
};
// Each group is a run of item ids sharing one label rectangle; the label is drawn highlighted
// while any id of the run is hovered.
constexpr CfgGroup kGroups[] = {
    {1, 4, {0, 0, 384, 36}},        {5, 6, {0, 44, 384, 80}},       {7, 8, {0, 88, 384, 124}},
    {9, 10, {400, 0, 696, 60}},     {11, 20, {400, 64, 696, 124}},  {21, 22, {0, 188, 340, 224}},
    {23, 24, {0, 232, 340, 268}},   {25, 26, {356, 188, 696, 224}}, {27, 70, {0, 332, 404, 472}},
    {71, 72, {416, 332, 696, 388}}, {73, 74, {416, 396, 696, 452}}, {76, 77, {356, 232, 696, 268}},
};

// Only the first group containing a is checked. With a = 0 (nothing hovered) or an id in no group,
// such as 75, the result is 0 for every b.
int32_t SameGroup(int32_t a, int32_t b) {
    for (const CfgGroup& g : kGroups) {
        if (InRange(a, g.first, g.last)) {
            return InRange(b, g.first, g.last);
        }
    }
    return 0;
}

// Whether a two-choice item shows as selected by the settings.
int32_t IsChoiceSelected(int32_t item) {
    // Each pair of items shows the two states of one setting, so exactly one item of a pair is
    // selected. Items 1..4 compare against the message speed 0..3.
    switch (item) {
    case 1:
    case 2:
    case 3:
    case 4:
        return GetMsgSpeed() == item - 1;
    case 5:
        return GetSkipType() != 0;
    case 6:
        return GetSkipType() == 0;
    case 7:
        return GetAutoSkip() != 0;
    case 8:
        return GetAutoSkip() == 0;
    case 21:
        return GetDisplayMode() != 0;
    case 22:
        return GetDisplayMode() == 0;
    case 23:
        return GetEffectSkip() == 0;
    case 24:
        return GetEffectSkip() != 0;
    case 25:
        return GetSystemDraw() == 0;
    case 26:
        return GetSystemDraw() != 0;
    case 76:
        return GetTVFrame() != 0;
    case 77:
        return GetTVFrame() == 0;
    case 71:
        return GetDisableLaugh() == 0;
    case 72:
        return GetDisableLaugh() != 0;
    case 73:
        return GetDeactiveSnd() != 0;
    case 74:
        return GetDeactiveSnd() == 0;
    default:
        return 0;
    }
}

// A blit list of the screen's pieces into the back scene surface.
struct PieceList {
    // One entry is always kept free for the end marker that FlushPieces writes.
    BltEntry entries[128];
    int32_t count;
};

void AddPiece(PieceList* list, int32_t image, const Rect& r) {
    // Empty rectangles are skipped, and pieces beyond the 127th are dropped so the end marker
    // still fits.
    if (r.r <= r.l || r.b <= r.t || list->count >= 127) {
        return;
    }
    const QipEntry& e = gCfg.parts[image];
    // The destination is the image's position on the sheet plus the piece's offset within the
    // image; the source is the same rectangle in the image's own slot.
    int32_t x = static_cast<int32_t>(e.x) + r.l;
    int32_t y = static_cast<int32_t>(e.y) + r.t;
    list->entries[list->count++] = {view::gScene.backScene,
                                    SLOT_SCREEN + image,
                                    {r.l, r.t, r.r, r.b},
                                    {x, y, x + (r.r - r.l), y + (r.b - r.t)},
                                    0};
}

void AddWhole(PieceList* list, int32_t image) {
    const QipEntry& e = gCfg.parts[image];
    AddPiece(list, image, {0, 0, static_cast<int32_t>(e.width), static_cast<int32_t>(e.height)});
}

void AddChoice(PieceList* list, int32_t item) {
    // Hovered wins over selected. When the hovered item is in this item's group the next image is
    // used: with 2 hovered, a selected item 3 uses 18 and item 2 itself uses 16.
    int32_t image = gCfg.item == item        ? IMG_CHOICE_HOVERED
                    : IsChoiceSelected(item) ? IMG_CHOICE_SELECTED
                                             : IMG_CHOICE;
    if (SameGroup(gCfg.item, item)) {
        image++;
    }
    AddPiece(list, image, ChoiceRect(item));
}

void FlushPieces(PieceList* list) {
    // The list is drawn and emptied, so the same PieceList can collect the next batch.
    list->entries[list->count] = {BLT_LIST_END, 0, {}, {}, 0};
    BltList(list->entries);
    list->count = 0;
}

void DrawFontName() {
    // Colour 0 is the slot's colour key (set in OpenCfgScreen), so the cleared background stays
    // transparent in the non-antialiased blit.
    FillSlot(SLOT_CFG_FONT_NAME, 0);
    const size_t alphaSize = static_cast<size_t>(FONT_BOX_W) * FONT_BOX_H;
    memset(gCfg.fontAlpha, 0, alphaSize);
    char name[FONT_NAME_SIZE + 1] = {};
    strncpy(name, GetFontName(), FONT_NAME_SIZE);
    // Cut to 18 bytes without splitting a double-byte character, so the name fits the 208-pixel
    // box.
    TruncateMbcs(name, FONT_NAME_BYTES);
    DrawTextLine(SLOT_CFG_FONT_NAME, FONT_TEXT_COLOUR, FONT_TEXT_X, FONT_TEXT_Y, FONT_CELL_W,
                 FONT_CELL_H, GetFontName(), name, view::gAntialiasText ? gCfg.fontAlpha : nullptr,
                 view::gAntialiasText ? alphaSize : 0, nullptr);
    int32_t back = view::gScene.backScene;
    // Antialiased text is blended through the alpha the text drawing filled; otherwise the slot is
    // copied with its colour key.
    if (view::gAntialiasText) {
        const MaskPlane mask = {gCfg.fontAlpha, FONT_BOX_W, FONT_BOX_H};
        BlendSurface({FONT_BOX_W, FONT_BOX_H}, {FONT_BOX_X, FONT_BOX_Y}, {0, 0}, back, back,
                     SLOT_CFG_FONT_NAME, {FONT_BOX_X, FONT_BOX_Y}, 0, &mask, BLEND_MASK);
    } else {
        BltEntry list[2] = {
            {back,
             SLOT_CFG_FONT_NAME,
             {0, 0, FONT_BOX_W, FONT_BOX_H},
             {FONT_BOX_X, FONT_BOX_Y, FONT_BOX_X + FONT_BOX_W, FONT_BOX_Y + FONT_BOX_H},
             BLTFAST_SRCCOLORKEY},
            {BLT_LIST_END, 0, {}, {}, 0}};
        BltList(list);
    }
}

void DrawSoundRows(PieceList* list) {
    // While any sound item is hovered, every mute button uses its hovered-row image variant.
    int32_t anySound = InRange(gCfg.item, CFG_ITEM_SOUND_FIRST, CFG_ITEM_SOUND_LAST);
    for (int32_t r = 0; r < SOUND_ROWS; r++) {
        // Row 0 is the main voices, row 1 the other voices, row 2 effects and row 3 music (class 3
        // - row).
        int32_t cls = CLASS_VOICE_MAIN - r;
        int32_t muteItem = CFG_ITEM_SOUND_FIRST + SOUND_ROW_ITEMS * r;
        int32_t muted = GetMute(cls) != 0;
        // Base 5 when muted, 7 when not; +1 while any sound item is hovered; +4 for this row's
        // hovered button. Unmuted with this button hovered gives 7 + 1 + 4 = 12.
        int32_t image = (muted ? IMG_MUTED : IMG_UNMUTED) + (anySound ? IMG_MUTE_HOVER_ANY : 0) +
                        (gCfg.item == muteItem ? IMG_MUTE_HOVER_THIS : 0);
        AddPiece(list, image, MuteRect(r));
        // Volumes are stored in units of 100 and shown as 0..10 steps: 730 shows 7 filled steps,
        // and values outside the range are clamped.
        int32_t v = GetVolume(cls) / VOLUME_STEP;
        v = v < 0 ? 0 : (v > VOLUME_STEPS ? VOLUME_STEPS : v);
        Rect first = SoundStepRect(r, 1);
        Rect upTo = v == 0 ? MuteRect(r) : SoundStepRect(r, v);
        // The muted variant of the filled image shows the stored level greyed while the class is
        // muted.
        AddPiece(list, muted ? IMG_VOLUME_FILLED + 1 : IMG_VOLUME_FILLED,
                 {first.l, first.t, upTo.r, upTo.b});
        if (v < VOLUME_STEPS) {
            Rect last = SoundStepRect(r, VOLUME_STEPS);
            // The empty image covers from the end of the filled part to step 10.
            AddPiece(list, IMG_VOLUME_EMPTY, {upTo.r, upTo.t, last.r, last.b});
        }
        if (InRange(gCfg.item, muteItem + 1, muteItem + VOLUME_STEPS)) {
            // The item after the mute button is step 1, so the hovered step is item - muteItem.
            AddPiece(list, IMG_VOLUME_HOVER, SoundStepRect(r, gCfg.item - muteItem));
        }
    }
}

// Plays the effect entries that loop or are waited for again from their
// start; only the laughter entries when onlyLaughter.
void RestartSeEntries(int32_t onlyLaughter) {
    for (int32_t i = 0; i < SE_ENTRY_COUNT; i++) {
        const SeEntry& e = view::gSeEntries[i];
        // Only entries still in use that loop or are waited for are restarted; laughter entries
        // are also skipped while laughter is disabled, even when all entries are requested.
        if (!e.inUse || !(e.loop || e.wait) || (onlyLaughter && !e.laughter) ||
            (e.laughter && GetDisableLaugh())) {
            continue;
        }
        // Each entry plays on the channel of its own index.
        PlaySnd(view::gSndMgr, i, e.name, SND_SE, GetSeEntryVolume(e.volume), e.loop, 0, 0);
    }
}

void MarkChanged() {
    gCfg.changed = 1;
}

// Stores value with set when get differs; 1 when it changed.
int32_t ChangeSetting(int32_t (*get)(), void (*set)(int32_t), int32_t value) {
    // Nothing is marked changed for a value already stored, so a repeated click causes no redraw.
    if (get() == value) {
        return 0;
    }
    set(value);
    MarkChanged();
    return 1;
}

void SetVolumeStep(int32_t cls, int32_t step) {
    // Step 1..10 maps to volume 100..1000.
    int32_t volume = step * VOLUME_STEP;
    if (GetVolume(cls) == volume) {
        return;
    }
    SetVolume(volume, cls);
    MarkChanged();
    switch (cls) {
    case CLASS_VOICE_MAIN:
        SetSndVolume(view::gSndMgr, VOICE_CHANNEL_MAIN, SND_VOICE, volume);
        break;
    case CLASS_VOICE_OTHER:
        SetSndVolume(view::gSndMgr, VOICE_CHANNEL_OTHER, SND_VOICE, volume);
        break;
    case CLASS_SE:
        // Effects play on the first five channels at each entry's own volume, so every one of them
        // is recomputed.
        for (int32_t i = 0; i < SE_CHANNELS; i++) {
            SetSndVolume(view::gSndMgr, i, SND_SE, GetSeEntryVolume(view::gSeEntries[i].volume));
        }
        break;
    // Class 0, the music.
    default:
        SetBgmVolume(view::gSndMgr, volume);
        break;
    }
}

void ToggleMute(int32_t cls) {
    // Flips the stored mute flag; the new state decides whether playing sound is stopped or
    // resumed.
    int32_t muted = GetMute(cls) ? 0 : 1;
    SetMute(muted, cls);
    MarkChanged();
    switch (cls) {
    case CLASS_VOICE_MAIN:
        if (muted) {
            StopSnd(view::gSndMgr, VOICE_CHANNEL_MAIN, SND_VOICE);
        }
        break;
    case CLASS_VOICE_OTHER:
        if (muted) {
            StopSnd(view::gSndMgr, VOICE_CHANNEL_OTHER, SND_VOICE);
        }
        break;
    case CLASS_SE:
        if (muted) {
            StopAllSe();
        } else {
            // Unmuting effects restarts the looping and waited-for entries from their start.
            // Unmuting voices replays nothing.
            RestartSeEntries(0);
        }
        break;
    default:
        if (muted) {
            StopBgm(view::gSndMgr);
        } else if (view::gBgm.playing) {
            // Music comes back only when a track is flagged as playing, at the stored music
            // volume.
            PlayBgm(view::gSndMgr, view::gBgm.name, GetVolume(CLASS_BGM), 0, 0);
        }
        break;
    }
}

void SetLaughter(int32_t disable) {
    // Stopping or restarting happens only when the setting really changed.
    if (!ChangeSetting(GetDisableLaugh, SetDisableLaugh, disable)) {
        return;
    }
    if (disable) {
        for (int32_t i = 0; i < SE_ENTRY_COUNT; i++) {
            if (view::gSeEntries[i].inUse && view::gSeEntries[i].laughter) {
                StopSnd(view::gSndMgr, i, SND_SE);
            }
        }
    } else if (!GetMute(CLASS_SE)) {
        // Re-enabled laughter is heard again only when effects are not muted.
        RestartSeEntries(1);
    }
}

void SetSystemCursor(int32_t on) {
    if (ChangeSetting(GetSystemDraw, SetSystemDraw, on)) {
        ShowSysCursor(GetSystemDraw());
    }
}

void SwitchDisplay(WndHandle window, int32_t toFullScreen) {
    // Nothing happens when the display is already in the requested mode.
    int32_t fullScreen = view::gDisplay.windowed ? 0 : 1;
    if (fullScreen == toFullScreen || gToggleDisplay == nullptr) {
        return;
    }
    gToggleDisplay(window);
    // The whole screen is drawn again in the next frame after the switch.
    gScreens.fullRedraw = 1;
    MarkChanged();
}

void FreeCfgSheet() {
    for (int32_t s = SLOT_SCREEN; s <= SLOT_SCREEN_LAST; s++) {
        FreeSlot(s);
    }
}

// Loads the sheet's images into their slots (at most up to the font-name
// box) and composes them over the game screen in SLOT_FRAME.
int32_t LoadCfgSheet() {
    // The archive must hold at least the sheet's image count before anything is loaded.
    if (GetQipImageCountAtLeast(CHIP_ARCHIVE, "cfgbg.qip", CFG_SHEET_IMAGES) == 0) {
        return 0;
    }
    for (int32_t k = 0; k < CFG_SHEET_IMAGES; k++) {
        uint32_t bpp = 0;
        // Archive images count from 1, so slot SLOT_SCREEN + k takes image k + 1. A failure leaves
        // the images loaded so far in their slots; ReleaseCfgScreen frees them.
        if (!LoadQipToSurfaceEx(SLOT_SCREEN + k, static_cast<uint32_t>(k + 1), &gCfg.parts[k], &bpp,
                                CHIP_ARCHIVE, "cfgbg.qip")) {
            return 0;
        }
    }
    return PrecomposeUiParts("cfgbg.msk", SLOT_SCREEN, gCfg.parts, CFG_SHEET_IMAGES);
}

void SetTvFrame(int32_t on) {
    if (!ChangeSetting(GetTVFrame, SetTVFrame, on)) {
        return;
    }
    // The screen's backdrop shows the new frame; a failed reload keeps the
    // screen as it is.
    RedrawGameScreen(0, 0);
    LoadCfgSheet();
}

void CopyScreen(int32_t dst, int32_t src) {
    BltEntry list[2] = {
        {dst, src, {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, 0},
        {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(list);
}

int32_t FindCell(int32_t row, int32_t col) {
    // Cells outside the grid read as 0, so the cursor searches may probe past any edge.
    if (row < 0 || row >= CFG_GRID_ROWS || col < 0 || col >= CFG_GRID_COLS) {
        return 0;
    }
    return kCfgGrid[row][col];
}

// Callers pass only cells inside the grid that they found non-zero; the cursor follows the item.
int32_t TakeCell(int32_t row, int32_t col) {
    gCfg.cursorRow = row;
    gCfg.cursorCol = col;
    return kCfgGrid[row][col];
}

} // namespace

void SetCfgDisplayToggle(void (*toggle)(WndHandle window)) {
    gToggleDisplay = toggle;
}

void TruncateMbcs(char* text, int32_t maxBytes) {
    // Walks whole characters: a lead byte followed by a trail byte counts as one two-byte
    // character. A character that would end past maxBytes is dropped whole. With maxBytes 18 and a
    // two-byte character at byte 17, the text is cut to 17 bytes.
    int32_t len = static_cast<int32_t>(strlen(text));
    int32_t pos = 0;
    while (pos < len && pos < maxBytes) {
        int32_t n = 1;
        if (pos + 1 < len && PlatIsLeadByte(static_cast<unsigned char>(text[pos])) &&
            PlatIsTrailByte(static_cast<unsigned char>(text[pos + 1]))) {
            n = 2;
        }
        if (pos + n > maxBytes) {
            break;
        }
        pos += n;
    }
    text[pos] = '\0';
}

namespace {

// Frees what the screen holds and marks it closed; the pause is left to the
// caller.
void ReleaseCfgScreen() {
    // Safe to call after a failed open: freeing empty slots and null buffers is harmless, and the
    // pointers are nulled so a second call does no harm.
    FreeCfgSheet();
    free(gCfg.fontAlpha);
    free(gCfg.hit);
    gCfg.fontAlpha = nullptr;
    gCfg.hit = nullptr;
    gCfg.open = 0;
}

} // namespace

int32_t OpenCfgScreen(int32_t page) {
    // Pages other than 1..3 open page 1.
    if (page < 1 || page > CFG_PAGES) {
        page = 1;
    }
    if (!CreateSlot(SLOT_TEMP, SCREEN_WIDTH, SCREEN_HEIGHT)) {
        return 0;
    }
    // The picture on screen is kept in SLOT_TEMP: a failed open puts it back, and a successful one
    // fades from it.
    CopyScreen(SLOT_TEMP, SLOT_FRAME);
    // Tells whether this call began the pause, which decides who ends it on failure.
    int began = PauseTimers();
    RedrawGameScreen(0, 0);
    gCfg.open = 1;
    // Cleared so that only faults from this open are reported below.
    ClearFileFault();
    int32_t ok =
        LoadCfgSheet() && CreateSlot(SLOT_CFG_FONT_NAME, FONT_BOX_W, FONT_BOX_H) &&
        (gCfg.fontAlpha = AllocAligned8(static_cast<size_t>(FONT_BOX_W) * FONT_BOX_H)) != nullptr;
    if (ok) {
        // The font name's background colour 0 becomes transparent when the slot is blitted.
        SetSlotColorKey(SLOT_CFG_FONT_NAME, 0);
        gCfg.page = page - 1;
        char name[16];
        // Page 1 loads "cfg_p1m.msk"; the stored page counts from 0.
        snprintf(name, sizeof name, "cfg_p%dm.msk", page);
        ok = LoadPictureMask(1, name, CHIP_ARCHIVE, SCREEN_WIDTH, SCREEN_HEIGHT, &gCfg.hit);
    }
    if (!ok) {
        // A file that failed is told in one line. Only a pause this call
        // began ends here: one the popup menu began stays with the menu,
        // which stays up.
        ReportFileFault("cannot open the settings screen", nullptr);
        ReleaseCfgScreen();
        if (began) {
            ResumeTimers(0);
        }
        RedrawMsgText(0);
        CopyScreen(SLOT_FRAME, SLOT_TEMP);
        FreeSlot(SLOT_TEMP);
        return 0;
    }
    // Nothing is hovered at first, and the forced draw renders the whole screen before the fade
    // starts.
    gCfg.item = 0;
    gScreens.fullRedraw = 1;
    DrawCfgScreen(1);
    // The shown scene receives the picture from before the open, so the cross-fade starts from it.
    CopyScreen(view::gScene.shownScene, SLOT_TEMP);
    FreeSlot(SLOT_TEMP);
    StartTrans(TRANS_CROSS_FADE, CFG_OPEN_MS);
    return 1;
}

void CloseCfgScreen(uint32_t extraMs) {
    // The timers start again extraMs later, after the closing fade.
    ReleaseCfgScreen();
    ResumeTimers(extraMs);
    RedrawMsgText(0);
}

void RestoreCfgScreen() {
    if (!gCfg.open) {
        return;
    }
    // The surfaces were re-created, so the game screen and the sheet's composition are rebuilt and
    // a full redraw is marked for the next frame.
    gScreens.fullRedraw = 1;
    RedrawGameScreen(0, 0);
    PrecomposeUiParts("cfgbg.msk", SLOT_SCREEN, gCfg.parts, CFG_SHEET_IMAGES);
    gCfg.changed = 1;
}

int32_t DrawCfgScreen(int32_t force) {
    // Skipped when nothing changed since the last request; 1 when drawn.
    if (!force && !gCfg.changed) {
        return 0;
    }
    PieceList list{};
    AddWhole(&list, IMG_BACKGROUND);
    AddWhole(&list, gCfg.item == CFG_ITEM_CLOSE ? IMG_CLOSE + 1 : IMG_CLOSE);
    // Each group label is drawn highlighted while one of its items is hovered.
    for (const CfgGroup& g : kGroups) {
        AddPiece(&list, InRange(gCfg.item, g.first, g.last) ? IMG_LABELS + 1 : IMG_LABELS, g.label);
    }
    for (int32_t item = 1; item <= 8; item++) {
        AddChoice(&list, item);
    }
    int32_t fontGroup = gCfg.item == CFG_ITEM_FONT_NEXT || gCfg.item == CFG_ITEM_FONT_PREV;
    for (int32_t item = CFG_ITEM_FONT_NEXT; item <= CFG_ITEM_FONT_PREV; item++) {
        // Font buttons use image 19, or 21 for the hovered one, plus 1 while either of them is
        // hovered.
        AddPiece(&list, (gCfg.item == item ? IMG_FONT_HOVERED : IMG_FONT) + (fontGroup ? 1 : 0),
                 ChoiceRect(item));
    }
    int32_t a = GetAutoMsg();
    // The auto-message delay 0..10 fills that many 24-pixel steps: 4 fills x 0..96, and the empty
    // image covers 96..240.
    a = a < 0 ? 0 : (a > VOLUME_STEPS ? VOLUME_STEPS : a);
    if (a > 0) {
        AddPiece(&list, IMG_DELAY_FILLED, {0, 0, STEP_W * a, STEP_H});
    }
    if (a < VOLUME_STEPS) {
        AddPiece(&list, IMG_DELAY_EMPTY, {STEP_W * a, 0, STEP_W * VOLUME_STEPS, STEP_H});
    }
    if (InRange(gCfg.item, CFG_ITEM_AUTO_DELAY, CFG_ITEM_AUTO_DELAY + VOLUME_STEPS - 1)) {
        AddPiece(&list, IMG_DELAY_HOVER, StepRect(gCfg.item - CFG_ITEM_AUTO_DELAY + 1, 0));
    }
    // The first batch is drawn before the font name, so the name lies over the background; the
    // second batch follows.
    FlushPieces(&list);
    DrawFontName();
    for (int32_t item : {21, 22, 23, 24, 25, 26, 76, 77}) {
        AddChoice(&list, item);
    }
    DrawSoundRows(&list);
    for (int32_t item : {71, 72, 73, 74}) {
        AddChoice(&list, item);
    }
    FlushPieces(&list);
    return 1;
}

int32_t HitTestCfg(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT) {
        // Points off the screen give -1; inside, a missing mask gives 0, as for no item.
        return -1;
    }
    if (gCfg.hit == nullptr) {
        return 0;
    }
    return gCfg.hit[static_cast<size_t>(y) * SCREEN_WIDTH + x];
}

void SetCfgItem(int32_t item) {
    // Only a different id marks a redraw, so hovering the same item every frame costs nothing.
    if (item != gCfg.item) {
        gCfg.item = item;
        gCfg.changed = 1;
    }
}

int32_t HomeCfgCursor() {
    // Scans rows top to bottom and columns left to right; with this grid the first cell is (0, 0),
    // item 1.
    for (int32_t row = 0; row < CFG_GRID_ROWS; row++) {
        for (int32_t col = 0; col < CFG_GRID_COLS; col++) {
            if (kCfgGrid[row][col] != 0) {
                return TakeCell(row, col);
            }
        }
    }
    gCfg.cursorRow = 0;
    gCfg.cursorCol = 0;
    return 0;
}

int32_t MoveCfgCursorUp() {
    // With nothing hovered, every direction goes to the first cell.
    if (gCfg.item == 0) {
        return HomeCfgCursor();
    }
    int32_t row = gCfg.cursorRow;
    int32_t col = gCfg.cursorCol;
    // First the same column in the rows above; then the rightmost cell of the nearest row above.
    // From item 75 at (9, 12), rows 8 and 7 are empty in column 12, so row 6 gives 74.
    for (int32_t r = row - 1; r >= 0; r--) {
        if (FindCell(r, col) != 0) {
            return TakeCell(r, col);
        }
    }
    for (int32_t r = row - 1; r >= 0; r--) {
        for (int32_t c = CFG_GRID_COLS - 1; c >= 0; c--) {
            if (FindCell(r, c) != 0) {
                return TakeCell(r, c);
            }
        }
    }
    // At the top the cursor stays and its current item is returned.
    return FindCell(row, col);
}

int32_t MoveCfgCursorDown() {
    if (gCfg.item == 0) {
        return HomeCfgCursor();
    }
    int32_t row = gCfg.cursorRow;
    int32_t col = gCfg.cursorCol;
    // First the same column below; then the leftmost cell of the nearest row below. From item 1 at
    // (0, 0), column 0 is empty down to row 5, which gives 27.
    for (int32_t r = row + 1; r < CFG_GRID_ROWS; r++) {
        if (FindCell(r, col) != 0) {
            return TakeCell(r, col);
        }
    }
    for (int32_t r = row + 1; r < CFG_GRID_ROWS; r++) {
        for (int32_t c = 0; c < CFG_GRID_COLS; c++) {
            if (FindCell(r, c) != 0) {
                return TakeCell(r, c);
            }
        }
    }
    return FindCell(row, col);
}

int32_t MoveCfgCursorLeft() {
    if (gCfg.item == 0) {
        return HomeCfgCursor();
    }
    int32_t row = gCfg.cursorRow;
    int32_t col = gCfg.cursorCol;
    // First the cells to the left in the same row; then the leftmost cell of the nearest row
    // above. From item 5 at (1, 2), columns 1 and 0 are empty, so row 0 gives 1.
    for (int32_t c = col - 1; c >= 0; c--) {
        if (FindCell(row, c) != 0) {
            return TakeCell(row, c);
        }
    }
    for (int32_t r = row - 1; r >= 0; r--) {
        for (int32_t c = 0; c < CFG_GRID_COLS; c++) {
            if (FindCell(r, c) != 0) {
                return TakeCell(r, c);
            }
        }
    }
    return FindCell(row, col);
}

int32_t MoveCfgCursorRight() {
    if (gCfg.item == 0) {
        return HomeCfgCursor();
    }
    int32_t row = gCfg.cursorRow;
    int32_t col = gCfg.cursorCol;
    // First the cells to the right in the same row; then the rightmost cell of the nearest row
    // below. From item 4 at (0, 3), row 1's rightmost cell gives 10.
    for (int32_t c = col + 1; c < CFG_GRID_COLS; c++) {
        if (FindCell(row, c) != 0) {
            return TakeCell(row, c);
        }
    }
    for (int32_t r = row + 1; r < CFG_GRID_ROWS; r++) {
        for (int32_t c = CFG_GRID_COLS - 1; c >= 0; c--) {
            if (FindCell(r, c) != 0) {
                return TakeCell(r, c);
            }
        }
    }
    return FindCell(row, col);
}

void ApplyCfgItem(WndHandle window) {
    int32_t item = gCfg.item;
    if (InRange(item, 1, 4)) {
        // Items 1..4 store message speed 0..3.
        ChangeSetting(GetMsgSpeed, SetMsgSpeed, item - 1);
    } else if (item == 5 || item == 6) {
        ChangeSetting(GetSkipType, SetSkipType, item == 5 ? 1 : 0);
    } else if (item == 7 || item == 8) {
        ChangeSetting(GetAutoSkip, SetAutoSkip, item == 7 ? 1 : 0);
    } else if (item == CFG_ITEM_FONT_NEXT || item == CFG_ITEM_FONT_PREV) {
        if (item == CFG_ITEM_FONT_NEXT) {
            SelectNextFont();
        } else {
            SelectPrevFont();
        }
        // A new font also redraws the whole screen in the next frame.
        gScreens.fullRedraw = 1;
        MarkChanged();
    } else if (InRange(item, 11, 20)) {
        // Items 11..20 store auto-message delay 1..10 and always mark a redraw, even for the same
        // value.
        SetAutoMsg(item - 10);
        MarkChanged();
    } else if (item == CFG_ITEM_WINDOWED || item == CFG_ITEM_FULL_SCREEN) {
        SwitchDisplay(window, item == CFG_ITEM_FULL_SCREEN);
    } else if (item == 23 || item == 24) {
        ChangeSetting(GetEffectSkip, SetEffectSkip, item == 24 ? 1 : 0);
    } else if (item == 25 || item == 26) {
        SetSystemCursor(item == 26 ? 1 : 0);
    } else if (InRange(item, CFG_ITEM_SOUND_FIRST, CFG_ITEM_SOUND_LAST)) {
        // Eleven items per row: the first toggles mute, the next ten set volume steps 1..10. Item
        // FIRST + 25 is row 2, step 3, so class 1 (effects) gets volume 300.
        int32_t row = (item - CFG_ITEM_SOUND_FIRST) / SOUND_ROW_ITEMS;
        int32_t step = (item - CFG_ITEM_SOUND_FIRST) % SOUND_ROW_ITEMS;
        int32_t cls = CLASS_VOICE_MAIN - row;
        if (step == 0) {
            ToggleMute(cls);
        } else {
            SetVolumeStep(cls, step);
        }
    } else if (item == 71 || item == 72) {
        SetLaughter(item == 72 ? 1 : 0);
    } else if (item == 73 || item == 74) {
        ChangeSetting(GetDeactiveSnd, SetDeactiveSnd, item == 73 ? 1 : 0);
    } else if (item == CFG_ITEM_CLOSE) {
        // The timers run again 300 ms later, while the game scene is composed and cross-faded in
        // over 300 ms.
        CloseCfgScreen(CFG_CLOSE_MS);
        ComposeScene(0);
        StartTrans(TRANS_CROSS_FADE, CFG_CLOSE_MS);
    } else if (item == 76 || item == 77) {
        SetTvFrame(item == 76 ? 1 : 0);
    }
}
