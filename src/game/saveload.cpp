#include "game/saveload.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/alloc.h"
#include "base/filefault.h"
#include "base/cfg.h"
#include "base/errtext.h"
#include "game/handler_actions.h"
#include "game/redraw.h"
#include "game/savegame.h"
#include "game/savegame_layout.h"
#include "game/screens.h"
#include "game/sysfile.h"
#include "game/timers.h"
#include "game/yesno.h"
#include "game/game_blocks.h"
#include "gfx/loaders.h"
#include "gfx/slots.h"
#include "gfx/thumb.h"
#include "input/cursor.h"
#include "platform/plat_file.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "text/msg.h"

SaveLoadScreen gSaveLoad;
const SaveLoadScreen& view::gSaveLoad = ::gSaveLoad;

namespace {

constexpr int32_t kScreenW = 800;
constexpr int32_t kScreenH = 600;
constexpr uint32_t kFadeMs = 300;
// The overwrite question by the mouse: the cursor glides onto the dialog.
constexpr int32_t kGlideX = 440, kGlideY = 308;
constexpr uint32_t kGlideMs = 250;

const char* SheetFile(int32_t mode) {
    return mode == SAVELOAD_LOAD ? "load.qip" : "save.qip";
}
const char* SheetMaskFile(int32_t mode) {
    return mode == SAVELOAD_LOAD ? "load.msk" : "save.msk";
}
const char* HitMaskFile(int32_t mode) {
    return mode == SAVELOAD_LOAD ? "loadip.msk" : "saveip.msk";
}

// The slot and kind of the file shown in row r of the current page; slot 0
// for none.
void GetRowSave(int32_t r, int32_t* slot, int32_t* isAuto) {
    *isAuto = 0;
    if (gSaveLoad.page != SAVELOAD_AUTO_PAGE) {
        *slot = SAVELOAD_ROWS * gSaveLoad.page + r + 1;
    } else if (r == SAVELOAD_ROWS - 1) {
        *slot = QUICK_SAVE_SLOT;
    } else {
        *slot = gSaveLoad.asaveOrder[r];
        *isAuto = 1;
    }
}

// Reads row r of the current page: its thumbnail into its slot, its title and
// summary.
void LoadRow(int32_t r) {
    gSaveLoad.rows[r] = {};
    FreeSlot(SLOT_SAVE_THUMB + r);
    int32_t slot = 0, isAuto = 0;
    GetRowSave(r, &slot, &isAuto);
    if (slot < 1) {
        return;
    }
    std::string path = GetSaveFilePath(slot, isAuto);
    ReadSaveRow(path.c_str(), &gSaveLoad.rows[r]);
    if (gSaveLoad.rows[r].exists && !gSaveLoad.rows[r].damaged) {
        // A file without thumbnail leaves the slot empty.
        if (!LoadQipToSurface(SLOT_SAVE_THUMB + r, 1, "", path.c_str())) {
            FreeSlot(SLOT_SAVE_THUMB + r);
        }
    }
}

void LoadRows() {
    for (int32_t r = 0; r < SAVELOAD_ROWS; ++r) {
        LoadRow(r);
    }
}

// Loads the sheet, composes it over the game picture in SLOT_FRAME, and
// makes the hit mask, the text layer and its alpha. 1 or 0.
int LoadSheet(int32_t mode) {
    const char* sheet = SheetFile(mode);
    int32_t count = GetQipImageCount(CHIP_ARCHIVE, sheet);
    if (count < 1) {
        return 0;
    }
    // The screen draws 23 images; the slots after them hold the rows'
    // thumbnails and the text layer.
    if (count > SAVELOAD_SHEET_IMAGES) {
        count = SAVELOAD_SHEET_IMAGES;
    }
    for (int32_t i = 0; i < count; ++i) {
        uint32_t bpp = 0;
        if (!LoadQipToSurfaceEx(SLOT_SCREEN + i, uint32_t(i + 1), &gSaveLoad.parts[i], &bpp,
                                CHIP_ARCHIVE, sheet)) {
            return 0;
        }
        gSaveLoad.partCount = i + 1;
    }
    if (!PrecomposeUiParts(SheetMaskFile(mode), SLOT_SCREEN, gSaveLoad.parts, count)) {
        return 0;
    }
    QipEntry hit = {};
    if (!LoadQipMask(1, HitMaskFile(mode), CHIP_ARCHIVE, &gSaveLoad.hitMask, &hit)) {
        return 0;
    }
    gSaveLoad.hitMaskW = int32_t(hit.width);
    gSaveLoad.hitMaskH = int32_t(hit.height);
    if (!CreateSlot(SLOT_SAVE_TEXT, kScreenW, kScreenH)) {
        return 0;
    }
    size_t alphaSize = size_t(kScreenW) * kScreenH;
    gSaveLoad.textAlpha = AllocAligned8(alphaSize);
    if (gSaveLoad.textAlpha == nullptr) {
        return 0;
    }
    memset(gSaveLoad.textAlpha, 0, alphaSize);
    return 1;
}

// The auto saves of page 10, newest first: a, a - 1, a - 2 (below 1 gains 3).
void OrderAutoSaves() {
    int32_t a = FindNewestSave(1);
    for (int32_t r = 0; r < AUTO_SAVE_COUNT; ++r) {
        if (a < 1) {
            gSaveLoad.asaveOrder[r] = 0;
            continue;
        }
        int32_t n = a - r;
        if (n < 1) {
            n += AUTO_SAVE_COUNT;
        }
        gSaveLoad.asaveOrder[r] = n;
    }
}

// Everything the screen holds goes and its flags are cleared; the pause is
// left to the caller.
void ReleaseSaveLoad() {
    FreeSaveLoad();
    gScreens.thumbValid = 0;
    FreeThumbnail(&gScreens.thumb);
    gScreens.fromScript = 0;
    gScreens.saveOpen = 0;
    gScreens.loadOpen = 0;
}

// Loads a save chosen on the load screen. The file is read and checked
// whole first, as the load checks it: one the load would refuse is refused
// here with the notice while the screen stays up; else the screen closes and
// the game is restored from what was checked.
void LoadFromRow(int32_t slot, int32_t isAuto) {
    if (slot < 1) {
        return;
    }
    auto image = std::make_unique<SaveImage>();
    int withEffect = 0;
    int32_t check =
        ReadCheckedSave(GetSaveFilePath(slot, isAuto).c_str(), image.get(), &withEffect);
    if (check == SAVE_FILE_MISSING) {
        return;
    }
    if (check != SAVE_FILE_SOUND) {
        ShowSaveDamaged();
        return;
    }
    CloseSaveLoad(0);
    RestoreSave(*image, withEffect, isAuto);
}

} // namespace

std::string GetSaveFilePath(int32_t slot, int32_t isAuto) {
    char name[16];
    snprintf(name, sizeof name, isAuto ? "asave%1d" : "save%02d", static_cast<int>(slot));
    return GetSaveDir() + '\\' + name;
}

int IsSaveExist(int32_t slot, int32_t isAuto) {
    uint32_t size = 0;
    return PlatFindFile(GetSaveFilePath(slot, isAuto).c_str(), &size) ? 1 : 0;
}

void FreeSaveLoad() {
    for (int32_t slot = SLOT_SCREEN; slot <= SLOT_SCREEN_LAST; ++slot) {
        FreeSlot(slot);
    }
    free(gSaveLoad.hitMask);
    gSaveLoad.hitMask = nullptr;
    gSaveLoad.hitMaskW = 0;
    gSaveLoad.hitMaskH = 0;
    free(gSaveLoad.textAlpha);
    gSaveLoad.textAlpha = nullptr;
    gSaveLoad.partCount = 0;
    gSaveLoad.loaded = 0;
}

int OpenSaveLoad(int32_t resetHover, int32_t mode) {
    if (resetHover || (gScreens.fromScript && gSaveLoad.hover == SAVELOAD_ITEM_TAB + 10)) {
        gSaveLoad.hover = 0;
    }
    if (gSaveLoad.loaded) {
        FreeSaveLoad();
    }
    if (!CreateSlot(SLOT_TEMP, kScreenW, kScreenH)) {
        gScreens.fromScript = 0;
        return 0;
    }
    BltEntry keep[2] = {
        {SLOT_TEMP, SLOT_FRAME, {0, 0, kScreenW, kScreenH}, {0, 0, kScreenW, kScreenH}, 0},
        {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(keep);
    int32_t wasUp = gScreens.saveOpen || gScreens.loadOpen;
    int began = PauseTimers();
    RedrawGameScreen(0, 0);
    ClearFileFault();
    if (!LoadSheet(mode)) {
        ReportFileFault(mode == SAVELOAD_SAVE ? "cannot open the save screen"
                                              : "cannot open the load screen",
                        nullptr);
        // Nothing opens: what was made goes and the frame is put back. A
        // screen that was up before (the switch between saving and loading)
        // is gone too: the game shows. The timers run on when this screen
        // began the pause or the screen that held it is gone; a pause the
        // popup menu began stays with the menu, which stays up.
        BltEntry back[2] = {
            {SLOT_FRAME, SLOT_TEMP, {0, 0, kScreenW, kScreenH}, {0, 0, kScreenW, kScreenH}, 0},
            {BLT_LIST_END, 0, {}, {}, 0}};
        BltList(back);
        FreeSlot(SLOT_TEMP);
        ReleaseSaveLoad();
        if (began || wasUp) {
            ResumeTimers(0);
        }
        if (wasUp) {
            ComposeScene(0);
            StartTrans(TRANS_CROSS_FADE, kFadeMs);
        }
        return 0;
    }
    OrderAutoSaves();
    gSaveLoad.mode = mode;
    LoadRows();
    if (!(mode == SAVELOAD_LOAD && gScreens.fromScript) && !gScreens.thumbValid) {
        FreeThumbnail(&gScreens.thumb);
        CaptureSceneThumbnail();
    }
    gSaveLoad.newest = FindNewestSave(0);
    gSaveLoad.loaded = 1;
    gScreens.saveOpen = mode == SAVELOAD_SAVE ? 1 : 0;
    gScreens.loadOpen = mode == SAVELOAD_LOAD ? 1 : 0;
    gScreens.fullRedraw = 1;
    DrawSaveLoad();
    BltEntry shown[2] = {{view::gScene.shownScene,
                          SLOT_TEMP,
                          {0, 0, kScreenW, kScreenH},
                          {0, 0, kScreenW, kScreenH},
                          0},
                         {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(shown);
    StartTrans(TRANS_CROSS_FADE, kFadeMs);
    FreeSlot(SLOT_TEMP);
    return 1;
}

void CloseSaveLoad(uint32_t extraMs) {
    ReleaseSaveLoad();
    ResumeTimers(extraMs);
}

void RestoreSaveLoad() {
    if (!gSaveLoad.loaded) {
        return;
    }
    gScreens.fullRedraw = 1;
    RedrawGameScreen(0, 0);
    PrecomposeUiParts(SheetMaskFile(gSaveLoad.mode), SLOT_SCREEN, gSaveLoad.parts,
                      gSaveLoad.partCount);
    DrawSaveLoad();
}

void ShowSavePage(int32_t page) {
    if (page < 0 || page >= SAVELOAD_PAGES) {
        return;
    }
    gSaveLoad.page = page;
    int32_t hover = gSaveLoad.hover;
    if (hover >= SAVELOAD_ITEM_TAB && hover < SAVELOAD_ITEM_TAB + SAVELOAD_PAGES) {
        // The focus leaves the tab of the page now shown for the next one.
        gSaveLoad.hover =
            page < SAVELOAD_AUTO_PAGE ? page + SAVELOAD_ITEM_TAB + 1 : SAVELOAD_ITEM_TAB;
    }
    LoadRows();
    gSaveLoad.loaded = 1;
    gScreens.fullRedraw = 1;
    DrawSaveLoad();
    StartTrans(TRANS_CUT, 0);
}

void SaveIntoSaveLoadRow(int32_t row) {
    if (row < 1 || row > SAVELOAD_ROWS || gSaveLoad.page >= SAVELOAD_AUTO_PAGE) {
        return;
    }
    int32_t slot = SAVELOAD_ROWS * gSaveLoad.page + row;
    if (!SaveGame(slot, 0)) {
        // The old file is whole; the player learns that nothing was saved.
        ShowSaveFailed();
        return;
    }
    // The NEW mark moves to the newest save at once, not at the next opening.
    gSaveLoad.newest = FindNewestSave(0);
    RefreshSaveLoadRow(row);
}

void RefreshSaveLoadRow(int32_t row) {
    if (!gSaveLoad.loaded || row < 1 || row > SAVELOAD_ROWS) {
        return;
    }
    // The row shows the new save whole: its thumbnail, title and summary.
    LoadRow(row - 1);
    gScreens.fullRedraw = 1;
    gScreens.screenRedraw = 1;
    DrawSaveLoad();
    StartTrans(TRANS_CROSS_FADE, kFadeMs);
}

void RunSaveLoadItem(WndHandle /*window*/, int32_t byMouse) {
    if (!gSaveLoad.loaded) {
        return;
    }
    int32_t id = gSaveLoad.hover;
    if (id >= SAVELOAD_ITEM_ROW && id < SAVELOAD_ITEM_ROW + SAVELOAD_ROWS) {
        int32_t r = id - SAVELOAD_ITEM_ROW;
        int32_t slot = 0, isAuto = 0;
        GetRowSave(r, &slot, &isAuto);
        if (gSaveLoad.mode == SAVELOAD_LOAD) {
            LoadFromRow(slot, isAuto);
            return;
        }
        if (gSaveLoad.page == SAVELOAD_AUTO_PAGE) {
            return;
        }
        if (!IsSaveExist(slot, 0)) {
            SaveIntoSaveLoadRow(id);
            return;
        }
        gScreens.askOverwrite = 1;
        if (!OpenYesno(YESNO_OVERWRITE, byMouse ? -1 : 0)) {
            gScreens.askOverwrite = 0;
            return;
        }
        if (byMouse) {
            StartCursorMove(kGlideX, kGlideY, kGlideMs);
            gScreens.glideBack = 1;
        }
        return;
    }
    if (id >= SAVELOAD_ITEM_TAB && id < SAVELOAD_ITEM_TAB + SAVELOAD_PAGES) {
        if (byMouse && id - SAVELOAD_ITEM_TAB == gSaveLoad.page) {
            return;
        }
        ShowSavePage(id - SAVELOAD_ITEM_TAB);
        return;
    }
    if (id == SAVELOAD_ITEM_SWITCH) {
        if (!gScreens.fromScript) {
            OpenSaveLoad(0, gSaveLoad.mode == SAVELOAD_LOAD ? SAVELOAD_SAVE : SAVELOAD_LOAD);
        }
        return;
    }
    if (id == SAVELOAD_ITEM_CLOSE) {
        CloseSaveLoadScreen();
    }
}
