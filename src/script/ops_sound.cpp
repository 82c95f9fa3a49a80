// Instructions of music, sound effects and voices: they call the sound
// manager's front ends with the volume and mute settings applied and follow
// the skip rules. A sound that cannot be played is a soft error: the box, and
// the script goes on.
#include "script/ops_sound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/plat_clock.h"
#include "scene/anm.h"
#include "script/opcodes.h"
#include "script/ops.h"
#include "script/script.h"
#include "script/script_error.h"
#include "script/se_entries.h"
#include "script/script_blocks.h"
#include "base/vars.h"
#include "base/cfg.h"
#include "sound/sndmgr.h"
#include "text/blog.h"
#include "text/msg.h"
#include "text/msgwnd.h"

BgmState gBgm;
const BgmState& view::gBgm = ::gBgm;

namespace {

constexpr int32_t CLASS_BGM = 0;
constexpr int32_t CLASS_SE = 1;
constexpr int32_t CLASS_VOICE_OTHER = 2; // voices of a nonzero group
constexpr int32_t CLASS_VOICE_MAIN = 3;  // voices of group 0
constexpr int32_t VOICE_CHANNEL_MAIN = 0;
constexpr int32_t VOICE2_CHANNEL_MAIN = 1;
constexpr int32_t VOICE_CHANNEL_OTHER = 2;
constexpr int32_t VOICE2_CHANNEL_OTHER = 3;
constexpr int SND_NAME_BUFFER = 256;
constexpr double SE_VOLUME_TENTH = 0.1; // an entry's volume counts in tenths
constexpr double SND_VOLUME_MAX = 1000;
constexpr uint8_t VOICE_LAYER_IS_VAR = 0x01;
constexpr uint8_t VOICE_TRACK_IS_VAR = 0x02;
constexpr int32_t NO_LIP_SYNC = -1;
constexpr const char* SND_EXT = ".ogg";

// The bytes of the entry name FormSndName forms of name, without its NUL.
size_t MeasureSndName(const char* name) {
    return strlen(name) + (strchr(name, '.') != nullptr ? 0 : strlen(SND_EXT));
}

// Reads a sound name operand into out (with ".ogg" added when it has no
// extension). The formed name must fit fit bytes with its NUL, and never more
// than the buffer; a longer one marks the script damaged.
template <size_t N> void ReadSndName(OperandReader& r, char (&out)[N], size_t fit = N) {
    const char* name = ReadStr(r);
    size_t size = fit < N ? fit : N;
    if (!r.damaged && !FormSndName(name, out, size)) {
        MarkDamaged(r, "has a sound name of %zu bytes, more than %zu with its extension",
                    MeasureSndName(name), size - 1);
    }
    if (r.damaged) {
        out[0] = '\0';
    }
}

// An SE channel operand: the script's entries are 0..4.
int8_t ReadSeChannel(OperandReader& r) {
    int8_t channel = ReadS8(r);
    CheckOperandRange(r, channel, 0, SE_ENTRY_COUNT - 1, "channel");
    return r.damaged ? 0 : channel;
}

int32_t VoiceClass(int16_t group) {
    return group != 0 ? CLASS_VOICE_OTHER : CLASS_VOICE_MAIN;
}

OpResult RunBgm(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    bool crossFade = ReadU8(r) != 0;
    uint16_t fadeMs = ReadU16(r);
    char name[SND_NAME_BUFFER];
    ReadSndName(r, name);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gScript.pc = r.pos;
    if (gBgm.playing && strcasecmp(name, gBgm.name) == 0) {
        return OP_CONTINUE; // that music plays already
    }
    gBgm.playing = 0;
    snprintf(gBgm.name, sizeof gBgm.name, "%s", name);
    if (GetMute(CLASS_BGM)) {
        gBgm.playing = 1; // wanted: unmuting starts it
    } else if (PlayBgm(view::gSndMgr, name, GetVolume(CLASS_BGM), crossFade ? 1 : 0, fadeMs)) {
        gBgm.playing = 1;
    } else {
        ReportScriptError(ctx.window, SCRIPT_ERROR_FILE_OPEN, name);
    }
    return OP_CONTINUE;
}

OpResult RunBgmStop(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    bool fade = ReadU8(r) != 0;
    uint16_t fadeMs = ReadU16(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    if (fade && fadeMs != 0) {
        FadeOutBgm(view::gSndMgr, fadeMs);
    } else {
        StopBgm(view::gSndMgr);
    }
    gBgm.playing = 0;
    return CompleteOp(r, ctx, OP_CONTINUE);
}

// A layer or track operand of the voice: a constant, or with isVar the value
// of the variable it indexes.
int32_t ReadLipSyncOperand(OperandReader& r, bool isVar) {
    if (!isVar) {
        return ReadS16(r);
    }
    return view::gScriptVars.v[ReadVarIndex(r)];
}

OpResult RunVoice(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    uint8_t flags = ReadU8(r);
    int32_t layer = ReadLipSyncOperand(r, (flags & VOICE_LAYER_IS_VAR) != 0);
    int32_t track = ReadLipSyncOperand(r, (flags & VOICE_TRACK_IS_VAR) != 0);
    int16_t group = ReadS16(r);
    char name[SND_NAME_BUFFER];
    ReadSndName(r, name);
    // A lip-sync track names a layer 0..3 and a track 0..99.
    if (layer != NO_LIP_SYNC) {
        CheckOperandRange(r, layer, 0, ANM_LAYER_COUNT - 1, "layer");
        CheckOperandRange(r, track, 0, ANM_TRACK_COUNT - 1, "track");
    }
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gScript.pc = r.pos;
    AddBlog(BLOG_VOICE, group, name); // the voice of the message that follows
    if (!IsMsgSkipping()) {
        StopAllVoices();
        int32_t cls = VoiceClass(group);
        if (!GetMute(cls)) {
            int32_t channel = group != 0 ? VOICE_CHANNEL_OTHER : VOICE_CHANNEL_MAIN;
            if (PlaySnd(view::gSndMgr, channel, name, SND_VOICE, GetVolume(cls), 0, 0, 0)) {
                gScript.voiceStarted = 1;
            } else {
                ReportScriptError(ctx.window, SCRIPT_ERROR_FILE_OPEN, name);
            }
            // The mouth moves also when the voice could not be played.
            if (layer != NO_LIP_SYNC) {
                StartAnmTrack(layer, track, PlatGetTime());
                gScript.lipSyncLayer = layer;
                gScript.lipSyncTrack = track;
                gScript.lipSyncOn = 1;
            }
        }
    }
    return OP_CONTINUE;
}

OpResult RunVoiceStop(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    StopAllVoices();
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunSe(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int8_t channel = ReadSeChannel(r);
    bool loop = ReadU8(r) != 0;
    bool wait = ReadU8(r) != 0;
    bool fadeIn = ReadU8(r) != 0;
    uint16_t fadeMs = ReadU16(r);
    int8_t volume = ReadS8(r);
    bool laughter = ReadU8(r) != 0;
    char name[SND_NAME_BUFFER];
    ReadSndName(r, name, SE_NAME_SIZE);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    SeEntry& e = gSeEntries[channel];
    e.loop = e.wait = e.inUse = 0;
    StopSnd(view::gSndMgr, channel, SND_SE);
    e.inUse = 1;
    memset(e.name, 0, sizeof e.name);
    memcpy(e.name, name, strnlen(name, sizeof e.name - 1)); // it fits: checked when read
    e.loop = loop ? 1 : 0;
    e.volume = volume;
    e.laughter = laughter ? 1 : 0;
    bool useFadeIn = fadeIn && fadeMs != 0;

    bool audible = !GetMute(CLASS_SE) && !(e.laughter && GetDisableLaugh());
    if (audible && (!IsMsgSkipping() || e.loop)) {
        if (!PlaySnd(view::gSndMgr, channel, name, SND_SE, GetSeEntryVolume(e.volume), e.loop,
                     useFadeIn ? 1 : 0, fadeMs)) {
            ReportScriptError(ctx.window, SCRIPT_ERROR_FILE_OPEN, name);
        }
    }
    gScript.pc = r.pos;
    e.wait = audible && !IsMsgSkipping() && wait ? 1 : 0;
    if (e.wait) {
        if (view::gScriptVars.v[VAR_KEEP_MSG_WND] == 0) {
            HideMsgWnd();
        }
        return OP_END_FRAME; // the gate waits for the end of the effect
    }
    return OP_CONTINUE;
}

OpResult RunSeStop(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int8_t channel = ReadSeChannel(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    StopSnd(view::gSndMgr, channel, SND_SE);
    SeEntry& e = gSeEntries[channel];
    e.loop = e.wait = e.inUse = 0;
    return CompleteOp(r, ctx, OP_CONTINUE);
}

OpResult RunVoice2(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int16_t group = ReadS16(r);
    char name[SND_NAME_BUFFER];
    ReadSndName(r, name);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gScript.pc = r.pos;
    int32_t cls = VoiceClass(group);
    if (!IsMsgSkipping() && !GetMute(cls)) {
        int32_t channel = group != 0 ? VOICE2_CHANNEL_OTHER : VOICE2_CHANNEL_MAIN;
        if (!PlaySnd(view::gSndMgr, channel, name, SND_VOICE, GetVolume(cls), 0, 0, 0)) {
            ReportScriptError(ctx.window, SCRIPT_ERROR_FILE_OPEN, name);
        }
    }
    return OP_CONTINUE;
}

OpResult RunSeVolume(ScriptCtx& ctx) {
    OperandReader r = BeginOperands();
    int8_t channel = ReadSeChannel(r);
    int8_t volume = ReadS8(r);
    SkipTrailingByte(r);
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gSeEntries[channel].volume = volume;
    if (!GetMute(CLASS_SE)) {
        SetSndVolume(view::gSndMgr, channel, SND_SE, GetSeEntryVolume(volume));
    }
    return CompleteOp(r, ctx, OP_CONTINUE);
}

} // namespace

int FormSndName(const char* name, char* out, size_t size) {
    if (MeasureSndName(name) + 1 > size) {
        return 0;
    }
    snprintf(out, size, "%s%s", name, strchr(name, '.') != nullptr ? "" : SND_EXT);
    return 1;
}

void InstallSoundOps(OpTable& table) {
    InstallOp(table, OP_BGM, RunBgm, "OP_BGM");
    InstallOp(table, OP_BGM_STOP, RunBgmStop, "OP_BGM_STOP");
    InstallOp(table, OP_VOICE, RunVoice, "OP_VOICE");
    InstallOp(table, OP_VOICE_STOP, RunVoiceStop, "OP_VOICE_STOP");
    InstallOp(table, OP_SE, RunSe, "OP_SE");
    InstallOp(table, OP_SE_STOP, RunSeStop, "OP_SE_STOP");
    InstallOp(table, OP_VOICE2, RunVoice2, "OP_VOICE2");
    InstallOp(table, OP_SE_VOLUME, RunSeVolume, "OP_SE_VOLUME");
}

int32_t GetSeEntryVolume(int32_t tenths) {
    double volume = double(GetVolume(CLASS_SE)) * tenths * SE_VOLUME_TENTH;
    return static_cast<int32_t>(std::clamp(volume, 0.0, SND_VOLUME_MAX));
}
