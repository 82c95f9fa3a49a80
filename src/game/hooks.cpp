#include "game/hooks.h"

#include "game/autosave.h"
#include "game/blogview.h"
#include "game/resident.h"
#include "game/saveload.h"
#include "game/savegame.h"
#include "game/screens.h"
#include "game/sysmenu.h"
#include "game/timers.h"
#include "game/yesno.h"
#include "scene/hooks.h"
#include "script/hooks.h"
#include "script/script.h"
#include "text/hooks.h"
#include "text/msg.h"

namespace {

int32_t IsAnyScreenOpen() {
    return gScreens.saveOpen || gScreens.loadOpen || gCfg.open || gYesno.open;
}

void RedrawOpenYesno() {
    if (gYesno.open)
        gYesno.redraw = 1;
}

// The surfaces came back after a display restore: the face is composed again
// and an open full-screen page rebuilds its sheet.
void RestoreSurfaces() {
    InvalidateFace();
    RestoreCfgScreen();
    RestoreBlogView();
}

int32_t IsYesnoOpen() {
    return gYesno.open;
}

int32_t IsAutoOn() {
    return gAuto.on;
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
    SetSceneHooks({InvalidateMsgBackground, RestoreSurfaces, IsAnyScreenOpen, IsMsgSkipping});
    SetTextHooks({ArmAutoMode, RedrawOpenYesno, IsYesnoOpen, IsSysmenuOpen, IsAutoOn, IsSaveLocked,
                  HasQuickSave, IsQuickSaveLit, PutOutQuickSave, StopLipSync,
                  GetHoveredBlogRecord});
    SetScriptHooks({IsAnyScreenOpen, OpenSaveLoadForScript, OpenCfgScreenForScript, QuickSave,
                    QuickLoad, SetSaveLock, RequestAutoSave, SetChapterTitle, SetCursorKind,
                    StartAutoMode, StopAutoMode, ArmAutoMode, DisarmAutoMode});
}
