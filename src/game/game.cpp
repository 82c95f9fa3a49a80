#include "game/game.h"

#include <cstring>

#include "game/demo_sound.h"
#include "game/random.h"
#include "game/screens.h"
#include "game/sysfile.h"
#include "game/timers.h"
#include "game/yesno.h"
#include "gfx/loaders.h"
#include "gfx/slots.h"
#include "platform/plat_clock.h"
#include "platform/plat_file.h"
#include "scene/effects.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "script/ops_sound.h"
#include "script/script.h"
#include "script/script_timer.h"
#include "script/se_entries.h"
#include "script/vars.h"
#include "text/blog.h"
#include "text/face.h"
#include "text/fonts.h"
#include "text/fulltext.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "text/txtcolor.h"

namespace {

constexpr const char* kChipArc = "CHIP.ARC";

struct FixedSlot {
    int32_t slot, width, height;
};
// The fixed slots, created in this order.
constexpr FixedSlot kFixedSlots[] = {
    {SLOT_FRAME, 800, 600},
    {SLOT_MSGWND, MSG_WND_W, MSG_WND_H},
    {SLOT_MSGTEXT, MSG_WND_W, MSG_WND_H},
    {SLOT_MSGWND_BG, MSG_WND_W, MSG_WND_H},
    {SLOT_SCENE_A, 800, 600},
    {SLOT_SCENE_B, 800, 600},
    {SLOT_FACE_WND, FACE_SIZE, FACE_SIZE},
    {SLOT_FACE, FACE_SIZE, FACE_SIZE},
    {SLOT_SEL_COMPOSE, 444, 204},
    {SLOT_SEL_TEXT, 444, 204},
    {SLOT_LAYER_COMPOSE, 800, 600},
    {SLOT_LAYER_ZOOM, 800, 600},
    {SLOT_NVL_TEXT, 800, 600},
    {SLOT_NVL_PAGE, 800, 600},
    {SLOT_MENU_BG, 800, 600},
};

// Frees the resident masks and buffers of the message window and the choice
// panel (each only when present; the slots are left to the display release).
void FreeTextResources() {
    FreeClkWaitMask();
    FreeSelWnd();
    FreeMsgWnd();
    FreeMsgTextAlpha();
}

} // namespace

int InitGame(WndHandle /*window*/, const char* startScript) {
    // The save directory may exist already.
    PlatMakeDir(GetSaveDir().c_str());

    for (const FixedSlot& s : kFixedSlots)
        CreateSlot(s.slot, s.width, s.height);
    // The message window: the click-wait icon, style sheet 0 and the text's
    // alpha buffer; the choice panel's rows, their masks and its alpha buffer
    // (LoadSelWnd starts from an empty gSelWnd); the icon's mask. A missing
    // image fails the set-up.
    gMsgWnd = {};
    if (!LoadQipToSurface(SLOT_CLKWAIT, 1, kChipArc, "clkwait.qip") || !LoadMsgWnd(0) ||
        !AllocMsgTextAlpha() || !LoadSelWnd() || !LoadClkWaitMask()) {
        FreeTextResources();
        return 0;
    }

    // Variables and read flags start cleared; the system file then restores
    // the global ones (without it they stay cleared).
    memset(gChapterTitle, 0, sizeof gChapterTitle);
    memset(&gScriptVars, 0, sizeof gScriptVars);
    memset(&gReadFlags, 0, sizeof gReadFlags);
    LoadSysData();

    gMsg = {};
    gSel = {};
    gBgm = {};
    gTrans = {};
    gShake = {};
    gScriptTimer = {};
    gScript.voiceStarted = 0;
    gScript.lipSyncOn = 0;
    gScript.lipSyncLayer = 0;
    gScript.lipSyncTrack = 0;
    gCallStack = {};
    // The scene: layers, animations, the scene pair and its fixed surfaces.
    ResetLayers();
    if (!CreateSceneSlots()) {
        ReleaseSceneState();
        FreeTextResources();
        return 0;
    }

    SeedRandom(static_cast<uint32_t>(PlatGetCalendarTime()));

    ClearBlog();
    gYesno = {};
    gCfg = {};
    memset(gSeEntries, 0, sizeof gSeEntries);
    gFace = {};
    gFullText = {};
    gAuto = {};

    LoadTxtColorDef(SCRIPT_ARCHIVE); // no keywords without the file
    FreeScript();
    gScript.size = 0;
    gScript.pc = 0;
    memset(gScript.name, 0, sizeof gScript.name);
    if (!LoadScript(SCRIPT_ARCHIVE, startScript)) {
        ReleaseSceneState();
        FreeTextResources();
        return 0;
    }
    gMsg.redraw = 1;
    // The faces the settings screen offers.
    EnumTextFonts();
    // The bundled demo's music and effect (only where its list exists).
    StartDemoSound();
    return 1;
}

void ReleaseGame() {
    ReleaseSceneState();
    SaveSysData();
    FreeFontList();
    FreeFace();
    FreeTextResources();
    FreeScript();
}
