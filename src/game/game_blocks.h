// The writable state blocks of game/: only game/ (and the save layout, which reads
// a save into every block, and the tests) include this header; every other folder
// reads a block through its read-only view view::gX, declared beside its type.
// clang-format off
#if !defined(TESSIVON_OWNER_GAME) && !defined(TESSIVON_SAVE_LAYOUT) && !defined(TESSIVON_TEST_ACCESS)
#error "game/game_blocks.h: the game/ state blocks are written only by game/ (other folders read view::gX)"
#endif
// clang-format on
#pragma once

#include "game/autosave.h"
#include "game/blogview.h"
#include "game/cfgscreen.h"
#include "game/redraw.h"
#include "game/region.h"
#include "game/resident.h"
#include "game/saveload.h"
#include "game/screens.h"
#include "game/sysmenu.h"
#include "game/timers.h"
#include "game/yesno.h"

// The writable block behind view::gAutoSaveRequest (game/autosave.h).
extern int32_t gAutoSaveRequest;
// The writable block behind view::gAutoSavePostponed (game/autosave.h).
extern int32_t gAutoSavePostponed;
// The writable block behind view::gBlogView (game/blogview.h).
extern BlogView gBlogView;
// The writable block behind view::gCfg (game/cfgscreen.h).
extern CfgScreen gCfg;
// The writable block behind view::gMenuBgMask (game/redraw.h).
extern MenuBgMask gMenuBgMask;
// The writable block behind view::gRegion (game/region.h).
extern RegionTbl gRegion;
// The writable block behind view::gResident (game/resident.h).
extern ResidentMasks gResident;
// The writable block behind view::gSaveLoad (game/saveload.h).
extern SaveLoadScreen gSaveLoad;
// The writable block behind view::gScreens (game/screens.h).
extern ScreenFlags gScreens;
// The writable block behind view::gChapterTitle (game/screens.h).
extern char gChapterTitle[CHAPTER_TITLE_SIZE];
// The writable block behind view::gSysmenu (game/sysmenu.h).
extern Sysmenu gSysmenu;
// The writable block behind view::gAuto (game/timers.h).
extern AutoMode gAuto;
// The writable block behind view::gCursorAnim (game/timers.h).
extern CursorAnim gCursorAnim;
// The writable block behind view::gPadLatch (game/timers.h).
extern PadLatch gPadLatch[PAD_LATCH_COUNT];
// The writable block behind view::gPause (game/timers.h).
extern PauseState gPause;
// The writable block behind view::gYesno (game/yesno.h).
extern YesnoDlg gYesno;
