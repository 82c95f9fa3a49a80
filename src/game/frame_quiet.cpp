#include "game/frame_quiet.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/cfg.h"
#include "base/consts.h"
#include "base/vars.h"
#include "game/frame.h"
#include "game/game_layers.h"
#include "game/sysmenu.h"
#include "game/yesno.h"
#include "game/game_blocks.h"
#include "gfx/slots.h"
#include "gfx/surface.h"
#include "input/cursor.h"
#include "scene/effect_anim.h"
#include "scene/layers.h"
#include "scene/movie.h"
#include "scene/overlay.h"
#include "scene/screenfx.h"
#include "scene/trans.h"
#include "scene/weather.h"
#include "script/script.h"
#include "text/face.h"
#include "text/fulltext.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "platform/plat_stderr.h"

namespace {

// What the picture of a calm frame is drawn from, beside the script
// variables: two calm frames in a row with the same key draw the same
// picture. Only 32-bit fields, so that the whole record compares as bytes.
// State that changes what the layers draw (DrawGameLayers) belongs in this
// key, or in the calm test below: left out, a quiet frame keeps a stale
// picture (TESSIVON_CHECK_QUIET finds it).
struct QuietKey {
    int32_t shownScene;
    uint32_t sceneSwaps;     // the shown scene was not swapped
    uint32_t scriptSteps;    // no script instruction ran
    uint32_t drawnElsewhere; // the frame slot was not drawn outside the frame update
    int32_t clkWaitFrame;
    int32_t waiting;     // IsGameWaiting: the message window, icon and choices are left out
    int32_t keepsMsgWnd; // KeepsMsgWndWhileWaiting
    int32_t msgX;
    int32_t msgY;
    int32_t btnImages[MSGWND_BTN_COUNT];
    int32_t msgActive;
    int32_t msgComplete;
    int32_t msgHidden;
    int32_t msgSkip;
    int32_t msgReadSkip;
    int32_t msgTimed;
    int32_t msgShownBytes;
    int32_t msgWndVisible;
    int32_t faceDraw;
    int32_t overlayShown;
    int32_t overlayX;
    int32_t overlayY;
    SoftCursorCell cursor; // the soft cursor's cell, drawn over the frame image
};

// The frame update's memory of the last frame, for keeping a quiet one.
struct QuietFrame {
    uint32_t frames;                    // UpdateFrame calls so far (the check names the frame)
    int32_t quiet;                      // the last frame kept its picture
    int32_t lastCalm;                   // the last frame was calm but for an animation step
    QuietKey lastKey;                   // its key
    int16_t lastVars[SCRIPT_VAR_COUNT]; // its script variables
    uint32_t drawnElsewhere;            // RedrawGameScreen and the like so far
    int32_t check;                      // TESSIVON_CHECK_QUIET: -1 not read yet, else 0 or 1
    std::vector<uint8_t> kept;          // the check: the kept frame, rows packed
    std::vector<uint8_t> keptBack;      // the check of an icon turn: the back buffer
    int32_t iconTurn;                   // the last frame redrew only the click-wait icon
    int32_t underValid;                 // under holds what lies beneath the icon now
    SlotRect underRect;                 // where the icon stood when under was saved
    std::vector<uint8_t> under;         // SLOT_FRAME under the icon, rows packed
    BackWriteMark backMark;             // the check: the back buffer's notes before
};
QuietFrame gQuietFrame = {0, 0, 0, {}, {}, 0, -1, {}, {}, 0, 0, {}, {}, {}};

// The bytes of one row of rectangle r on surface s.
size_t RectRowBytes(const Surface* s, const SlotRect& r) {
    return static_cast<size_t>(r.right - r.left) * static_cast<size_t>(SurfaceBytesPerPixel(s));
}

// An icon turn: puts back what lies under the click-wait icon, draws its new
// picture and copies only its rectangle into the back buffer.
void DrawIconTurn() {
    Surface* frame = const_cast<Surface*>(PeekSlotSurface(SLOT_FRAME));
    const SlotRect& r = gQuietFrame.underRect;
    size_t row = RectRowBytes(frame, r);
    for (int32_t y = 0; y < r.bottom - r.top; ++y) {
        memcpy(SurfacePixelAt(frame, r.left, r.top + y), gQuietFrame.under.data() + row * y, row);
    }
    NoteSlotWrite(SLOT_FRAME, r);
    DrawClkWait();
    BltEntry list[2] = {{SLOT_BACK, SLOT_FRAME, r, r, 0}, {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(list);
    NoteBackWrittenBesideSoftCursor(); // the cursor's cell lies outside r
}

// 1 when the icon's rectangle alone can be drawn again: what lies under it
// was saved where it stands now, and nothing drawn after the frame update
// covers it (the overlay picture; the soft cursor's cell, which may stand
// anywhere else: the frame image and the back buffer keep it).
int32_t CanDrawIconAlone(const QuietKey& key) {
    SlotRect r;
    return !key.waiting && gQuietFrame.underValid && GetClkWaitRect(&r) &&
           memcmp(&r, &gQuietFrame.underRect, sizeof r) == 0 && IsSoftCursorClearOf(r) &&
           !key.overlayShown;
}

// 1 when nothing runs that draws a changing picture, leaving out the layer
// animations' step and the message window: no transition, movie, move, zoom,
// pan, weather, effect instance, screen effect, choice list, full-text page,
// menu or dialog, overlay glide, and the face window would only be drawn
// again as it is. A wait instruction or a sound wait holding the script
// leaves the frame calm (time passing changes nothing drawn), except where
// the window it keeps over the scene would not be drawn again as it is.
int32_t IsCalmBesideAnmsAndMsg(const SceneStep& step) {
    if (step.transAtStart || view::gTrans.active || step.panAtStart || step.movesAtStart ||
        step.zoomAtStart || view::gScene.movesRunning || view::gScene.zoomAnimsRunning ||
        view::gSmallScreen.moving || view::gSmallScreen.scrolling ||
        view::gMovie.mode != MOVIE_MODE_OFF) {
        return 0;
    }
    if (view::gWeather.active || AnyEffectRunning(view::gEffectSet) || IsScreenEffectRunning()) {
        return 0;
    }
    // A waiting frame that keeps the message window draws it again each
    // frame: the same picture only for a message wholly shown, dismissed or
    // not (the drawing would otherwise build the window from the frame or
    // step the typewriter).
    if (IsGameWaiting() && KeepsMsgWndWhileWaiting() &&
        !(view::gMsg.complete && view::gMsg.shownBytes != 0 && !view::gMsg.redraw)) {
        return 0;
    }
    if (view::gSel.active || view::gSelWnd.fading || view::gFullText.on || GetFaceWndDraw() == 2) {
        return 0;
    }
    if (IsSysmenuOpen() || gSysmenu.fading || IsYesnoShown() || !IsOverlayPicSettled()) {
        return 0;
    }
    return 1;
}

// 1 when nothing runs that draws a changing picture (IsCalmBesideAnmsAndMsg),
// no animation step changed the scene, and the message window would only be
// drawn again as it is (no fade, reveal, rebuild or re-blend pending).
int32_t IsFrameCalm(const SceneStep& step) {
    return step.anmMask == 0 && IsCalmBesideAnmsAndMsg(step) && IsMsgWndSettled();
}

// 1 when the only change of the frame is an animation step: the frame is
// drawn in full from the scene with the step, and the message window's
// rebuild that the new scene asks for is carried out by that drawing.
int32_t IsOnlyAnAnmStep(const SceneStep& step) {
    return step.anmMask != 0 && IsCalmBesideAnmsAndMsg(step) && IsMsgWndSettledBesideRebuild();
}

void ReadQuietKey(QuietKey* key) {
    memset(key, 0, sizeof *key);
    key->shownScene = view::gScene.shownScene;
    key->sceneSwaps = GetSceneSwapCount();
    key->scriptSteps = GetScriptStepCount();
    key->drawnElsewhere = gQuietFrame.drawnElsewhere;
    key->waiting = IsGameWaiting();
    // The icon is not drawn while the game waits (its clock runs on).
    key->clkWaitFrame = key->waiting ? -1 : view::gClkWaitFrame;
    key->keepsMsgWnd = KeepsMsgWndWhileWaiting();
    CfgPoint pos;
    GetMsgPos(&pos);
    key->msgX = pos.x;
    key->msgY = pos.y;
    GetMsgWndBtnImages(key->btnImages);
    key->msgActive = view::gMsg.active;
    key->msgComplete = view::gMsg.complete;
    key->msgHidden = view::gMsg.hidden;
    key->msgSkip = view::gMsg.skip;
    key->msgReadSkip = view::gMsg.readSkip;
    key->msgTimed = view::gMsg.timed;
    key->msgShownBytes = view::gMsg.shownBytes;
    key->msgWndVisible = view::gMsgWnd.visible;
    key->faceDraw = GetFaceWndDraw();
    key->overlayShown = static_cast<int32_t>(view::gOverlayPic.shown);
    key->overlayX = view::gOverlayPic.x;
    key->overlayY = view::gOverlayPic.y;
    key->cursor = GetSoftCursorCell();
}

// The rows of a surface, packed, into out.
void PackRows(const Surface* s, std::vector<uint8_t>* out) {
    size_t row = static_cast<size_t>(s->width) * static_cast<size_t>(s->format.bpp / 8);
    out->resize(row * static_cast<size_t>(s->height));
    for (int32_t y = 0; y < s->height; ++y) {
        memcpy(out->data() + row * y, s->pixels + static_cast<size_t>(y) * s->pitch, row);
    }
}

// The first row where surface s differs from the packed rows, or -1.
int32_t FindChangedRow(const Surface* s, const std::vector<uint8_t>& rows) {
    size_t row = static_cast<size_t>(s->width) * static_cast<size_t>(s->format.bpp / 8);
    if (rows.size() != row * static_cast<size_t>(s->height)) {
        return 0;
    }
    for (int32_t y = 0; y < s->height; ++y) {
        if (memcmp(rows.data() + row * y, s->pixels + static_cast<size_t>(y) * s->pitch, row) !=
            0) {
            return y;
        }
    }
    return -1;
}

// The check found a frame that the short way drew otherwise than the full
// update: names the frame, what it did, the image and the first row that
// differ, and aborts.
[[noreturn]] void FailCheck(const char* did, const char* what, int32_t row) {
    PlatPrintErr("tessivon: TESSIVON_CHECK_QUIET: frame %u %s, but the full update draws %s "
                 "differently (first at row %d)\n",
                 static_cast<unsigned>(gQuietFrame.frames), did, what, static_cast<int>(row));
    abort();
}

// The rows packed by PackRows back into surface s; nothing when they do not
// fit it.
void UnpackRows(Surface* s, const std::vector<uint8_t>& rows) {
    size_t row = static_cast<size_t>(s->width) * static_cast<size_t>(s->format.bpp / 8);
    if (rows.size() != row * static_cast<size_t>(s->height)) {
        return;
    }
    for (int32_t y = 0; y < s->height; ++y) {
        memcpy(s->pixels + static_cast<size_t>(y) * s->pitch, rows.data() + row * y, row);
    }
}

} // namespace

// Keeps what SLOT_FRAME holds where the click-wait icon is about to be
// drawn, so that a frame that differs only in the icon's picture can put it
// back and draw the icon alone (the icon is the last thing drawn there).
void SaveUnderClkWait() {
    gQuietFrame.underValid = 0;
    SlotRect r;
    const Surface* frame = PeekSlotSurface(SLOT_FRAME);
    if (frame == nullptr || !GetClkWaitRect(&r) || r.left < 0 || r.top < 0 ||
        r.right > frame->width || r.bottom > frame->height) {
        return;
    }
    size_t row = RectRowBytes(frame, r);
    gQuietFrame.under.resize(row * static_cast<size_t>(r.bottom - r.top));
    for (int32_t y = 0; y < r.bottom - r.top; ++y) {
        memcpy(gQuietFrame.under.data() + row * y, SurfacePixelAt(frame, r.left, r.top + y), row);
    }
    gQuietFrame.underRect = r;
    gQuietFrame.underValid = 1;
}

// Decides, after the scene step, whether this frame would draw exactly the
// picture already in SLOT_FRAME and the back buffer: calm now and at the
// last frame, with the same key and script variables, and the back buffer
// presented and not written since (FRAME_QUIET); or the same except for the
// click-wait icon's picture, where the icon can be drawn alone (FRAME_ICON).
// Remembers this frame for the next; *onlyAnmStep says whether its only
// change is an animation step (IsOnlyAnAnmStep).
FrameKind DecideQuietFrame(const SceneStep& step, int32_t* onlyAnmStep) {
    int32_t calm = IsFrameCalm(step);
    QuietKey key;
    ReadQuietKey(&key);
    QuietKey sameIcon = key;
    sameIcon.clkWaitFrame = gQuietFrame.lastKey.clkWaitFrame;
    int32_t kept =
        calm && gQuietFrame.lastCalm && memcmp(&sameIcon, &gQuietFrame.lastKey, sizeof key) == 0 &&
        memcmp(view::gScriptVars.v, gQuietFrame.lastVars, sizeof gQuietFrame.lastVars) == 0 &&
        IsBackBufferPresented();
    FrameKind kind = FRAME_FULL;
    if (kept && key.clkWaitFrame == gQuietFrame.lastKey.clkWaitFrame) {
        kind = FRAME_QUIET;
    } else if (kept && CanDrawIconAlone(key)) {
        kind = FRAME_ICON;
    }
    gQuietFrame.lastCalm = calm;
    *onlyAnmStep = IsOnlyAnAnmStep(step);
    gQuietFrame.lastKey = key;
    memcpy(gQuietFrame.lastVars, view::gScriptVars.v, sizeof gQuietFrame.lastVars);
    if (kind == FRAME_FULL) {
        // Saved again where this frame draws the icon. The menu and movie
        // frames leave it as it is: they end the calm, so the frame after
        // them is drawn in full.
        gQuietFrame.underValid = 0;
    }
    return kind;
}

// A quiet frame keeps its picture: of everything the drawing would do, only
// the message typewriter's frame count moves on (the calm frame's other
// draws advance nothing), and only where the message window would be drawn:
// not while the game waits, unless the window is kept over the scene.
void KeepQuietFrame(int32_t n) {
    if (!IsGameWaiting() || KeepsMsgWndWhileWaiting()) {
        CountMsgFrames(n);
    }
    gQuietFrame.quiet = 1;
    gQuietFrame.iconTurn = 0;
}

// An icon turn advances what a quiet frame advances and draws the icon alone.
void TurnIconOnly(int32_t n) {
    CountMsgFrames(n);
    DrawIconTurn();
    gQuietFrame.quiet = 0;
    gQuietFrame.iconTurn = 1;
}

int32_t IsQuietCheckOn() {
    if (gQuietFrame.check < 0) {
        const char* v = getenv("TESSIVON_CHECK_QUIET");
        gQuietFrame.check = v != nullptr && v[0] != 0 && strcmp(v, "0") != 0 ? 1 : 0;
    }
    return gQuietFrame.check;
}

void RereadQuietCheck() {
    gQuietFrame.check = -1;
}

// The check: keeps a copy of the frame a quiet frame would have kept, before
// the full update draws it again.
void KeepFrameForCheck() {
    const Surface* frame = PeekSlotSurface(SLOT_FRAME);
    if (frame != nullptr) {
        PackRows(frame, &gQuietFrame.kept);
    }
    gQuietFrame.backMark = SaveBackWrites();
}

// The check of an icon turn, before the full update: keeps the frame slot
// and the back buffer as the last frame left them.
void KeepImagesForCheck() {
    KeepFrameForCheck();
    const Surface* back = PeekBackBuffer();
    if (back != nullptr) {
        PackRows(back, &gQuietFrame.keptBack);
    }
}

// The check after the full update of an icon turn. What both images must
// show is the full picture with the soft cursor's cell over it (the cursor
// is drawn after the update). The images are put back as the last frame
// left them and the icon is drawn alone, as without the check, so that the
// frames after go on from what the icon alone gave; then both are compared
// with the full picture, and a difference names the frame and aborts.
void CheckIconTurn() {
    Surface* frame = GetSlotSurface(SLOT_FRAME);
    Surface* back = GetSlotSurface(SLOT_BACK);
    if (frame == nullptr || back == nullptr) {
        return;
    }
    RedrawSoftCursorOnFrame();
    std::vector<uint8_t> full;
    PackRows(frame, &full);
    UnpackRows(frame, gQuietFrame.kept);
    UnpackRows(back, gQuietFrame.keptBack);
    DrawIconTurn();
    int32_t row = FindChangedRow(frame, full);
    const char* what = "the frame slot";
    if (row < 0) {
        row = FindChangedRow(back, full);
        what = "the back buffer";
    }
    if (row >= 0) {
        FailCheck("drew only the click-wait icon", what, row);
    }
}

// The check after the full update of a quiet frame: the frame drawn again
// must equal the kept one, and the back buffer (not copied on a quiet frame)
// must hold it too; otherwise the frame is named and the program aborts.
void CheckKeptFrame() {
    const Surface* frame = PeekSlotSurface(SLOT_FRAME);
    const Surface* back = PeekBackBuffer();
    if (frame == nullptr) {
        return;
    }
    // The kept frame holds the soft cursor's cell, drawn after the last
    // update (the same cell, as the key says).
    if (gQuietFrame.lastKey.cursor.drawn) {
        RedrawSoftCursorOnFrame();
    }
    int32_t row = FindChangedRow(frame, gQuietFrame.kept);
    const char* what = "the frame slot";
    if (row < 0 && back != nullptr) {
        PackRows(frame, &gQuietFrame.kept);
        row = FindChangedRow(back, gQuietFrame.kept);
        what = "the back buffer";
    }
    if (row >= 0) {
        FailCheck("was kept as quiet", what, row);
    }
    // The back buffer holds the kept picture again: it counts as not written
    // since its present, as without the check.
    RestoreBackWrites(gQuietFrame.backMark);
}

void CountQuietFrame() {
    ++gQuietFrame.frames;
}

void BreakQuietCalm() {
    gQuietFrame.lastCalm = 0;
}

void FinishQuietFrame(FrameKind kind, int32_t onlyAnmStep) {
    gQuietFrame.quiet = kind == FRAME_QUIET;
    gQuietFrame.iconTurn = kind == FRAME_ICON;
    // A frame whose only change was an animation step drew the step into
    // the scene it shows and the message window over it: the next calm
    // frame with the same key draws this picture again.
    if (onlyAnmStep && IsMsgWndSettled()) {
        gQuietFrame.lastCalm = 1;
    }
}

int32_t WasFrameQuiet() {
    return gQuietFrame.quiet;
}

int32_t WasFrameIconTurn() {
    return gQuietFrame.iconTurn;
}

void NoteFrameDrawnElsewhere() {
    ++gQuietFrame.drawnElsewhere;
}
