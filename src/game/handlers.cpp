#include "game/handlers.h"

#include "base/cfg.h"
#include "game/blogview.h"
#include "game/handler_actions.h"
#include "game/input_holder.h"
#include "game/region.h"
#include "game/saveload.h"
#include "game/savegame.h"
#include "game/screens.h"
#include "game/sysmenu.h"
#include "game/timers.h"
#include "game/yesno.h"
#include "game/game_blocks.h"
#include "scene/effects.h"
#include "scene/screenfx.h"
#include "scene/layers.h"
#include "scene/movie.h"
#include "scene/trans.h"
#include "script/script.h"
#include "script/script_error.h"
#include "script/script_timer.h"
#include "script/se_entries.h"
#include "sound/sndmgr.h"
#include "text/blog.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"

namespace {

// The closing fade of the full-screen pages: a 300 ms cross-fade.
constexpr uint32_t CLOSE_SCREEN_MS = 300;

constexpr int PAD_BUTTON1 = PAD_BUTTON0 + 1;
constexpr int PAD_BUTTON2 = PAD_BUTTON0 + 2;
constexpr int PAD_BUTTON3 = PAD_BUTTON0 + 3;
constexpr int PAD_BUTTON4 = PAD_BUTTON0 + 4;
constexpr int PAD_BUTTON5 = PAD_BUTTON0 + 5;
constexpr int PAD_BUTTON6 = PAD_BUTTON0 + 6;
constexpr int PAD_BUTTON7 = PAD_BUTTON0 + 7;

int32_t Bit(uint32_t bits, int bit) {
    return (bits >> bit) & 1u ? 1 : 0;
}

// Per direction: the arrow key, the pad bit and the keypad key, and the
// latch indexes of each (the timers' latch table: keys 0..3, pad 4..7,
// keypad 8..11).
struct DirKeys {
    int key;
    int padBit;
    int numpad;
};
constexpr DirKeys kDirKeys[4] = {
    {KEY_UP, PAD_UP, KEY_NUMPAD8},
    {KEY_DOWN, PAD_DOWN, KEY_NUMPAD2},
    {KEY_LEFT, PAD_LEFT, KEY_NUMPAD4},
    {KEY_RIGHT, PAD_RIGHT, KEY_NUMPAD6},
};
constexpr int32_t LATCH_KEYS = 0;
constexpr int32_t LATCH_PAD = 4;
constexpr int32_t LATCH_NUMPAD = 8;

// Yes/no dialog open (Cancel was handled before): the keys move between yes
// and no, Confirm answers.
void KeysOnYesno(const KeyFrame& in) {
    if (IsKeyPressed(in, KEY_UP) || IsKeyPressed(in, KEY_LEFT) || IsPadPressed(in, PAD_UP) ||
        IsPadPressed(in, PAD_LEFT) || IsKeyHeld(in, KEY_NUMPAD4) || IsKeyHeld(in, KEY_NUMPAD8)) {
        gYesno.answer = 0;
        gYesno.redraw = 1;
    }
    if (IsKeyPressed(in, KEY_RIGHT) || IsKeyPressed(in, KEY_DOWN) || IsPadPressed(in, PAD_DOWN) ||
        IsPadPressed(in, PAD_RIGHT) || IsKeyHeld(in, KEY_NUMPAD2) || IsKeyHeld(in, KEY_NUMPAD6)) {
        int32_t answer = gYesno.answer == -1 ? 0 : gYesno.answer == 0 ? 1 : gYesno.answer;
        if (answer != gYesno.answer) {
            gYesno.answer = answer;
            gYesno.redraw = 1;
        }
    }
    if (IsConfirm(in) && gYesno.answer >= 0) {
        HideYesnoWnd();
    }
}

void KeysOnSaveLoad(WndHandle window, const KeyFrame& in) {
    if (view::gTrans.active) {
        return;
    }
    if (IsDirRepeat(in, DIR_UP)) {
        SetSaveLoadHover(MoveSaveLoadCursorUp());
    }
    if (IsDirRepeat(in, DIR_DOWN)) {
        SetSaveLoadHover(MoveSaveLoadCursorDown());
    }
    if (IsDirRepeat(in, DIR_LEFT)) {
        SetSaveLoadHover(MoveSaveLoadCursorLeft());
    }
    if (IsDirRepeat(in, DIR_RIGHT)) {
        SetSaveLoadHover(MoveSaveLoadCursorRight());
    }
    if (IsConfirm(in)) {
        RunSaveLoadItem(window, 0);
    }
    // A load or a close by Confirm has already left the screen, and a
    // question Confirm opened takes the next frame's keys, not this Back.
    if (IsBack(in) && IsSaveLoadLoaded() && !gYesno.open) {
        CloseSaveLoadScreen();
    }
}

void KeysOnCfgScreen(WndHandle window, const KeyFrame& in) {
    if (view::gTrans.active) {
        return;
    }
    if (IsDirRepeat(in, DIR_UP)) {
        SetCfgItem(MoveCfgCursorUp());
    }
    if (IsDirRepeat(in, DIR_LEFT)) {
        SetCfgItem(MoveCfgCursorLeft());
    }
    if (IsDirRepeat(in, DIR_DOWN)) {
        SetCfgItem(MoveCfgCursorDown());
    }
    if (IsDirRepeat(in, DIR_RIGHT)) {
        SetCfgItem(MoveCfgCursorRight());
    }
    if (IsConfirm(in)) {
        ApplyCfgItem(window);
    }
    if (IsBack(in) && gCfg.open && !gYesno.open) {
        CloseCfgScreenToGame();
    }
}

void KeysOnBlogView(const KeyFrame& in) {
    if (view::gTrans.active) {
        return;
    }
    int32_t acted = 0;
    if (IsDirRepeat(in, DIR_UP)) {
        ClickBlogItem(BLOG_ITEM_LINE_UP);
        acted = 1;
    }
    if (IsDirRepeat(in, DIR_DOWN)) {
        ClickBlogItem(BLOG_ITEM_LINE_DOWN);
        acted = 1;
    }
    if (IsDirRepeat(in, DIR_LEFT) || IsKeyPressed(in, KEY_PRIOR)) {
        ClickBlogItem(BLOG_ITEM_PAGE_UP);
        acted = 1;
    }
    if (IsDirRepeat(in, DIR_RIGHT) || IsKeyPressed(in, KEY_NEXT)) {
        ClickBlogItem(BLOG_ITEM_PAGE_DOWN);
        acted = 1;
    }
    // HOME, END and the voice-line key act only when they move the view or
    // the selection.
    if (IsKeyPressed(in, KEY_HOME) && ScrollBlogViewToTop()) {
        acted = 1;
    }
    if (IsKeyPressed(in, KEY_END) && ScrollBlogViewToEnd()) {
        acted = 1;
    }
    if ((IsKeyPressed(in, KEY_TAB) || IsKeyPressed(in, KEY_NUMPAD7) ||
         IsPadPressed(in, PAD_BUTTON7)) &&
        HoverNextBlogVoiceLine()) {
        acted = 1;
    }
    if (IsConfirm(in) && GetBlogViewHover() >= BLOG_ITEM_FIRST_LINE) {
        ClickBlog(); // replays the selected line's voice
        acted = 1;
    }
    if (IsBack(in)) {
        ClickBlogItem(BLOG_ITEM_CLOSE);
        acted = 1;
    }
    if (!acted && view::gBlog.screenOpen) {
        int32_t hover = GetBlogViewHover();
        if (hover >= BLOG_ITEM_PAGE_UP && hover <= BLOG_ITEM_CLOSE) {
            ClearBlogViewButtonHover();
        }
    }
}

void KeysOnSysmenu(WndHandle window, const KeyFrame& in) {
    if (IsSysmenuFading()) {
        return;
    }
    if (IsDirRepeat(in, DIR_UP) || IsDirRepeat(in, DIR_LEFT)) {
        SetSysmenuHover(MoveSysmenuUp());
    }
    if (IsDirRepeat(in, DIR_DOWN) || IsDirRepeat(in, DIR_RIGHT)) {
        SetSysmenuHover(MoveSysmenuDown());
    }
    if (IsConfirm(in)) {
        RunSysmenuItem(window, 0);
    }
    if (IsBack(in) && IsSysmenuOpen()) {
        CloseSysmenu();
    }
}

// The region table's keys: moves between regions, confirm and cancel.
void KeysOnRegions(const KeyFrame& in) {
    if (IsDirPressed(in, DIR_UP)) {
        gRegion.hover = MoveRegionUp();
    }
    if (IsDirPressed(in, DIR_LEFT)) {
        gRegion.hover = MoveRegionLeft();
    }
    if (IsDirPressed(in, DIR_DOWN)) {
        gRegion.hover = MoveRegionDown();
    }
    if (IsDirPressed(in, DIR_RIGHT)) {
        gRegion.hover = MoveRegionRight();
    }
    int32_t cancel = IsKeyPressed(in, KEY_SPACE) || IsKeyPressed(in, KEY_NUMPAD7) ||
                     IsPadPressed(in, PAD_BUTTON1);
    if (IsConfirm(in)) {
        gRegion.clicked = 1;
    }
    if (cancel) {
        gRegion.clicked = -1;
    }
    if (!IsConfirm(in) && !cancel) {
        gRegion.clicked = 0;
    }
}

// The message window's keys while the script waits for the player.
void KeysOnMsgWnd(const KeyFrame& in, uint32_t now) {
    if (IsKeyPressed(in, KEY_LEFT) || IsPadPressed(in, PAD_LEFT) || IsKeyPressed(in, KEY_NUMPAD4)) {
        if (!view::gMsg.timed) {
            TryOpenBlog();
        }
    }
    if (IsKeyPressed(in, KEY_RIGHT) || IsPadPressed(in, PAD_RIGHT) ||
        IsKeyPressed(in, KEY_NUMPAD6)) {
        ToggleAutoMode(view::gMsg.complete, now);
    }
    if (IsKeyPressed(in, KEY_F1) || IsKeyPressed(in, KEY_NUMPAD9) ||
        IsPadPressed(in, PAD_BUTTON4)) {
        QuickSaveByPlayer();
    }
    if (IsKeyPressed(in, KEY_F2) || IsKeyPressed(in, KEY_NUMPAD0) ||
        IsPadPressed(in, PAD_BUTTON5)) {
        QuickLoadByPlayer();
    }
    if (IsKeyPressed(in, KEY_F4) || IsKeyPressed(in, KEY_NUMPAD3) ||
        IsPadPressed(in, PAD_BUTTON7)) {
        if (CanReplayVoice()) {
            ReplayVoice();
        }
    }
}

// The skip keys: a held control key (or NUMPAD5, pad button 2) skips while
// held, F3 starts a skip that lasts until it is stopped.
void KeysOnSkip(const KeyFrame& in) {
    int32_t held = IsKeyHeld(in, KEY_LCONTROL) || IsKeyHeld(in, KEY_RCONTROL) ||
                   IsKeyHeld(in, KEY_NUMPAD5) || IsPadHeld(in, PAD_BUTTON2);
    int32_t released = IsKeyReleased(in, KEY_LCONTROL) || IsKeyReleased(in, KEY_RCONTROL) ||
                       IsKeyReleased(in, KEY_NUMPAD5) || IsPadReleased(in, PAD_BUTTON2);
    int32_t pressed = IsKeyPressed(in, KEY_LCONTROL) || IsKeyPressed(in, KEY_RCONTROL) ||
                      IsKeyPressed(in, KEY_NUMPAD5) || IsPadPressed(in, PAD_BUTTON2);
    if (!view::gMsg.skip && (view::gMsg.isRead || GetSkipType() == 0)) {
        if ((held || IsKeyPressed(in, KEY_F3)) && view::gMsg.active && !view::gSel.active) {
            StartSkipping();
        }
    }
    if (released) {
        StopSkipping();
    }
    if (pressed) {
        StopAllVoices();
    }
}

// Confirm on the game screen: stops a skip, advances the message, chooses
// the highlighted choice, ends a called brand script.
void ConfirmOnGameScreen(WndHandle window, uint32_t now) {
    int32_t choose = 1;
    if (IsMsgSkipping()) {
        StopSkipping();
    } else if (view::gMsg.active && !view::gMsg.hidden && !view::gSel.active) {
        // A message revealed whole now is not gone yet: nothing is chosen.
        choose = AdvanceMsg(0);
    }
    if (choose && view::gSel.active && !view::gMsg.hidden && !view::gSelWnd.fading) {
        int32_t item = GetHighlightedSelItem();
        if (item >= 0) {
            ChooseSelItem(window, item);
        }
    }
    if (view::gScript.brand) {
        AbortCalledScript(now);
        StopWaitedSe();
        EndScriptWaitByPlayer();
    }
}

// The keys with nothing open over the game screen. Every step runs in order
// in the same frame.
void KeysOnGameScreen(WndHandle window, uint32_t now, const KeyFrame& in) {
    if (gRegion.active) {
        KeysOnRegions(in);
    }
    if (view::gSel.active) {
        if (IsDirRepeat(in, DIR_UP)) {
            HighlightPrevSelItem();
        }
        if (IsDirRepeat(in, DIR_DOWN)) {
            HighlightNextSelItem();
        }
    }
    if (view::gMsgWnd.fading) {
        return;
    }
    if ((view::gMsg.waiting || view::gSel.active) && !view::gMsg.hidden && !IsMsgSkipping() &&
        !view::gTrans.active) {
        KeysOnMsgWnd(in, now);
    }
    if ((IsKeyPressed(in, KEY_TAB) || IsKeyPressed(in, KEY_NUMPAD1) ||
         IsPadPressed(in, PAD_BUTTON6)) &&
        !IsMsgSkipping() && IsMsgOrSelActive() && !IsSysmenuFading() && !view::gTrans.active &&
        !view::gMsg.timed) {
        if (GetRButtonMode() == 0) {
            OpenSysmenu();
        } else {
            ToggleMsgHidden();
        }
    }
    if (!view::gMsg.hidden && !view::gBlog.screenOpen) {
        KeysOnSkip(in);
    }
    if ((IsKeyPressed(in, KEY_SPACE) || IsKeyPressed(in, KEY_NUMPAD7) ||
         IsPadPressed(in, PAD_BUTTON1)) &&
        !IsMsgSkipping() && IsMsgOrSelActive() && !view::gMsg.timed) {
        if (GetRButtonMode() == 0) {
            ToggleMsgHidden();
        } else if (view::gMsg.hidden) {
            SetMsgHidden(0);
        } else {
            OpenSysmenu();
        }
    }
    if (IsMovieWaited() && (IsKeyPressed(in, KEY_RETURN) || IsKeyPressed(in, KEY_LCONTROL) ||
                            IsKeyPressed(in, KEY_RCONTROL) || IsPadPressed(in, PAD_BUTTON0) ||
                            IsPadPressed(in, PAD_BUTTON2))) {
        SkipMovie();
    }
    // The backlog opened by a key of this very frame takes the keys from the
    // next frame on: Confirm does nothing under it now.
    if (IsConfirm(in) && !view::gBlog.screenOpen) {
        ConfirmOnGameScreen(window, now);
    }
}

} // namespace

int32_t IsKeyPressed(const KeyFrame& in, int bit) {
    return Bit(in.keys->pressed, bit);
}

int32_t IsKeyHeld(const KeyFrame& in, int bit) {
    return Bit(in.keys->cur, bit);
}

int32_t IsKeyReleased(const KeyFrame& in, int bit) {
    return Bit(in.keys->released, bit);
}

int32_t IsPadPressed(const KeyFrame& in, int bit) {
    return Bit(in.pad->pressed, bit);
}

int32_t IsPadHeld(const KeyFrame& in, int bit) {
    return Bit(in.pad->cur, bit);
}

int32_t IsPadReleased(const KeyFrame& in, int bit) {
    return Bit(in.pad->released, bit);
}

int32_t IsConfirm(const KeyFrame& in) {
    return IsKeyPressed(in, KEY_RETURN) || IsPadPressed(in, PAD_BUTTON0) ? 1 : 0;
}

int32_t IsCancel(const KeyFrame& in) {
    return IsKeyPressed(in, KEY_ESCAPE) || IsKeyPressed(in, KEY_NUMPAD0) ||
                   IsPadPressed(in, PAD_BUTTON3)
               ? 1
               : 0;
}

int32_t IsBack(const KeyFrame& in) {
    return IsCancel(in) || IsKeyPressed(in, KEY_SPACE) || IsPadPressed(in, PAD_BUTTON1) ? 1 : 0;
}

int32_t IsDirRepeat(const KeyFrame& in, HandlerDir dir) {
    const DirKeys& d = kDirKeys[dir];
    return (IsKeyHeld(in, d.key) && IsLatchClear(LATCH_KEYS + dir)) ||
                   (IsPadHeld(in, d.padBit) && IsLatchClear(LATCH_PAD + dir)) ||
                   (IsKeyHeld(in, d.numpad) && IsLatchClear(LATCH_NUMPAD + dir))
               ? 1
               : 0;
}

int32_t IsDirPressed(const KeyFrame& in, HandlerDir dir) {
    const DirKeys& d = kDirKeys[dir];
    return IsKeyPressed(in, d.key) || IsPadPressed(in, d.padBit) || IsKeyPressed(in, d.numpad) ? 1
                                                                                               : 0;
}

void ChooseSelItem(WndHandle window, int32_t item) {
    AddBlog(BLOG_CHOICES, item, nullptr);
    if (ExecSelAction(item, window)) {
        EndSelAfterChoice();
    }
}

void QuickSaveByPlayer() {
    if (IsSaveLocked() || view::gMsg.timed) {
        return;
    }
    // The player asked: a save that was not written is told in a box, as the
    // save screen tells it (the missing sound alone is easy to miss).
    if (!WriteQuickSave(nullptr)) {
        ShowSaveFailed();
    }
}

void QuickLoadByPlayer() {
    if (IsSaveLocked() || view::gMsg.timed || !IsSaveExist(QUICK_SAVE_SLOT, 0)) {
        return;
    }
    QuickLoad();
}

void CloseSaveLoadScreen() {
    CloseSaveLoad(CLOSE_SCREEN_MS);
    ComposeScene(0);
    StartTrans(TRANS_CROSS_FADE, CLOSE_SCREEN_MS);
}

void CloseCfgScreenToGame() {
    CloseCfgScreen(CLOSE_SCREEN_MS);
    ComposeScene(0);
    StartTrans(TRANS_CROSS_FADE, CLOSE_SCREEN_MS);
}

void OnKeyInput(WndHandle window, uint32_t now, const InputSnapshot* keys,
                const InputSnapshot* pad) {
    KeyFrame in{keys, pad};
    // Any frame in which the wheel did not move ends the backlog screen's
    // wheel run, whether or not the mouse handlers see the frame.
    if (view::gBlog.screenOpen && view::gMouseInput.wheel == 0) {
        EndBlogWheelRun();
    }
    // The keys go by the save/load screen's sheet: they move over its rows.
    switch (GetInputHolder(SAVELOAD_BY_SHEET)) {
    case INPUT_HOLDER_YESNO:
        if (IsCancel(in)) {
            gYesno.answer = 1;
            HideYesnoWnd();
            return;
        }
        KeysOnYesno(in);
        break;
    case INPUT_HOLDER_SAVELOAD:
        KeysOnSaveLoad(window, in);
        break;
    case INPUT_HOLDER_CFG:
        KeysOnCfgScreen(window, in);
        break;
    case INPUT_HOLDER_BLOG:
        KeysOnBlogView(in);
        break;
    case INPUT_HOLDER_SYSMENU:
        KeysOnSysmenu(window, in);
        break;
    case INPUT_HOLDER_GAME:
        if (view::gShake.type != 0 && view::gShake.count >= 0 && IsConfirm(in)) {
            EndShakeByPlayer();
            InvalidateMsgWnd();
        } else {
            KeysOnGameScreen(window, now, in);
        }
        break;
    }
    LatchPadButtons(keys, pad, now);
}
