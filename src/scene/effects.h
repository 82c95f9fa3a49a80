// Weather and the effect animations.
//
// Not built yet: all but the records; the per-frame calls draw nothing
// meanwhile.
#pragma once

#include <cstdint>

#include "gfx/qip.h"
#include "gfx/surface.h"

// The effect animations: 3 animation slots of up to 30 frames in effect.arc
// and 16 running instances.
constexpr int32_t EFFECT_ANIM_COUNT = 3;
constexpr int32_t EFFECT_INST_COUNT = 16;
constexpr int32_t EFFECT_FRAME_COUNT = 30;
constexpr int32_t EFFECT_NAME_SIZE = 12;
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
    uint32_t base;  // surface slot of frame 0
    int32_t error;  // 0 loaded, -1 the load failed
    uint32_t count; // frames, 1..30; 0 until loaded
    uint32_t mode;  // blend flags of the frames
    uint8_t* maskRaw[EFFECT_FRAME_COUNT];
    uint8_t* mask[EFFECT_FRAME_COUNT];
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
extern EffectSet* gEffectSet;
// Makes the effect set, empty; without memory gEffectSet stays NULL and the
// game goes on without effects.
void CreateEffectSet();
// Frees the effect set (gEffectSet NULL).
void FreeEffectSet();
// A menu pauses the game (flag 1): the running animations hold their frame
// until it is cleared (flag 0). Nothing happens without a set.
void SetEffectsFrozen(EffectSet* set, uint32_t flag);
// Moves the start of the current pass of every running animation on by ms
// (the game was paused). Nothing happens without a set.
void ShiftEffectTimes(EffectSet* set, uint32_t ms);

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
// Replaces the set's animations and instances by rec's: reloads the frames,
// restarts looping instances now and ends the others. 1 or 0. Not built yet:
// it keeps the names, modes and instances without loading frames.
int LoadEffectSet(EffectSet* set, const EffectSaveRecord* rec, uint32_t now);

// Moves and draws the weather particles: 1 when it drew any. Not built yet: 0.
int UpdateWeather(int32_t frames);
// Draws the running effect animations into the frame; bit 1, 2 or 4 when
// they overlap the message, choice or face rectangle. Not built yet: 0.
uint32_t DrawEffects(EffectSet* set, const SlotRect& msgRect, const SlotRect& selRect,
                     const SlotRect& faceRect);
