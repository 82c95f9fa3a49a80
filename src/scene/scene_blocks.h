// The writable state blocks of scene/: only scene/ (and the save layout, which reads
// a save into every block, and the tests) include this header; every other folder
// reads a block through its read-only view gXView, declared beside its type.
// clang-format off
#if !defined(TESSIVON_OWNER_SCENE) && !defined(TESSIVON_SAVE_LAYOUT) && !defined(TESSIVON_TEST_ACCESS)
#error "scene/scene_blocks.h: the scene/ state blocks are written only by scene/ (other folders read gXView)"
#endif
// clang-format on
#pragma once

#include "scene/anm.h"
#include "scene/effect_anim.h"
#include "scene/hooks.h"
#include "scene/hud.h"
#include "scene/layers.h"
#include "scene/movie.h"
#include "scene/overlay.h"
#include "scene/screenfx.h"
#include "scene/trans.h"
#include "scene/weather.h"

// The writable block behind gAnmsView (scene/anm.h).
extern AnmRecord gAnms[ANM_LAYER_COUNT];
// The writable block behind gEffectSetView (scene/effect_anim.h).
extern EffectSet* gEffectSet;
// The writable block behind gSceneHooksView (scene/hooks.h).
extern SceneHooks gSceneHooks;
// The writable block behind gHudSheetsView (scene/hud.h).
extern HudSheets gHudSheets;
// The writable block behind gLayersView (scene/layers.h).
extern LayerRecord gLayers[LAYER_COUNT];
// The writable block behind gSceneView (scene/layers.h).
extern SceneState gScene;
// The writable block behind gMovieView (scene/movie.h).
extern MovieState gMovie;
// The writable block behind gSpriteOverlaysView (scene/overlay.h).
extern SpriteOverlay gSpriteOverlays[SPRITE_OVERLAY_COUNT];
// The writable block behind gSmallScreenView (scene/overlay.h).
extern SmallScreenState gSmallScreen;
// The writable block behind gOverlayPicView (scene/overlay.h).
extern OverlayPic gOverlayPic;
// The writable block behind gShakeView (scene/screenfx.h).
extern ShakeState gShake;
// The writable block behind gFlashView (scene/screenfx.h).
extern FlashState gFlash;
// The writable block behind gTransView (scene/trans.h).
extern TransState gTrans;
// The writable block behind gRuleMaskView (scene/trans.h).
extern RuleMask gRuleMask;
// The writable block behind gRuleAlphaView (scene/trans.h).
extern uint8_t* gRuleAlpha;
// The writable block behind gWeatherView (scene/weather.h).
extern WeatherState gWeather;
// The writable block behind gWeatherSheetsView (scene/weather.h).
extern WeatherSheets gWeatherSheets;
