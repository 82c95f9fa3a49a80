// The writable state blocks of scene/: only scene/ (and the save layout, which reads
// a save into every block, and the tests) include this header; every other folder
// reads a block through its read-only view view::gX, declared beside its type.
// clang-format off
#if !defined(TESSIVON_OWNER_SCENE) && !defined(TESSIVON_SAVE_LAYOUT) && !defined(TESSIVON_TEST_ACCESS)
#error "scene/scene_blocks.h: the scene/ state blocks are written only by scene/ (other folders read view::gX)"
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

// The writable block behind view::gAnms (scene/anm.h).
extern AnmRecord gAnms[ANM_LAYER_COUNT];
// The writable block behind view::gEffectSet (scene/effect_anim.h).
extern EffectSet* gEffectSet;
// The writable block behind view::gSceneHooks (scene/hooks.h).
extern SceneHooks gSceneHooks;
// The writable block behind view::gHudSheets (scene/hud.h).
extern HudSheets gHudSheets;
// The writable block behind view::gLayers (scene/layers.h).
extern LayerRecord gLayers[LAYER_COUNT];
// The writable block behind view::gScene (scene/layers.h).
extern SceneState gScene;
// The writable block behind view::gMovie (scene/movie.h).
extern MovieState gMovie;
// The writable block behind view::gSpriteOverlays (scene/overlay.h).
extern SpriteOverlay gSpriteOverlays[SPRITE_OVERLAY_COUNT];
// The writable block behind view::gSmallScreen (scene/overlay.h).
extern SmallScreenState gSmallScreen;
// The writable block behind view::gMovieScaled (scene/movie.h).
extern MovieScaledState gMovieScaled;
// The writable block behind view::gOverlayPic (scene/overlay.h).
extern OverlayPic gOverlayPic;
// The writable block behind view::gShake (scene/screenfx.h).
extern ShakeState gShake;
// The writable block behind view::gFlash (scene/screenfx.h).
extern FlashState gFlash;
// The writable block behind view::gTrans (scene/trans.h).
extern TransState gTrans;
// The writable block behind view::gRuleMask (scene/trans.h).
extern RuleMask gRuleMask;
// The writable block behind view::gRuleAlpha (scene/trans.h).
extern uint8_t* gRuleAlpha;
// The writable block behind view::gWeather (scene/weather.h).
extern WeatherState gWeather;
// The writable block behind view::gWeatherSheets (scene/weather.h).
extern WeatherSheets gWeatherSheets;
