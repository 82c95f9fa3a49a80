#include "game/yesno.h"

#include <cstdio>
#include <cstdlib>

#include "base/alloc.h"
#include "base/filefault.h"
#include "base/cfg.h"
#include "base/consts.h"
#include "base/errtext.h"
#include "game/game.h"
#include "game/input_holder.h"
#include "game/redraw.h"
#include "game/savegame.h"
#include "game/saveload.h"
#include "game/screens.h"
#include "game/sysmenu.h"
#include "game/timers.h"
#include "game/game_blocks.h"
#include "gfx/blend.h"
#include "gfx/loaders.h"
#include "gfx/slots.h"
#include "input/cursor.h"
#include "scene/effects.h"
#include "scene/screenfx.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "script/script_error.h"
#include "text/blog.h"
#include "text/msg.h"

YesnoDlg gYesno;
const YesnoDlg& view::gYesno = ::gYesno;

namespace {

constexpr const char* kHitMaskFile = "yesnoip.msk";
constexpr const char* kTitleScriptFile = "title.qsc";
constexpr int32_t kScriptErrorFile = 2; // the script error box "cannot open the file"
constexpr uint32_t kGlideBackMs = 250;
constexpr int32_t kSaveLoadPages = 10; // the pages of manual saves, 0..9

// The question flag of gScreens that belongs to kind.
int32_t* GetQuestionFlag(int32_t kind) {
    switch (kind) {
    case YESNO_OVERWRITE:
        return &gScreens.askOverwrite;
    case YESNO_TITLE:
        return &gScreens.askTitle;
    case YESNO_QUIT:
        return &gScreens.askQuit;
    default:
        return nullptr;
    }
}

// The part index (image - 1) of button b (0 yes, 1 no): selected or not.
int32_t GetButtonPart(int32_t b) {
    return gYesno.answer == b ? b + 3 : b + 1;
}

// Blends part k into the frame at its place in the dialog through mask.
void BlendPart(int32_t k, const uint8_t* mask) {
    const QipEntry& e = gYesno.part[k];
    int32_t w = static_cast<int32_t>(e.width);
    int32_t h = static_cast<int32_t>(e.height);
    // The base lies at the dialog's corner; a button at its offset inside.
    int32_t x = YESNO_X + (k == 0 ? 0 : static_cast<int32_t>(e.x));
    int32_t y = YESNO_Y + (k == 0 ? 0 : static_cast<int32_t>(e.y));
    MaskPlane plane = {mask, w, h};
    BlendSurface({w, h}, {x, y}, {0, 0}, SLOT_FRAME, SLOT_FRAME, SLOT_YESNO + k, {x, y}, 0, &plane,
                 BLEND_MASK);
}

// Part k through its own mask weakened to f: 1, or 0 when the copy cannot
// be allocated.
int BlendPartFaded(int32_t k, double f) {
    const QipEntry& e = gYesno.part[k];
    size_t n = static_cast<size_t>(e.width) * e.height;
    uint8_t* bytes = nullptr;
    if (gYesno.mask[k] == nullptr || (bytes = AllocAligned8(n)) == nullptr) {
        return 0;
    }
    for (size_t i = 0; i < n; i++) {
        bytes[i] = static_cast<uint8_t>(static_cast<int32_t>(gYesno.mask[k][i] * f));
    }
    BlendPart(k, bytes);
    free(bytes);
    return 1;
}

// The overwrite question answered yes: the selected row of the shown page
// is saved again and its row refreshed. A page or row out of range (no row
// selected) saves nothing.
void OverwriteSelectedRow() {
    int32_t page = gSaveLoad.page;
    int32_t row = gSaveLoad.hover;
    if (page < 0 || page >= kSaveLoadPages || row < 1 || row > SAVELOAD_ROWS) {
        return;
    }
    // A failed write leaves the old file whole and tells the player.
    SaveIntoSaveLoadRow(row);
}

// The close request turns into the quit question once nothing runs that the
// request must wait for.
int32_t IsCloseHeld() {
    return view::gTrans.active || (view::gShake.type != 0 && view::gShake.count >= 1) ||
                   view::gScene.movesRunning || view::gScene.zoomAnimsRunning || view::gMsg.timed
               ? 1
               : 0;
}

} // namespace

int32_t OpenYesno(int32_t kind, int32_t selection) {
    int32_t* flag = GetQuestionFlag(kind);
    if (flag == nullptr) {
        return 0;
    }
    // A dialog still fading out gives its slots and masks up first.
    CloseYesno();
    gYesno.fading = 0;
    char sheet[16];
    char masks[16];
    snprintf(sheet, sizeof sheet, "yesno%d.qip", kind);
    snprintf(masks, sizeof masks, "yesno%d.msk", kind);
    ClearFileFault();
    // A sheet without the base and both buttons in their two states cannot
    // be drawn, and one of more images than the table holds is damaged.
    int32_t n = GetQipImageCountAtLeast(CHIP_ARCHIVE, sheet, YESNO_IMAGE_COUNT);
    int ok = n != 0 && n <= YESNO_PART_COUNT;
    if (n > YESNO_PART_COUNT) {
        NoteQipFault(CHIP_ARCHIVE, sheet, "it holds more images than a question draws");
    }
    for (int32_t i = 1; ok && i <= n; i++) {
        uint32_t bpp = 0;
        ok = LoadQipToSurfaceEx(SLOT_YESNO + i - 1, static_cast<uint32_t>(i), &gYesno.part[i - 1],
                                &bpp, CHIP_ARCHIVE, sheet);
    }
    // Each mask has its image's size, and the hit mask the base's, so that
    // each is read only at its own size.
    for (int32_t i = 1; ok && i <= n; i++) {
        ok =
            LoadPictureMask(static_cast<uint32_t>(i), masks, CHIP_ARCHIVE, gYesno.part[i - 1].width,
                            gYesno.part[i - 1].height, &gYesno.mask[i - 1]);
    }
    if (ok) {
        ok = LoadPictureMask(1, kHitMaskFile, CHIP_ARCHIVE, gYesno.part[0].width,
                             gYesno.part[0].height, &gYesno.hitMask);
    }
    if (!ok) {
        ReportFileFault("cannot ask the question", nullptr);
        CloseYesno();
        // No question is asked: its flag must not hold the game or answer a
        // later dialog.
        *flag = 0;
        return 0;
    }
    *flag = 1;
    gYesno.redraw = 1;
    gYesno.answer = selection;
    gYesno.open = 1;
    ShowYesnoWnd();
    return 1;
}

void CloseYesno() {
    for (int32_t k = 0; k < YESNO_PART_COUNT; k++) {
        FreeSlot(SLOT_YESNO + k);
        free(gYesno.mask[k]);
        gYesno.mask[k] = nullptr;
    }
    free(gYesno.hitMask);
    gYesno.hitMask = nullptr;
}

void ShowYesnoWnd() {
    if (GetEffectSkip() == 0) {
        gYesno.fading = 1;
        gYesno.fadeIn = 1;
        gYesno.fadeStep = 1;
    } else {
        gYesno.fading = 0;
    }
}

void HideYesnoWnd() {
    // A quit answered yes leaves at once: the program ends in the next frame.
    if (GetEffectSkip() == 0 && !(gScreens.askQuit && gYesno.answer == 0)) {
        gYesno.fading = 1;
        gYesno.fadeIn = 0;
        gYesno.fadeStep = 1;
    } else {
        gYesno.fading = 0;
        CloseYesno();
    }
    gYesno.finished = 1;
    gYesno.open = 0;
    InputHolder page = GetOpenPage();
    if (page != INPUT_HOLDER_SAVELOAD && page != INPUT_HOLDER_CFG && view::gScene.menuBgBuilt) {
        ResumeTimers(0);
        InvalidateMenuBg();
        RedrawGameScreen(0, 0);
    }
}

void DrawYesno(int32_t frames) {
    if (gYesno.fading) {
        StepYesnoFade(frames);
        return;
    }
    if (gYesno.mask[0] == nullptr) {
        return;
    }
    BlendPart(0, gYesno.mask[0]);
    for (int32_t b = 0; b < 2; b++) {
        int32_t k = GetButtonPart(b);
        BlendPart(k, gYesno.mask[k]);
    }
    gYesno.redraw = 0;
}

int32_t StepYesnoFade(int32_t frames) {
    if (!gYesno.fading || gYesno.mask[0] == nullptr) {
        return 0;
    }
    double f = gYesno.fadeIn ? gYesno.fadeStep * 0.1 : 1.0 - gYesno.fadeStep * 0.1;
    if (!BlendPartFaded(0, f)) {
        return 0;
    }
    for (int32_t b = 0; b < 2; b++) {
        if (!BlendPartFaded(GetButtonPart(b), f)) {
            return 0;
        }
    }
    gYesno.fadeStep += frames;
    if (gYesno.fadeStep > YESNO_FADE_STEPS) {
        gYesno.fading = 0;
        if (!gYesno.fadeIn) {
            CloseYesno();
        }
    }
    return 1;
}

int32_t HitTestYesno(int32_t x, int32_t y) {
    if (gYesno.hitMask == nullptr) {
        return -1;
    }
    int32_t w = static_cast<int32_t>(gYesno.part[0].width);
    int32_t h = static_cast<int32_t>(gYesno.part[0].height);
    if (x < YESNO_X || x >= YESNO_X + w || y < YESNO_Y || y >= YESNO_Y + h) {
        return -1;
    }
    int32_t v = gYesno.hitMask[static_cast<size_t>(y - YESNO_Y) * w + (x - YESNO_X)];
    // Bytes other than 1 (yes) and 2 (no) belong to no button.
    return v == 1 || v == 2 ? v - 1 : -1;
}

void HandleYesnoResult(WndHandle window) {
    if (gYesno.finished) {
        if (gScreens.askQuit) {
            if (gYesno.answer == 0) {
                QuitGame(window);
            }
            gYesno.finished = 0;
            gScreens.askQuit = 0;
        }
        if (gScreens.askTitle) {
            if (gYesno.answer == 0) {
                CloseSaveLoad(0);
                CloseCfgScreen(0);
                if (!ResetGame()) {
                    ReportFatalScriptError(window, kScriptErrorFile, kTitleScriptFile);
                    return;
                }
            }
            gYesno.finished = 0;
            gScreens.askTitle = 0;
        }
        if (gScreens.askOverwrite) {
            if (gYesno.answer == 0) {
                OverwriteSelectedRow();
            }
            gYesno.finished = 0;
            gScreens.askOverwrite = 0;
            if (gScreens.glideBack) {
                StartCursorMoveBack(kGlideBackMs);
                gScreens.glideBack = 0;
            }
        }
    }
    // While something runs the request stays pending for a later frame.
    if (!IsCloseHeld() && TakeCloseRequest()) {
        // Over an open question or the popup menu the request is dropped.
        InputHolder holder = GetInputHolder();
        if (CanAskQuit(holder)) {
            // Asked over the game screen, the question stands on the menu
            // background; over a page, on the page.
            if (holder == INPUT_HOLDER_GAME) {
                InvalidateMenuBg();
                DrawMenuBg();
            }
            OpenYesno(YESNO_QUIT, -1);
        }
    }
}

int32_t IsYesnoShown() {
    return gYesno.open || gYesno.fading ? 1 : 0;
}
