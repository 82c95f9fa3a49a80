// The writable state blocks of game/: only game/ (and the save layout, which reads
// a save into every block, and the tests) include this header; every other folder
// reads a block through its read-only view gXView, declared beside its type.
// clang-format off
#if !defined(TESSIVON_OWNER_GAME) && !defined(TESSIVON_SAVE_LAYOUT) && !defined(TESSIVON_TEST_ACCESS)
#error "game/game_blocks.h: the game/ state blocks are written only by game/ (other folders read gXView)"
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

// The writable block behind gAutoSaveRequestView (game/autosave.h).
extern int32_t gAutoSaveRequest;
// The writable block behind gAutoSavePostponedView (game/autosave.h).
extern int32_t gAutoSavePostponed;
// The writable block behind gBlogScreenView (game/blogview.h).
extern BlogView gBlogScreen;
// The writable block behind gCfgView (game/cfgscreen.h).
extern CfgScreen gCfg;
// The writable block behind gMenuBgMaskView (game/redraw.h).
extern MenuBgMask gMenuBgMask;
// The writable block behind gRegionView (game/region.h).
extern RegionTbl gRegion;
// The writable block behind gResidentView (game/resident.h).
extern ResidentMasks gResident;
// The writable block behind gSaveLoadView (game/saveload.h).
extern SaveLoadScreen gSaveLoad;
// The writable block behind gScreensView (game/screens.h).
extern ScreenFlags gScreens;
// The writable block behind gChapterTitleView (game/screens.h).
extern char gChapterTitle[CHAPTER_TITLE_SIZE];
// The writable block behind gSysmenuView (game/sysmenu.h).
extern Sysmenu gSysmenu;
// The writable block behind gAutoView (game/timers.h).
extern AutoMode gAuto;
// The writable block behind gCursorAnimView (game/timers.h).
extern CursorAnim gCursorAnim;
// The writable block behind gPadLatchView (game/timers.h).
extern PadLatch gPadLatch[PAD_LATCH_COUNT];
// The writable block behind gPauseView (game/timers.h).
extern PauseState gPause;
// The writable block behind gYesnoView (game/yesno.h).
extern YesnoDlg gYesno;
