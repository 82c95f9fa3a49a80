// The mouse handlers: pointer moves and wheel steps, and the clicks of the
// primary, secondary and middle buttons.
#include "game/handlers.h"

#include "base/cfg.h"
#include "game/blogview.h"
#include "game/handler_actions.h"
#include "game/input_holder.h"
#include "game/region.h"
#include "game/saveload.h"
#include "game/screens.h"
#include "game/sysmenu.h"
#include "game/timers.h"
#include "game/yesno.h"
#include "game/game_blocks.h"
#include "input/cursor.h"
#include "platform/plat_clock.h"
#include "scene/effects.h"
#include "scene/screenfx.h"
#include "scene/movie.h"
#include "scene/trans.h"
#include "script/script.h"
#include "script/script_timer.h"
#include "script/se_entries.h"
#include "text/blog.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"

namespace {

// A right click glides the cursor onto the popup menu's first item.
constexpr int32_t SYSMENU_FIRST_ITEM = 1;
constexpr uint32_t SYSMENU_GLIDE_MS = 250;

// The wheel steps of the current run over the backlog screen: the first step
// of a run moves one line, the following ones two. A frame without wheel
// movement while the backlog screen is open ends the run (EndBlogWheelRun).
int32_t wheelRun = 0;

// Over a screen or dialog nothing of the game screen stays hovered.
void ClearGameHovers() {
    gRegion.hover = 0;
    SetMsgWndHover(0);
}

// The wheel over the backlog screen scrolls it; scrolling down past its last
// line closes it.
void WheelOnBlogView(int32_t wheel) {
    int32_t lines = wheelRun == 0 ? 1 : 2;
    if (wheel > 0) {
        ScrollBlogView(-lines);
        wheelRun++;
    } else if (wheel < 0) {
        if (!ScrollBlogView(lines)) {
            CloseBlog();
        }
        wheelRun++;
    }
}

} // namespace

void EndBlogWheelRun() {
    wheelRun = 0;
}

void OnMouseMove(int32_t x, int32_t y, int32_t wheel) {
    if (wheel == 0 && view::gBlog.screenOpen) {
        EndBlogWheelRun();
    }
    // The pointer goes by the save/load screen's sheet, which it hit-tests.
    // While a transition runs only the dialog takes it: the pages and the
    // menu leave it to the game screen.
    InputHolder holder = GetInputHolder(SAVELOAD_BY_SHEET);
    if (holder == INPUT_HOLDER_YESNO) {
        int32_t answer = HitTestYesno(x, y);
        if (answer != gYesno.answer) {
            gYesno.answer = answer;
            gYesno.redraw = 1;
        }
        ClearGameHovers();
        SetSysmenuHover(0);
        return;
    }
    if (!view::gTrans.active) {
        switch (holder) {
        case INPUT_HOLDER_SAVELOAD:
            SetSaveLoadHover(HitTestSaveLoad(x, y));
            ClearGameHovers();
            SetSysmenuHover(0);
            return;
        case INPUT_HOLDER_CFG:
            SetCfgItem(HitTestCfg(x, y));
            ClearGameHovers();
            SetSysmenuHover(0);
            return;
        case INPUT_HOLDER_BLOG:
            HoverBlogViewAt(x, y);
            WheelOnBlogView(wheel);
            ClearGameHovers();
            SetSysmenuHover(0);
            return;
        case INPUT_HOLDER_SYSMENU:
            // A fading menu leaves the pointer to the game screen.
            if (!IsSysmenuFading()) {
                SetSysmenuHover(HitTestSysmenu(x, y));
                ClearGameHovers();
                return;
            }
            break;
        case INPUT_HOLDER_YESNO:
        case INPUT_HOLDER_GAME:
            break;
        }
    }
    if (gRegion.active) {
        gRegion.hover = GetRegionAt(x, y);
    }
    if (!IsMsgOrSelActive()) {
        return;
    }
    int32_t button = HitTestMsgWndBtn(x, y);
    SetMsgWndHover(button > 0 ? button : 0);
    if (view::gSel.active) {
        HoverSelRow(x, y);
    }
    if (view::gMsg.hidden || view::gMsgWnd.fading || view::gTrans.active || view::gMsg.timed) {
        return;
    }
    if (wheel > 0 && !IsMsgSkipping()) {
        TryOpenBlog();
    } else if (wheel < 0) {
        AdvanceMsg(1);
    }
}

void OnLeftClick(WndHandle window, int32_t x, int32_t y) {
    InputHolder holder = GetInputHolder();
    switch (holder) {
    case INPUT_HOLDER_YESNO:
        if (gYesno.answer >= 0) {
            HideYesnoWnd();
        }
        return;
    case INPUT_HOLDER_SAVELOAD:
        if (!view::gTrans.active) {
            RunSaveLoadItem(window, 1);
        }
        return;
    case INPUT_HOLDER_CFG:
        ApplyCfgItem(window);
        return;
    case INPUT_HOLDER_BLOG:
        if (!view::gTrans.active) {
            ClickBlog();
        }
        return;
    case INPUT_HOLDER_SYSMENU:
    case INPUT_HOLDER_GAME:
        break;
    }
    // Under the popup menu and on the game screen a click first stops a
    // skip; only the clickable regions take the click further then.
    if (IsMsgSkipping()) {
        StopSkipping();
        if (!gRegion.active) {
            return;
        }
    }
    if (holder == INPUT_HOLDER_SYSMENU) {
        if (!IsSysmenuFading()) {
            RunSysmenuItem(window, 1);
        }
        return;
    }
    if (gRegion.active) {
        gRegion.clicked = 1;
    }

    // The message window's buttons; a refused action also ends the click.
    if (IsMsgOrSelActive() && !view::gMsg.hidden && !view::gTrans.active && !view::gMsgWnd.fading) {
        int32_t button = HitTestMsgWndBtn(x, y);
        if (button >= MSGWND_BTN_QSAVE && button <= MSGWND_BTN_HIDE) {
            switch (button) {
            case MSGWND_BTN_QSAVE:
                QuickSaveByPlayer();
                break;
            case MSGWND_BTN_QLOAD:
                QuickLoadByPlayer();
                break;
            case MSGWND_BTN_SKIP:
                if (!view::gSel.active && !view::gMsg.readSkip) {
                    StartSkipping();
                }
                break;
            case MSGWND_BTN_AUTO:
                ToggleAutoMode(view::gMsg.complete, PlatGetTime());
                break;
            case MSGWND_BTN_BLOG:
                if (!view::gMsg.timed) {
                    TryOpenBlog();
                }
                break;
            case MSGWND_BTN_VOICE:
                if (CanReplayVoice()) {
                    ReplayVoice();
                }
                break;
            default: // MSGWND_BTN_HIDE
                if (!view::gMsg.readSkip && !view::gMsg.timed) {
                    SetMsgHidden(1);
                }
                break;
            }
            return;
        }
    }

    // A click anywhere else: whatever waits for the player goes on.
    StopWaitedSe();
    if (EndShakeByPlayer()) {
        InvalidateMsgWnd();
    }
    EndScriptWaitByPlayer();
    if (view::gMsg.active && !view::gMsg.hidden && !view::gSel.active && !view::gTrans.active &&
        !view::gMsgWnd.fading) {
        AdvanceMsg(1);
    }
    if (view::gSel.active && !view::gMsg.hidden && !view::gTrans.active && !view::gSelWnd.fading) {
        int32_t item = HitTestSelRow(x, y);
        if (item >= 0) {
            ChooseSelItem(window, item);
        }
    }
    if (IsMovieWaited()) {
        SkipMovie();
    }
    if (view::gScript.brand) {
        AbortCalledScript(PlatGetTime());
    }
    if (view::gMsg.hidden) {
        SetMsgHidden(0);
    }
}

void OnRightClick() {
    switch (GetInputHolder()) {
    case INPUT_HOLDER_YESNO:
        return;
    case INPUT_HOLDER_SAVELOAD:
        if (!view::gTrans.active) {
            CloseSaveLoadScreen();
        }
        return;
    case INPUT_HOLDER_CFG:
        if (!view::gTrans.active) {
            CloseCfgScreenToGame();
        }
        return;
    case INPUT_HOLDER_BLOG:
        if (!view::gTrans.active) {
            CloseBlog();
        }
        return;
    case INPUT_HOLDER_SYSMENU:
        // During a transition the click goes on to the game screen.
        if (!view::gTrans.active) {
            CloseSysmenu();
            return;
        }
        break;
    case INPUT_HOLDER_GAME:
        break;
    }
    if (gRegion.active) {
        gRegion.clicked = -1;
    }
    if (!IsMsgOrSelActive()) {
        return;
    }
    if (IsMsgSkipping() || view::gMsgWnd.fading || view::gTrans.active || view::gMsg.timed) {
        return;
    }
    // A hidden window is only shown again, whatever the button's mode.
    if (view::gMsg.hidden) {
        SetMsgHidden(0);
        return;
    }
    if (GetRButtonMode() != 0) {
        if (!IsSysmenuOpen()) {
            int32_t x = 0;
            int32_t y = 0;
            GetSysmenuItemCentre(SYSMENU_FIRST_ITEM, &x, &y);
            StartCursorMove(x, y, SYSMENU_GLIDE_MS);
            OpenSysmenu();
        }
    } else {
        SetMsgHidden(1);
    }
}

void OnMiddleClick() {
    if (IsMiddleClickForBlog(GetInputHolder())) {
        int32_t hover = GetBlogViewHover();
        if (hover >= BLOG_ITEM_FIRST_LINE && hover < BLOG_ITEM_FIRST_LINE + BLOG_VIEW_ROWS &&
            CanReplayBlogLine(GetHoveredBlogRecord())) {
            ReplayVoice();
        }
        return;
    }
    // The message's voice replays whatever else holds the input.
    if (view::gMsg.active && CanReplayVoice()) {
        ReplayVoice();
    }
}

void OnNoButton() {
    if (gRegion.active) {
        gRegion.clicked = 0;
    }
}
