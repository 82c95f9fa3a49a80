#include "game/hooks.h"

#include "game/autosave.h"
#include "game/blogview.h"
#include "game/region.h"
#include "game/resident.h"
#include "game/saveload.h"
#include "game/savegame.h"
#include "game/screens.h"
#include "game/sysmenu.h"
#include "game/timers.h"
#include "game/yesno.h"
#include "base/consts.h"
#include "input/cursor.h"
#include "scene/movie.h"
#include "scene/hooks.h"
#include "scene/layers.h"
#include "script/hooks.h"
#include "script/script.h"
#include "text/blog.h"
#include "text/hooks.h"
#include "text/msg.h"

namespace {

int32_t IsAnyScreenOpen() {
    return gScreens.saveOpen || gScreens.loadOpen || gCfg.open || gYesno.open;
}

int32_t LoadRegionTblForScript(const char* file) {
    return LoadRegionTbl(file, CHIP_ARCHIVE);
}

void ReadRegion(int16_t* clicked, int16_t* hover) {
    *clicked = gRegion.clicked;
    *hover = gRegion.hover;
}

int32_t IsWeatherHiddenByScreen() {
    return gScreens.saveOpen || gScreens.loadOpen || gCfg.open;
}

void RedrawOpenYesno() {
    if (gYesno.open)
        gYesno.redraw = 1;
}

// A display restore redraws the open page, menu or dialog instead of the
// scene; unlike the script's question, this one counts the backlog screen
// and the popup menu too.
int32_t IsPageOrDialogOpen() {
    return IsAnyScreenOpen() || gBlog.screenOpen || IsSysmenuOpen();
}

// The surfaces came back after a display restore: the face is composed again
// and the open page, menu or dialog draws its whole picture again. A page
// composes its reloaded sheet over the game screen; the popup menu and a
// dialog over the game build their dimmed background again in the next
// frame. A dialog over a page is drawn over the page's picture.
void RestoreSurfaces() {
    InvalidateFace();
    if (!IsPageOrDialogOpen()) {
        return;
    }
    // Each page asks for its whole redraw, text included.
    if (gScreens.saveOpen || gScreens.loadOpen) {
        RestoreSaveLoad();
    } else if (gCfg.open) {
        RestoreCfgScreen();
    } else if (gBlog.screenOpen) {
        RestoreBlogView();
    } else {
        InvalidateMenuBg();
        gScreens.screenRedraw = 1;
    }
}

int32_t IsYesnoOpen() {
    return gYesno.open;
}

int32_t IsAutoOn() {
    return gAuto.on;
}

int32_t IsMoviePlaying() {
    return gMovie.mode != 0;
}

int32_t IsBrandRunning() {
    return gScript.brand;
}

int32_t HasQuickSave() {
    return gSaveLoad.quickSaveExists;
}

int32_t IsQuickSaveLit() {
    return gSaveLoad.quickSaveLit;
}

void PutOutQuickSave() {
    gSaveLoad.quickSaveLit = 0;
}

// The save or load screen opened by the script's instruction.
void OpenSaveLoadForScript(int32_t save, int32_t resetHover, int32_t fromScript) {
    if (fromScript)
        gScreens.fromScript = 1;
    OpenSaveLoad(resetHover, save ? SAVELOAD_SAVE : SAVELOAD_LOAD);
}

void OpenCfgScreenForScript() {
    OpenCfgScreen(1);
}

} // namespace

void ConnectGameHooks() {
    SetSceneHooks({
        .sceneComposed = InvalidateMsgBackground,
        .surfacesRestored = RestoreSurfaces,
        .isScreenOpen = IsPageOrDialogOpen,
        .isMsgSkipping = IsMsgSkipping,
        .isWeatherHidden = IsWeatherHiddenByScreen,
    });
    SetTextHooks({
        .msgCompleted = ArmAutoMode,
        .msgRedrawn = RedrawOpenYesno,
        .isYesnoOpen = IsYesnoOpen,
        .isSysmenuOpen = IsSysmenuOpen,
        .isAutoOn = IsAutoOn,
        .isSaveLocked = IsSaveLocked,
        .hasQuickSave = HasQuickSave,
        .isQuickSaveLit = IsQuickSaveLit,
        .putOutQuickSave = PutOutQuickSave,
        .voiceReplayed = StopLipSync,
        .hoveredBlogRecord = GetHoveredBlogRecord,
    });
    SetScriptHooks({
        .isScreenOpen = IsAnyScreenOpen,
        .openSaveLoad = OpenSaveLoadForScript,
        .openCfgScreen = OpenCfgScreenForScript,
        .quickSave = QuickSave,
        .quickLoad = QuickLoad,
        .setSaveLock = SetSaveLock,
        .requestAutoSave = RequestAutoSave,
        .setChapterTitle = SetChapterTitle,
        .setCursorKind = SetCursorKind,
        .startAutoMode = StartAutoMode,
        .stopAutoMode = StopAutoMode,
        .armAutoMode = ArmAutoMode,
        .disarmAutoMode = DisarmAutoMode,
        .loadRegionTbl = LoadRegionTblForScript,
        .freeRegionTbl = FreeRegionTbl,
        .readRegion = ReadRegion,
    });
    SetCursorHooks({
        .kind = GetCursorKind,
        .frame = GetCursorFrame,
        .hotspot = GetCursorHotspot,
        .isMoviePlaying = IsMoviePlaying,
        .isBrandRunning = IsBrandRunning,
    });
}
