#include "game/frame.h"

#include "base/consts.h"
#include "game/saveload.h"
#include "game/blogview.h"
#include "game/screens.h"
#include "game/sysmenu.h"
#include "game/yesno.h"
#include "gfx/blend.h"
#include "gfx/slots.h"
#include "scene/anm.h"
#include "scene/effects.h"
#include "scene/hud.h"
#include "scene/screenfx.h"
#include "scene/layers.h"
#include "scene/movie.h"
#include "scene/overlay.h"
#include "game/redraw.h"
#include "scene/trans.h"
#include "script/script_timer.h"
#include "script/se_entries.h"
#include "base/vars.h"
#include "base/cfg.h"
#include "text/blog.h"
#include "text/face.h"
#include "text/fulltext.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"

namespace {

constexpr SlotRect kSelRect = {SEL_PANEL_X, SEL_PANEL_Y, SEL_PANEL_X + SEL_PANEL_W,
                               SEL_PANEL_Y + SEL_PANEL_H};
constexpr uint32_t MOVIE_ALPHA = 128;

void CopyShownScene() {
    BltEntry list[2] = {{SLOT_FRAME,
                         gScene.shownScene,
                         {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
                         {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
                         0},
                        {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(list);
}

int AnyMenuScreenOpen() {
    return gScreens.saveOpen || gScreens.loadOpen || gCfg.open || gBlog.screenOpen ||
           IsSysmenuOpen() || gYesno.open;
}

// The branch of the open menu screens (the game screen is not drawn).
void DrawMenuScreens() {
    int32_t cfgDrew = 0;
    if (gCfg.open && !gTrans.active) {
        cfgDrew = DrawCfgScreen(gScreens.fullRedraw);
        gScreens.fullRedraw = 0;
        gCfg.changed = 0;
    }
    if (gTrans.active) {
        UpdateTrans();
        return;
    }
    if (gScreens.saveOpen || gScreens.loadOpen) {
        if (gScreens.screenRedraw) {
            DrawSaveLoad();
            SwapScenes();
            gScreens.screenRedraw = 0;
        }
    } else {
        if (gCfg.open && cfgDrew) {
            SwapScenes();
        }
        if (gBlog.screenOpen && gScreens.screenRedraw) {
            DrawBlog();
            SwapScenes();
            gScreens.screenRedraw = 0;
        }
        if ((IsSysmenuOpen() || (gYesno.open && !gCfg.open && !gBlog.screenOpen)) &&
            gScreens.screenRedraw) {
            DrawMenuBg();
            gScreens.screenRedraw = 0;
        }
    }
    CopyShownScene();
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

    if (AnyMenuScreenOpen() && gMovie.mode == 0) {
        DrawMenuScreens();
    } else {
        int sceneChanged = 0;
        int transAtStart = 0;
        int movesAtStart = 0;
        int zoomAtStart = 0;
        if (gMovie.mode == 1 || gMovie.mode == 2) {
            if (UpdateMovie(GetSlotSurface(SLOT_FRAME), {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}) == 1) {
                EndMovie();
                ComposeScene(0);
                SwapScenes();
                sceneChanged = 1;
                CopyShownScene();
            }
        } else {
            uint32_t anmMask = 0;
            transAtStart = gTrans.active;
            if (transAtStart) {
                UpdateTrans();
                if (gScriptVars.v[VAR_KEEP_MSG_WND] != 0) {
                    sceneChanged = 1;
                }
            } else {
                anmMask = UpdateLayerAnms(0);
            }
            int recompose = 0;
            if (gSmallScreen.moving || gSmallScreen.scrolling) {
                UpdateViewPan();
                recompose = 1;
            }
            movesAtStart = gScene.movesRunning;
            if (movesAtStart) {
                UpdateLayerMoves();
                recompose = 1;
            }
            zoomAtStart = gScene.zoomAnimsRunning;
            if (zoomAtStart) {
                UpdateLayerZoom();
            }
            if (zoomAtStart || recompose) {
                ComposeScene(0);
                SwapScenes();
            }
            if (anmMask != 0 && !gScene.movesRunning && !gScene.zoomAnimsRunning &&
                !gSmallScreen.moving && !gSmallScreen.scrolling) {
                InvalidateShownZooms();
                ComposeScene(0);
                sceneChanged = 1;
                SwapScenes();
            }
            if (!gTrans.active) {
                CopyShownScene();
            }
        }

        if (gMovie.mode == 3) {
            CreateSlot(SLOT_MOVIE, SCREEN_WIDTH, SCREEN_HEIGHT);
            if (UpdateMovie(GetSlotSurface(SLOT_MOVIE), {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}) == 1) {
                FreeSlot(SLOT_MOVIE);
                EndMovie();
            } else {
                BlendSurface({SCREEN_WIDTH, SCREEN_HEIGHT}, {0, 0}, {0, 0}, SLOT_FRAME, SLOT_FRAME,
                             SLOT_MOVIE, {0, 0}, MOVIE_ALPHA, nullptr, 0);
            }
        }

        if (UpdateWeather(n) == 1) {
            sceneChanged = 1;
        }
        int32_t rerenderChoiceText = 1;
        int32_t rerenderMessage = 1;
        if (gEffectSet != nullptr) {
            CfgPoint pos;
            GetMsgPos(&pos);
            SlotRect msgRect = {pos.x, pos.y, pos.x + MSG_WND_WIDTH, pos.y + MSG_WND_HEIGHT};
            SlotRect faceRect = {pos.x - 176, pos.y + 8, pos.x - 4, pos.y + 180};
            uint32_t hit = DrawEffects(gEffectSet, msgRect, kSelRect, faceRect);
            if (hit != 0 && (gMsg.active || gSel.active)) {
                if (hit & 1) {
                    if (gMsg.active) {
                        RedrawMsgText(1);
                        InvalidateMsgWnd();
                    }
                    if (gSel.active) {
                        rerenderMessage = InvalidateSelMsg();
                    }
                }
                if ((hit & 2) && gSel.active) {
                    rerenderChoiceText = InvalidateSelPanel();
                }
                if (hit & 4) {
                    InvalidateFace();
                }
            }
        }
        if (sceneChanged) {
            rerenderChoiceText = gSel.panelRedraw;
            rerenderMessage = gSel.msgRedraw;
            RedrawMsgText(1);
            InvalidateMsgBackground();
        }

        int shakeHeld =
            gShake.type != 0 && gScriptVars.v[VAR_KEEP_MSG_WND] != 0 && gShake.count > 0;
        if (ApplyScreenEffect(n)) {
            // The message window is blended again over the changed frame.
            RedrawMsgText(1);
            InvalidateMsgBackground();
        }
        DrawHudAndTvFrame();

        int busy = transAtStart || movesAtStart || shakeHeld || zoomAtStart || gScriptWait.active ||
                   IsSeWaited();
        if (!busy) {
            DrawSelWnd(n, rerenderChoiceText, rerenderMessage);
            if (gFullText.on) {
                DrawFullText(n);
            } else {
                DrawMsgText(n, 0);
            }
            DrawFaceWnd();
            DrawClkWait();
        } else {
            if (gMsgWnd.fading) {
                if (gFullText.on) {
                    DrawFullText(counts.raw);
                } else {
                    DrawMsgText(counts.raw, 0);
                }
            }
            if (gScriptVars.v[VAR_KEEP_MSG_WND] != 0 && gMsgWnd.visible && gBlog.count >= 1 &&
                !gFullText.on) {
                RequestMsgReblend();
                DrawMsgText(n, 1);
                DrawFaceWnd();
            }
            if (gSelWnd.fading) {
                DrawSelWnd(counts.raw, 1, 1);
            }
            if (shakeHeld && gShake.type == 0) {
                InvalidateMsgWnd();
            }
        }
    }

    DrawSysmenu(n);
    // The save, load and settings screens cover the overlay picture (and hold
    // its glide where it stands).
    if (!gScreens.saveOpen && !gScreens.loadOpen && !gCfg.open) {
        DrawOverlayPic(now);
    }
    if (IsYesnoShown()) {
        DrawYesno(n);
    }
    BltEntry list[2] = {{SLOT_BACK,
                         SLOT_FRAME,
                         {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
                         {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
                         0},
                        {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(list);
}
