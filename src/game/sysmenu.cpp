/*
 * Loads the system menu's pictures, per-picture masks and hit mask, then opens, fades, draws and
 * closes the menu over a dimmed background while the timers are paused. LoadSysmenuSheet must fill
 * every needed picture and mask before OpenSysmenu will open anything, because both OpenSysmenu
 * and the fading draw check IsSheetComplete first. gSysmenu carries the shared state: open,
 * fading, fadeStep and hover. DrawSysmenu moves fadeStep up each frame while open and down after
 * closing. Keyboard moves and the hit test yield item numbers that the caller stores with
 * SetSysmenuHover, and RunSysmenuItem acts on the stored hover.
 */
#include "game/sysmenu.h"

#include <cstdio>
#include <cstdlib>

#include "base/alloc.h"
#include "base/cfg.h"
#include "base/consts.h"
#include "game/redraw.h"
#include "game/screens.h"
#include "game/timers.h"
#include "game/yesno.h"
#include "game/game_blocks.h"
#include "gfx/blend.h"
#include "gfx/loaders.h"
#include "gfx/qip.h"
#include "gfx/slots.h"
#include "input/cursor.h"
#include "scene/layers.h"
#include "sound/sndmgr.h"

Sysmenu gSysmenu;
const Sysmenu& view::gSysmenu = ::gSysmenu;

namespace {

constexpr const char* kSheetFile = "sysmenu.qip";
constexpr const char* kMaskFile = "sysmenu.msk";
constexpr const char* kHitMaskFile = "sysmnip.msk";
constexpr const char* kOpenSound = "popup.ogg";
constexpr int32_t kOpenSoundChannel = 5;
constexpr int32_t kSeVolumeClass = 1; // the sound effects' volume and mute
// A question opened with the mouse glides the cursor onto its buttons.
constexpr int32_t kQuestionGlideX = 440;
constexpr int32_t kQuestionGlideY = 308;
constexpr uint32_t kQuestionGlideMs = 250;

// 1 when every picture the menu draws has its surface entry and mask.
int32_t IsSheetComplete() {
    // A count below SYSMENU_PICTURES_NEEDED means some drawn picture has no surface entry; the hit
    // mask is checked too because the hit test reads it.
    if (gSysmenu.partCount < SYSMENU_PICTURES_NEEDED || gSysmenu.hitMask.bytes == nullptr) {
        return 0;
    }
    for (int32_t k = 0; k < SYSMENU_PICTURES_NEEDED; k++) {
        if (gSysmenu.partMask[k].bytes == nullptr) {
            return 0;
        }
    }
    return 1;
}

// The picture that shows item i (1..6) now.
int32_t GetItemPicture(int32_t i) {
    // While the save lock is set, save and load show their locked pictures and never their hovered
    // look.
    if (gScreens.saveLock && i == SYSMENU_SAVE) {
        return SYSMENU_SAVE_LOCKED;
    }
    if (gScreens.saveLock && i == SYSMENU_LOAD) {
        return SYSMENU_LOAD_LOCKED;
    }
    // Other items switch to their hovered picture, offset by SYSMENU_HOVER_PICTURES: a hovered
    // item 3 draws picture 3 + SYSMENU_HOVER_PICTURES.
    return gSysmenu.hover == i ? i + SYSMENU_HOVER_PICTURES : i;
}

// Blends picture k into the frame at its place through mask (laid out like
// the picture).
void BlendPicture(int32_t k, const uint8_t* mask) {
    const QipEntry& e = gSysmenu.part[k];
    int32_t w = static_cast<int32_t>(e.width);
    int32_t h = static_cast<int32_t>(e.height);
    // The base sits at the menu's origin; every other picture is placed by its own sheet
    // coordinates relative to that origin.
    int32_t x = SYSMENU_X + (k == 0 ? 0 : static_cast<int32_t>(e.x));
    int32_t y = SYSMENU_Y + (k == 0 ? 0 : static_cast<int32_t>(e.y));
    MaskPlane plane = {mask, w, h};
    BlendSurface({w, h}, {x, y}, {0, 0}, SLOT_FRAME, SLOT_FRAME, SLOT_SYSMENU + k, {x, y}, 0,
                 &plane, BLEND_MASK);
}

// The base and the six items; while fading each mask is weakened to the
// fade's step first. 0 when a weakened copy cannot be allocated (nothing
// more is drawn).
int DrawPictures(int32_t fading) {
    // Entry 0 stays 0, so the base is blended first and the items land on top of it.
    int32_t pictures[1 + SYSMENU_ITEM_COUNT] = {0};
    for (int32_t i = 1; i <= SYSMENU_ITEM_COUNT; i++) {
        pictures[i] = GetItemPicture(i);
    }
    // A step turns into a mask factor: at step 5, f is 0.5 and a mask byte of 200 becomes 100.
    double f = gSysmenu.fadeStep * 0.1;
    for (int32_t k : pictures) {
        const uint8_t* mask = gSysmenu.partMask[k].bytes;
        if (!fading) {
            BlendPicture(k, mask);
            continue;
        }
        size_t n = static_cast<size_t>(gSysmenu.part[k].width) * gSysmenu.part[k].height;
        // Each fading frame gets a fresh weakened copy for each picture, freed right after
        // blending, so the loaded mask itself is never altered.
        uint8_t* bytes = AllocAligned8(n);
        if (bytes == nullptr) {
            return 0;
        }
        for (size_t p = 0; p < n; p++) {
            bytes[p] = static_cast<uint8_t>(static_cast<int32_t>(mask[p] * f));
        }
        BlendPicture(k, bytes);
        free(bytes);
    }
    return 1;
}

// The menu hands over to a screen or question: it closes at once, leaving
// the timers paused and the dimmed background for them.
void HandOver() {
    // The timers are not resumed here, since the screen or question that follows inherits the
    // pause.
    gSysmenu.open = 0;
    gSysmenu.fading = 0;
}

void AskFromMenu(int32_t kind, int32_t byMouse) {
    // If the question cannot open, the menu stays up, unchanged.
    if (!OpenYesno(kind, byMouse ? -1 : 0)) {
        return;
    }
    if (byMouse) {
        StartCursorMove(kQuestionGlideX, kQuestionGlideY, kQuestionGlideMs);
    }
    HandOver();
}

} // namespace

int LoadSysmenuSheet() {
    // Everything is cleared first. If loading fails partway, partCount is already set but later
    // masks are null, so IsSheetComplete keeps the menu from opening.
    gSysmenu = {};
    int32_t n = GetQipImageCount(CHIP_ARCHIVE, kSheetFile);
    if (n <= 0) {
        return 0;
    }
    // A sheet with more images than the part arrays can hold is reported and refused outright.
    if (n > SYSMENU_PART_COUNT) {
        char detail[64];
        snprintf(detail, sizeof detail, "it holds %d images (at most %d)", n, SYSMENU_PART_COUNT);
        NoteQipFault(CHIP_ARCHIVE, kSheetFile, detail);
        return 0;
    }
    gSysmenu.partCount = n;
    for (int32_t i = 1; i <= n; i++) {
        uint32_t bpp = 0;
        // Sheet image i, counted from 1, goes to slot SLOT_SYSMENU + i - 1 and into part i - 1.
        if (!LoadQipToSurfaceEx(SLOT_SYSMENU - 1 + i, static_cast<uint32_t>(i),
                                &gSysmenu.part[i - 1], &bpp, CHIP_ARCHIVE, kSheetFile)) {
            return 0;
        }
    }
    // Mask i is laid out like picture i; the hit mask like picture 0, the base.
    for (int32_t i = 1; i <= n; i++) {
        if (!LoadResidentMask(&gSysmenu.partMask[i - 1], kMaskFile, static_cast<uint32_t>(i),
                              gSysmenu.part[i - 1])) {
            return 0;
        }
    }
    // The hit mask takes the base picture's size, matching how HitTestSysmenu indexes it.
    return LoadResidentMask(&gSysmenu.hitMask, kHitMaskFile, 1, gSysmenu.part[0]);
}

void FreeSysmenuSheet() {
    FreeResidentBuf(&gSysmenu.hitMask);
    for (ResidentBuf& m : gSysmenu.partMask) {
        FreeResidentBuf(&m);
    }
}

int32_t IsSysmenuOpen() {
    return gSysmenu.open;
}

int32_t IsSysmenuFading() {
    return gSysmenu.fading;
}

void OpenSysmenu() {
    if (!IsSheetComplete()) {
        return;
    }
    // With effects on, the fade starts at step 1 and the open sound plays unless sound effects are
    // muted; with effects skipped, the menu appears at once.
    if (GetEffectSkip() == 0) {
        gSysmenu.fadeStep = 1;
        gSysmenu.fading = 1;
        if (GetMute(kSeVolumeClass) == 0) {
            PlaySnd(view::gSndMgr, kOpenSoundChannel, kOpenSound, SND_SE, GetVolume(kSeVolumeClass),
                    0, 0, 0);
        }
    } else {
        gSysmenu.fading = 0;
    }
    // The background is rebuilt and drawn before open is set, so the first draw of the menu sits
    // on the new dimmed picture.
    PauseTimers();
    gSysmenu.hover = 0;
    InvalidateMenuBg();
    DrawMenuBg();
    gSysmenu.open = 1;
}

void CloseSysmenu() {
    // Closing fades from the last step down toward 0, and the timers resume with no extra time
    // added.
    if (GetEffectSkip() == 0) {
        gSysmenu.fadeStep = SYSMENU_FADE_STEPS;
        gSysmenu.fading = 1;
    } else {
        gSysmenu.fading = 0;
    }
    ResumeTimers(0);
    if (view::gScene.menuBgBuilt) {
        InvalidateMenuBg();
        RedrawGameScreen(0, 0);
    }
    gSysmenu.open = 0;
    RedrawGameScreen(0, 0);
}

void DrawSysmenu(int32_t frames) {
    // When not fading, the menu is drawn whole while open and not at all once closed.
    if (!gSysmenu.fading) {
        if (gSysmenu.open) {
            DrawPictures(0);
        }
        return;
    }
    // If drawing fails, the step does not move, and the same step is tried again on the next
    // frame.
    if (!IsSheetComplete() || !DrawPictures(1)) {
        return;
    }
    if (gSysmenu.open) {
        // Opening: step 9 plus 2 frames gives 11, and any value above SYSMENU_FADE_STEPS ends the
        // fade.
        gSysmenu.fadeStep += frames;
        if (gSysmenu.fadeStep > SYSMENU_FADE_STEPS) {
            gSysmenu.fading = 0;
        }
    } else {
        gSysmenu.fadeStep -= frames;
        if (gSysmenu.fadeStep <= 0) {
            gSysmenu.fading = 0;
        }
    }
}

int32_t MoveSysmenuUp() {
    // With no item hovered, the cursor starts at save, or at settings while the save lock is set.
    if (gSysmenu.hover < SYSMENU_SAVE || gSysmenu.hover > SYSMENU_CLOSE) {
        return gScreens.saveLock ? SYSMENU_CFG : SYSMENU_SAVE;
    }
    if (gSysmenu.hover == SYSMENU_SAVE) {
        return SYSMENU_SAVE;
    }
    int32_t item = gSysmenu.hover - 1;
    // While locked, moving up stops at SYSMENU_CFG rather than landing on a lower-numbered item.
    return gScreens.saveLock && item < SYSMENU_CFG ? SYSMENU_CFG : item;
}

int32_t MoveSysmenuDown() {
    if (gSysmenu.hover < SYSMENU_SAVE || gSysmenu.hover > SYSMENU_CLOSE) {
        return gScreens.saveLock ? SYSMENU_CFG : SYSMENU_SAVE;
    }
    // Moving down stops at the close item.
    return gSysmenu.hover < SYSMENU_CLOSE ? gSysmenu.hover + 1 : SYSMENU_CLOSE;
}

void SetSysmenuHover(int32_t item) {
    gSysmenu.hover = item;
}

int32_t HitTestSysmenu(int32_t x, int32_t y) {
    const QipEntry& base = gSysmenu.part[0];
    int32_t w = static_cast<int32_t>(base.width);
    int32_t h = static_cast<int32_t>(base.height);
    if (gSysmenu.hitMask.bytes == nullptr || x < SYSMENU_X || x >= SYSMENU_X + w || y < SYSMENU_Y ||
        y >= SYSMENU_Y + h) {
        // -1 means outside the base rectangle or no hit mask; 0 means inside the rectangle but on
        // no item.
        return -1;
    }
    int32_t v = gSysmenu.hitMask.bytes[static_cast<size_t>(y - SYSMENU_Y) * w + (x - SYSMENU_X)];
    // A byte that names no item is no item.
    return v >= SYSMENU_SAVE && v <= SYSMENU_CLOSE ? v : 0;
}

void RunSysmenuItem(WndHandle /*window*/, int32_t byMouse) {
    switch (gSysmenu.hover) {
    case SYSMENU_SAVE:
    case SYSMENU_LOAD:
        if (gScreens.saveLock) {
            return;
        }
        // A failed open leaves both flags clear, so the menu stays up.
        OpenSaveLoad(1, gSysmenu.hover == SYSMENU_SAVE ? SAVELOAD_SAVE : SAVELOAD_LOAD);
        // The screen takes over the pause; one that did not open leaves the
        // menu up.
        if (gScreens.saveOpen || gScreens.loadOpen) {
            HandOver();
        }
        return;
    case SYSMENU_CFG:
        OpenCfgScreen(1);
        if (gCfg.open) {
            HandOver();
        }
        return;
    case SYSMENU_TITLE:
        AskFromMenu(YESNO_TITLE, byMouse);
        return;
    case SYSMENU_QUIT:
        AskFromMenu(YESNO_QUIT, byMouse);
        return;
    case SYSMENU_CLOSE:
        CloseSysmenu();
        return;
    default:
        return;
    }
}

void GetSysmenuItemCentre(int32_t item, int32_t* x, int32_t* y) {
    // An item number out of range falls back to part 0, which gives the base's centre.
    const QipEntry& e = gSysmenu.part[item >= 0 && item < SYSMENU_PART_COUNT ? item : 0];
    *x = SYSMENU_X + static_cast<int32_t>(e.x) + static_cast<int32_t>(e.width) / 2;
    *y = SYSMENU_Y + static_cast<int32_t>(e.y) + static_cast<int32_t>(e.height) / 2;
}
