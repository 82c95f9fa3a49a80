#include "scene/compose_step.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/consts.h"
#include "base/vars.h"
#include "gfx/blend.h"
#include "gfx/gradient.h"
#include "gfx/slots.h"
#include "scene/anm.h"
#include "scene/layers.h"
#include "scene/overlay.h"
#include "scene/scene_blocks.h"
#include "platform/plat_stderr.h"

namespace {

constexpr uint32_t COLOUR_BLACK = 0x000000;
constexpr SlotRect kScreenRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
constexpr SlotRect kEmptyRect = {0, 0, 0, 0};

// The first and last slot whose pictures the composition reads beside the
// scene pair: the layers' pictures and parts, then the overlays.
constexpr int32_t SOURCE_SLOTS_FIRST = SLOT_LAYER_PARTS;
constexpr int32_t SOURCE_SLOTS_END = SLOT_LAYER_PARTS + SLOT_LAYER_PARTS_STRIDE * LAYER_COUNT;

// What a composition draws beside the animations' parts. Only 32-bit fields,
// so that two keys compare as bytes.
struct LayerKey {
    uint32_t shown;
    uint32_t anmInUse;
    uint32_t additive;
    uint32_t partMask;
    uint32_t zoomOn;
    uint32_t moving;
    SlotRect src;
    SlotRect dst;
    uint32_t mask[2]; // the mask's address
};
struct OverlayKey {
    uint32_t shown;
    int32_t dx;
    int32_t dy;
    int32_t w;
    int32_t h;
    uint32_t mask[2];
};
struct ComposeKey {
    LayerKey layers[LAYER_COUNT];
    OverlayKey overlays[SPRITE_OVERLAY_COUNT];
    int32_t order[SPRITE_COUNT];
    uint32_t smallScreen;
    int32_t negative;
    uint32_t movesRunning;
    uint32_t zoomAnimsRunning;
    uint32_t sourceWrites; // the sum of the source slots' write counts
};

// One track's drawn part: its number (0: none) and its directory entry.
struct PartDrawn {
    int32_t v;
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
    int32_t keyed;
};
using PartsDrawn = PartDrawn[LAYER_COUNT][ANM_TRACK_COUNT];

// A scene slot's last composition: valid while it is one a step may build
// on; the slot holds it while its write count and surface are these.
struct SceneRecord {
    int32_t valid;
    uint32_t writes;
    const Surface* surface;
    ComposeKey key;
    PartsDrawn parts;
};

struct ComposeMemory {
    SceneRecord scene[2]; // SLOT_SCENE_A, SLOT_SCENE_B
    ComposeStepCounts counts;
    int32_t partialOn;
};
ComposeMemory gComposeMemory = {{}, {0, 0}, 1};

SceneRecord* RecordOf(int32_t slot) {
    if (slot == SLOT_SCENE_A) {
        return &gComposeMemory.scene[0];
    }
    if (slot == SLOT_SCENE_B) {
        return &gComposeMemory.scene[1];
    }
    return nullptr;
}

void PutAddress(const void* p, uint32_t out[2]) {
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    uint64_t w = static_cast<uint64_t>(v);
    out[0] = static_cast<uint32_t>(w);
    out[1] = static_cast<uint32_t>(w >> 32);
}

void MakeKey(ComposeKey* key) {
    memset(key, 0, sizeof *key);
    for (int32_t l = 0; l < LAYER_COUNT; l++) {
        const LayerRecord& rec = gLayers[l];
        LayerKey& k = key->layers[l];
        k.shown = rec.shown;
        k.anmInUse = rec.anmInUse;
        k.additive = rec.additive;
        k.partMask = rec.partMask;
        k.zoomOn = rec.zoomOn;
        k.moving = rec.moving;
        k.src = rec.src;
        k.dst = rec.dst;
        PutAddress(rec.mask, k.mask);
    }
    for (int32_t s = 0; s < SPRITE_OVERLAY_COUNT; s++) {
        const SpriteOverlay& ov = gSpriteOverlays[s];
        OverlayKey& k = key->overlays[s];
        k.shown = ov.shown;
        k.dx = ov.dx;
        k.dy = ov.dy;
        k.w = ov.w;
        k.h = ov.h;
        PutAddress(ov.mask, k.mask);
    }
    GetSpriteOrder(key->order);
    key->smallScreen = gSmallScreen.shown;
    key->negative = view::gScriptVars.v[VAR_NEGATIVE];
    key->movesRunning = static_cast<uint32_t>(gScene.movesRunning);
    key->zoomAnimsRunning = static_cast<uint32_t>(gScene.zoomAnimsRunning);
    uint32_t sum = 0;
    for (int32_t slot = SOURCE_SLOTS_FIRST; slot < SOURCE_SLOTS_END; slot++) {
        sum += GetSlotWriteCount(slot);
    }
    for (int32_t s = 0; s < SPRITE_OVERLAY_COUNT; s++) {
        sum += GetSlotWriteCount(SLOT_CHAR_OVERLAY + s);
    }
    sum += GetSlotWriteCount(SLOT_FRAME_OVERLAY);
    key->sourceWrites = sum;
}

// The rule of the partial composition: a key whose composition is drawn by
// the plain passes only (background copy and parts, unzoomed sprite blends
// through their masks at full strength, overlays), each a pixel-by-pixel
// operation that a clip to a rectangle leaves unchanged inside it. A zoomed
// layer (a rescale), a move (its fade and place change every frame) or the
// small screen (it pans) are left to the whole composition.
int IsKeyPlain(const ComposeKey& key) {
    for (const LayerKey& k : key.layers) {
        if (k.zoomOn || k.moving) {
            return 0;
        }
    }
    return key.smallScreen == 0 && key.movesRunning == 0 && key.zoomAnimsRunning == 0;
}

void MakeParts(PartsDrawn parts) {
    for (int32_t l = 0; l < LAYER_COUNT; l++) {
        for (int32_t k = 0; k < ANM_TRACK_COUNT; k++) {
            int32_t v = GetAnmTrackPart(l, k);
            PartDrawn& p = parts[l][k];
            if (v <= 0) {
                p = {0, 0, 0, 0, 0, 0};
                continue;
            }
            const QipEntry& e = gAnms[l].parts[v];
            p = {v,
                 static_cast<int32_t>(e.x),
                 static_cast<int32_t>(e.y),
                 static_cast<int32_t>(e.width),
                 static_cast<int32_t>(e.height),
                 e.keyed ? 1 : 0};
        }
    }
}

int IsRectEmpty(const SlotRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

int64_t Max64(int64_t a, int64_t b) {
    return a > b ? a : b;
}
int64_t Min64(int64_t a, int64_t b) {
    return a < b ? a : b;
}

// Joins the screen rectangle of part p, drawn with offset (ox, oy), clipped to
// the screen, into *acc.
void JoinPart(const PartDrawn& p, int64_t ox, int64_t oy, SlotRect* acc) {
    if (p.v <= 0) {
        return;
    }
    int64_t l = Max64(int64_t(p.x) + ox, 0);
    int64_t t = Max64(int64_t(p.y) + oy, 0);
    int64_t r = Min64(int64_t(p.x) + int64_t(p.w) + ox, SCREEN_WIDTH);
    int64_t b = Min64(int64_t(p.y) + int64_t(p.h) + oy, SCREEN_HEIGHT);
    if (l >= r || t >= b) {
        return;
    }
    SlotRect add = {int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
    if (IsRectEmpty(*acc)) {
        *acc = add;
        return;
    }
    acc->left = add.left < acc->left ? add.left : acc->left;
    acc->top = add.top < acc->top ? add.top : acc->top;
    acc->right = add.right > acc->right ? add.right : acc->right;
    acc->bottom = add.bottom > acc->bottom ? add.bottom : acc->bottom;
}

// The screen rectangle covering every track whose part differs between a and
// b, old and new places both (empty when none differs). A background part is
// drawn at its place less the scroll window's corner; a sprite's part at its
// place in the picture, which the blend puts at the sprite's place.
SlotRect DiffParts(const PartsDrawn a, const PartsDrawn b, const ComposeKey& key) {
    SlotRect acc = kEmptyRect;
    for (int32_t l = 0; l < LAYER_COUNT; l++) {
        const LayerKey& k = key.layers[l];
        if (!k.shown) {
            continue;
        }
        int64_t ox = -int64_t(k.src.left);
        int64_t oy = -int64_t(k.src.top);
        if (l != 0) {
            ox += k.dst.left;
            oy += k.dst.top;
        }
        for (int32_t t = 0; t < ANM_TRACK_COUNT; t++) {
            if (memcmp(&a[l][t], &b[l][t], sizeof(PartDrawn)) != 0) {
                JoinPart(a[l][t], ox, oy, &acc);
                JoinPart(b[l][t], ox, oy, &acc);
            }
        }
    }
    return acc;
}

int IsRecordCurrent(const SceneRecord* rec, int32_t slot) {
    return rec != nullptr && rec->valid && rec->writes == GetSlotWriteCount(slot) &&
           rec->surface == PeekSlotSurface(slot) && rec->surface != nullptr;
}

void Remember(int32_t slot, const ComposeKey& key, const PartsDrawn parts, int32_t valid) {
    SceneRecord* rec = RecordOf(slot);
    if (rec == nullptr) {
        return;
    }
    rec->valid = valid;
    rec->key = key;
    memcpy(rec->parts, parts, sizeof(PartsDrawn));
    rec->writes = GetSlotWriteCount(slot);
    rec->surface = PeekSlotSurface(slot);
}

// Runs blit entry e only inside rectangle r of its destination: the pixels
// BltList draws for e there, and nothing elsewhere. The entry is clipped as
// BltList clips it first; one BltList would refuse draws nothing.
void BlitInRect(const BltEntry& e, const SlotRect& r) {
    const Surface* dst = PeekSlotSurface(e.dst);
    const Surface* src = PeekSlotSurface(e.src);
    if (dst == nullptr || src == nullptr || e.dst < 0 || e.dst >= SLOT_COUNT ||
        dst->format.bpp != src->format.bpp) {
        return;
    }
    int64_t sl = e.srcRect.left, st = e.srcRect.top, sr = e.srcRect.right, sb = e.srcRect.bottom;
    int64_t dl = e.dstRect.left, dt = e.dstRect.top;
    int64_t dr = e.dstRect.right, db = e.dstRect.bottom;
    const SlotInfo& info = view::gSlotInfo[e.dst];
    if (dl < 0) {
        sl -= dl;
        dl = 0;
    }
    if (dt < 0) {
        st -= dt;
        dt = 0;
    }
    if (dr > info.width) {
        sr -= dr - info.width;
    }
    if (db > info.height) {
        sb -= db - info.height;
    }
    if (sl < 0 || st < 0 || sl >= sr || st >= sb || sr > src->width || sb > src->height) {
        return;
    }
    int64_t w = sr - sl;
    int64_t h = sb - st;
    if (dl + w > dst->width || dt + h > dst->height) {
        return;
    }
    int64_t il = Max64(dl, r.left), it = Max64(dt, r.top);
    int64_t ir = Min64(dl + w, r.right), ib = Min64(dt + h, r.bottom);
    if (il >= ir || it >= ib) {
        return;
    }
    SlotRect from = {int32_t(sl + (il - dl)), int32_t(st + (it - dt)), int32_t(sl + (ir - dl)),
                     int32_t(st + (ib - dt))};
    SlotRect to = {int32_t(il), int32_t(it), int32_t(ir), int32_t(ib)};
    BltEntry list[2] = {{e.dst, e.src, from, to, e.flags}, {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(list);
}

// Blends B over the scene (A is the scene itself) only inside rectangle r:
// the blend is planned whole first, so that one BlendSurface would refuse
// draws nothing here either, then drawn where its plan meets r.
void BlendInRect(const BlendSize& size, const BlendPos& at, const BlendPos& from, int32_t scene,
                 int32_t bSlot, const MaskPlane* plane, uint32_t flags, const SlotRect& r) {
    BlendPlan plan;
    if (!PlanBlend(size, at, from, scene, scene, bSlot, at, plane, flags, &plan)) {
        return;
    }
    int64_t l = Max64(plan.dstPos.x, r.left), t = Max64(plan.dstPos.y, r.top);
    int64_t rr = Min64(int64_t(plan.dstPos.x) + plan.size.w, r.right);
    int64_t b = Min64(int64_t(plan.dstPos.y) + plan.size.h, r.bottom);
    if (l >= rr || t >= b) {
        return;
    }
    int32_t ox = int32_t(l - plan.dstPos.x);
    int32_t oy = int32_t(t - plan.dstPos.y);
    BlendSurface({int32_t(rr - l), int32_t(b - t)}, {plan.posA.x + ox, plan.posA.y + oy},
                 {plan.posB.x + ox, plan.posB.y + oy}, scene, scene, bSlot,
                 {int32_t(l), int32_t(t)}, 0, plane, flags);
}

// The composition's passes for a plain key (IsKeyPlain), each clipped to r:
// the background and its parts, the sprites in their order, the overlays and
// the negative.
void ComposeInRect(const SlotRect& r) {
    int32_t scene = gScene.backScene;
    const LayerRecord& bg = gLayers[0];
    if (!bg.shown) {
        FillSlotRect(scene, COLOUR_BLACK, &r);
    } else {
        static BltEntry list[ANM_TRACK_COUNT + 2];
        list[0] = {scene, LayerBaseSlot(0), bg.src, bg.dst, 0};
        int32_t n = AddAnmParts(list, 1, 0, scene, -bg.src.left, -bg.src.top);
        for (int32_t i = 0; i < n; i++) {
            BlitInRect(list[i], r);
        }
    }
    int32_t order[SPRITE_COUNT];
    GetSpriteOrder(order);
    for (int32_t i = 0; i < SPRITE_COUNT; i++) {
        int32_t layer = order[i] + 1;
        const LayerRecord& rec = gLayers[layer];
        if (!rec.shown) {
            continue;
        }
        int32_t source = PrepareSpriteSource(layer);
        int32_t w = rec.src.right - rec.src.left;
        int32_t h = rec.src.bottom - rec.src.top;
        MaskPlane plane = {rec.mask, w, h};
        BlendInRect({w, h}, {rec.dst.left, rec.dst.top}, {rec.src.left, rec.src.top}, scene, source,
                    &plane, BLEND_MASK | (rec.additive ? BLEND_ADD : 0u), r);
    }
    for (int32_t s = 0; s < SPRITE_OVERLAY_COUNT; s++) {
        const SpriteOverlay& ov = gSpriteOverlays[s];
        const LayerRecord& rec = gLayers[s + 1];
        if (!rec.shown || !ov.shown || ov.mask == nullptr) {
            continue;
        }
        MaskPlane plane = {ov.mask, ov.w, ov.h};
        BlendInRect({ov.w, ov.h}, {rec.dst.left + ov.dx, rec.dst.top + ov.dy}, {0, 0}, scene,
                    SLOT_CHAR_OVERLAY + s, &plane, BLEND_MASK, r);
    }
    if (view::gScriptVars.v[VAR_NEGATIVE] != 0) {
        SlotRect inv = r;
        InvertSlotRect(scene, &inv);
    }
}

// The check: the partial composition must hold what the whole one draws.
// The whole one is drawn over it (the same pixels when they agree).
void CheckPartialCompose(int32_t scene, const SlotRect& r) {
    const Surface* s = PeekSlotSurface(scene);
    if (s == nullptr) {
        return;
    }
    size_t row = static_cast<size_t>(s->width) * static_cast<size_t>(SurfaceBytesPerPixel(s));
    std::vector<uint8_t> partial(row * static_cast<size_t>(s->height));
    for (int32_t y = 0; y < s->height; y++) {
        memcpy(partial.data() + row * y, s->pixels + static_cast<size_t>(y) * s->pitch, row);
    }
    ComposeSceneWhole(0);
    for (int32_t y = 0; y < s->height; y++) {
        if (memcmp(partial.data() + row * y, s->pixels + static_cast<size_t>(y) * s->pitch, row) !=
            0) {
            PlatPrintErr("tessivon: TESSIVON_CHECK_QUIET: an animation step recomposed the scene "
                         "only in (%d, %d)-(%d, %d), but the whole composition differs (first at "
                         "row %d)\n",
                         r.left, r.top, r.right, r.bottom, static_cast<int>(y));
            abort();
        }
    }
}

} // namespace

void NoteSceneComposed(int32_t slot, int32_t forThumbnail) {
    ComposeKey key;
    MakeKey(&key);
    static PartsDrawn parts;
    MakeParts(parts);
    Remember(slot, key, parts, !forThumbnail && IsKeyPlain(key));
}

int32_t ComposeSceneAnmStep(int32_t check, SlotRect* changed) {
    int32_t scene = gScene.backScene;
    SceneRecord* back = RecordOf(scene);
    ComposeKey key;
    MakeKey(&key);
    if (!gComposeMemory.partialOn || !IsKeyPlain(key) || !IsRecordCurrent(back, scene) ||
        memcmp(&back->key, &key, sizeof key) != 0) {
        ++gComposeMemory.counts.whole;
        return 0;
    }
    static PartsDrawn parts;
    MakeParts(parts);
    SlotRect r = DiffParts(back->parts, parts, key);
    if (!IsRectEmpty(r)) {
        ComposeInRect(r);
    }
    if (check) {
        CheckPartialCompose(scene, r);
    }
    Remember(scene, key, parts, 1);
    const SceneRecord* shown = RecordOf(gScene.shownScene);
    if (IsRecordCurrent(shown, gScene.shownScene) && memcmp(&shown->key, &key, sizeof key) == 0) {
        *changed = DiffParts(shown->parts, parts, key);
    } else {
        *changed = kScreenRect;
    }
    ++gComposeMemory.counts.partial;
    return 1;
}

int32_t GetSceneChangeSince(int32_t slot, uint32_t writes, SlotRect* area) {
    int32_t shownSlot = gScene.shownScene;
    const SceneRecord* shown = RecordOf(shownSlot);
    const SceneRecord* was = RecordOf(slot);
    if (slot == shownSlot || was == nullptr || !was->valid || was->writes != writes ||
        !IsRecordCurrent(shown, shownSlot) ||
        memcmp(&shown->key, &was->key, sizeof shown->key) != 0) {
        return 0;
    }
    *area = DiffParts(was->parts, shown->parts, shown->key);
    return 1;
}

ComposeStepCounts GetComposeStepCounts() {
    return gComposeMemory.counts;
}

int32_t SetPartialComposeSteps(int32_t on) {
    int32_t was = gComposeMemory.partialOn;
    gComposeMemory.partialOn = on;
    return was;
}
