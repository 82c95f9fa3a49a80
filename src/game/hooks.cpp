#include "game/hooks.h"

#include "game/blogview.h"
#include "game/saveload.h"
#include "game/screens.h"
#include "game/timers.h"
#include "game/yesno.h"
#include "platform/plat_clock.h"
#include "scene/hooks.h"
#include "script/script.h"
#include "text/hooks.h"
#include "text/msg.h"

namespace {

int32_t IsAnyScreenOpen() {
    return gScreens.saveOpen || gScreens.loadOpen || gCfg.open || gYesno.open;
}

// A message revealed to its end starts auto mode's wait for the next one.
void ArmAutoMode() {
    gAuto.armed = 1;
    gAuto.armedSince = PlatGetTime();
}

void RedrawOpenYesno() {
    if (gYesno.open)
        gYesno.redraw = 1;
}

int32_t IsYesnoOpen() {
    return gYesno.open;
}

// The popup menu is not built yet: it is never open.
int32_t IsSysmenuOpen() {
    return 0;
}

int32_t IsAutoOn() {
    return gAuto.on;
}

int32_t IsSaveLocked() {
    return gScreens.saveLock;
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

} // namespace

void ConnectGameHooks() {
    SetSceneHooks({InvalidateMsgBackground, InvalidateFace, IsAnyScreenOpen, IsMsgSkipping});
    SetTextHooks({ArmAutoMode, RedrawOpenYesno, IsYesnoOpen, IsSysmenuOpen, IsAutoOn, IsSaveLocked,
                  HasQuickSave, IsQuickSaveLit, PutOutQuickSave, StopLipSync,
                  GetHoveredBlogRecord});
}
