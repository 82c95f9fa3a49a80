// Instructions that build the scene: the background and sprite layers, their
// part animations, timed moves and zooms, the rule image, and the transition
// that shows the composed scene. Every layer, sprite, track and part number and every
// transition kind is checked: one outside its range is a damaged script.
#include <cstdio>

#include "scene/anm.h"
#include "scene/layer_ops.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "script/opcodes.h"
#include "script/ops.h"
#include "script/script.h"
#include "script/script_error.h"
#include "script/script_blocks.h"
#include "base/vars.h"
#include "base/errtext.h"
#include "text/msg.h"
#include "text/msgwnd.h"

namespace {

// The rule image instructions feed the rule transitions, so they live here.
constexpr uint8_t OP_RULE_MASK = 0x54;
constexpr uint8_t OP_RULE_MASK_FREE = 0x55;
// Parts run 0..PART_LAST, so the highest part, ANM_PART_COUNT - 2, names picture ANM_PART_COUNT -
// 1.
constexpr int32_t PART_LAST = ANM_PART_COUNT - 2; // part p names picture p + 1
// 背景は縮小できません。等倍で表示します: the background cannot be shrunk.
const char kBgShrinkText[] = "\x94\x77\x8C\x69\x82\xCD\x8F\x6B\x8F\xAC\x82\xC5\x82\xAB\x82\xDC"
                             "\x82\xB9\x82\xF1\x81\x42\x93\x99\x94\x7B\x82\xC5\x95\x5C\x8E\xA6"
                             "\x82\xB5\x82\xDC\x82\xB7";

// A picture name must fit the layer's name field.
void CheckName(OperandReader& r, const char* name) {
    // The limit is one below the field size, which leaves room for the terminating NUL.
    CheckNameLength(r, name, LAYER_NAME_SIZE - 1);
}

// A position operand: the constant, or the value of the variable it names.
int32_t ResolvePos(OperandReader& r, int32_t constant, uint16_t raw, int fromVar) {
    // A clear flag bit (the caller passes flags & 1 or flags & 2) returns the operand as written,
    // with its sign.
    if (!fromVar) {
        return constant;
    }
    // The raw index is the same 16 bits reread as unsigned, so an operand of -1 names variable
    // 65535; an index that fails CheckVarIndex gives position 0.
    return CheckVarIndex(r, raw) ? view::gScriptVars.v[raw] : 0;
}

// Reports a fatal script error for name, then yields OP_FAIL so each handler can return it in one
// step.
OpResult Fail(ScriptCtx& ctx, int32_t kind, const char* name) {
    ReportFatalScriptError(ctx.window, kind, name);
    return OP_FAIL;
}

// Runs after instructions that end the frame for a transition or for layer moves and zooms; a
// nonzero VAR_KEEP_MSG_WND leaves the message window up.
void HideWndUnlessKept() {
    if (view::gScriptVars.v[VAR_KEEP_MSG_WND] == 0) {
        HideMsgWnd();
    }
}

// A layer's picture failed to load: the fatal error with the file's name.
OpResult FailLoad(ScriptCtx& ctx, const SceneLoadError& error) {
    // Only SCENE_LOAD_ALLOC becomes the allocation error; any other load error kind is reported as
    // a file that could not be opened, named by error.file.
    return Fail(ctx, error.kind == SCENE_LOAD_ALLOC ? SCRIPT_ERROR_ALLOC : SCRIPT_ERROR_FILE_OPEN,
                error.file);
}

// Operands are layer, x, y, flags and picture name; flags bit 0 takes x and bit 1 takes y from the
// variable each operand indexes.
OpResult RunLoadAnm(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t layer = ReadS8(r);
    int16_t xc = ReadS16(r);
    uint16_t xr = static_cast<uint16_t>(xc);
    int16_t yc = ReadS16(r);
    uint16_t yr = static_cast<uint16_t>(yc);
    uint8_t flags = ReadU8(r);
    const char* name = ReadStr(r);
    // Range and name checks only mark the reader damaged; FinishOperands then decides, so nothing
    // is loaded for a damaged instruction.
    CheckOperandRange(r, layer, 0, LAYER_COUNT - 1, "layer");
    CheckName(r, name);
    int32_t x = ResolvePos(r, xc, xr, flags & 1);
    int32_t y = ResolvePos(r, yc, yr, flags & 2);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    SceneLoadError error;
    // The picture loads only after every operand is accepted, and a failed load is fatal with the
    // file's name.
    if (!LoadLayerAnm(layer, name, x, y, &error)) {
        return FailLoad(ctx, error);
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}

// The three track instructions: layer, track and the wait operand.
struct TrackOperands {
    // Checked against 0..LAYER_COUNT - 1.
    int32_t layer;
    // Checked against 0..ANM_TRACK_COUNT - 1.
    int32_t track;
    // Nonzero makes the instruction end the frame; OP_TRACK_END also hands it to EndAnmTrack.
    uint8_t wait;
};

int ReadTrackOperands(OperandReader& r, ScriptCtx& ctx, TrackOperands* t) {
    t->layer = ReadS8(r);
    t->track = ReadS8(r);
    t->wait = ReadU8(r);
    // One further byte follows the wait operand and carries nothing here.
    SkipTrailingByte(r);
    CheckOperandRange(r, t->layer, 0, LAYER_COUNT - 1, "layer");
    CheckOperandRange(r, t->track, 0, ANM_TRACK_COUNT - 1, "track");
    // Nonzero only when every operand is in range; the three track handlers return OP_FAIL
    // otherwise.
    return FinishOperands(r, ctx);
}

OpResult RunTrackEnd(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    TrackOperands t;
    if (!ReadTrackOperands(r, ctx, &t)) {
        return OP_FAIL;
    }
    // Unlike start and stop, ending a track also receives the wait operand.
    EndAnmTrack(t.layer, t.track, t.wait);
    // Any nonzero wait ends the frame after this instruction; zero goes on to the next instruction
    // in the same frame.
    return CompleteOp(r, ctx, t.wait != 0 ? OP_END_FRAME : OP_CONTINUE);
}

OpResult RunTrackStart(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    TrackOperands t;
    if (!ReadTrackOperands(r, ctx, &t)) {
        return OP_FAIL;
    }
    // The track is timed from ctx.now, the frame time of this instruction.
    StartAnmTrack(t.layer, t.track, ctx.now);
    return CompleteOp(r, ctx, t.wait ? OP_END_FRAME : OP_CONTINUE);
}

OpResult RunTrackStop(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    TrackOperands t;
    if (!ReadTrackOperands(r, ctx, &t)) {
        return OP_FAIL;
    }
    StopAnmTrack(t.layer, t.track);
    return CompleteOp(r, ctx, t.wait ? OP_END_FRAME : OP_CONTINUE);
}

OpResult RunPartPos(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t layer = ReadS8(r);
    int32_t part = ReadS8(r);
    uint8_t wait = ReadU8(r);
    int16_t x = ReadS16(r);
    int16_t y = ReadS16(r);
    SkipTrailingByte(r);
    CheckOperandRange(r, layer, 0, LAYER_COUNT - 1, "layer");
    // Part numbers stop at PART_LAST, one below the other part counts, because of the shift to
    // picture numbers.
    CheckOperandRange(r, part, 0, PART_LAST, "part");
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // x and y are constants here; there is no variable form for part positions.
    MoveAnmPart(layer, part, x, y);
    return CompleteOp(r, ctx, wait ? OP_END_FRAME : OP_CONTINUE);
}

OpResult RunBg(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    uint16_t xr = ReadU16(r);
    uint16_t yr = ReadU16(r);
    uint32_t partMask = ReadU32(r);
    uint8_t flags = ReadU8(r);
    const char* name = ReadStr(r);
    CheckName(r, name);
    // Same flag bits as OP_LOAD_ANM; the unsigned operand serves both as the constant and as the
    // variable index.
    int32_t x = ResolvePos(r, xr, xr, flags & 1);
    int32_t y = ResolvePos(r, yr, yr, flags & 2);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    SceneLoadError error;
    // The background has no layer number; partMask goes to the loader together with the position.
    if (!LoadBg(name, x, y, partMask, &error)) {
        return FailLoad(ctx, error);
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunSprite(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t sprite = ReadS8(r);
    int16_t xc = ReadS16(r);
    int16_t yc = ReadS16(r);
    uint32_t partMask = ReadU32(r);
    uint8_t flags = ReadU8(r);
    const char* name = ReadStr(r);
    CheckOperandRange(r, sprite, 0, SPRITE_COUNT - 1, "sprite");
    CheckName(r, name);
    // Bit 0 alone takes both positions from variables.
    int32_t x = ResolvePos(r, xc, static_cast<uint16_t>(xc), flags & 1);
    int32_t y = ResolvePos(r, yc, static_cast<uint16_t>(yc), flags & 1);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    SceneLoadError error;
    if (!LoadSprite(sprite, name, x, y, partMask, &error)) {
        return FailLoad(ctx, error);
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunBgShow(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    uint8_t shown = ReadU8(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // The flag byte is passed on as it was read.
    ShowBg(shown);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

// OP_SPRITE_SHOW and OP_SPRITE_ADD: a sprite and a flag.
OpResult RunSpriteFlag(ScriptCtx& ctx, int additive) {
    OperandReader r = BeginOperands();
    int32_t sprite = ReadS8(r);
    uint8_t on = ReadU8(r);
    SkipTrailingByte(r);
    CheckOperandRange(r, sprite, 0, SPRITE_COUNT - 1, "sprite");
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    if (additive) {
        SetSpriteAdditive(sprite, on);
    } else {
        ShowSprite(sprite, on);
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}
OpResult RunSpriteShow(ScriptCtx& ctx) {
    return RunSpriteFlag(ctx, 0);
}
OpResult RunSpriteAdd(ScriptCtx& ctx) {
    return RunSpriteFlag(ctx, 1);
}

OpResult RunTrans(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t kind = ReadS8(r);
    uint16_t ms = ReadU16(r);
    SkipTrailingByte(r);
    CheckOperandRange(r, kind, 0, TRANS_KIND_COUNT - 1, "transition kind");
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // The scene to show is prepared before the kind is settled.
    PrepareTransScene();
    // Unless gScript.brand is set, a skipping message turns any nonzero kind into a cross fade, so
    // skipping never waits on a slower effect.
    if (!gScript.brand) {
        if (kind != 0 && (view::gMsg.skip || view::gMsg.readSkip)) {
            kind = TRANS_CROSS_FADE;
        }
    }
    // A zero duration makes any nonzero kind a cut: kind 3 with 0 ms becomes TRANS_CUT, while kind
    // 0 stays as it is. This runs after the skip rule, so a skipped transition with 0 ms also ends
    // as a cut.
    if (kind != 0 && ms == 0) {
        kind = TRANS_CUT;
    }
    StartTrans(kind, ms);
    // The transition always ends the frame; the window is hidden only after the instruction is
    // completed.
    OpResult result = CompleteOp(r, ctx, OP_END_FRAME);
    HideWndUnlessKept();
    return result;
}

OpResult RunMove(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t layer = ReadS8(r);
    int16_t dx = ReadS16(r);
    int16_t dy = ReadS16(r);
    uint32_t ms = ReadU32(r);
    int16_t fade = ReadS16(r);
    SkipTrailingByte(r);
    CheckOperandRange(r, layer, 0, LAYER_COUNT - 1, "layer");
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // Only records the move with its duration and fade; StartLayerMoves, called from RunStart, is
    // what starts recorded moves.
    PrepareLayerMove(layer, dx, dy, ms, fade);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

// OP_START_MOVES, OP_START_ZOOMS and OP_START_MOVES_ZOOMS.
OpResult RunStart(ScriptCtx& ctx, int moves, int zooms) {
    OperandReader r = BeginOperands();
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    if (moves) {
        StartLayerMoves(ctx.now);
    }
    if (zooms) {
        StartLayerZooms(ctx.now);
    }
    OpResult result = CompleteOp(r, ctx, OP_END_FRAME);
    HideWndUnlessKept();
    return result;
}
OpResult RunStartMoves(ScriptCtx& ctx) {
    return RunStart(ctx, 1, 0);
}
OpResult RunStartZooms(ScriptCtx& ctx) {
    return RunStart(ctx, 0, 1);
}
OpResult RunStartMovesZooms(ScriptCtx& ctx) {
    return RunStart(ctx, 1, 1);
}

OpResult RunZoomAnim(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t layer = ReadS8(r);
    int16_t percent = ReadS16(r);
    uint32_t ms = ReadU32(r);
    SkipTrailingByte(r);
    CheckOperandRange(r, layer, 0, LAYER_COUNT - 1, "layer");
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // Recorded like a move and started by StartLayerZooms in RunStart.
    PrepareLayerZoom(layer, percent, ms);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunSpriteZoom(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t sprite = ReadS8(r);
    int16_t percent = ReadS16(r);
    SkipTrailingByte(r);
    CheckOperandRange(r, sprite, 0, SPRITE_COUNT - 1, "sprite");
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // The percentage becomes a scale: 150 gives 1.5 and 50 gives 0.5; unlike the background, a
    // sprite may shrink.
    ZoomSprite(sprite, percent * 0.01);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

// OP_SPRITE_ZOOM_CENTRE and OP_BG_ZOOM_TARGET: a screen point.
OpResult RunZoomPoint(ScriptCtx& ctx, int spriteCentre) {
    OperandReader r = BeginOperands();
    int16_t x = ReadS16(r);
    int16_t y = ReadS16(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // Zero sets the background zoom target, nonzero the sprite zoom centre.
    if (!spriteCentre) {
        SetBgZoomTarget(x, y);
    } else {
        SetSpriteZoomCentre(x, y);
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}
OpResult RunSpriteZoomCentre(ScriptCtx& ctx) {
    return RunZoomPoint(ctx, 1);
}
OpResult RunBgZoomTarget(ScriptCtx& ctx) {
    return RunZoomPoint(ctx, 0);
}

OpResult RunZoomAnchor(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int8_t mode = ReadS8(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // The mode byte is passed on without a range check.
    SetZoomAnchor(mode);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunBgZoom(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int16_t percent = ReadS16(r);
    int16_t cx = ReadS16(r);
    int16_t cy = ReadS16(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    double z = percent * 0.01;
    // 80 percent gives 0.8, which shows the box and then zooms at 1.0; 100 percent gives exactly
    // 1.0 and no box. The box is not fatal: the script goes on.
    if (z < 1.0) {
        ShowMessageBox(ctx.window, MB_OK, GetErrorText(IDS_SCRIPT_ERROR), "%s", kBgShrinkText);
        z = 1.0;
    }
    ZoomBg(z, cx, cy);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

// OP_RULE_MASK: the rule image of the rule transitions, image 1 of
// name + ".msk" (800 x 600) from CHIP.ARC; the previous one is freed first.
OpResult RunRuleMask(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    const char* name = ReadStr(r);
    CheckName(r, name);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // The name checked above is at most LAYER_NAME_SIZE - 1 bytes, so with ".msk" and the NUL it
    // needs LAYER_NAME_SIZE + 4 bytes, within the buffer.
    if (!LoadRuleMask(name)) {
        char file[LAYER_NAME_SIZE + 8];
        snprintf(file, sizeof file, "%s.msk", name);
        return Fail(ctx, SCRIPT_ERROR_FILE_OPEN, file);
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}

// OP_RULE_MASK_FREE: frees the rule image.
OpResult RunRuleMaskFree(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // Takes no operands beyond the trailing byte.
    FreeRuleMask();
    return CompleteOp(r, ctx, OP_CONTINUE);
}

} // namespace

// Registers each handler under its opcode together with the opcode's name as text.
void InstallSceneOps(OpTable& table) {
    InstallOp(table, OP_LOAD_ANM, RunLoadAnm, "OP_LOAD_ANM");
    InstallOp(table, OP_TRACK_END, RunTrackEnd, "OP_TRACK_END");
    InstallOp(table, OP_TRACK_START, RunTrackStart, "OP_TRACK_START");
    InstallOp(table, OP_BG, RunBg, "OP_BG");
    InstallOp(table, OP_BG_SHOW, RunBgShow, "OP_BG_SHOW");
    InstallOp(table, OP_SPRITE, RunSprite, "OP_SPRITE");
    InstallOp(table, OP_SPRITE_SHOW, RunSpriteShow, "OP_SPRITE_SHOW");
    InstallOp(table, OP_TRANS, RunTrans, "OP_TRANS");
    InstallOp(table, OP_MOVE, RunMove, "OP_MOVE");
    InstallOp(table, OP_START_MOVES, RunStartMoves, "OP_START_MOVES");
    InstallOp(table, OP_TRACK_STOP, RunTrackStop, "OP_TRACK_STOP");
    InstallOp(table, OP_PART_POS, RunPartPos, "OP_PART_POS");
    InstallOp(table, OP_SPRITE_ADD, RunSpriteAdd, "OP_SPRITE_ADD");
    InstallOp(table, OP_SPRITE_ZOOM, RunSpriteZoom, "OP_SPRITE_ZOOM");
    InstallOp(table, OP_SPRITE_ZOOM_CENTRE, RunSpriteZoomCentre, "OP_SPRITE_ZOOM_CENTRE");
    InstallOp(table, OP_ZOOM_ANIM, RunZoomAnim, "OP_ZOOM_ANIM");
    InstallOp(table, OP_START_ZOOMS, RunStartZooms, "OP_START_ZOOMS");
    InstallOp(table, OP_BG_ZOOM, RunBgZoom, "OP_BG_ZOOM");
    InstallOp(table, OP_ZOOM_ANCHOR, RunZoomAnchor, "OP_ZOOM_ANCHOR");
    InstallOp(table, OP_START_MOVES_ZOOMS, RunStartMovesZooms, "OP_START_MOVES_ZOOMS");
    InstallOp(table, OP_BG_ZOOM_TARGET, RunBgZoomTarget, "OP_BG_ZOOM_TARGET");
    // The two rule image opcodes come from the constants at the top of this file.
    InstallOp(table, OP_RULE_MASK, RunRuleMask, "OP_RULE_MASK");
    InstallOp(table, OP_RULE_MASK_FREE, RunRuleMaskFree, "OP_RULE_MASK_FREE");
}
