// The layout of the state section of a game save: the image of every state
// block, written and read field by field in file order, and the checks a load
// makes on it before anything of the running game changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/region.h"
#include "game/savegame.h"
#include "game/screens.h"
#include "game/sysfile.h"
#include "game/timers.h"
#include "scene/anm.h"
#include "scene/effects.h"
#include "scene/screenfx.h"
#include "scene/layers.h"
#include "scene/movie.h"
#include "scene/overlay.h"
#include "scene/trans.h"
#include "scene/weather.h"
#include "script/ops_sound.h"
#include "script/script.h"
#include "script/se_entries.h"
#include "base/vars.h"
#include "text/blog.h"
#include "text/face.h"
#include "text/fulltext.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"

constexpr int32_t SAVE_NAME_SIZE = SCRIPT_NAME_MAX + 1; // script name with its NUL
constexpr int32_t SAVE_TITLE_BYTES = CHAPTER_TITLE_SIZE - 1;

// Every block of a save, as plain copies of the state records.
struct SaveImage {
    uint32_t tick;
    char scriptName[SAVE_NAME_SIZE];
    uint32_t pc;
    ScriptCallStack callStack;
    MsgState msg;
    SelState sel;
    BgmState bgm;
    LayerRecord layers[LAYER_COUNT];
    AnmRecord anms[LAYER_COUNT];
    SmallScreenState small;
    SeEntry se[SE_ENTRY_COUNT];
    RuleMask rule;
    WeatherState weather;
    uint32_t transAnmPending[LAYER_COUNT];
    BlogRing blog;
    RegionTbl region;
    OverlayPic overlayPic;
    FaceWnd face;
    ShakeState shake;
    int32_t zoomAnchor;
    FlashState flash;
    ScenePoint spriteZoomCentre;
    ScenePoint bgZoomCentre;
    ScenePoint bgZoomTarget;
    FullTextState fullText;
    SpriteOverlay spriteOverlays[SPRITE_OVERLAY_COUNT];
    EffectSaveRecord effect;
    uint32_t saveLock;
    int16_t vars[GAME_VAR_COUNT];
    char title[SAVE_TITLE_BYTES];
};

// Copies the running game's state blocks into s, for a save. The mouth track
// of a voice with lip sync is recorded as not running (a load does not start
// the voice again) and is running afterwards.
void CaptureSaveImage(SaveImage& s);
// A load: replaces the state blocks by the image's, in file order, after the
// running scene's resources were freed; withEffect restores the effect set's
// record as well (when the set exists). The blocks' pictures, masks and
// sounds are reloaded by the caller.
void ApplySaveImage(const SaveImage& s, int withEffect);
// Appends the state section of the image to out.
void WriteSaveImage(std::vector<uint8_t>& out, SaveImage& s, int withEffect);
// Reads a state section of exactly size bytes into s and checks every name,
// count and index that a load uses. 1 when all of it is sound.
int ReadSaveImage(const uint8_t* data, size_t size, SaveImage& s, int withEffect);
