/*
 * Keeps the global effect set: three animation slots whose frames are loaded into surface slots
 * with optional masks, and sixteen instances that each show one slot's frames at a screen
 * position. Each DrawEffects call advances every active instance's frame from the clock, unless
 * the set is frozen, and blends that frame into SLOT_FRAME. It also reports which of three
 * rectangles the drawn frames touched. The set's pointers own the animations, which DeleteSlotAnim
 * frees together with their surfaces and masks. Saves keep only names, modes and instances;
 * loading a save reloads the animations from the archive and re-times the instances against the
 * given clock.
 */
#include "scene/effect_anim.h"
#include "scene/scene_blocks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/consts.h"
#include "base/filefault.h"
#include "gfx/blend.h"
#include "gfx/loaders.h"
#include "gfx/slots.h"
#include "platform/plat_clock.h"

EffectSet* gEffectSet;
// The view reference is bound to the global pointer itself, so it follows each later assignment of
// gEffectSet, including back to null.
EffectSet* const& view::gEffectSet = ::gEffectSet;

namespace {

int IsAnimSlot(int32_t s) {
    return s >= 0 && s < EFFECT_ANIM_COUNT;
}

int IsInstance(int32_t i) {
    return i >= 0 && i < EFFECT_INST_COUNT;
}

// Releases the frames' surfaces and masks of an animation.
void FreeEffectAnim(EffectAnim* anim) {
    // All 30 surface slots are freed, not only the loaded count, so a partly loaded animation is
    // released the same way as a complete one.
    for (int32_t i = 0; i < EFFECT_FRAME_COUNT; ++i) {
        FreeSlot(static_cast<int32_t>(anim->base) + i);
        free(anim->mask[i]);
        anim->mask[i] = nullptr;
    }
}

// Leaves the slot null; instances on s are not touched here, so a caller that must also stop them
// does so itself.
void DeleteSlotAnim(EffectSet* set, int32_t s) {
    if (set->anim[s] == nullptr) {
        return;
    }
    FreeEffectAnim(set->anim[s]);
    delete set->anim[s];
    set->anim[s] = nullptr;
}

// Fills anim with the animation name of slot s: error -1 when it failed,
// with the frames loaded so far still in their slots (FreeEffectAnim
// releases them).
void LoadEffectAnim(EffectAnim* anim, int32_t s, const char* name, uint32_t mode) {
    // Count and mode are reset first and set only at the end, so both stay 0 on any failure below.
    // The base gives each slot its own run of surface slots, SLOT_EFFECT_STRIDE apart.
    anim->error = 0;
    anim->count = 0;
    anim->mode = 0;
    memset(anim->mask, 0, sizeof anim->mask);
    memset(anim->frame, 0, sizeof anim->frame);
    memset(anim->name, 0, sizeof anim->name);
    anim->base = static_cast<uint32_t>(SLOT_EFFECT + SLOT_EFFECT_STRIDE * s);
    // The name buffer holds 12 zeroed bytes, so a name of at most 8 bytes keeps a terminating NUL
    // after the copy; the file buffer also fits such a name plus its extension.
    if (strlen(name) > static_cast<size_t>(EFFECT_NAME_MAX)) {
        anim->error = -1;
        return;
    }
    memcpy(anim->name, name, strlen(name));
    char file[EFFECT_NAME_SIZE + 8];
    snprintf(file, sizeof file, "%s.qip", name);
    uint32_t count = GetQipImageCount(EFFECT_ARCHIVE, file);
    if (count == 0 || count > static_cast<uint32_t>(EFFECT_FRAME_COUNT)) {
        if (count != 0) {
            NoteQipFault(EFFECT_ARCHIVE, file, "it holds more frames than an effect plays");
        }
        anim->error = -1;
        return;
    }
    // Archive entries are counted from 1, so frame i is read as entry i + 1, both here and for the
    // masks below.
    for (uint32_t i = 0; i < count; ++i) {
        if (!LoadQipToSurfaceEx(static_cast<int32_t>(anim->base + i), i + 1, &anim->frame[i],
                                nullptr, EFFECT_ARCHIVE, file)) {
            anim->error = -1;
            return;
        }
    }
    snprintf(file, sizeof file, "%s.msk", name);
    for (uint32_t i = 0; i < count; ++i) {
        QipEntry entry{};
        if (!LoadQipMask(i + 1, file, EFFECT_ARCHIVE, &anim->mask[i], &entry)) {
            // Only a mode of exactly BLEND_MASK needs every mask; otherwise a frame without one
            // keeps a null mask and is drawn with full alpha.
            if (mode == BLEND_MASK) {
                anim->error = -1;
                return;
            }
            continue;
        }
        // The mask is read at its frame's size: one of another size is a
        // damaged animation.
        if (entry.width != anim->frame[i].width || entry.height != anim->frame[i].height) {
            NoteQipFault(EFFECT_ARCHIVE, file, "a mask's size is not its frame's");
            anim->error = -1;
            return;
        }
    }
    anim->count = count;
    anim->mode = mode;
}

// Draws frame f of anim with its origin at (x, y); the frame's rectangle on
// the screen. A frame whose offset (from the picture file) puts it beyond the
// range of screen coordinates lies off any screen: nothing is drawn and its
// rectangle is empty.
SlotRect DrawEffectFrame(const EffectAnim* anim, uint32_t f, int32_t x, int32_t y) {
    // The sums are taken in 64 bits so an offset near the int32 limits cannot overflow. For
    // example, x 100 with e.x -20 and width 50 gives a rectangle with left 80 and right 130.
    const QipEntry& e = anim->frame[f];
    int32_t w = static_cast<int32_t>(e.width);
    int32_t h = static_cast<int32_t>(e.height);
    int64_t left64 = int64_t{x} + static_cast<int32_t>(e.x);
    int64_t top64 = int64_t{y} + static_cast<int32_t>(e.y);
    if (left64 < INT32_MIN || left64 + w > INT32_MAX || top64 < INT32_MIN ||
        top64 + h > INT32_MAX) {
        return {0, 0, 0, 0};
    }
    int32_t left = static_cast<int32_t>(left64);
    int32_t top = static_cast<int32_t>(top64);
    int32_t slot = static_cast<int32_t>(anim->base + f);
    if (anim->mask[f] != nullptr) {
        MaskPlane mask{anim->mask[f], w, h};
        BlendSurface({w, h}, {left, top}, {0, 0}, SLOT_FRAME, SLOT_FRAME, slot, {left, top}, 0,
                     &mask, anim->mode | BLEND_MASK);
    } else {
        BlendSurface({w, h}, {left, top}, {0, 0}, SLOT_FRAME, SLOT_FRAME, slot, {left, top},
                     BLEND_ALPHA_MAX, nullptr, anim->mode);
    }
    return {left, top, left + w, top + h};
}

// 1 when the two rectangles share a pixel; the empty rectangle of an off-screen frame never does.
// For {0,0,10,10} and {10,0,20,10}, left and right both come out as 10, so the result is 0.
int Overlaps(const SlotRect& a, const SlotRect& b) {
    int32_t left = a.left > b.left ? a.left : b.left;
    int32_t right = a.right < b.right ? a.right : b.right;
    int32_t top = a.top > b.top ? a.top : b.top;
    int32_t bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    return left < right && top < bottom;
}

} // namespace

// Only resets fields; an animation the pointers still held is not freed.
void InitEffectSet(EffectSet* set) {
    set->frozen = 0;
    for (EffectInstance& inst : set->inst) {
        inst.active = 0;
    }
    for (EffectAnim*& anim : set->anim) {
        anim = nullptr;
    }
}

void CreateEffectSet() {
    // The set is value-initialized with nothrow, so a failed allocation leaves gEffectSet null
    // instead of throwing.
    gEffectSet = new (std::nothrow) EffectSet{};
    if (gEffectSet != nullptr) {
        InitEffectSet(gEffectSet);
    }
}

void FreeEffectSet() {
    if (gEffectSet == nullptr) {
        return;
    }
    for (int32_t s = 0; s < EFFECT_ANIM_COUNT; ++s) {
        DeleteSlotAnim(gEffectSet, s);
    }
    delete gEffectSet;
    gEffectSet = nullptr;
}

void SetEffectsFrozen(EffectSet* set, uint32_t flag) {
    if (set == nullptr) {
        return;
    }
    set->frozen = flag;
}

void ShiftEffectTimes(EffectSet* set, uint32_t ms) {
    if (set == nullptr) {
        return;
    }
    for (EffectInstance& inst : set->inst) {
        if (inst.active) {
            // Unsigned addition wraps the same way as the unsigned subtraction in GetEffectFrame,
            // so the elapsed time stays consistent.
            inst.startMs += ms;
        }
    }
}

int LoadEffectSlot(EffectSet* set, int32_t s, const char* name, uint32_t mode) {
    if (set == nullptr || !IsAnimSlot(s)) {
        return 0;
    }
    // The old animation is deleted before the load, so a failed load leaves the slot empty.
    // Instances on s stay active, and DrawEffects skips them while their frame does not fit the
    // new count.
    DeleteSlotAnim(set, s);
    EffectAnim* anim = new (std::nothrow) EffectAnim{};
    if (anim == nullptr) {
        return 0;
    }
    LoadEffectAnim(anim, s, name, mode);
    if (anim->error != 0) {
        FreeEffectAnim(anim);
        delete anim;
        return 0;
    }
    set->anim[s] = anim;
    return 1;
}

void UnloadEffectSlot(EffectSet* set, int32_t s) {
    if (set == nullptr || !IsAnimSlot(s)) {
        return;
    }
    // Instances are stopped before the animation is freed, so none keeps referring to an emptied
    // slot.
    for (EffectInstance& inst : set->inst) {
        if (inst.active && inst.slot == s) {
            inst.active = 0;
        }
    }
    DeleteSlotAnim(set, s);
}

void UnloadEffectSlots(EffectSet* set) {
    for (int32_t s = 0; s < EFFECT_ANIM_COUNT; ++s) {
        UnloadEffectSlot(set, s);
    }
}

void StartEffect(EffectSet* set, int32_t i, int32_t s, uint32_t loop, int32_t x, int32_t y,
                 uint32_t durationMs) {
    // A zero duration is refused here; only LoadEffectSet can leave an instance with durationMs 0,
    // which GetEffectFrame then shows at its last frame.
    if (set == nullptr || !IsInstance(i) || !IsAnimSlot(s) || durationMs == 0) {
        return;
    }
    EffectInstance& inst = set->inst[i];
    inst.x = x;
    inst.y = y;
    inst.slot = s;
    inst.durationMs = durationMs;
    inst.loop = loop;
    inst.active = 1;
    inst.frame = 0;
    inst.startMs = PlatGetTime();
}

void StopEffect(EffectSet* set, int32_t i) {
    if (set == nullptr || !IsInstance(i)) {
        return;
    }
    set->inst[i].active = 0;
}

int32_t GetEffectFrame(EffectInstance* inst, uint32_t count, uint32_t now) {
    if (!inst->active) {
        return -1;
    }
    // Unsigned subtraction keeps elapsed right across a clock wrap. With duration 1000 and count
    // 10, elapsed 450 gives 4.5, so frame 4; elapsed 1000 gives 10, clamped to 9. With count 0 the
    // result is -1.
    uint32_t elapsed = now - inst->startMs;
    int64_t frame;
    if (inst->durationMs == 0) {
        frame = static_cast<int64_t>(count) - 1;
    } else {
        double part = static_cast<double>(elapsed) / static_cast<double>(inst->durationMs);
        frame = static_cast<int64_t>(part * static_cast<double>(count));
        if (frame >= static_cast<int64_t>(count)) {
            frame = static_cast<int64_t>(count) - 1;
        }
    }
    inst->frame = static_cast<int32_t>(frame);
    // The frame is stored before the pass ends, so a non-looping instance still returns, and is
    // drawn at, its last frame on this call. A looping one restarts from a fresh clock reading
    // rather than from now.
    if (elapsed >= inst->durationMs) {
        if (inst->loop) {
            inst->startMs = PlatGetTime();
        } else {
            inst->active = 0;
        }
    }
    return inst->frame;
}

int32_t AnyEffectRunning(const EffectSet* set) {
    if (set == nullptr) {
        return 0;
    }
    for (const EffectInstance& inst : set->inst) {
        if (inst.active) {
            return 1;
        }
    }
    return 0;
}

uint32_t DrawEffects(EffectSet* set, const SlotRect& rect1, const SlotRect& rect2,
                     const SlotRect& rect3) {
    if (set == nullptr) {
        return 0;
    }
    uint32_t bits = 0;
    uint32_t now = PlatGetTime();
    for (EffectInstance& inst : set->inst) {
        if (!inst.active) {
            continue;
        }
        const EffectAnim* anim = IsAnimSlot(inst.slot) ? set->anim[inst.slot] : nullptr;
        uint32_t count = anim != nullptr ? anim->count : 0;
        // While frozen, the stored frame is reused without reading the clock, so no instance
        // advances or ends.
        int32_t frame = set->frozen ? inst.frame : GetEffectFrame(&inst, count, now);
        // A slot without frames, or a stored frame of an animation that was
        // replaced by a shorter one, shows nothing.
        if (anim == nullptr || frame < 0 || static_cast<uint32_t>(frame) >= count) {
            continue;
        }
        SlotRect r = DrawEffectFrame(anim, static_cast<uint32_t>(frame), inst.x, inst.y);
        bits |= Overlaps(r, rect1) ? EFFECT_HIT_RECT1 : 0u;
        bits |= Overlaps(r, rect2) ? EFFECT_HIT_RECT2 : 0u;
        bits |= Overlaps(r, rect3) ? EFFECT_HIT_RECT3 : 0u;
    }
    return bits;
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
        size_t len = strnlen(anim->name, sizeof rec->name[s] - 1);
        memcpy(rec->name[s], anim->name, len);
    }
    for (int32_t i = 0; i < EFFECT_INST_COUNT; ++i) {
        rec->inst[i] = set->inst[i];
        // Frame and start time are cleared because LoadEffectSet re-times every instance against
        // its own clock.
        rec->inst[i].frame = 0;
        rec->inst[i].startMs = 0;
    }
}

int LoadEffectSet(EffectSet* set, const EffectSaveRecord* rec, uint32_t now) {
    // Neither set nor rec is checked for null, so the caller must pass both.
    for (int32_t s = 0; s < EFFECT_ANIM_COUNT; ++s) {
        DeleteSlotAnim(set, s);
    }
    for (int32_t s = 0; s < EFFECT_ANIM_COUNT; ++s) {
        if (!rec->present[s]) {
            continue;
        }
        EffectAnim* anim = new (std::nothrow) EffectAnim{};
        if (anim == nullptr) {
            continue;
        }
        // This buffer is one byte larger than the record's name, so a name filling all nine bytes
        // is still terminated; such a name then fails the 8-byte limit in LoadEffectAnim.
        char name[EFFECT_SAVE_NAME_SIZE + 1] = {};
        memcpy(name, rec->name[s], sizeof rec->name[s]);
        // The fault state is cleared before each load, so the report names only this animation's
        // failure.
        ClearFileFault();
        LoadEffectAnim(anim, s, name, rec->mode[s]);
        if (anim->error != 0) {
            // The file that failed is told in one line; the animation is
            // kept without frames, so that a later save still names it.
            ReportFileFault("cannot load the effect", name);
            FreeEffectAnim(anim);
            // Count 0 makes DrawEffects skip every instance on this slot, while the kept name and
            // mode still reach SaveEffectSet.
            anim->count = 0;
        }
        set->anim[s] = anim;
    }
    for (int32_t i = 0; i < EFFECT_INST_COUNT; ++i) {
        EffectInstance& inst = set->inst[i];
        const EffectInstance& saved = rec->inst[i];
        inst.slot = saved.slot;
        inst.loop = saved.loop;
        inst.active = saved.active;
        inst.x = saved.x;
        inst.y = saved.y;
        inst.durationMs = saved.durationMs;
        inst.frame = 0;
        // A non-looping instance gets start 0, so its elapsed time is the whole clock reading at
        // drawing. Once that reaches its duration, it shows its last frame once and stops.
        inst.startMs = saved.loop ? now : 0;
    }
    return 1;
}
