// Instructions of the weather, its clip bit mask, the effect animations and
// the clickable-region tables. A weather density outside its range (it picks
// the spawn intervals and fill counts), a name that does not fit where it is
// kept, and a variable index outside the variables are damaged scripts; any
// weather kind is kept (one without particles draws nothing). A clip bit
// mask that does not load is a soft error, an effect animation or region
// table that does not load a fatal one.
#include <cstdio>

#include "base/errtext.h"
#include "base/vars.h"
#include "scene/effect_anim.h"
#include "scene/weather.h"
#include "script/hooks.h"
#include "script/opcodes.h"
#include "script/ops.h"
#include "script/script.h"
#include "script/script_error.h"
#include "script/script_blocks.h"

namespace {

constexpr uint8_t OP_WEATHER = 0x4e;
constexpr uint8_t OP_REGION_TABLE = 0x50;
constexpr uint8_t OP_REGION_READ = 0x51;
constexpr uint8_t OP_REGION_FREE = 0x52;
constexpr uint8_t OP_LOAD_FIL = 0x59;
constexpr uint8_t OP_FREE_FIL = 0x60;
constexpr uint8_t OP_EFFECT_LOAD = 0xb2;
constexpr uint8_t OP_EFFECT_UNLOAD = 0xb3;
constexpr uint8_t OP_EFFECT_START = 0xb4;
constexpr uint8_t OP_EFFECT_STOP = 0xb5;

// Example: a 9-byte name makes "ABCDEFGHI.tbl", 13 bytes, and a 10-byte name is rejected.
constexpr int32_t kRegionNameMax = 13 - 4; // the table's file name holds name + ".tbl"

// The fatal path, used when an effect animation or region table does not load: the box, then
// OP_FAIL so RunScript returns 0.
OpResult Fail(ScriptCtx& ctx, const char* name) {
    ReportFatalScriptError(ctx.window, SCRIPT_ERROR_FILE_OPEN, name);
    return OP_FAIL;
}

// Four bytes: kind, density, fill and a spare byte. Density is read signed, so a byte of 0xff is
// -1 and falls outside 0..WEATHER_DENSITY_MAX. Kind is passed on unchecked.
OpResult RunWeather(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t kind = ReadS8(r);
    int32_t density = ReadS8(r);
    uint8_t fill = ReadU8(r);
    SkipTrailingByte(r);
    CheckOperandRange(r, density, 0, WEATHER_DENSITY_MAX, "weather density");
    // The weather changes only after every operand checked out. CompleteOp repeats the check,
    // which then passes, and moves pc.
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    SetWeather(kind, density, fill);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunLoadFil(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    const char* name = ReadStr(r);
    // Leaves room for the NUL in a WEATHER_NAME_SIZE record.
    CheckNameLength(r, name, WEATHER_NAME_SIZE - 1);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // A clip bit mask that does not load only shows the box; pc still advances and the script goes
    // on.
    if (!LoadFil(CHIP_ARCHIVE, name)) {
        ReportScriptError(ctx.window, SCRIPT_ERROR_FILE_OPEN, name);
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunFreeFil(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    FreeFil();
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunEffectLoad(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t slot = ReadS8(r);
    // The signed mode byte is cast to 32 bits, so 0xff reaches LoadEffectSlot as 0xffffffff.
    int32_t mode = ReadS8(r);
    const char* name = ReadStr(r);
    CheckNameLength(r, name, EFFECT_NAME_MAX);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // Without an effect set the load is skipped and the script goes on. A failed load unloads the
    // slot before the fatal report.
    if (view::gEffectSet != nullptr &&
        !LoadEffectSlot(view::gEffectSet, slot, name, static_cast<uint32_t>(mode))) {
        UnloadEffectSlot(view::gEffectSet, slot);
        return Fail(ctx, name);
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunEffectUnload(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t slot = ReadS8(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    UnloadEffectSlot(view::gEffectSet, slot);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunEffectStart(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t slot = ReadS8(r);
    int32_t instance = ReadS8(r);
    // Any nonzero byte means looping, passed as 1.
    uint8_t loop = ReadU8(r);
    // Read unsigned, so coordinates run 0..65535 and are never negative.
    int32_t x = ReadU16(r);
    int32_t y = ReadU16(r);
    uint32_t ms = ReadU32(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // The operands come slot first, but StartEffect takes the instance before the slot.
    StartEffect(view::gEffectSet, instance, slot, loop != 0 ? 1 : 0, x, y, ms);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunEffectStop(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int32_t instance = ReadS8(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    StopEffect(view::gEffectSet, instance);
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunRegionTable(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    const char* name = ReadStr(r);
    CheckNameLength(r, name, kRegionNameMax);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // Large enough for the longest accepted name, ".tbl" and the NUL.
    char file[32];
    snprintf(file, sizeof file, "%s.tbl", name);
    if (!gScriptHooks.loadRegionTbl(file)) {
        return Fail(ctx, file);
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunRegionRead(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    // Both indices are checked before either variable is written, so a damaged script changes
    // neither.
    int16_t clickedVar = ReadVarIndex(r);
    int16_t hoverVar = ReadVarIndex(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    // Both values default to 0 before the hook fills them.
    int16_t clicked = 0;
    int16_t hover = 0;
    gScriptHooks.readRegion(&clicked, &hover);
    SetScriptVar(clickedVar, clicked);
    SetScriptVar(hoverVar, hover);
    // Ends the frame after storing the region results.
    return CompleteOp(r, ctx, OP_END_FRAME);
}

OpResult RunRegionFree(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    // The byte is ignored, but it must still lie inside the script.
    ReadU8(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gScriptHooks.freeRegionTbl();
    return CompleteOp(r, ctx, OP_CONTINUE);
}

} // namespace

void InstallEffectOps(OpTable& table) {
    // The names given here are the ones the damaged script's line shows for these opcodes.
    InstallOp(table, OP_WEATHER, RunWeather, "OP_WEATHER");
    InstallOp(table, OP_LOAD_FIL, RunLoadFil, "OP_LOAD_FIL");
    InstallOp(table, OP_FREE_FIL, RunFreeFil, "OP_FREE_FIL");
    InstallOp(table, OP_EFFECT_LOAD, RunEffectLoad, "OP_EFFECT_LOAD");
    InstallOp(table, OP_EFFECT_UNLOAD, RunEffectUnload, "OP_EFFECT_UNLOAD");
    InstallOp(table, OP_EFFECT_START, RunEffectStart, "OP_EFFECT_START");
    InstallOp(table, OP_EFFECT_STOP, RunEffectStop, "OP_EFFECT_STOP");
    InstallOp(table, OP_REGION_TABLE, RunRegionTable, "OP_REGION_TABLE");
    InstallOp(table, OP_REGION_READ, RunRegionRead, "OP_REGION_READ");
    InstallOp(table, OP_REGION_FREE, RunRegionFree, "OP_REGION_FREE");
}
