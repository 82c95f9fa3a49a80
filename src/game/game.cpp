#include "game/game.h"

#include "scene/layers.h"
#include "script/script.h"
#include "text/msg.h"

int InitGame(WndHandle /*window*/, const char* startScript) {
    gMsg = {};
    gCallStack = {};
    gScene = {};
    gScene.shownSlot = SLOT_SCENE_A;
    gScene.backSlot = SLOT_SCENE_B;
    FreeScript();
    return LoadScript(SCRIPT_ARCHIVE, startScript);
}

void ReleaseGame() {
    FreeScript();
}
