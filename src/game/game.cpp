#include "game/game.h"

#include <cstring>

#include "game/demo_sound.h"
#include "game/random.h"
#include "game/screens.h"
#include "game/sysfile.h"
#include "game/timers.h"
#include "game/yesno.h"
#include "platform/plat_clock.h"
#include "platform/plat_file.h"
#include "scene/effects.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "script/script.h"
#include "script/script_timer.h"
#include "script/vars.h"
#include "text/face.h"
#include "text/fulltext.h"
#include "text/msg.h"
#include "text/sel.h"
#include "text/txtcolor.h"

int InitGame(WndHandle /*window*/, const char* startScript) {
    // The save directory may exist already.
    PlatMakeDir(GetSaveDir().c_str());

    // Variables and read flags start cleared; the system file then restores
    // the global ones (without it they stay cleared).
    memset(gChapterTitle, 0, sizeof gChapterTitle);
    memset(&gScriptVars, 0, sizeof gScriptVars);
    memset(&gReadFlags, 0, sizeof gReadFlags);
    LoadSysData();

    gMsg = {};
    gSel = {};
    gTrans = {};
    gShake = {};
    gScriptTimer = {};
    gScript.voiceStarted = 0;
    gScript.lipSyncOn = 0;
    gScript.lipSyncLayer = 0;
    gScript.lipSyncTrack = 0;
    gCallStack = {};
    gScene = {};
    gScene.shownSlot = SLOT_SCENE_A;
    gScene.backSlot = SLOT_SCENE_B;

    SeedRandom(static_cast<uint32_t>(PlatGetCalendarTime()));

    gYesno = {};
    gCfg = {};
    gFace = {};
    gFullText = {};
    gAuto = {};

    LoadTxtColorDef(SCRIPT_ARCHIVE); // no keywords without the file
    FreeScript();
    gScript.size = 0;
    gScript.pc = 0;
    memset(gScript.name, 0, sizeof gScript.name);
    if (!LoadScript(SCRIPT_ARCHIVE, startScript)) {
        return 0;
    }
    gMsg.redraw = 1;
    // The bundled demo's music and effect (only where its list exists).
    StartDemoSound();
    return 1;
}

void ReleaseGame() {
    SaveSysData();
    FreeScript();
}
