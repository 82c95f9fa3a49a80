// Instructions that build the scene: the background and sprite layers, their
// part animations, timed moves and zooms, the rule image, and the transition
// that shows the composed scene. Every layer, sprite, track and part number and every
// transition kind is checked: one outside its range is a damaged script.
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "base/consts.h"
#include "gfx/loaders.h"
#include "gfx/qip.h"
#include "gfx/slots.h"
#include "scene/anm.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "script/opcodes.h"
#include "script/ops.h"
#include "script/script.h"
#include "script/script_error.h"
#include "base/vars.h"
#include "base/alloc.h"
#include "base/errtext.h"
#include "text/msg.h"
#include "text/msgwnd.h"

namespace {

// The rule image instructions feed the rule transitions, so they live here.
constexpr uint8_t OP_RULE_MASK = 0x54;
constexpr uint8_t OP_RULE_MASK_FREE = 0x55;
constexpr int32_t PART_LAST = ANM_PART_COUNT - 2; // part p names picture p + 1
// 背景は縮小できません。等倍で表示します: the background cannot be shrunk.
const char kBgShrinkText[] = "\x94\x77\x8C\x69\x82\xCD\x8F\x6B\x8F\xAC\x82\xC5\x82\xAB\x82\xDC"
                             "\x82\xB9\x82\xF1\x81\x42\x93\x99\x94\x7B\x82\xC5\x95\x5C\x8E\xA6"
                             "\x82\xB5\x82\xDC\x82\xB7";

// Marks the reader damaged unless lo <= v <= hi.
void CheckRange(OperandReader& r, int32_t v, int32_t lo, int32_t hi) {
    if (v < lo || v > hi) {
        r.damaged = 1;
    }
}

// A picture name must fit the layer's name field.
void CheckName(OperandReader& r, const char* name) {
    size_t n = 0;
    while (name[n] != '\0') {
        n++;
    }
    if (n >= static_cast<size_t>(LAYER_NAME_SIZE)) {
        r.damaged = 1;
    }
}

// A position operand: the constant, or the value of the variable it names.
int32_t ResolvePos(OperandReader& r, int32_t constant, uint16_t raw, int fromVar) {
    if (!fromVar) {
        return constant;
    }
    if (raw >= SCRIPT_VAR_COUNT) {
        r.damaged = 1;
        return 0;
    }
    return gScriptVars.v[raw];
}

OpResult Fail(ScriptCtx& ctx, int32_t kind, const char* name) {
    ReportScriptError(ctx.window, kind, name);
    QuitGame(ctx.window);
    return OP_FAIL;
}

void HideWndUnlessKept() {
    if (gScriptVars.v[VAR_KEEP_MSG_WND] == 0) {
        HideMsgWnd();
    }
}

void DropSpriteZoom(int32_t layer) {
    gLayers[layer].zoomOn = 0;
    FreeLayerZoomMask(layer);
    FreeSlot(SLOT_LAYER_ZOOM + layer);
    gLayers[layer].zoom = 1.0;
}

// Loads the layer's sprite mask from name + ".msk" (image 1) for a picture
// of picture's size: the composition reads the mask at the picture's size, so
// a mask of another size cannot be read and fails like a damaged one. 0
// after the fatal error was reported.
int LoadSpriteMask(ScriptCtx& ctx, int32_t layer, const char* name, const QipEntry& picture) {
    char file[LAYER_NAME_SIZE + 8];
    snprintf(file, sizeof file, "%s.msk", name);
    FreeLayerMask(layer);
    QipEntry entry = {};
    uint32_t bpp = 0;
    if (!ReadQipEntry(CHIP_ARCHIVE, file, 1, &entry, &bpp) || entry.width != picture.width ||
        entry.height != picture.height) {
        Fail(ctx, SCRIPT_ERROR_FILE_OPEN, file);
        return 0;
    }
    size_t size = static_cast<size_t>(entry.width) * entry.height;
    LayerRecord& rec = gLayers[layer];
    if (size == 0 || !AllocAligned8(size, &rec.mask, &rec.maskRaw)) {
        Fail(ctx, SCRIPT_ERROR_ALLOC, file);
        return 0;
    }
    if (!LoadQipImage8(file, CHIP_ARCHIVE, &entry, rec.mask, size, 1) ||
        entry.width != picture.width || entry.height != picture.height) {
        FreeLayerMask(layer);
        Fail(ctx, SCRIPT_ERROR_FILE_OPEN, file);
        return 0;
    }
    return 1;
}

OpResult RunLoadAnm(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t layer = ReadS8(r);
    int16_t xc = ReadS16(r);
    uint16_t xr = static_cast<uint16_t>(xc);
    int16_t yc = ReadS16(r);
    uint16_t yr = static_cast<uint16_t>(yc);
    uint8_t flags = ReadU8(r);
    const char* name = ReadStr(r);
    CheckRange(r, layer, 0, LAYER_COUNT - 1);
    CheckName(r, name);
    int32_t x = ResolvePos(r, xc, xr, flags & 1);
    int32_t y = ResolvePos(r, yc, yr, flags & 2);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    char file[LAYER_NAME_SIZE + 8];
    snprintf(file, sizeof file, "%s.anm", name);
    LayerRecord& rec = gLayers[layer];
    gAnms[layer].originX = x;
    gAnms[layer].originY = y;
    if (rec.anmInUse) {
        FreeAnm(layer);
        rec.anmInUse = 0;
    }
    rec.anmInUse = 1;
    gAnms[layer].state[0].steps = 0;
    if (!LoadAnm(CHIP_ARCHIVE, file, layer)) {
        return Fail(ctx, SCRIPT_ERROR_FILE_OPEN, file);
    }
    if (layer == 0) {
        rec.src = {x, y, x + SCREEN_WIDTH, y + SCREEN_HEIGHT};
        rec.dst = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
        rec.shown = 1;
    } else {
        // The animation's base picture (picture 0 of its set) gives the size.
        const QipEntry& picture = gAnms[layer].parts[0];
        if (!LoadSpriteMask(ctx, layer, gAnms[layer].base, picture)) {
            return OP_FAIL;
        }
        int32_t w = static_cast<int32_t>(picture.width);
        int32_t h = static_cast<int32_t>(picture.height);
        CreateSlot(SLOT_LAYER_COMPOSE + layer, w, h);
        rec.dst = {x, y, x + w, y + h};
        rec.src = {0, 0, w, h};
        rec.shown = 1;
        gScene.transAnmPending[layer] = 0;
    }
    rec.zoomOn = 0;
    if (layer != 0) {
        FreeLayerZoomMask(layer);
        FreeSlot(SLOT_LAYER_ZOOM + layer);
    }
    rec.zoom = 1.0;
    if (layer == 0) {
        gScene.bgZoomCentre = {SCENE_CENTRE_X, SCENE_CENTRE_Y};
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}

// The three track instructions: layer, track and the wait operand.
struct TrackOperands {
    int32_t layer;
    int32_t track;
    uint8_t wait;
};

int ReadTrackOperands(OperandReader& r, ScriptCtx& ctx, TrackOperands* t) {
    t->layer = ReadS8(r);
    t->track = ReadS8(r);
    t->wait = ReadU8(r);
    SkipTrailingByte(r);
    CheckRange(r, t->layer, 0, LAYER_COUNT - 1);
    CheckRange(r, t->track, 0, ANM_TRACK_COUNT - 1);
    return FinishOperands(r, ctx);
}

OpResult RunTrackEnd(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    TrackOperands t;
    if (!ReadTrackOperands(r, ctx, &t)) {
        return OP_FAIL;
    }
    AnmTrackState& st = gAnms[t.layer].state[t.track];
    st.stopReq = 1;
    st.wait = t.wait != 0;
    return CompleteOp(r, ctx, st.wait ? OP_END_FRAME : OP_CONTINUE);
}

OpResult RunTrackStart(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    TrackOperands t;
    if (!ReadTrackOperands(r, ctx, &t)) {
        return OP_FAIL;
    }
    StartAnmTrack(t.layer, t.track, ctx.now);
    return CompleteOp(r, ctx, t.wait ? OP_END_FRAME : OP_CONTINUE);
}

OpResult RunTrackStop(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    TrackOperands t;
    if (!ReadTrackOperands(r, ctx, &t)) {
        return OP_FAIL;
    }
    AnmTrackState& st = gAnms[t.layer].state[t.track];
    st.running = 0;
    st.done = 0;
    gAnms[t.layer].dirty = 1;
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
    CheckRange(r, layer, 0, LAYER_COUNT - 1);
    CheckRange(r, part, 0, PART_LAST);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gAnms[layer].parts[part + 1].x = static_cast<uint32_t>(static_cast<int32_t>(x));
    gAnms[layer].parts[part + 1].y = static_cast<uint32_t>(static_cast<int32_t>(y));
    gAnms[layer].dirty = 1;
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
    int32_t x = ResolvePos(r, xr, xr, flags & 1);
    int32_t y = ResolvePos(r, yr, yr, flags & 2);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    LayerRecord& bg = gLayers[0];
    int reload = 0;
    if (bg.anmInUse) {
        FreeAnm(0);
        bg.anmInUse = 0;
        reload = 1;
    }
    bg.src = {x, y, x + SCREEN_WIDTH, y + SCREEN_HEIGHT};
    bg.dst = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    if (reload || strcasecmp(name, bg.name) != 0 || partMask != bg.partMask) {
        bg.partMask = partMask;
        snprintf(bg.name, sizeof bg.name, "%s", name);
        char file[LAYER_NAME_SIZE + 8];
        snprintf(file, sizeof file, "%s.qip", name);
        if (!LoadQipComposite(LayerBaseSlot(0), partMask, CHIP_ARCHIVE, file)) {
            return Fail(ctx, SCRIPT_ERROR_FILE_OPEN, file);
        }
    }
    bg.zoom = 1.0;
    gScene.bgZoomCentre = {SCENE_CENTRE_X, SCENE_CENTRE_Y};
    gScene.bgZoomTarget = {SCENE_CENTRE_X, SCENE_CENTRE_Y};
    bg.shown = 1;
    bg.zoomOn = 0;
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
    CheckRange(r, sprite, 0, SPRITE_COUNT - 1);
    CheckName(r, name);
    // Bit 0 alone takes both positions from variables.
    int32_t x = ResolvePos(r, xc, static_cast<uint16_t>(xc), flags & 1);
    int32_t y = ResolvePos(r, yc, static_cast<uint16_t>(yc), flags & 1);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    int32_t layer = sprite + 1;
    LayerRecord& rec = gLayers[layer];
    int reload = strcasecmp(name, rec.name) != 0 || partMask != rec.partMask;
    if (rec.anmInUse) {
        FreeAnm(layer);
        rec.anmInUse = 0;
        reload = 1;
    }
    if (reload) {
        FreeLayerMask(layer);
    }
    char file[LAYER_NAME_SIZE + 8];
    snprintf(file, sizeof file, "%s.qip", name);
    QipEntry entry = {};
    uint32_t bpp = 0;
    if (!ReadQipEntry(CHIP_ARCHIVE, file, 1, &entry, &bpp)) {
        return Fail(ctx, SCRIPT_ERROR_FILE_OPEN, file);
    }
    int32_t w = static_cast<int32_t>(entry.width);
    int32_t h = static_cast<int32_t>(entry.height);
    rec.dst = {x, y, x + w, y + h};
    rec.src = {0, 0, w, h};
    if (reload) {
        rec.partMask = partMask;
        snprintf(rec.name, sizeof rec.name, "%s", name);
        if (!LoadQipComposite(LayerBaseSlot(layer), partMask, CHIP_ARCHIVE, file)) {
            return Fail(ctx, SCRIPT_ERROR_FILE_OPEN, file);
        }
        if (!LoadSpriteMask(ctx, layer, name, entry)) {
            return OP_FAIL;
        }
        CreateSlot(SLOT_LAYER_COMPOSE + layer, w, h);
    }
    rec.shown = 1;
    DropSpriteZoom(layer);
    gScene.transAnmPending[layer] = 0;
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunBgShow(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    uint8_t shown = ReadU8(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gLayers[0].shown = shown != 0;
    return CompleteOp(r, ctx, OP_CONTINUE);
}

// OP_SPRITE_SHOW and OP_SPRITE_ADD: a sprite and a flag.
OpResult RunSpriteFlag(ScriptCtx& ctx, int additive) {
    OperandReader r = BeginOperands();
    int32_t sprite = ReadS8(r);
    uint8_t on = ReadU8(r);
    SkipTrailingByte(r);
    CheckRange(r, sprite, 0, SPRITE_COUNT - 1);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    (additive ? gLayers[sprite + 1].additive : gLayers[sprite + 1].shown) = on != 0;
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
    CheckRange(r, kind, 0, TRANS_KIND_COUNT - 1);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    ComposeScene(0);
    gScene.transAnmPending[0] = 1;
    if (!gScript.brand) {
        if (kind != 0 && (gMsg.skip || gMsg.readSkip)) {
            kind = TRANS_CROSS_FADE;
        }
    }
    if (kind != 0 && ms == 0) {
        kind = TRANS_CUT;
    }
    StartTrans(kind, ms);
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
    CheckRange(r, layer, 0, LAYER_COUNT - 1);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    LayerRecord& rec = gLayers[layer];
    rec.moving = ms != 0;
    rec.dx = dx;
    rec.dy = dy;
    rec.moveMs = ms;
    rec.fade = fade;
    rec.from = layer == 0 ? rec.src : rec.dst;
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
        gScene.movesRunning = 1;
        gScene.moveStart = ctx.now;
    }
    if (zooms) {
        gScene.zoomAnimsRunning = 1;
        gScene.zoomStart = ctx.now;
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
    CheckRange(r, layer, 0, LAYER_COUNT - 1);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    LayerRecord& rec = gLayers[layer];
    rec.zoomAnim = ms != 0;
    rec.zoomFrom = rec.zoom;
    rec.zoomTo = percent * 0.01;
    rec.zoomMs = ms;
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunSpriteZoom(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t sprite = ReadS8(r);
    int16_t percent = ReadS16(r);
    SkipTrailingByte(r);
    CheckRange(r, sprite, 0, SPRITE_COUNT - 1);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    double z = percent * 0.01;
    LayerRecord& rec = gLayers[sprite + 1];
    CalcSpriteZoom(sprite, z);
    if (rec.zoomable && z != 1.0) {
        rec.zoomOn = 1;
        rec.zoomDirty = 1;
        rec.zoom = z;
    } else {
        DropSpriteZoom(sprite + 1);
    }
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
    if (!spriteCentre) {
        gScene.bgZoomTarget = {x, y};
        return CompleteOp(r, ctx, OP_CONTINUE);
    }
    gScene.spriteZoomCentre = {x, y};
    for (int32_t s = 0; s < SPRITE_COUNT; s++) {
        LayerRecord& rec = gLayers[s + 1];
        if (rec.shown && rec.zoomOn) {
            CalcSpriteZoom(s, rec.zoom);
            rec.zoomDirty = 1;
        }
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
    gScene.zoomAnchor = mode;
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
    if (z < 1.0) {
        ShowMessageBox(ctx.window, MB_OK, GetErrorText(IDS_SCRIPT_ERROR), "%s", kBgShrinkText);
        z = 1.0;
    }
    LayerRecord& bg = gLayers[0];
    CalcBgZoom(z, gScene.bgZoomCentre.x, gScene.bgZoomCentre.y);
    if (bg.zoomable && z != 1.0) {
        bg.zoom = z;
        bg.zoomOn = 1;
        bg.zoomDirty = 1;
        gScene.bgZoomCentre = {cx, cy};
    } else {
        bg.zoomOn = 0;
        bg.zoom = 1.0;
        gScene.bgZoomCentre = {SCENE_CENTRE_X, SCENE_CENTRE_Y};
    }
    gScene.bgZoomTarget = gScene.bgZoomCentre;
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
    FreeRuleMask();
    return CompleteOp(r, ctx, OP_CONTINUE);
}

} // namespace

void InstallSceneOps(OpHandler* table) {
    table[OP_LOAD_ANM] = RunLoadAnm;
    table[OP_TRACK_END] = RunTrackEnd;
    table[OP_TRACK_START] = RunTrackStart;
    table[OP_BG] = RunBg;
    table[OP_BG_SHOW] = RunBgShow;
    table[OP_SPRITE] = RunSprite;
    table[OP_SPRITE_SHOW] = RunSpriteShow;
    table[OP_TRANS] = RunTrans;
    table[OP_MOVE] = RunMove;
    table[OP_START_MOVES] = RunStartMoves;
    table[OP_TRACK_STOP] = RunTrackStop;
    table[OP_PART_POS] = RunPartPos;
    table[OP_SPRITE_ADD] = RunSpriteAdd;
    table[OP_SPRITE_ZOOM] = RunSpriteZoom;
    table[OP_SPRITE_ZOOM_CENTRE] = RunSpriteZoomCentre;
    table[OP_ZOOM_ANIM] = RunZoomAnim;
    table[OP_START_ZOOMS] = RunStartZooms;
    table[OP_BG_ZOOM] = RunBgZoom;
    table[OP_ZOOM_ANCHOR] = RunZoomAnchor;
    table[OP_START_MOVES_ZOOMS] = RunStartMovesZooms;
    table[OP_BG_ZOOM_TARGET] = RunBgZoomTarget;
    table[OP_RULE_MASK] = RunRuleMask;
    table[OP_RULE_MASK_FREE] = RunRuleMaskFree;
}
