// An effect animation on any bytes: byte 0 is the blend mode, bytes 1..4 the
// length of the frames' image file (ZZFX.qip of effect.arc), then those bytes,
// and the rest the masks' file (ZZFX.msk; none when empty). An animation that
// loads is played by a looping and a one-shot instance over a few frames, its
// save record is written and read back (the frames reloaded), and it is
// unloaded: every frame and mask is drawn at its own size only.
#include <cstring>

#include "gfx/slots.h"
#include "harness.h"
#include "kit/arc.h"
#include "platform/plat_clock.h"
#include "scene/effect_anim.h"
#include "scene/scene_blocks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::OpenHeadless();
    if (!CreateSlot(SLOT_FRAME, 800, 600)) {
        fuzz::Die("no frame slot");
    }
    CreateEffectSet();
    if (gEffectSet == nullptr) {
        fuzz::Die("no effect set");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) {
        return 0;
    }
    uint32_t mode = data[0] & 7;
    uint32_t qipSize = 0;
    memcpy(&qipSize, data + 1, 4);
    size_t rest = size - 5;
    if (qipSize > rest) {
        qipSize = uint32_t(rest);
    }
    kit::ArcTypeSource qip{"qip", {{"ZZFX", kit::Bytes(data + 5, data + 5 + qipSize)}}};
    std::vector<kit::ArcTypeSource> types{qip};
    if (qipSize < rest) {
        types.push_back({"msk", {{"ZZFX", kit::Bytes(data + 5 + qipSize, data + size)}}});
    }
    fuzz::WriteWorkFile("effect.arc", kit::BuildArc(types));
    EffectSet* set = gEffectSet;
    if (LoadEffectSlot(set, 1, "ZZFX", mode)) {
        const EffectAnim* anim = set->anim[1];
        if (anim == nullptr || anim->count == 0 || anim->count > EFFECT_FRAME_COUNT) {
            fuzz::Die("a loaded animation without a sound frame count");
        }
        StartEffect(set, 0, 1, 1, 790, 590, 40);
        StartEffect(set, 15, 1, 0, 3, 4, 25);
        SlotRect r = {0, 0, 800, 600};
        for (int i = 0; i < 6; i++) {
            DrawEffects(set, r, r, r);
            PlatSleep(9);
        }
        EffectSaveRecord rec;
        SaveEffectSet(set, &rec);
        LoadEffectSet(set, &rec, PlatGetTime());
        DrawEffects(set, r, r, r);
    } else if (set->anim[1] != nullptr ||
               GetSlotSurface(SLOT_EFFECT + SLOT_EFFECT_STRIDE) != nullptr) {
        fuzz::Die("a refused animation left frames behind");
    }
    UnloadEffectSlots(set);
    return 0;
}
