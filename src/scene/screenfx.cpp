/*
 * Applies the shake and the colour flash to the finished frame, one step per call.
 * ApplyScreenEffect copies SLOT_FRAME into a temporary full-screen SLOT_TEMP. The current shake
 * kind then draws from that copy back into SLOT_FRAME and advances its phase and count. Finally
 * the flash colour is blended over the result. gShake and gFlash are saved records. The Start,
 * Stop and EndShakeByPlayer functions only set their fields, and CheckScreenEffectRecords vets
 * loaded records before ApplyJolt indexes its tables with them.
 */
#include "scene/screenfx.h"

#include "base/consts.h"
#include "gfx/blend.h"
#include "gfx/gradient.h"
#include "gfx/slots.h"
#include "gfx/wave.h"
#include "scene/weather.h"
#include "scene/scene_blocks.h"

ShakeState gShake;
const ShakeState& view::gShake = ::gShake;
FlashState gFlash;
const FlashState& view::gFlash = ::gFlash;

namespace {

// Where the jolt takes the picture from, by phase; scaled by strength + 1.
constexpr int32_t kJoltX[SHAKE_JOLT_STEPS] = {-2, -4, -1, 2, 4, 1, 2, 4, 1, -2, -4, -1};
constexpr int32_t kJoltY[SHAKE_JOLT_STEPS] = {-2, -4, -1, 2, 4, 1, -2, -4, -1, 2, 4, 1};
// A wave's amplitude grows and dies out by this much per frame.
constexpr int32_t WAVE_AMP_STEP = 8;
// A wave's phase moves this many lines per frame.
constexpr int32_t WAVE_PHASE_STEP = 4;
// The top of the 0..255 range that CheckScreenEffectRecords accepts for the flash's alpha and
// step.
constexpr int32_t FLASH_ALPHA_MAX = 255;
constexpr SlotRect kScreenRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};

void CopyScreen(int32_t dst, int32_t src) {
    BltEntry list[2] = {{dst, src, kScreenRect, kScreenRect, 0}, {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(list);
}

int32_t Max(int32_t a, int32_t b) {
    return a > b ? a : b;
}
int32_t Min(int32_t a, int32_t b) {
    return a < b ? a : b;
}

// One repetition of a counted effect is over: the count goes down and the
// effect ends at 0; a count of 0 or less runs on.
void EndRepetition() {
    if (gShake.count > 0) {
        gShake.count -= 1;
        if (gShake.count == 0) {
            gShake.type = SHAKE_OFF;
        }
    }
}

void ApplyJolt(int32_t frames) {
    int32_t i = gShake.phase;
    if (i < 0 || i >= SHAKE_JOLT_STEPS) {
        i = 0; // a phase set outside the table starts the cycle again
    }
    // This is computed in 64 bits so that param + 1 times an entry cannot overflow. Example: phase
    // 1 with param 2 gives -4 * 3 = -12 on both axes.
    int64_t k = static_cast<int64_t>(gShake.param) + 1;
    int64_t ox = kJoltX[i] * k;
    int64_t oy = kJoltY[i] * k;
    // A strength so large that nothing of the picture is left draws nothing.
    if (ox > -SCREEN_WIDTH && ox < SCREEN_WIDTH && oy > -SCREEN_HEIGHT && oy < SCREEN_HEIGHT) {
        int32_t x = static_cast<int32_t>(ox);
        int32_t y = static_cast<int32_t>(oy);
        // The source window is shifted by the offset, clipped to the screen and stretched back to
        // the full screen. Example: for x = -12 it takes columns 0 to SCREEN_WIDTH - 12.
        SlotRect src = {Max(x, 0), Max(y, 0), Min(SCREEN_WIDTH + x, SCREEN_WIDTH),
                        Min(SCREEN_HEIGHT + y, SCREEN_HEIGHT)};
        BltEntry list[2] = {{SLOT_FRAME, SLOT_TEMP, src, kScreenRect, 0},
                            {BLT_LIST_END, 0, {}, {}, 0}};
        StretchBltList(list);
    }
    // The phase advances by the frames that have elapsed. Passing the table's end restarts the
    // cycle at 0 and ends exactly one repetition, however far past the end it went.
    gShake.phase = i + frames;
    if (gShake.phase >= SHAKE_JOLT_STEPS) {
        gShake.phase = 0;
        EndRepetition();
    }
}

void ApplyWave(int32_t frames) {
    // The type is read before the amplitude update, which can switch the shake off, so the last
    // dying frame still draws in the right direction.
    int32_t type = gShake.type;
    // With count 0 the amplitude falls by 8 per frame to 0 and then the wave ends. Otherwise it
    // climbs toward param. Example: param 20, two frames per call from 0 gives amp 16 on the first
    // call and 20 (capped) on the second.
    if (gShake.count == 0) {
        gShake.amp -= WAVE_AMP_STEP * frames;
        if (gShake.amp <= 0) {
            gShake.amp = 0;
            gShake.type = SHAKE_OFF;
        }
    } else if (gShake.amp != gShake.param) {
        int64_t amp = static_cast<int64_t>(gShake.amp) + WAVE_AMP_STEP * frames;
        gShake.amp = static_cast<int32_t>(amp < gShake.param ? amp : gShake.param);
    }
    // The third argument is nonzero for a column wave.
    WaveSurface(SLOT_FRAME, SLOT_TEMP, type != SHAKE_WAVE_ROWS, gShake.amp, gShake.phase);
    // The phase stops short of overflowing on an endless wave; the picture
    // repeats every screen length, so nothing shows the wrap.
    int32_t length = type == SHAKE_WAVE_ROWS ? SCREEN_HEIGHT : SCREEN_WIDTH;
    int64_t phase = static_cast<int64_t>(gShake.phase) + WAVE_PHASE_STEP * frames;
    // A counted wave runs count screen lengths of phase. Example: count 2 on rows ends at 2 *
    // SCREEN_HEIGHT. Its count then drops to 0, and the amplitude starts dying on the next call.
    if (gShake.count > 0 && phase >= static_cast<int64_t>(gShake.count) * length) {
        gShake.count = 0;
    }
    if (phase > INT32_MAX / 2) {
        phase %= length;
    }
    gShake.phase = static_cast<int32_t>(phase);
}

void ApplyNegative(int32_t frames) {
    // Each step starts from the unchanged picture. An odd count draws it inverted, and the count
    // changes once per half. Example: count 3 gives inverted, then 2 normal, then 1 inverted, then
    // 0 and the shake ends. A count of 0 becomes -1 after its first half and alternates without
    // end.
    CopyScreen(SLOT_FRAME, SLOT_TEMP);
    if (gShake.count % 2 != 0) {
        SlotRect rect = kScreenRect;
        InvertSlotRect(SLOT_FRAME, &rect);
    }
    int64_t phase = static_cast<int64_t>(gShake.phase) + frames;
    // A phase past INT32_MAX restarts at 0 instead of overflowing.
    gShake.phase = static_cast<int32_t>(phase > INT32_MAX ? 0 : phase);
    if (gShake.phase >= SHAKE_NEGATIVE_STEPS) {
        gShake.phase = 0;
        if (gShake.count > 0) {
            EndRepetition();
        } else {
            // An endless flash alternates between inverted (-1) and normal.
            gShake.count = gShake.count == -1 ? -2 : -1;
        }
    }
}

void ApplyFlash() {
    // SLOT_TEMP, no longer needed by the shake, is filled with the colour and blended over the
    // frame at the current alpha.
    FillSlot(SLOT_TEMP, gFlash.colour);
    BlendSurface({SCREEN_WIDTH, SCREEN_HEIGHT}, {0, 0}, {0, 0}, SLOT_FRAME, SLOT_FRAME, SLOT_TEMP,
                 {0, 0}, static_cast<uint32_t>(gFlash.alpha), nullptr,
                 gFlash.additive ? BLEND_ADD : 0u);
    // StartFlash leaves the alpha falling at 0, so the first call only turns it to rising.
    // Example: step 60, peak 200 then draws 0, 0, 60, 120, 180, and then 200 (capped at peak), and
    // falls to 140, 80, 20, 0.
    if (gFlash.rising) {
        gFlash.alpha += gFlash.step;
        if (gFlash.alpha >= gFlash.peak) {
            gFlash.rising = 0;
            gFlash.alpha = gFlash.peak;
        }
    } else {
        gFlash.alpha -= gFlash.step;
        if (gFlash.alpha <= 0) {
            gFlash.rising = 1;
            gFlash.alpha = 0;
        }
    }
}

} // namespace

void StartShake(int32_t type, int32_t count, int32_t param) {
    gShake.type = type;
    gShake.count = count;
    gShake.param = param;
    gShake.phase = 0;
    // A wave therefore grows from amplitude 0 toward param.
    gShake.amp = 0;
}

void StopShake() {
    gShake.type = SHAKE_OFF;
}

int32_t EndShakeByPlayer() {
    if (gShake.type == SHAKE_OFF || gShake.count < 0) {
        return 0;
    }
    gShake.type = SHAKE_OFF;
    return 1;
}

void StartFlash(int32_t step, uint8_t peak, int32_t additive, uint32_t colour, int32_t on) {
    // This only ever sets on, never clears it: a call with on 0 still restarts a flash that is
    // already on, from alpha 0.
    if (on) {
        gFlash.on = 1;
    }
    gFlash.alpha = 0;
    gFlash.rising = 0;
    gFlash.step = step;
    gFlash.peak = peak;
    gFlash.additive = additive != 0 ? 1u : 0u;
    gFlash.colour = colour;
}

void StopFlash() {
    gFlash.on = 0;
}

int32_t IsScreenEffectRunning() {
    return gShake.type != SHAKE_OFF || gFlash.on ? 1 : 0;
}

int32_t ApplyScreenEffect(int32_t frames) {
    if (gShake.type == SHAKE_OFF && !gFlash.on) {
        return 0;
    }
    // SLOT_TEMP keeps the unchanged frame as the source that each effect draws back from. It is
    // created and freed on every call.
    CreateSlot(SLOT_TEMP, SCREEN_WIDTH, SCREEN_HEIGHT);
    CopyScreen(SLOT_TEMP, SLOT_FRAME);
    switch (gShake.type) {
    case SHAKE_JOLT:
        ApplyJolt(frames);
        break;
    case SHAKE_WAVE_ROWS:
    case SHAKE_WAVE_COLS:
        ApplyWave(frames);
        break;
    case SHAKE_NEGATIVE:
        ApplyNegative(frames);
        break;
    default:
        break;
    }
    if (gFlash.on) {
        ApplyFlash();
    }
    FreeSlot(SLOT_TEMP);
    // With weather the frame update asks for the same already.
    return gWeather.active ? 0 : 1;
}

int32_t CheckScreenEffectRecords(const ShakeState& shake, const FlashState& flash) {
    // These checks reject values that would index past kJoltX and kJoltY, or that lie outside what
    // the steps produce. The wave check allows either sign of param. Example: param 20 accepts amp
    // 0..20, and param -5 accepts -5..0.
    if (shake.type == SHAKE_JOLT && (shake.phase < 0 || shake.phase >= SHAKE_JOLT_STEPS)) {
        return 0;
    }
    if ((shake.type == SHAKE_WAVE_ROWS || shake.type == SHAKE_WAVE_COLS) &&
        (shake.amp < (shake.param < 0 ? shake.param : 0) ||
         shake.amp > (shake.param > 0 ? shake.param : 0))) {
        return 0;
    }
    if (flash.alpha < 0 || flash.alpha > FLASH_ALPHA_MAX || flash.step < 0 ||
        flash.step > FLASH_ALPHA_MAX) {
        return 0;
    }
    return 1;
}
