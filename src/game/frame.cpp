#include "game/frame.h"

#include "base/cfg.h"
#include "base/consts.h"
#include "base/vars.h"
#include "game/blogview.h"
#include "game/frame_quiet.h"
#include "game/frame_scene.h"
#include "game/game_layers.h"
#include "game/input_holder.h"
#include "game/redraw.h"
#include "game/saveload.h"
#include "game/screens.h"
#include "game/sysmenu.h"
#include "game/yesno.h"
#include "game/game_blocks.h"
#include "gfx/slots.h"
#include "scene/anm.h"
#include "scene/compose_step.h"
#include "scene/effect_anim.h"
#include "scene/layers.h"
#include "scene/movie.h"
#include "scene/overlay.h"
#include "scene/screenfx.h"
#include "scene/trans.h"
#include "scene/weather.h"
#include "text/msg.h"
#include "text/blog.h"

namespace {

int AnyMenuScreenOpen() {
    return GetInputHolder() != INPUT_HOLDER_GAME;
}

// The branch of the open menu screens (the game screen is not drawn).
void DrawMenuScreens() {
    int32_t cfgDrew = 0;
    if (gCfg.open && !view::gTrans.active) {
        cfgDrew = DrawCfgScreen(gScreens.fullRedraw);
        gScreens.fullRedraw = 0;
        gCfg.changed = 0;
    }
    if (view::gTrans.active) {
        UpdateTrans();
        return;
    }
    if (GetOpenPage() == INPUT_HOLDER_SAVELOAD) {
        if (gScreens.screenRedraw) {
            DrawSaveLoad();
            SwapScenes();
            gScreens.screenRedraw = 0;
        }
    } else {
        if (gCfg.open && cfgDrew) {
            SwapScenes();
        }
        if (view::gBlog.screenOpen && gScreens.screenRedraw) {
            DrawBlog();
            SwapScenes();
            gScreens.screenRedraw = 0;
        }
        // The save and load screens are closed here: no page is open but
        // the settings or the backlog.
        if ((IsSysmenuOpen() || (gYesno.open && GetOpenPage() == INPUT_HOLDER_GAME)) &&
            gScreens.screenRedraw) {
            DrawMenuBg();
            gScreens.screenRedraw = 0;
        }
    }
    CopyShownSceneChanged();
}

// Composes the scene after a step of the part animations. The rule: when the
// step is the only change since the last composition (nothing moved, zoomed,
// panned or recomposed this frame, no transition, movie, weather, effect
// instance or screen effect runs, and ComposeSceneAnmStep finds the scene's
// dependencies other than the parts unchanged and every layer plain), only
// the rectangle of the parts that changed is recomposed, and the message
// window, face and choices are rebuilt from the scene only where that
// rectangle meets them. Anything else composes the whole scene and has them
// rebuilt, as before.
void ComposeAnmStep(SceneStep& step, int recomposed) {
    SlotRect changed;
    int alone = !recomposed && !step.transAtStart && !step.panAtStart && !step.movesAtStart &&
                !step.zoomAtStart && !view::gTrans.active && view::gMovie.mode == MOVIE_MODE_OFF &&
                !view::gWeather.active && !AnyEffectRunning(view::gEffectSet) &&
                !IsScreenEffectRunning();
    if (alone && ComposeSceneAnmStep(IsQuietCheckOn(), &changed)) {
        if (IsUnderTextLayers(changed)) {
            InvalidateMsgBackground();
            step.sceneChanged = 1;
        }
        return;
    }
    ComposeScene(0);
    step.sceneChanged = 1;
}

// Advances the transition, or the layer animations, moves, zooms and the
// small screen's pan, and recomposes the scene where they changed it.
void StepScene(SceneStep* step) {
    step->transAtStart = view::gTrans.active;
    if (step->transAtStart) {
        UpdateTrans();
        if (view::gScriptVars.v[VAR_KEEP_MSG_WND] != 0) {
            step->sceneChanged = 1;
        }
    } else {
        step->anmMask = UpdateLayerAnms(0);
    }
    int recompose = 0;
    if (view::gSmallScreen.moving || view::gSmallScreen.scrolling) {
        step->panAtStart = 1;
        UpdateViewPan();
        recompose = 1;
    }
    step->movesAtStart = view::gScene.movesRunning;
    if (step->movesAtStart) {
        UpdateLayerMoves();
        recompose = 1;
    }
    step->zoomAtStart = view::gScene.zoomAnimsRunning;
    if (step->zoomAtStart) {
        UpdateLayerZoom();
    }
    if (step->zoomAtStart || recompose) {
        ComposeScene(0);
        SwapScenes();
        recompose = 1;
    }
    if (step->anmMask != 0 && !view::gScene.movesRunning && !view::gScene.zoomAnimsRunning &&
        !view::gSmallScreen.moving && !view::gSmallScreen.scrolling) {
        InvalidateShownZooms();
        ComposeAnmStep(*step, recompose);
        SwapScenes();
    }
}

} // namespace

FrameCounts GetFrameCounts(uint32_t elapsed) {
    uint32_t q = elapsed / FRAME_STEP_MS;
    FrameCounts c;
    c.raw = q == 0 ? 1 : (q > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(q));
    c.n = c.raw > FRAME_STEPS_MAX ? FRAME_STEPS_MAX : c.raw;
    return c;
}

void UpdateFrame(uint32_t elapsed, InputMode /*mode*/, uint32_t now) {
    FrameCounts counts = GetFrameCounts(elapsed);
    int32_t n = counts.n;
    CountQuietFrame();

    FrameKind kind = FRAME_FULL;
    int32_t onlyAnmStep = 0;
    if (AnyMenuScreenOpen() && view::gMovie.mode == MOVIE_MODE_OFF) {
        BreakQuietCalm();
        DrawMenuScreens();
    } else {
        SceneStep step;
        GameLayerOptions layers;
        if (view::gMovie.mode == MOVIE_MODE_FULL || view::gMovie.mode == MOVIE_MODE_FULL_WAIT) {
            BreakQuietCalm();
            if (UpdateMovie(GetSlotSurface(SLOT_FRAME), {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}) == 1) {
                EndMovie();
                ComposeScene(0);
                SwapScenes();
                step.sceneChanged = 1;
                CopyShownSceneChanged();
            }
        } else {
            StepScene(&step);
            kind = DecideQuietFrame(step, &onlyAnmStep);
            if (kind == FRAME_QUIET && !IsQuietCheckOn()) {
                KeepQuietFrame(n);
                return;
            }
            if (kind == FRAME_ICON && !IsQuietCheckOn()) {
                TurnIconOnly(n);
                return;
            }
            if (kind == FRAME_QUIET) {
                KeepFrameForCheck();
            }
            if (kind == FRAME_ICON) {
                KeepImagesForCheck();
            }
            layers.scene = LAYER_SCENE_SHOWN;
        }
        layers.steps = n;
        layers.rawSteps = counts.raw;
        layers.blendMovie = 1;
        layers.routeEffectHits = 1;
        layers.sceneChanged = step.sceneChanged;
        layers.stepBusy = step.transAtStart || step.movesAtStart || step.zoomAtStart;
        layers.text = LAYER_TEXT_STEPPED;
        DrawGameLayers(layers);
    }

    DrawSysmenu(n);
    // The save, load and settings screens cover the overlay picture (and hold
    // its glide where it stands).
    InputHolder page = GetOpenPage();
    if (page != INPUT_HOLDER_SAVELOAD && page != INPUT_HOLDER_CFG) {
        DrawOverlayPic(now);
    }
    if (IsYesnoShown()) {
        DrawYesno(n);
    }
    if (kind == FRAME_QUIET) {
        CheckKeptFrame(); // the check's full update: the back buffer stays
    } else {
        // The finished frame to the back buffer: where the frame slot is the
        // back buffer itself, a copy onto itself that moves nothing and
        // marks the back buffer written.
        BltEntry list[2] = {{SLOT_BACK,
                             SLOT_FRAME,
                             {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
                             {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
                             0},
                            {BLT_LIST_END, 0, {}, {}, 0}};
        BltList(list);
        if (kind == FRAME_ICON) {
            CheckIconTurn();
        }
    }
    FinishQuietFrame(kind, onlyAnmStep);
}
