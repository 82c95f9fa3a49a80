/*
 * Replaces the shown scene by the back scene over a set time, one step per frame. StartTrans fills
 * gTrans; each UpdateTrans call scales the elapsed part of the duration to the kind's step count,
 * then either draws that step into SLOT_FRAME through DrawTransStep or ends the transition, which
 * frees the kind's work slots and swaps the scenes. Rule kinds read gRuleMask, loaded by
 * LoadRuleMask, directly or through gRuleAlpha, which MakeRuleAlpha rebuilds on each step. Work
 * slots are created on every drawn step and freed only by EndTrans, by kind. After the step, the
 * sprite layers are animated and their kept animations are drawn over the picture.
 */
#include "scene/trans.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/consts.h"
#include "gfx/blend.h"
#include "gfx/loaders.h"
#include "gfx/rotate.h"
#include "gfx/slots.h"
#include "gfx/wave.h"
#include "platform/plat_clock.h"
#include "scene/anm.h"
#include "scene/hooks.h"
#include "scene/layers.h"
#include "scene/trans_kernels.h"
#include "scene/scene_blocks.h"
#include "base/vars.h"
#include "base/cfg.h"
#include "base/errtext.h"

TransState gTrans;
// Each view reference is bound to its global, so other modules read the live value but cannot
// assign through it.
const TransState& view::gTrans = ::gTrans;
RuleMask gRuleMask;
const RuleMask& view::gRuleMask = ::gRuleMask;
uint8_t* gRuleAlpha;
uint8_t* const& view::gRuleAlpha = ::gRuleAlpha;

namespace {

int32_t IsMsgSkipping() {
    return gSceneHooks.isMsgSkipping();
}

// One byte per screen pixel: the size of both the rule image and the alpha map.
constexpr size_t RULE_BYTES = size_t(SCREEN_WIDTH) * SCREEN_HEIGHT;
constexpr uint32_t TRAIL_ALPHA = 176;      // weight of the previous push picture
constexpr int32_t TRANS_KERNEL_KINDS = 20; // kinds 1..20 call a kernel of their own
constexpr int32_t TURN_STEPS = 360;        // kinds 38..41: degrees

// Steps of each kind.
constexpr int32_t kTransSteps[TRANS_KIND_COUNT] = {
    0,   16,  16,  16,  16,  32,  40,  300, 16,  16,  128, 52,  52,  64,  64,  120,
    400, 600, 600, 800, 800, 18,  32,  255, 255, 255, 255, 511, 600, 600, 800, 800,
    90,  90,  32,  32,  600, 800, 360, 360, 360, 360, 511, 255, 511, 511};

// Kinds whose last step is S - 1 (the end test is p >= S).
int EndsBeforeLastStep(int32_t kind) {
    // For example, kind 1 has S = 16, so it draws steps 0..15 and ends at 16. Kind 25 has S = 255,
    // so it still draws p = 255 (full alpha) and ends at 256.
    return (kind >= 1 && kind <= 20) || (kind >= 28 && kind <= 31);
}

void CopySlot(int32_t dst, int32_t src) {
    // A single full-screen entry with flags 0, so no colour key is used, closed by the
    // BLT_LIST_END entry that BltList stops at.
    BltEntry list[2] = {
        {dst, src, {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, 0},
        {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(list);
}

// A cross-fade of the whole screen: B over A with a constant alpha.
void CrossFade(int32_t dst, int32_t a, int32_t b, uint32_t alpha, uint32_t flags) {
    BlendSurface({SCREEN_WIDTH, SCREEN_HEIGHT}, {0, 0}, {0, 0}, dst, a, b, {0, 0}, alpha, nullptr,
                 flags);
}

void BlendRuleAlpha(int32_t oldScene, int32_t newScene, uint32_t flags) {
    // Without an allocated map nothing is blended, and SLOT_FRAME keeps whatever it held.
    if (gRuleAlpha == nullptr) {
        return;
    }
    MaskPlane plane = {gRuleAlpha, SCREEN_WIDTH, SCREEN_HEIGHT};
    // The constant alpha is 0 here because BLEND_MASK makes each pixel take its weight from the
    // plane.
    BlendSurface({SCREEN_WIDTH, SCREEN_HEIGHT}, {0, 0}, {0, 0}, SLOT_FRAME, oldScene, newScene,
                 {0, 0}, 0, &plane, flags);
}

using TransKernel = int (*)(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);

// The kernels of kinds 1..20.
constexpr TransKernel kTransKernels[TRANS_KERNEL_KINDS + 1] = {
    nullptr,          DrawBlindsDown,       DrawBlindsUp,      DrawBlindsRight,  DrawBlindsLeft,
    DrawZoomOutNew,   DrawGrowSquares,      DrawInterlaceRows, DrawDither,       DrawSlantBlinds,
    DrawPinwheel,     DrawCascadeDown,      DrawCascadeUp,     DrawCascadeRight, DrawCascadeLeft,
    DrawCheckerFill,  DrawInterlaceColumns, DrawSoftSweepDown, DrawSoftSweepUp,  DrawSoftSweepRight,
    DrawSoftSweepLeft};

// The rule image as the kernels read it; NULL when none is loaded.
const RulePlane* GetRulePlane(RulePlane* plane) {
    // Kernels receive NULL when no rule image is loaded.
    if (!gRuleMask.loaded || gRuleMask.bytes == nullptr) {
        return nullptr;
    }
    *plane = {gRuleMask.bytes, SCREEN_WIDTH, SCREEN_HEIGHT};
    return plane;
}

// Kinds 28..31: the push picture leaves a fading trail of the previous
// picture, and the old scene fades out over everything. The previous picture
// is kept in a slot of the transition's own, so that nothing else drawing
// through the shared work slots in between can put a foreign picture there.
void DrawPushTrail(int32_t oldScene, int progressWasZero) {
    // On the first step the trail slot has just been created and holds no previous picture, so it
    // is not blended in.
    if (!progressWasZero) {
        CrossFade(SLOT_FRAME, SLOT_FRAME, SLOT_TRANS_TRAIL, TRAIL_ALPHA, 0);
    }
    // The elapsed fraction is scaled to 0..255. For example, half the duration gives a = 127, so
    // the old scene keeps weight 128. The cap keeps 255 - a from wrapping as an unsigned value
    // once the elapsed time passes the duration.
    int32_t a = GetTransitionStep(255);
    if (a > 255) {
        a = 255;
    }
    CrossFade(SLOT_FRAME, SLOT_FRAME, oldScene, static_cast<uint32_t>(255 - a), 0);
    // Saved after both fades, so the next step's trail holds this frame as it was shown.
    CopySlot(SLOT_TRANS_TRAIL, SLOT_FRAME);
}

// Frees the work slots a kind made.
void FreeTransSlots(int32_t kind) {
    // These tests mirror the CreateWorkSlot calls made for each kind in DrawTransStep,
    // DrawWaveFade and DrawTurnFade.
    if (kind >= 28 && kind <= 31) {
        FreeSlot(SLOT_TRANS_TRAIL);
    }
    if (kind == 21 || kind == 22 || (kind >= 34 && kind <= 41)) {
        FreeSlot(SLOT_TEMP);
    }
    if (kind >= 38 && kind <= 41) {
        FreeSlot(SLOT_TEMP2);
    }
}

void CreateWorkSlot(int32_t slot) {
    CreateSlot(slot, SCREEN_WIDTH, SCREEN_HEIGHT);
}

// A wave's amplitude: it grows with p up to half of S and falls again.
int32_t WaveAmplitude(int32_t p, int32_t steps) {
    // With S = 600: p = 100 gives 100, the peak is 300 at p = 300, and p = 450 gives 150.
    return p <= steps / 2 ? p : steps - p;
}

// Kinds 38..41: the two scenes turned against each other and cross-faded;
// the first two then waved by rows.
void DrawTurnFade(int32_t oldScene, int32_t newScene, int32_t oldAngle, int32_t newAngle, int32_t p,
                  int32_t wrap, int32_t wave) {
    // Each scene is turned into its own work slot, so both rotations read unchanged sources.
    CreateWorkSlot(SLOT_TEMP);
    CreateWorkSlot(SLOT_TEMP2);
    RotateSurface(SLOT_TEMP, oldScene, oldAngle, wrap);
    RotateSurface(SLOT_TEMP2, newScene, newAngle, wrap);
    // For example, p = 180 gives alpha 127, halfway through the fade.
    uint32_t alpha = static_cast<uint32_t>(p * 255 / TURN_STEPS);
    // The waved kinds fade into SLOT_TEMP first and wave that into the frame; the others fade
    // straight into the frame.
    if (wave) {
        CrossFade(SLOT_TEMP, SLOT_TEMP, SLOT_TEMP2, alpha, 0);
        WaveSurface(SLOT_FRAME, SLOT_TEMP, 0, WaveAmplitude(p, TURN_STEPS), p);
    } else {
        CrossFade(SLOT_FRAME, SLOT_TEMP, SLOT_TEMP2, alpha, 0);
    }
}

// Kinds 36 and 37: the cross-fade waved by rows (S = 600) or columns (800).
void DrawWaveFade(int32_t oldScene, int32_t newScene, int32_t p, int32_t steps, int32_t vertical) {
    CreateWorkSlot(SLOT_TEMP);
    // Computed in double: with S = 600 and p = 300 the alpha is 127.5, truncated to 127.
    uint32_t alpha = static_cast<uint32_t>(255.0 / steps * p);
    CrossFade(SLOT_TEMP, oldScene, newScene, alpha, 0);
    WaveSurface(SLOT_FRAME, SLOT_TEMP, vertical, WaveAmplitude(p, steps), p);
}

void DrawTransStep(int32_t kind, int32_t p, int progressWasZero) {
    // The shown scene is the one leaving; the back scene is the one coming in. Note that the
    // kernels take the new scene before the old.
    int32_t oldScene = gScene.shownScene;
    int32_t newScene = gScene.backScene;
    RulePlane plane;
    if (kind >= 1 && kind <= TRANS_KERNEL_KINDS) {
        // The kernel's return value (0 when its slots cannot be used) is ignored; the frame then
        // keeps its previous picture.
        kTransKernels[kind](SLOT_FRAME, newScene, oldScene, p);
        return;
    }
    switch (kind) {
    case 21:
        CreateWorkSlot(SLOT_TEMP);
        // The fade follows the elapsed time scaled to 255, not p, because p counts only this
        // kind's 18 mosaic steps.
        CrossFade(SLOT_TEMP, oldScene, newScene, static_cast<uint32_t>(GetTransitionStep(255)), 0);
        DrawMosaic(SLOT_FRAME, SLOT_TEMP, SLOT_FRAME, p);
        break;
    case 22:
        CreateWorkSlot(SLOT_TEMP);
        DrawZoomFade(SLOT_FRAME, newScene, oldScene, SLOT_TEMP, p);
        break;
    case 23:
        DrawRuleCut(GetRulePlane(&plane), SLOT_FRAME, newScene, oldScene, p, 0);
        break;
    case 24:
        // Kind 24 runs the rule cut backwards: the threshold falls from 255, and the last argument
        // is 1 instead of 0.
        DrawRuleCut(GetRulePlane(&plane), SLOT_FRAME, newScene, oldScene, 255 - p, 1);
        break;
    case 25:
        // For kinds 25 and 26, p runs 0..255 and is used directly as the alpha; kind 26 blends
        // additively.
        CrossFade(SLOT_FRAME, oldScene, newScene, static_cast<uint32_t>(p), 0);
        break;
    case 26:
        CrossFade(SLOT_FRAME, oldScene, newScene, static_cast<uint32_t>(p), BLEND_ADD);
        break;
    case 27:
        // Kinds 27, 42, 44 and 45 have S = 511, so t sweeps the whole 0..510 range in which the
        // alpha map still changes.
        MakeRuleAlpha(p, 0);
        BlendRuleAlpha(oldScene, newScene, BLEND_MASK | BLEND_ADD);
        break;
    case 28:
    case 29:
    case 30:
    case 31:
        CreateWorkSlot(SLOT_TRANS_TRAIL);
        if (kind == 28) {
            DrawPushVertical(p, SLOT_FRAME, newScene, oldScene);
        } else if (kind == 29) {
            // Kinds 29 and 31 push the other way: the offset counts down from the full screen
            // extent, and the old and new scenes swap roles.
            DrawPushVertical(SCREEN_HEIGHT - p, SLOT_FRAME, oldScene, newScene);
        } else if (kind == 30) {
            DrawPushHorizontal(p, SLOT_FRAME, newScene, oldScene);
        } else {
            DrawPushHorizontal(SCREEN_WIDTH - p, SLOT_FRAME, oldScene, newScene);
        }
        DrawPushTrail(oldScene, progressWasZero);
        break;
    case 32:
        // Only the old scene is turned, by p degrees (S = 90); kind 33 turns it the other way, by
        // 360 - p.
        RotateSurface(SLOT_FRAME, oldScene, p, 0);
        break;
    case 33:
        RotateSurface(SLOT_FRAME, oldScene, 360 - p, 0);
        break;
    case 34:
        CreateWorkSlot(SLOT_TEMP);
        DrawRuleZoom(SLOT_FRAME, newScene, oldScene, SLOT_TEMP, p, GetRulePlane(&plane), 0);
        break;
    case 35:
        CreateWorkSlot(SLOT_TEMP);
        DrawRuleZoom(SLOT_FRAME, oldScene, newScene, SLOT_TEMP, p, GetRulePlane(&plane), 1);
        break;
    case 36:
        DrawWaveFade(oldScene, newScene, p, 600, 0);
        break;
    case 37:
        DrawWaveFade(oldScene, newScene, p, 800, 1);
        break;
    case 38:
        // The two scenes turn in opposite directions; kind 39 swaps which one turns by p. Kinds 38
        // and 39 wrap and wave, while kinds 40 and 41 do neither.
        DrawTurnFade(oldScene, newScene, p, TURN_STEPS - p, p, 1, 1);
        break;
    case 39:
        DrawTurnFade(oldScene, newScene, TURN_STEPS - p, p, p, 1, 1);
        break;
    case 40:
        DrawTurnFade(oldScene, newScene, p, TURN_STEPS - p, p, 0, 0);
        break;
    case 41:
        DrawTurnFade(oldScene, newScene, TURN_STEPS - p, p, p, 0, 0);
        break;
    case 42:
        MakeRuleAlpha(p, 0);
        BlendRuleAlpha(oldScene, newScene, BLEND_MASK);
        break;
    case 43:
        DrawJitter(p, SLOT_FRAME, newScene, oldScene);
        break;
    case 44:
        // Kinds 44 and 45 build the map from the inverted rule image.
        MakeRuleAlpha(p, 1);
        BlendRuleAlpha(oldScene, newScene, BLEND_MASK);
        break;
    case 45:
        MakeRuleAlpha(p, 1);
        BlendRuleAlpha(oldScene, newScene, BLEND_MASK | BLEND_ADD);
        break;
    // Kind 0 never gets here, because IsTransEnd ends it at once.
    default:
        break;
    }
}

// Draws the sprite layers that kept a running animation over the picture,
// so they stay unaffected by the transition.
void DrawKeptSpriteAnms() {
    // While a transition runs, the sprites go over the composed frame; otherwise they are drawn
    // straight into the shown scene.
    int32_t target = gTrans.active ? SLOT_FRAME : gScene.shownScene;
    for (int32_t l = 1; l < LAYER_COUNT; l++) {
        const LayerRecord& rec = gLayers[l];
        // Entries 1.. mark each layer. Entry 0 is the flag UpdateTrans tests before calling this.
        if (!rec.shown || !gScene.transAnmPending[l]) {
            continue;
        }
        int32_t w = rec.src.right - rec.src.left;
        int32_t h = rec.src.bottom - rec.src.top;
        // The mask covers the layer's source rectangle. The base picture is blended through it at
        // the layer's destination, over the target itself.
        MaskPlane plane = {rec.mask, w, h};
        BlendSurface({w, h}, {rec.dst.left, rec.dst.top}, {rec.src.left, rec.src.top}, target,
                     target, LayerBaseSlot(l), {rec.dst.left, rec.dst.top}, 0, &plane, BLEND_MASK);
        BltEntry list[ANM_TRACK_COUNT + 1];
        int32_t n = 0;
        for (int32_t k = 0; k < ANM_TRACK_COUNT; k++) {
            int32_t v = GetAnmTrackPart(l, k);
            // A part index of 0 or less means the track shows nothing.
            if (v <= 0) {
                continue;
            }
            const QipEntry& part = gAnms[l].parts[v];
            int32_t pw = static_cast<int32_t>(part.width);
            int32_t ph = static_cast<int32_t>(part.height);
            int32_t x = rec.dst.left + static_cast<int32_t>(part.x);
            int32_t y = rec.dst.top + static_cast<int32_t>(part.y);
            // Each part comes from its own slot, LayerBaseSlot(l) + v, placed at its offset from
            // the layer's destination; keyed parts skip their colour-key pixels.
            list[n++] = {target,
                         LayerBaseSlot(l) + v,
                         {0, 0, pw, ph},
                         {x, y, x + pw, y + ph},
                         part.keyed ? BLTFAST_SRCCOLORKEY : 0u};
        }
        if (n > 0) {
            list[n] = {BLT_LIST_END, 0, {}, {}, 0};
            BltList(list);
        }
    }
    // Once no transition runs, the draw above went into the shown scene. The pending flags are
    // then refreshed from the layers' animations, and flag 0 is cleared, so UpdateTrans stops
    // calling this until something sets it again.
    if (!gTrans.active) {
        for (int32_t l = 1; l < LAYER_COUNT; l++) {
            gScene.transAnmPending[l] = gLayers[l].anmInUse;
        }
        gScene.transAnmPending[0] = 0;
    }
}

void EndTrans(int32_t kind) {
    // The slots are freed before the swap, and active is cleared last; progress keeps the final
    // step.
    FreeTransSlots(kind);
    SwapScenes();
    gTrans.active = 0;
}

} // namespace

int AllocRuleAlpha() {
    // An existing map is kept as it is, without clearing it.
    if (gRuleAlpha != nullptr) {
        return 1;
    }
    gRuleAlpha = static_cast<uint8_t*>(calloc(RULE_BYTES, 1));
    return gRuleAlpha != nullptr;
}

void FreeRuleAlpha() {
    free(gRuleAlpha);
    gRuleAlpha = nullptr;
}

void FreeRuleMask() {
    free(gRuleMask.bytes);
    // Clears the loaded flag and the name together with the pointer.
    gRuleMask = {};
}

int LoadRuleMask(const char* name) {
    FreeRuleMask();
    char file[RULE_NAME_SIZE + 8];
    // The name is cut to RULE_NAME_SIZE - 1 characters before ".msk" is added; for example, "wipe"
    // becomes "wipe.msk".
    snprintf(file, sizeof file, "%.*s.msk", RULE_NAME_SIZE - 1, name);
    QipEntry entry = {};
    if (!LoadQipMask(1, file, CHIP_ARCHIVE, &gRuleMask.bytes, &entry)) {
        // Whatever the failed load left in the struct is dropped without freeing it.
        gRuleMask = {};
        return 0;
    }
    // Every rule transition reads the image as an 800 x 600 plane.
    if (entry.width != SCREEN_WIDTH || entry.height != SCREEN_HEIGHT) {
        FreeRuleMask();
        return 0;
    }
    gRuleMask.loaded = 1;
    // The name is cut to fit the name array with its terminator.
    snprintf(gRuleMask.name, sizeof gRuleMask.name, "%s", name);
    return 1;
}

int32_t GetTransStepCount(int32_t kind) {
    if (kind < 0 || kind >= TRANS_KIND_COUNT) {
        // Kind 0's table entry is 0 as well.
        return 0;
    }
    return kTransSteps[kind];
}

int IsTransEnd(int32_t kind, int32_t p) {
    if (kind <= 0 || kind >= TRANS_KIND_COUNT) {
        return 1;
    }
    int32_t s = kTransSteps[kind];
    return EndsBeforeLastStep(kind) ? p >= s : p > s;
}

int32_t GetTransitionStep(int32_t steps) {
    // The unsigned subtraction stays correct across a wrap of the clock.
    uint32_t elapsed = PlatGetTime() - gTrans.start;
    if (steps == 0 || elapsed == 0 || gTrans.duration == 0) {
        // With duration 0 the step stays 0, so the cut set on a skip ends through kind 0's
        // immediate end test.
        return 0;
    }
    // For example, 250 ms of a 1000 ms duration with 16 steps gives 4. The cap keeps the cast in
    // range when the elapsed time far exceeds the duration.
    double p = static_cast<double>(elapsed) / static_cast<double>(gTrans.duration) * steps;
    if (p >= 2147483647.0) {
        return 2147483647;
    }
    return static_cast<int32_t>(p);
}

int32_t IsTransActive() {
    return gTrans.active;
}

void StartTrans(int32_t kind, uint32_t durationMs) {
    gTrans.active = 1;
    // Progress 0 marks the first step, which both the skip test and the push trail look for.
    gTrans.progress = 0;
    gTrans.kind = kind;
    gTrans.duration = durationMs;
    gTrans.start = PlatGetTime();
}

int MakeRuleAlpha(int32_t t, int32_t inverted) {
    if (!gRuleMask.loaded || gRuleMask.bytes == nullptr || gRuleAlpha == nullptr) {
        return 0;
    }
    // Below 0 every alpha is 0 and from 510 on every one is 255, so t is
    // limited to that range without changing the map.
    t = t < 0 ? 0 : (t > 2 * 255 ? 2 * 255 : t);
    const uint8_t* rule = gRuleMask.bytes;
    size_t i = 0;
#if defined(__SSE2__)
    // 16 bytes a step in 16-bit lanes: t - m (or t - 255 + m), clamped.
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(255);
    // In the inverted case the lanes compute (t - 255) + m, which equals t - (255 - m). 16-bit
    // lanes hold values from -255 to 510 without overflow.
    const __m128i step = _mm_set1_epi16(static_cast<int16_t>(inverted ? t - 255 : t));
    for (; i + 16 <= RULE_BYTES; i += 16) {
        __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rule + i));
        __m128i lo = _mm_unpacklo_epi8(m, zero), hi = _mm_unpackhi_epi8(m, zero);
        if (inverted) {
            lo = _mm_add_epi16(step, lo);
            hi = _mm_add_epi16(step, hi);
        } else {
            lo = _mm_sub_epi16(step, lo);
            hi = _mm_sub_epi16(step, hi);
        }
        lo = _mm_min_epi16(_mm_max_epi16(lo, zero), top);
        hi = _mm_min_epi16(_mm_max_epi16(hi, zero), top);
        // The values are already in 0..255, so the saturating pack only narrows them to bytes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(gRuleAlpha + i), _mm_packus_epi16(lo, hi));
    }
#endif
    // Finishes the bytes the 16-byte loop left over, or does all of them without SSE2.
    for (; i < RULE_BYTES; i++) {
        int32_t m = inverted ? 255 - rule[i] : rule[i];
        int32_t a = t - m;
        gRuleAlpha[i] = static_cast<uint8_t>(a < 0 ? 0 : (a > 255 ? 255 : a));
    }
    return 1;
}

void UpdateTrans() {
    if (gTrans.active) {
        // A skip is considered only before the first step is drawn. The effect skip leaves kind 0
        // alone, since it is already a cut.
        if (gTrans.progress == 0 && ((GetEffectSkip() && gTrans.kind != 0) || IsMsgSkipping())) {
            if (view::gScriptVars.v[VAR_KEEP_MSG_WND] != 0) {
                // With the message window kept, the transition becomes an immediate cut; otherwise
                // it becomes a short cross-fade.
                gTrans.kind = TRANS_CUT;
                gTrans.duration = 0;
            } else {
                gTrans.kind = TRANS_CROSS_FADE;
                gTrans.duration = TRANS_SKIP_MS;
            }
        }
        int32_t kind = gTrans.kind;
        // A kind outside the table cannot be drawn: it ends as a cut instead
        // of holding the script for ever.
        int progressWasZero = gTrans.progress == 0;
        int32_t p = GetTransitionStep(GetTransStepCount(kind));
        gTrans.progress = p;
        if (IsTransEnd(kind, p)) {
            EndTrans(kind);
        } else {
            DrawTransStep(kind, p, progressWasZero);
        }
    }
    // Runs on every call, whether or not a transition is active.
    UpdateLayerAnms(1);
    if (gScene.transAnmPending[0]) {
        DrawKeptSpriteAnms();
    }
}
