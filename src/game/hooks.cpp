#include "game/hooks.h"

#include "game/screens.h"
#include "game/yesno.h"
#include "scene/hooks.h"
#include "text/msg.h"

namespace {

int32_t IsAnyScreenOpen() {
    return gScreens.saveOpen || gScreens.loadOpen || gCfg.open || gYesno.open;
}

} // namespace

void ConnectGameHooks() {
    SetSceneHooks({InvalidateMsgBackground, InvalidateFace, IsAnyScreenOpen, IsMsgSkipping});
}
