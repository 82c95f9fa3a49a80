// Effect animations: short frame animations from effect.arc drawn over the
// scene. Three animation slots hold up to 30 frames each (frame f of slot s
// lives in surface slot SLOT_EFFECT + 30 x s + f, with an optional byte mask);
// sixteen instances each show one slot's frames at a screen position, timed
// over a duration, once or looping.
#pragma once

#include <cstdint>
#include <cstdio>

#include "gfx/qip.h"
#include "gfx/surface.h"

constexpr int32_t EFFECT_ANIM_COUNT = 3;
constexpr int32_t EFFECT_INST_COUNT = 16;
constexpr int32_t EFFECT_FRAME_COUNT = 30;
constexpr int32_t EFFECT_NAME_SIZE = 12;
constexpr int32_t EFFECT_NAME_MAX = 8;       // archive entry names are this long
constexpr int32_t EFFECT_SAVE_NAME_SIZE = 9; // 8 bytes and a NUL in the save record
constexpr uint32_t EFFECT_SAVE_SIZE = 435;

struct EffectInstance {
    int32_t slot;  // animation slot 0..2
    int32_t frame; // frame shown last, -1 when none
    uint32_t loop;
    uint32_t active;
    int32_t x; // screen position of the animation's origin
    int32_t y;
    uint32_t durationMs; // one pass through all frames
    uint32_t startMs;    // clock at the start of the current pass
};

struct EffectAnim {
    uint32_t base;                     // surface slot of frame 0
    int32_t error;                     // 0 loaded, -1 the load failed
    uint32_t count;                    // frames, 1..30; 0 until loaded
    uint32_t mode;                     // blend flags of the frames
    uint8_t* mask[EFFECT_FRAME_COUNT]; // frame width x height bytes, or NULL
    QipEntry frame[EFFECT_FRAME_COUNT];
    char name[EFFECT_NAME_SIZE];
};

struct EffectSet {
    uint32_t frozen; // a menu pauses the game
    EffectAnim* anim[EFFECT_ANIM_COUNT];
    EffectInstance inst[EFFECT_INST_COUNT];
};
// NULL until game set-up makes it (and when memory ran out); game saves hold
// its record only while it exists.
// Read-only view of gEffectSet (scene/scene_blocks.h); written only by scene/.
namespace view {
extern EffectSet* const& gEffectSet;
} // namespace view
// Makes the effect set, empty (InitEffectSet); without memory gEffectSet
// stays NULL and the game goes on without effects.
void CreateEffectSet();
// Frees every animation of the effect set and the set itself (gEffectSet
// NULL). Nothing happens without a set.
void FreeEffectSet();
// Not frozen, every instance stopped, no animation (the pointers are not
// freed: only for a new set).
void InitEffectSet(EffectSet* set);
// A menu pauses the game (flag 1): the running animations hold their frame
// until it is cleared (flag 0). Nothing happens without a set.
void SetEffectsFrozen(EffectSet* set, uint32_t flag);
// Moves the start of the current pass of every running animation on by ms
// (the game was paused). Nothing happens without a set.
void ShiftEffectTimes(EffectSet* set, uint32_t ms);

// Loads the animation name (name.qip, 1..30 frames, and the masks of
// name.msk) from effect.arc into animation slot s with the blend flags mode,
// replacing what the slot held; its instances go on with the new frames. 1,
// or 0 with the slot empty: s outside 0..2, a name longer than 8 bytes, no
// frame or more than 30, a frame that does not load, a mask of another size
// than its frame, or (mode exactly BLEND_MASK) a missing mask. Without a set: 0.
int LoadEffectSlot(EffectSet* set, int32_t s, const char* name, uint32_t mode);
// Stops the instances of animation slot s and frees its animation. Nothing
// happens for s outside 0..2 or without a set.
void UnloadEffectSlot(EffectSet* set, int32_t s);
// Unloads all three animation slots, stopping every instance on them (the
// return to the title). Nothing happens without a set.
void UnloadEffectSlots(EffectSet* set);
// Starts (or restarts) instance i on animation slot s at (x, y), one pass
// over durationMs from now, looping when loop is nonzero; it shows frame 0
// until it is drawn. Ignored for i outside 0..15, s outside 0..2, a duration
// of 0, or without a set.
void StartEffect(EffectSet* set, int32_t i, int32_t s, uint32_t loop, int32_t x, int32_t y,
                 uint32_t durationMs);
// Stops instance i (ignored outside 0..15 or without a set).
void StopEffect(EffectSet* set, int32_t i);
// The frame an active instance shows at clock now for an animation of count
// frames: trunc(elapsed / duration x count), the last one once the pass is
// over; the pass then restarts (loop) or the instance ends. Stored in the
// instance. -1 for a stopped instance or an animation without frames.
int32_t GetEffectFrame(EffectInstance* inst, uint32_t count, uint32_t now);
// Draws every active instance in index order into SLOT_FRAME (frozen: at
// its stored frame). An instance whose slot holds no animation, or whose
// frame is not one of its animation's, is not drawn. Bit 1, 2 or 4 when a
// drawn frame's rectangle overlaps rect1, rect2 or rect3 (even when the blend
// drew nothing). 0 without a set.
uint32_t DrawEffects(EffectSet* set, const SlotRect& rect1, const SlotRect& rect2,
                     const SlotRect& rect3);
// The bits DrawEffects returns: which of its three rectangles a drawn frame
// overlaps.
enum EffectHit : uint32_t {
    EFFECT_HIT_RECT1 = 1,
    EFFECT_HIT_RECT2 = 2,
    EFFECT_HIT_RECT3 = 4,
};
// 1 when the set has an active instance (DrawEffects would draw); 0 without
// a set.
int32_t AnyEffectRunning(const EffectSet* set);

// The effect save record as read from or written to a game save: the
// animation of each slot (present, blend mode, name) and every instance.
struct EffectSaveRecord {
    uint32_t present[EFFECT_ANIM_COUNT];
    uint32_t mode[EFFECT_ANIM_COUNT];
    char name[EFFECT_ANIM_COUNT][EFFECT_SAVE_NAME_SIZE];
    EffectInstance inst[EFFECT_INST_COUNT]; // frame and startMs are not saved
};
// Fills rec from the set.
void SaveEffectSet(const EffectSet* set, EffectSaveRecord* rec);
// Replaces the set's animations and instances by rec's: frees the three
// slots, reloads each named animation (one that fails stays in its slot
// without frames, so its instances show nothing), restarts looping
// instances at now and counts the others from clock 0 (so they show their
// last frame once and end). 1.
int LoadEffectSet(EffectSet* set, const EffectSaveRecord* rec, uint32_t now);
