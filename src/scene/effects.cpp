/*
 * Holds the single effect set in gEffectSet, created zeroed by CreateEffectSet and released by
 * FreeEffectSet, and carries it over pauses and saves. ShiftEffectTimes pushes the active
 * instances' start times later, SaveEffectSet copies each present animation's mode and name and
 * every instance into a record with frame and start time cleared, and LoadEffectSet writes such a
 * record back, restarting the instances at now.
 */
#include "scene/effects.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/not_built.h"

EffectSet* gEffectSet;

void SetEffectsFrozen(EffectSet* set, uint32_t flag) {
    if (set == nullptr) {
        return;
    }
    set->frozen = flag;
}

// Only active instances move, and each keeps the same offset from its start when the clock is read
// ms later.
void ShiftEffectTimes(EffectSet* set, uint32_t ms) {
    if (set == nullptr) {
        return;
    }
    for (EffectInstance& inst : set->inst) {
        if (inst.active) {
            inst.startMs += ms;
        }
    }
}

void SaveEffectSet(const EffectSet* set, EffectSaveRecord* rec) {
    *rec = {};
    for (int32_t s = 0; s < EFFECT_ANIM_COUNT; ++s) {
        const EffectAnim* anim = set->anim[s];
        if (anim == nullptr) {
            continue;
        }
        rec->present[s] = 1;
        rec->mode[s] = anim->mode;
        // At most the field's size minus one bytes are copied onto the cleared record, so each
        // stored name keeps a terminating zero.
        size_t len = strnlen(anim->name, sizeof rec->name[s] - 1);
        memcpy(rec->name[s], anim->name, len);
    }
    for (int32_t i = 0; i < EFFECT_INST_COUNT; ++i) {
        rec->inst[i] = set->inst[i];
        rec->inst[i].frame = 0;
        rec->inst[i].startMs = 0;
    }
}

// Not built yet: the frames are not loaded; names, modes and instances are kept.
int LoadEffectSet(EffectSet* set, const EffectSaveRecord* rec, uint32_t now) {
    NOT_BUILT_YET();
    for (int32_t s = 0; s < EFFECT_ANIM_COUNT; ++s) {
        EffectAnim* anim = set->anim[s];
        if (anim == nullptr) {
            continue;
        }
        anim->count = 0;
        anim->mode = rec->present[s] ? rec->mode[s] : 0;
        memset(anim->name, 0, sizeof anim->name);
        if (rec->present[s]) {
            snprintf(anim->name, sizeof anim->name, "%s", rec->name[s]);
        }
    }
    for (int32_t i = 0; i < EFFECT_INST_COUNT; ++i) {
        EffectInstance& inst = set->inst[i];
        inst = rec->inst[i];
        inst.frame = -1;
        inst.startMs = now;
        // Only looping instances stay active after a load; the others are switched off.
        if (!inst.loop) {
            inst.active = 0;
        }
    }
    return 1;
}

// Not built yet: no particle moves or is drawn.
int UpdateWeather(int32_t /*frames*/) {
    NOT_BUILT_YET();
    return 0;
}

// Not built yet: no animation is drawn, so none overlaps anything.
uint32_t DrawEffects(EffectSet* /*set*/, const SlotRect& /*msgRect*/, const SlotRect& /*selRect*/,
                     const SlotRect& /*faceRect*/) {
    NOT_BUILT_YET();
    return 0;
}

void CreateEffectSet() {
    // A failed calloc leaves gEffectSet null, which SetEffectsFrozen and ShiftEffectTimes meet by
    // returning early.
    gEffectSet = static_cast<EffectSet*>(calloc(1, sizeof(EffectSet)));
}

void FreeEffectSet() {
    free(gEffectSet);
    gEffectSet = nullptr;
}
