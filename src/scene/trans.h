// Screen transitions: the driver that replaces the shown scene by the back
// scene over a given time, in one of 46 kinds.
//
// Progress is measured in steps: each kind has a fixed number of steps and
// the step of a frame is the elapsed part of the duration scaled to it, so a
// slow frame skips steps instead of slowing the transition. Kinds 1..20 each
// call a kernel of their own (scene/trans_kernels.h); the others are composed
// from the mosaic, rule, rotation, push and wave kernels, the blend and the
// rule alpha map.
#pragma once

#include <cstdint>

#include "base/consts.h"

constexpr int32_t TRANS_KIND_COUNT = 46; // kinds 0..45
constexpr int32_t TRANS_CUT = 0;
constexpr int32_t TRANS_CROSS_FADE = 25;
constexpr uint32_t TRANS_SKIP_MS = 100;
constexpr int32_t RULE_NAME_SIZE = 12;
// The push transitions' (kinds 28..31) previous picture, for their trail: a
// slot no other role uses, so that no other drawing can leave a picture there
// between two steps.
constexpr int32_t SLOT_TRANS_TRAIL = 1018;

struct TransState {
    int32_t active;    // 1 while a transition runs
    int32_t progress;  // the step computed in the last call
    int32_t kind;      // 0..45
    uint32_t start;    // clock when it started (moved on by paused time)
    uint32_t duration; // ms
};
// Read-only view of gTrans (scene/scene_blocks.h); written only by scene/.
namespace view {
extern const TransState& gTrans;
} // namespace view

// The rule image of the rule transitions: an 800 x 600 byte plane.
struct RuleMask {
    uint32_t loaded;
    uint8_t* bytes;
    char name[RULE_NAME_SIZE];
};
// Read-only view of gRuleMask (scene/scene_blocks.h); written only by scene/.
namespace view {
extern const RuleMask& gRuleMask;

// The rule alpha map, rebuilt by MakeRuleAlpha for each step of kinds 27,
// 42, 44 and 45; allocated by game set-up (zeroed: it shows the old scene
// until a rule image was loaded).
// Read-only view of gRuleAlpha (scene/scene_blocks.h); written only by scene/.
extern uint8_t* const& gRuleAlpha;
} // namespace view
int AllocRuleAlpha();
void FreeRuleAlpha();
// Loads image 1 of name + ".msk" from CHIP.ARC as the rule image (800 x 600,
// 8 bits); the previous one is freed first. 0 when it cannot be loaded or has
// another size (the rule mask is then empty).
int LoadRuleMask(const char* name);
void FreeRuleMask();

// The number of steps of a kind (0 for a cut and for kinds outside 0..45).
int32_t GetTransStepCount(int32_t kind);
// 1 when the kind's end test holds at step p: p >= S for kinds 1..20 and
// 28..31, p > S for the others; kind 0 ends at once.
int IsTransEnd(int32_t kind, int32_t p);
// trunc(elapsed / duration x steps), 0 when steps, the elapsed time or the
// duration is 0.
int32_t GetTransitionStep(int32_t steps);

void StartTrans(int32_t kind, uint32_t durationMs);
// 1 while a transition runs.
int32_t IsTransActive();
// Draws the step of this moment into SLOT_FRAME, or ends the transition
// (swapping the scenes); then animates the sprite layers and draws the kept
// sprite animations over the picture.
void UpdateTrans();
// Rebuilds the rule alpha map for t in 0..511: clamp(t - m, 0, 255) from
// each rule byte m, or clamp(t - (255 - m), 0, 255) inverted. 0 when no rule
// image is loaded (the map is left as it was).
int MakeRuleAlpha(int32_t t, int32_t inverted);
