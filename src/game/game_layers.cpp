#include "game/game_layers.h"

#include "base/cfg.h"
#include "base/consts.h"
#include "base/vars.h"
#include "game/frame_quiet.h"
#include "game/frame_scene.h"
#include "gfx/blend.h"
#include "gfx/slots.h"
#include "scene/effect_anim.h"
#include "scene/hud.h"
#include "scene/layers.h"
#include "scene/movie.h"
#include "scene/screenfx.h"
#include "scene/trans.h"
#include "scene/weather.h"
#include "script/script_timer.h"
#include "script/se_entries.h"
#include "text/blog.h"
#include "text/face.h"
#include "text/fulltext.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"

namespace {

constexpr SlotRect kScreenRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
constexpr SlotRect kSelRect = {SEL_PANEL_X, SEL_PANEL_Y, SEL_PANEL_X + SEL_PANEL_W,
                               SEL_PANEL_Y + SEL_PANEL_H};
constexpr uint32_t MOVIE_ALPHA = 128;

// The rectangles the effect animations are tested against.
constexpr uint32_t EFFECT_HIT_MSG = EFFECT_HIT_RECT1;
constexpr uint32_t EFFECT_HIT_SEL = EFFECT_HIT_RECT2;
constexpr uint32_t EFFECT_HIT_FACE = EFFECT_HIT_RECT3;

// The message window's and the face window's rectangles on the screen; the
// face window stands at a fixed offset from the message window.
void GetMsgAndFaceRects(SlotRect* msgRect, SlotRect* faceRect) {
    CfgPoint pos;
    GetMsgPos(&pos);
    *msgRect = {pos.x, pos.y, pos.x + MSG_WND_WIDTH, pos.y + MSG_WND_HEIGHT};
    int32_t faceX = pos.x + FACE_LEFT_FROM_MSG;
    int32_t faceY = pos.y + FACE_TOP_FROM_MSG;
    *faceRect = {faceX, faceY, faceX + FACE_SIZE, faceY + FACE_SIZE};
}

void DrawScene(const GameLayerOptions& opts) {
    if (opts.scene == LAYER_SCENE_COMPOSED) {
        ComposeScene(opts.forThumbnail);
        SwapScenes();
        CopyShownSceneChanged();
    } else if (opts.scene == LAYER_SCENE_SHOWN && !view::gTrans.active) {
        CopyShownSceneChanged();
    }
}

// The movie over the scene: its next picture blended at half transparency.
void BlendMovieOverScene() {
    CreateSlot(SLOT_MOVIE, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (UpdateMovie(GetSlotSurface(SLOT_MOVIE), kScreenRect) == 1) {
        FreeSlot(SLOT_MOVIE);
        EndMovie();
    } else if (MovieHasPicture()) {
        // Before its first picture the movie leaves the scene as it is.
        BlendSurface({SCREEN_WIDTH, SCREEN_HEIGHT}, {0, 0}, {0, 0}, SLOT_FRAME, SLOT_FRAME,
                     SLOT_MOVIE, {0, 0}, MOVIE_ALPHA, nullptr, 0);
    }
}

// What the message layer renders again before it is drawn.
struct Rerender {
    int32_t choiceText = 1;
    int32_t message = 1;
};

// Draws the effect animations; with routeEffectHits, marks what they
// overlap to be rendered again.
void DrawEffectLayer(const GameLayerOptions& opts, Rerender* rerender) {
    if (view::gEffectSet == nullptr) {
        return;
    }
    SlotRect msgRect, faceRect;
    GetMsgAndFaceRects(&msgRect, &faceRect);
    uint32_t hit = DrawEffects(view::gEffectSet, msgRect, kSelRect, faceRect);
    if (!opts.routeEffectHits || hit == 0 || !(view::gMsg.active || view::gSel.active)) {
        return;
    }
    if (hit & EFFECT_HIT_MSG) {
        if (view::gMsg.active) {
            RedrawMsgText(1);
            InvalidateMsgWnd();
        }
        if (view::gSel.active) {
            rerender->message = InvalidateSelMsg();
        }
    }
    if ((hit & EFFECT_HIT_SEL) && view::gSel.active) {
        rerender->choiceText = InvalidateSelPanel();
    }
    if (hit & EFFECT_HIT_FACE) {
        InvalidateFace();
    }
}

// The frame's message layer: advanced by the frame steps, or while the game
// is busy only what fades or is kept over the scene.
void DrawSteppedText(const GameLayerOptions& opts, const Rerender& rerender, int shakeHeld) {
    int32_t n = opts.steps;
    int busy = opts.stepBusy || shakeHeld || IsGameWaiting();
    if (!busy) {
        DrawSelWnd(n, rerender.choiceText, rerender.message);
        if (view::gFullText.on) {
            DrawFullText(n);
        } else {
            DrawMsgText(n, 0);
        }
        DrawFaceWnd();
        SaveUnderClkWait();
        DrawClkWait();
        return;
    }
    if (view::gMsgWnd.fading) {
        if (view::gFullText.on) {
            DrawFullText(opts.rawSteps);
        } else {
            DrawMsgText(opts.rawSteps, 0);
        }
    }
    if (KeepsMsgWndWhileWaiting()) {
        RequestMsgReblend();
        DrawMsgText(n, 1);
        DrawFaceWnd();
    }
    if (view::gSelWnd.fading) {
        DrawSelWnd(opts.rawSteps, 1, 1);
    }
    if (shakeHeld && view::gShake.type == 0) {
        InvalidateMsgWnd();
    }
}

// A redraw's message layer: everything where it stands.
void DrawTextAsIs() {
    if (view::gTrans.active) {
        return;
    }
    DrawSelWnd(0, 1, 1);
    if (view::gMsg.active ||
        (view::gScriptVars.v[VAR_KEEP_MSG_WND] != 0 && view::gMsgWnd.visible)) {
        if (view::gFullText.on) {
            DrawFullText(0);
        } else {
            DrawMsgText(0, 1);
        }
    }
    DrawFaceWnd();
    DrawClkWait();
}

} // namespace

int32_t IsUnderTextLayers(const SlotRect& r) {
    if (r.left >= r.right || r.top >= r.bottom) {
        return 0;
    }
    if (view::gFullText.on) {
        return 1; // the full-text page covers the screen
    }
    SlotRect msgRect, faceRect;
    GetMsgAndFaceRects(&msgRect, &faceRect);
    // The choice panel only while it is shown or fades.
    int32_t selShown = view::gSel.active || view::gSelWnd.fading;
    const SlotRect under[] = {msgRect, faceRect, selShown ? kSelRect : SlotRect{0, 0, 0, 0}};
    for (const SlotRect& t : under) {
        if (r.left < t.right && t.left < r.right && r.top < t.bottom && t.top < r.bottom) {
            return 1;
        }
    }
    return 0;
}

int32_t IsGameWaiting() {
    return view::gScriptWait.active || IsSeWaited();
}

int32_t KeepsMsgWndWhileWaiting() {
    return view::gScriptVars.v[VAR_KEEP_MSG_WND] != 0 && view::gMsgWnd.visible &&
           view::gBlog.count >= 1 && !view::gFullText.on;
}

void DrawGameLayers(const GameLayerOptions& opts) {
    int32_t n = opts.steps;
    DrawScene(opts);
    if (opts.blendMovie && view::gMovie.mode == MOVIE_MODE_OVER_SCENE) {
        BlendMovieOverScene();
    }

    int32_t sceneChanged = opts.sceneChanged;
    if (UpdateWeather(n) == 1) {
        sceneChanged = 1;
    }
    Rerender rerender;
    DrawEffectLayer(opts, &rerender);
    if (opts.routeEffectHits && sceneChanged) {
        rerender.choiceText = view::gSel.panelRedraw;
        rerender.message = view::gSel.msgRedraw;
        RedrawMsgText(1);
        InvalidateMsgBackground();
    }

    // Read before the screen effect steps the shake.
    int shakeHeld = view::gShake.type != 0 && view::gScriptVars.v[VAR_KEEP_MSG_WND] != 0 &&
                    view::gShake.count > 0;
    if (ApplyScreenEffect(n)) {
        // The message window is blended again over the changed frame.
        RedrawMsgText(1);
        InvalidateMsgBackground();
    }
    DrawHudAndTvFrame();

    if (opts.text == LAYER_TEXT_STEPPED) {
        DrawSteppedText(opts, rerender, shakeHeld);
    } else if (opts.text == LAYER_TEXT_AS_IS) {
        DrawTextAsIs();
    }
}
