#include "game/game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/consts.h"
#include "base/filefault.h"
#include "game/autosave.h"
#include "game/hooks.h"
#include "base/random.h"
#include "game/region.h"
#include "game/resident.h"
#include "input/cursor.h"
#include "game/savegame.h"
#include "game/saveload.h"
#include "game/screens.h"
#include "game/sysfile.h"
#include "game/sysmenu.h"
#include "game/timers.h"
#include "game/yesno.h"
#include "gfx/loaders.h"
#include "gfx/qip.h"
#include "gfx/slots.h"
#include "gfx/thumb.h"
#include "platform/plat_clock.h"
#include "platform/plat_file.h"
#include "platform/plat_window.h"
#include "scene/anm.h"
#include "scene/effects.h"
#include "scene/hud.h"
#include "scene/layers.h"
#include "scene/movie.h"
#include "scene/overlay.h"
#include "scene/scene_state.h"
#include "game/redraw.h"
#include "game/game_blocks.h"
#include "scene/trans.h"
#include "scene/weather.h"
#include "script/ops_sound.h"
#include "script/script.h"
#include "script/script_state.h"
#include "script/script_timer.h"
#include "script/se_entries.h"
#include "base/vars.h"
#include "sound/sndmgr.h"
#include "text/blog.h"
#include "text/face.h"
#include "text/fonts.h"
#include "text/fulltext.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "text/text_state.h"
#include "text/txtcolor.h"

namespace {

constexpr const char* kTitleScript = "title";
constexpr uint32_t kResetTransMs = 500;
constexpr uint32_t kResetBgmFadeMs = 1000;

struct FixedSlot {
    int32_t slot, width, height;
};
// The fixed slots, created in this order.
constexpr FixedSlot kFixedSlots[] = {
    {SLOT_FRAME, SCREEN_WIDTH, SCREEN_HEIGHT},
    {SLOT_MSGWND, MSG_WND_WIDTH, MSG_WND_HEIGHT},
    {SLOT_MSGTEXT, MSG_WND_WIDTH, MSG_WND_HEIGHT},
    {SLOT_MSGWND_BG, MSG_WND_WIDTH, MSG_WND_HEIGHT},
    {SLOT_SCENE_A, SCREEN_WIDTH, SCREEN_HEIGHT},
    {SLOT_SCENE_B, SCREEN_WIDTH, SCREEN_HEIGHT},
    {SLOT_FACE_WND, FACE_SIZE, FACE_SIZE},
    {SLOT_FACE, FACE_SIZE, FACE_SIZE},
    {SLOT_SEL_COMPOSE, 444, 204},
    {SLOT_SEL_TEXT, 444, 204},
    {SLOT_LAYER_COMPOSE, SCREEN_WIDTH, SCREEN_HEIGHT},
    {SLOT_LAYER_ZOOM, SCREEN_WIDTH, SCREEN_HEIGHT},
    {SLOT_NVL_TEXT, SCREEN_WIDTH, SCREEN_HEIGHT},
    {SLOT_NVL_PAGE, SCREEN_WIDTH, SCREEN_HEIGHT},
    {SLOT_MENU_BG, SCREEN_WIDTH, SCREEN_HEIGHT},
};

// Frees every resident mask and work buffer made so far (each only when
// present). Surfaces stay: releasing the display frees them.
void FreeResidentResources() {
    FreeResidentMasks();
    FreeWeatherSheets();
    FreeFullTextAlpha();
    FreeHudSheets();
    FreeCursorMask();
    FreeMenuBgMask();
    FreeClkWaitMask();
    FreeSelWnd();
    FreeRuleAlpha();
    FreeMsgWnd();
    FreeMsgTextAlpha();
}

// The set-up's work buffers and the resident images and masks that follow
// the message window. 0 at the first failure.
int LoadResidentResources() {
    if (!AllocMsgTextAlpha() || !AllocRuleAlpha()) {
        return 0;
    }
    // LoadSelWnd starts from an empty view::gSelWnd.
    if (!LoadSelWnd()) {
        return 0;
    }
    gResident = {};
    // Every resident mask has its picture's size: one of another size fails.
    if (!LoadWeatherSheets() || !AllocFullTextAlpha()) {
        return 0;
    }
    if (!LoadClkWaitMask() || !LoadSysmenuSheet() || !LoadCursorMask(CHIP_ARCHIVE)) {
        return 0;
    }
    InvalidateMenuBg();
    if (!LoadQipToSurface(SLOT_DIM_FILTER, 1, CHIP_ARCHIVE, "tdfilt.qip") || !LoadMenuBgMask()) {
        return 0;
    }
    // After the popup menu's sheet: the save screen's mark, then the TV frame
    // and the HUD sheets, each with its mask.
    return LoadQipToSurface(SLOT_NEW_MARK, 1, CHIP_ARCHIVE, "new.qip") &&
           LoadResidentSlotMask(&gResident.newMark, "new.msk", SLOT_NEW_MARK) && LoadHudSheets();
}

// Gives why a set-up step failed in *why (when why is not NULL) and returns
// 0: the file the readers noted since the step began (each step clears the
// note first, so an optional file missing earlier is never blamed), else what
// the step could not make.
int FailSetup(const char* step, std::string* why) {
    if (why != nullptr) {
        *why = view::gFileFault.kind != FILE_FAULT_NONE ? view::gFileFault.text : step;
    }
    return 0;
}

} // namespace

int InitGame(WndHandle /*window*/, const char* startScript, std::string* why) {
    if (why != nullptr) {
        why->clear();
    }
    ConnectGameHooks();
    // The save directory may exist already; temporary files of saves that a
    // kill cut short go.
    PlatMakeDir(GetSaveDir().c_str());
    PlatRemoveStaleTempFiles(GetSaveDir().c_str());

    for (const FixedSlot& s : kFixedSlots) {
        if (!CreateSlot(s.slot, s.width, s.height)) {
            ClearFileFault();
            return FailSetup("a fixed surface cannot be made (out of memory)", why);
        }
    }
    // The first images fail the set-up at once; the slots stay for the
    // display release.
    ClearFileFault();
    if (!LoadQipToSurface(SLOT_CURSOR, 1, CHIP_ARCHIVE, "cursor.qip") ||
        !LoadQipToSurface(SLOT_CLKWAIT, 1, CHIP_ARCHIVE, "clkwait.qip") ||
        !LoadQipToSurfaceEx(SLOT_SNOW, 1, nullptr, nullptr, CHIP_ARCHIVE, "snow.qip") ||
        !LoadQipToSurfaceEx(SLOT_RAIN, 1, nullptr, nullptr, CHIP_ARCHIVE, "rain.qip")) {
        return FailSetup("a resident picture cannot be made (out of memory)", why);
    }
    ClearFileFault();
    if (!InitMsgWnd()) {
        return FailSetup("the message window's pictures cannot be made (out of memory)", why);
    }
    ClearFileFault();
    if (!LoadResidentResources()) {
        FreeResidentResources();
        return FailSetup("a resident picture, mask or work buffer cannot be made (out of memory)",
                         why);
    }
    // The slots and the resident pictures and masks (the start's trace).
    PlatTraceStartPhase("resident");

    // Variables and read flags start cleared; the system file then restores
    // the global ones (without it they stay cleared).
    memset(gChapterTitle, 0, sizeof gChapterTitle);
    ClearAllVars();
    LoadSysData();

    InitTextState();
    InitSceneState();

    SeedRandom(static_cast<uint32_t>(PlatGetCalendarTime()));

    gRegion = {};
    gYesno = {};
    gSaveLoad = {};
    int32_t newest = FindNewestSave(0);
    if (newest == QUICK_SAVE_SLOT) {
        newest = QUICK_SAVE_AS_SLOT;
    }
    if (newest > 0) {
        gSaveLoad.page = (newest - 1) / SAVELOAD_ROWS;
    }
    gSaveLoad.quickSaveExists = IsSaveExist(QUICK_SAVE_SLOT, 0);

    gCfg = {};
    InitTimers();

    LoadTxtColorDef(SCRIPT_ARCHIVE); // no keywords without the file
    InitScriptState();
    ClearFileFault();
    if (!LoadScript(SCRIPT_ARCHIVE, startScript)) {
        FreeResidentResources();
        char step[96];
        snprintf(step, sizeof step, "the first script %s cannot be loaded", startScript);
        return FailSetup(step, why);
    }
    // The effect set; without memory the game goes on without effects.
    CreateEffectSet();
    // The faces the settings screen offers.
    EnumTextFonts();
    InvalidateMsgWnd();
    return 1;
}

void ReleaseGame() {
    SaveSysData();
    FreeSaveLoad(); // a screen still up at the end
    ReleaseTextState();
    gScreens.thumbValid = 0;
    FreeThumbnail(&gScreens.thumb);
    ReleaseSceneState();
    FreeRegionTbl();
    CloseYesno();
    FreeResidentResources();
    ReleaseScriptState();
}

int ResetGame() {
    ResetSound(kResetBgmFadeMs);
    ResetScriptState();
    ResetSceneState();
    ResetTextState();
    gAuto = {};

    FreeRegionTbl();
    gAutoSaveRequest = 0;
    gSaveLoad.quickSaveLit = 0;

    // The caller's error box tells the title script's file from the note.
    ClearFileFault();
    if (!LoadScript(SCRIPT_ARCHIVE, kTitleScript)) {
        return 0;
    }
    StartEmptyScene(TRANS_CROSS_FADE, kResetTransMs);
    return 1;
}
