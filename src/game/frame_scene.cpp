#include "game/frame_scene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/consts.h"
#include "game/frame_quiet.h"
#include "gfx/slots.h"
#include "gfx/surface.h"
#include "scene/compose_step.h"
#include "scene/layers.h"
#include "platform/plat_stderr.h"

namespace {

constexpr SlotRect kScreenRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};

// What SLOT_FRAME was last made equal to. The invariant, while valid: the
// frame slot's surface (frame) holds the pixels of slot scene at its write
// count sceneWrites everywhere outside the area of the frame slot written
// since (view::gSlotWrites.frame, which every write into the frame slot joins:
// the message window, its icon, the choice rows, the face, the effects, the
// soft cursor, a transition or anything that takes the surface whole). So
// copying that area back from the same, unwritten scene slot leaves the frame
// slot equal to the scene, exactly as the whole copy does.
struct SceneCopy {
    int32_t valid;
    int32_t scene;
    uint32_t sceneWrites;
    const Surface* frame;
    int32_t partialOn;
    SceneCopyCounts counts;
};
SceneCopy gSceneCopy = {0, 0, 0, nullptr, 1, {0, 0, 0}};

void CopyRects(const SlotWriteArea& area, int32_t scene) {
    BltEntry list[SLOT_WRITE_RECTS + 1];
    for (int32_t i = 0; i < area.count; ++i) {
        list[i] = {SLOT_FRAME, scene, area.rect[i], area.rect[i], 0};
    }
    list[area.count] = {BLT_LIST_END, 0, {}, {}, 0};
    BltList(list);
}

// The check: after a partial copy, the frame slot must equal the scene (what
// the whole copy gives); a row that differs aborts, named.
void CheckPartialCopy(int32_t scene) {
    const Surface* frame = PeekSlotSurface(SLOT_FRAME);
    const Surface* from = PeekSlotSurface(scene);
    if (frame == nullptr || from == nullptr || frame->width != from->width ||
        frame->height != from->height) {
        return;
    }
    size_t row = static_cast<size_t>(frame->width) * static_cast<size_t>(frame->format.bpp / 8);
    for (int32_t y = 0; y < frame->height; ++y) {
        if (memcmp(frame->pixels + static_cast<size_t>(y) * frame->pitch,
                   from->pixels + static_cast<size_t>(y) * from->pitch, row) != 0) {
            PlatPrintErr(
                "tessivon: TESSIVON_CHECK_QUIET: the frame slot took only the changed part "
                "of the scene, but differs from the scene's whole copy (first at row %d)\n",
                static_cast<int>(y));
            abort();
        }
    }
}

} // namespace

void CopyShownSceneChanged() {
    int32_t scene = view::gScene.shownScene;
    const Surface* frame = PeekSlotSurface(SLOT_FRAME);
    SlotWriteArea written;
    TakeFrameWrites(&written);
    // The same scene slot, unwritten; or a scene an animation step composed
    // from the one copied last, which differs from it only inside stepped.
    SlotRect stepped = {0, 0, 0, 0};
    int same = gSceneCopy.scene == scene && gSceneCopy.sceneWrites == GetSlotWriteCount(scene);
    int afterStep = !same && gSceneCopy.valid &&
                    GetSceneChangeSince(gSceneCopy.scene, gSceneCopy.sceneWrites, &stepped);
    int partial = gSceneCopy.partialOn && gSceneCopy.valid && (same || afterStep) &&
                  gSceneCopy.frame == frame && frame != nullptr &&
                  !IsWriteAreaWhole(written, frame->width, frame->height);
    if (partial) {
        CopyRects(written, scene);
        if (stepped.left < stepped.right && stepped.top < stepped.bottom) {
            BltEntry list[2] = {{SLOT_FRAME, scene, stepped, stepped, 0},
                                {BLT_LIST_END, 0, {}, {}, 0}};
            BltList(list);
        }
        ++gSceneCopy.counts.partial;
        gSceneCopy.counts.afterStep += afterStep ? 1u : 0u;
        if (IsQuietCheckOn()) {
            CheckPartialCopy(scene);
        }
    } else {
        BltEntry list[2] = {{SLOT_FRAME, scene, kScreenRect, kScreenRect, 0},
                            {BLT_LIST_END, 0, {}, {}, 0}};
        BltList(list);
        ++gSceneCopy.counts.whole;
    }
    // From here the frame slot is the scene; what is drawn over it joins the
    // area taken at the next copy.
    TakeFrameWrites(&written);
    gSceneCopy.valid = PeekSlotSurface(scene) != nullptr && frame != nullptr;
    gSceneCopy.scene = scene;
    gSceneCopy.sceneWrites = GetSlotWriteCount(scene);
    gSceneCopy.frame = frame;
}

SceneCopyCounts GetSceneCopyCounts() {
    return gSceneCopy.counts;
}

int32_t SetPartialSceneCopies(int32_t on) {
    int32_t was = gSceneCopy.partialOn;
    gSceneCopy.partialOn = on;
    return was;
}
