#include "game/hooks.h"

#include "game/autosave.h"
#include "game/blogview.h"
#include "game/input_holder.h"
#include "game/region.h"
#include "game/resident.h"
#include "game/saveload.h"
#include "game/savegame.h"
#include "game/screens.h"
#include "game/sysmenu.h"
#include "game/timers.h"
#include "game/yesno.h"
#include "game/game_blocks.h"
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

// The script waits while the save, load or settings screen or the yes/no
// dialog holds the input; the backlog screen and the popup menu let it run.
int32_t IsAnyScreenOpen() {
    switch (GetInputHolder()) {
    case INPUT_HOLDER_YESNO:
    case INPUT_HOLDER_SAVELOAD:
    case INPUT_HOLDER_CFG:
        return 1;
    case INPUT_HOLDER_BLOG:
    case INPUT_HOLDER_SYSMENU:
    case INPUT_HOLDER_GAME:
        return 0;
    }
    return 0;
}

int32_t LoadRegionTblForScript(const char* file) {
    return LoadRegionTbl(file, CHIP_ARCHIVE);
}

void ReadRegion(int16_t* clicked, int16_t* hover) {
    *clicked = gRegion.clicked;
    *hover = gRegion.hover;
}

// The save, load or settings page is open, whatever dialog is over it.
int32_t IsWeatherHiddenByScreen() {
    InputHolder page = GetOpenPage();
    return page == INPUT_HOLDER_SAVELOAD || page == INPUT_HOLDER_CFG;
}

void RedrawOpenYesno() {
    if (gYesno.open) {
        gYesno.redraw = 1;
    }
}

// A display restore redraws the open page, menu or dialog instead of the
// scene; unlike the script's question, this one counts the backlog screen
// and the popup menu too.
int32_t IsPageOrDialogOpen() {
    return GetInputHolder() != INPUT_HOLDER_GAME;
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
    switch (GetOpenPage()) {
    case INPUT_HOLDER_SAVELOAD:
        RestoreSaveLoad();
        break;
    case INPUT_HOLDER_CFG:
        RestoreCfgScreen();
        break;
    case INPUT_HOLDER_BLOG:
        RestoreBlogView();
        break;
    default: // no page: the popup menu or a dialog over the game
        InvalidateMenuBg();
        gScreens.screenRedraw = 1;
        break;
    }
}

int32_t IsYesnoOpen() {
    return gYesno.open;
}

int32_t IsAutoOn() {
    return gAuto.on;
}

int32_t IsMoviePlaying() {
    return view::gMovie.mode != MOVIE_MODE_OFF;
}

int32_t IsBrandRunning() {
    return view::gScript.brand;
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
    if (fromScript) {
        gScreens.fromScript = 1;
    }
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
        .quickLoad = QuickLoadByScript,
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
