// Instructions for the pictures and effects on screen besides the layers:
// the shake and the flash, the overlay picture, the small screen, the
// sprite overlays and the face picture. Sprite numbers and picture names
// that must fit their records are checked: one outside its range is a
// damaged script. A window or scroll target of the small screen outside its
// picture is a notice that hides the small screen.
#include <cstdio>

#include "base/cfg.h"
#include "base/errtext.h"
#include "base/vars.h"
#include "platform/plat_clock.h"
#include "scene/overlay.h"
#include "scene/screenfx.h"
#include "script/opcodes.h"
#include "script/ops.h"
#include "script/script.h"
#include "script/script_error.h"
#include "script/script_blocks.h"
#include "text/face.h"
#include "text/msg.h"
#include "text/msgwnd.h"

namespace {

constexpr uint8_t OP_SHAKE = 0x4d;
constexpr uint8_t OP_OVERLAY_PIC = 0x53;
constexpr uint8_t OP_OVERLAY_PIC_FREE = 0x56;
constexpr uint8_t OP_OVERLAY_PIC_MOVE = 0x57;
constexpr uint8_t OP_SHAKE_OFF = 0x62;
constexpr uint8_t OP_LOAD_FACE = 0x71;
constexpr uint8_t OP_FREE_FACE = 0x72;
constexpr uint8_t OP_SMALL_SCREEN = 0x73;
constexpr uint8_t OP_SMALL_SCREEN_SHOW = 0x74;
constexpr uint8_t OP_SMALL_SCREEN_WINDOW = 0x75;
constexpr uint8_t OP_SMALL_SCREEN_MOVE = 0x76;
constexpr uint8_t OP_SMALL_SCREEN_SCROLL = 0x77;
constexpr uint8_t OP_FLASH = 0x78;
constexpr uint8_t OP_FLASH_OFF = 0x79;
constexpr uint8_t OP_SPRITE_OVERLAY = 0xb7;
constexpr uint8_t OP_SPRITE_OVERLAY_SHOW = 0xb8;

// 小画面の表示範囲が画像からはみ出しています: the small screen's window
// does not fit its picture.
const char kWindowOutsideText[] = "\x8F\xAC\x89\xE6\x96\xCA\x82\xCC\x95\x5C\x8E\xA6\x94\xCD\x88\xCD"
                                  "\x82\xAA\x89\xE6\x91\x9C\x82\xA9\x82\xE7\x82\xCD\x82\xDD\x8F\x6F"
                                  "\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7";

// A position operand: the constant, or the value of the variable it names.
int32_t ResolvePos(OperandReader& r, int16_t constant, int fromVar) {
    if (!fromVar) {
        return constant;
    }
    uint16_t index = static_cast<uint16_t>(constant);
    return CheckVarIndex(r, index) ? view::gScriptVars.v[index] : 0;
}

// A picture name must fit the record that keeps it.
void CheckName(OperandReader& r, const char* name) {
    CheckNameLength(r, name, OVERLAY_NAME_SIZE - 1);
}

OpResult Fail(ScriptCtx& ctx, const char* file) {
    ReportFatalScriptError(ctx.window, SCRIPT_ERROR_FILE_OPEN, file);
    return OP_FAIL;
}

// Ends the operands of an instruction whose last byte is a spare one.
int FinishAfterTrailingByte(OperandReader& r, ScriptCtx& ctx) {
    SkipTrailingByte(r);
    return FinishOperands(r, ctx);
}

// An instruction of no operands but its trailing byte: `act` does its work.
OpResult RunBare(ScriptCtx& ctx, void (*act)()) {
    OperandReader r = BeginOperands();
    if (!FinishAfterTrailingByte(r, ctx)) {
        return OP_FAIL;
    }
    act();
    return CompleteOp(r, ctx, OP_CONTINUE);
}

// A named picture and its position: each coordinate is a constant or, where
// its bit of `flags` (1 for x, 2 for y) is set, the variable it names.
void ReadPlacedPic(OperandReader& r, const char* name, int16_t xc, int16_t yc, uint8_t flags,
                   int32_t* x, int32_t* y) {
    CheckName(r, name);
    *x = ResolvePos(r, xc, flags & 1);
    *y = ResolvePos(r, yc, flags & 2);
}

// A sprite overlay's number must name one of them.
void CheckSprite(OperandReader& r, int32_t sprite) {
    CheckOperandRange(r, sprite, 0, SPRITE_OVERLAY_COUNT - 1, "sprite");
}

OpResult RunShake(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t type = ReadS8(r);
    int32_t count = ReadS8(r);
    int32_t param = ReadS16(r);
    if (!FinishAfterTrailingByte(r, ctx)) {
        return OP_FAIL;
    }
    if (view::gMsg.skip || view::gMsg.readSkip || GetEffectSkip()) {
        return CompleteOp(r, ctx, OP_END_FRAME);
    }
    StartShake(type, count, param);
    if (count < 1) {
        return CompleteOp(r, ctx, OP_CONTINUE);
    }
    OpResult result = CompleteOp(r, ctx, OP_END_FRAME);
    if (view::gScriptVars.v[VAR_KEEP_MSG_WND] == 0) {
        HideMsgWnd();
    }
    return result;
}

OpResult RunShakeOff(ScriptCtx& ctx) {
    return RunBare(ctx, [] {
        StopShake();
        InvalidateMsgWnd();
    });
}

OpResult RunFlash(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    uint8_t step = ReadU8(r);
    uint8_t peak = ReadU8(r);
    uint8_t additive = ReadU8(r);
    uint32_t colour = ReadU32(r);
    if (!FinishAfterTrailingByte(r, ctx)) {
        return OP_FAIL;
    }
    StartFlash(step, peak, additive, colour, GetEffectSkip() == 0);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunFlashOff(ScriptCtx& ctx) {
    return RunBare(ctx, [] {
        StopFlash();
        RedrawMsgText(1);
        InvalidateMsgBackground();
    });
}

OpResult RunOverlayPic(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    uint8_t flags = ReadU8(r);
    int16_t xc = ReadS16(r);
    int16_t yc = ReadS16(r);
    const char* name = ReadStr(r);
    int32_t x = 0;
    int32_t y = 0;
    ReadPlacedPic(r, name, xc, yc, flags, &x, &y);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    if (!LoadOverlayPic(name, x, y)) {
        // Not fatal: the box, and the script goes on without the picture.
        ReportScriptError(ctx.window, SCRIPT_ERROR_FILE_OPEN, name);
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunOverlayPicFree(ScriptCtx& ctx) {
    return RunBare(ctx, FreeOverlayPic);
}

// The three timed instructions of the overlay and the small screen: a
// position or distance and a duration.
struct PanOperands {
    int16_t x;
    int16_t y;
    uint32_t ms;
};

void ReadPan(OperandReader& r, PanOperands* p) {
    p->x = ReadS16(r);
    p->y = ReadS16(r);
    p->ms = ReadU32(r);
    SkipTrailingByte(r);
}

// The small screen's move and scroll end the frame and hide the message
// window.
OpResult EndPanFrame(OperandReader& r, ScriptCtx& ctx) {
    OpResult result = CompleteOp(r, ctx, OP_END_FRAME);
    HideMsgWnd();
    return result;
}

// The notice of a small-screen window that does not fit its picture.
void ShowWindowOutsideNotice(ScriptCtx& ctx) {
    ShowMessageBox(ctx.window, MB_OK, GetErrorText(IDS_SCRIPT_ERROR), "[%s]%s", gScript.name,
                   kWindowOutsideText);
}

OpResult RunOverlayPicMove(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    PanOperands p;
    ReadPan(r, &p);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    StartOverlayGlide(p.x, p.y, p.ms, ctx.now);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunSmallScreen(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int16_t xc = ReadS16(r);
    int16_t yc = ReadS16(r);
    uint32_t partMask = ReadU32(r);
    uint8_t flags = ReadU8(r);
    const char* name = ReadStr(r);
    int32_t x = 0;
    int32_t y = 0;
    ReadPlacedPic(r, name, xc, yc, flags, &x, &y);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    OverlayLoadError error{};
    if (!LoadSmallScreen(name, x, y, partMask, &error)) {
        return Fail(ctx, error.file);
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunSmallScreenShow(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    uint8_t shown = ReadU8(r);
    if (!FinishAfterTrailingByte(r, ctx)) {
        return OP_FAIL;
    }
    ShowSmallScreen(shown);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunSmallScreenWindow(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int16_t x = ReadS16(r);
    int16_t y = ReadS16(r);
    int16_t width = ReadS16(r);
    int16_t height = ReadS16(r);
    if (!FinishAfterTrailingByte(r, ctx)) {
        return OP_FAIL;
    }
    if (!SetSmallScreenWindow(x, y, width, height)) {
        ShowWindowOutsideNotice(ctx);
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunSmallScreenMove(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    PanOperands p;
    ReadPan(r, &p);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    StartSmallScreenMove(p.x, p.y, p.ms, PlatGetTime());
    return EndPanFrame(r, ctx);
}

// A scroll whose window would leave the picture does not start: the same
// notice as a window that does not fit, and the small screen is hidden.
OpResult RunSmallScreenScroll(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    PanOperands p;
    ReadPan(r, &p);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    if (!StartSmallScreenScroll(p.x, p.y, p.ms, PlatGetTime())) {
        ShowWindowOutsideNotice(ctx);
    }
    return EndPanFrame(r, ctx);
}

OpResult RunSpriteOverlay(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t sprite = ReadS8(r);
    int16_t x = ReadS16(r);
    int16_t y = ReadS16(r);
    const char* name = ReadStr(r);
    CheckName(r, name);
    CheckSprite(r, sprite);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    OverlayLoadError error{};
    if (!LoadSpriteOverlay(sprite, name, x, y, &error)) {
        return Fail(ctx, error.file);
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunSpriteOverlayShow(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t sprite = ReadS8(r);
    uint8_t shown = ReadU8(r);
    CheckSprite(r, sprite);
    if (!FinishAfterTrailingByte(r, ctx)) {
        return OP_FAIL;
    }
    ShowSpriteOverlay(sprite, shown);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunLoadFace(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    const char* name = ReadStr(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    if (!LoadFace(name)) {
        return Fail(ctx, name);
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunFreeFace(ScriptCtx& ctx) {
    return RunBare(ctx, FreeFace);
}

} // namespace

void InstallPicsOps(OpTable& table) {
    InstallOp(table, OP_SHAKE, RunShake, "OP_SHAKE");
    InstallOp(table, OP_SHAKE_OFF, RunShakeOff, "OP_SHAKE_OFF");
    InstallOp(table, OP_FLASH, RunFlash, "OP_FLASH");
    InstallOp(table, OP_FLASH_OFF, RunFlashOff, "OP_FLASH_OFF");
    InstallOp(table, OP_OVERLAY_PIC, RunOverlayPic, "OP_OVERLAY_PIC");
    InstallOp(table, OP_OVERLAY_PIC_FREE, RunOverlayPicFree, "OP_OVERLAY_PIC_FREE");
    InstallOp(table, OP_OVERLAY_PIC_MOVE, RunOverlayPicMove, "OP_OVERLAY_PIC_MOVE");
    InstallOp(table, OP_SMALL_SCREEN, RunSmallScreen, "OP_SMALL_SCREEN");
    InstallOp(table, OP_SMALL_SCREEN_SHOW, RunSmallScreenShow, "OP_SMALL_SCREEN_SHOW");
    InstallOp(table, OP_SMALL_SCREEN_WINDOW, RunSmallScreenWindow, "OP_SMALL_SCREEN_WINDOW");
    InstallOp(table, OP_SMALL_SCREEN_MOVE, RunSmallScreenMove, "OP_SMALL_SCREEN_MOVE");
    InstallOp(table, OP_SMALL_SCREEN_SCROLL, RunSmallScreenScroll, "OP_SMALL_SCREEN_SCROLL");
    InstallOp(table, OP_SPRITE_OVERLAY, RunSpriteOverlay, "OP_SPRITE_OVERLAY");
    InstallOp(table, OP_SPRITE_OVERLAY_SHOW, RunSpriteOverlayShow, "OP_SPRITE_OVERLAY_SHOW");
    InstallOp(table, OP_LOAD_FACE, RunLoadFace, "OP_LOAD_FACE");
    InstallOp(table, OP_FREE_FACE, RunFreeFace, "OP_FREE_FACE");
}
