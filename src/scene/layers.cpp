#include "scene/layers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/consts.h"
#include "gfx/blend.h"
#include "gfx/gradient.h"
#include "gfx/loaders.h"
#include "gfx/scale.h"
#include "platform/plat_clock.h"
#include "scene/anm.h"
#include "scene/compose_step.h"
#include "scene/hooks.h"
#include "scene/layer_rects.h"
#include "scene/overlay.h"
#include "scene/sprite_cover.h"
#include "scene/trans.h"
#include "scene/scene_blocks.h"
#include "base/vars.h"
#include "base/cfg.h"
#include "base/alloc.h"
#include "base/errtext.h"

LayerRecord gLayers[LAYER_COUNT];
const LayerRecord (&view::gLayers)[LAYER_COUNT] = ::gLayers;
SceneState gScene;
const SceneState& view::gScene = ::gScene;

SceneHooks gSceneHooks;
const SceneHooks& view::gSceneHooks = ::gSceneHooks;

void SetSceneHooks(const SceneHooks& hooks) {
    gSceneHooks = hooks;
}

namespace {

constexpr uint32_t COLOUR_BLACK = 0x000000;
constexpr uint32_t COLOUR_WHITE = 0xFFFFFF;

void RunBltList(BltEntry* list, int32_t count) {
    list[count] = {BLT_LIST_END, 0, {}, {}, 0};
    BltList(list);
}

// Whitens the drawn background through its ".mos" mask; done right after the
// background is drawn for the picture a save thumbnail is taken from.
void WhiteOutBackground(int32_t target) {
    LayerRecord& bg = gLayers[0];
    int32_t w = 0;
    int32_t h = 0;
    if (!GetSurfaceSize(LayerBaseSlot(0), &w, &h)) {
        return;
    }
    char file[64];
    const char* name = bg.anmInUse ? gAnms[0].base : bg.name;
    snprintf(file, sizeof file, "%.*s.mos", LAYER_NAME_SIZE - 1, name);
    uint8_t* mask = nullptr;
    // The mask is laid out like the background picture; one of another size
    // counts as missing.
    QipEntry entry = {};
    if (!LoadPictureMask(1, file, CHIP_ARCHIVE, static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                         &mask, &entry)) {
        return;
    }
    if (CreateSlot(SLOT_TEMP2, w, h)) {
        FillSlot(SLOT_TEMP2, COLOUR_WHITE);
        MaskPlane plane = {mask, static_cast<int32_t>(entry.width),
                           static_cast<int32_t>(entry.height)};
        BlendSurface({SCREEN_WIDTH, SCREEN_HEIGHT}, {0, 0}, {bg.src.left, bg.src.top}, target,
                     target, SLOT_TEMP2, {0, 0}, 0, &plane, BLEND_MASK);
        FreeSlot(SLOT_TEMP2);
    }
    free(mask);
    if (bg.zoomOn) {
        bg.zoomDirty = 1;
    }
}

// The background zoom's source rectangle lies in picture coordinates, while
// the rescale reads the 800 x 600 composition surface, which holds the
// scroll window at (0, 0). The rectangle is moved into that surface's
// coordinates and kept inside it (shifted back when it leaves an edge, cut
// when it is larger than the surface).
SlotRect BgZoomSourceInCompose(const LayerRecord& bg) {
    SlotRect r = bg.zoomSrc;
    int32_t w = RectWidth(r);
    int32_t h = RectHeight(r);
    r.left -= bg.src.left;
    r.top -= bg.src.top;
    if (r.left < 0) {
        r.left = 0;
    }
    if (r.top < 0) {
        r.top = 0;
    }
    if (r.left > SCREEN_WIDTH - w && w <= SCREEN_WIDTH) {
        r.left = SCREEN_WIDTH - w;
    }
    if (r.top > SCREEN_HEIGHT - h && h <= SCREEN_HEIGHT) {
        r.top = SCREEN_HEIGHT - h;
    }
    r.right = r.left + w;
    r.bottom = r.top + h;
    SlotRect cut;
    IntersectRects(r, kScreenRect, &cut);
    return cut;
}

// The background's one blit-list entry (its picture, no parts, no key) as
// BltList would draw it when nothing is clipped: the whole source rectangle
// to the entry's left and top, both inside their surfaces. 0 when the entry
// would be clipped or refused.
int IsWholeCopy(const BltEntry& e) {
    if (e.dst < 0 || e.dst >= SLOT_COUNT) {
        return 0;
    }
    // Read only: a surface handed out by GetSlotSurface counts as written.
    const Surface* dst = PeekSlotSurface(e.dst);
    const Surface* src = PeekSlotSurface(e.src);
    if (!dst || !src || dst == src || e.flags != 0 || dst->format.bpp != src->format.bpp ||
        !IsRectInSurface(src, e.srcRect)) {
        return 0;
    }
    // BltList clips against the size the slot was made with.
    const SlotInfo& info = view::gSlotInfo[e.dst];
    if (e.dstRect.left < 0 || e.dstRect.top < 0 || e.dstRect.right > info.width ||
        e.dstRect.bottom > info.height) {
        return 0;
    }
    return int64_t(e.dstRect.left) + RectWidth(e.srcRect) <= dst->width &&
           int64_t(e.dstRect.top) + RectHeight(e.srcRect) <= dst->height;
}

// The background's blit list: its picture and the current parts.
int32_t MakeBackgroundList(int32_t target, BltEntry* list) {
    const LayerRecord& bg = gLayers[0];
    int32_t n = 0;
    list[n++] = {target, LayerBaseSlot(0), bg.src, bg.dst, 0};
    return AddAnmParts(list, n, 0, target, -bg.src.left, -bg.src.top);
}

// 1 when the background is drawn as one whole copy of its picture into the
// scene: shown, without zoom, parts or thumbnail white-out.
int IsBackgroundOneCopy(int32_t target, int32_t forThumbnail) {
    const LayerRecord& bg = gLayers[0];
    static BltEntry list[ANM_TRACK_COUNT + 2];
    return bg.shown && !bg.zoomOn && !forThumbnail && MakeBackgroundList(target, list) == 1 &&
           IsWholeCopy(list[0]);
}

// The background when it is one whole copy, except what the cover covers.
void CopyBackgroundUncovered(int32_t target, const SceneCover& cover) {
    const LayerRecord& bg = gLayers[0];
    CopyUncovered(GetSlotSurface(target), bg.dst.left, bg.dst.top,
                  PeekSlotSurface(LayerBaseSlot(0)), bg.src, cover);
}

// The background; cover (given only when IsBackgroundOneCopy) holds the
// pixels the sprites will cover, which are left out.
void DrawBackground(int32_t target, int32_t forThumbnail, const SceneCover* cover) {
    LayerRecord& bg = gLayers[0];
    if (!bg.shown) {
        FillSlot(gScene.backScene, COLOUR_BLACK);
    } else {
        if (cover) {
            CopyBackgroundUncovered(target, *cover);
        } else {
            static BltEntry list[ANM_TRACK_COUNT + 2];
            RunBltList(list, MakeBackgroundList(target, list));
        }
        if (forThumbnail) {
            WhiteOutBackground(target);
        }
    }
    if (!bg.zoomOn) {
        return;
    }
    if (bg.zoomDirty && bg.zoomable) {
        SlotRect from = BgZoomSourceInCompose(bg);
        ScaleSurfaceByIndex(SLOT_LAYER_ZOOM, SLOT_LAYER_COMPOSE, bg.zoomDst, from, nullptr, nullptr,
                            GetUseFilt(), 0);
        if (!forThumbnail) {
            bg.zoomDirty = 0;
        }
    }
    if (bg.shown) {
        BltEntry list[2] = {{gScene.backScene, SLOT_LAYER_ZOOM, bg.dst, bg.dst, 0},
                            {BLT_LIST_END, 0, {}, {}, 0}};
        BltList(list);
    }
}

// The zoomed picture and mask of a sprite, rebuilt when dirty. 0 when the
// sprite has nothing to draw zoomed.
int RebuildSpriteZoom(int32_t layer) {
    LayerRecord& rec = gLayers[layer];
    int32_t zw = RectWidth(rec.zoomDst);
    int32_t zh = RectHeight(rec.zoomDst);
    if (!rec.zoomable || zw <= 0 || zh <= 0) {
        return 0;
    }
    if (!rec.zoomDirty) {
        return rec.zoomMask != nullptr;
    }
    FreeLayerZoomMask(layer);
    rec.zoomDirty = 0;
    if (!CreateSlot(SLOT_LAYER_ZOOM + layer, zw, zh)) {
        return 0;
    }
    rec.zoomMask = AllocAligned8(static_cast<size_t>(zw) * zh);
    if (rec.zoomMask == nullptr) {
        return 0;
    }
    memset(rec.zoomMask, 0, static_cast<size_t>(zw) * zh);
    AlphaPlane dstAlpha = {rec.zoomMask, zw, zh};
    AlphaPlane srcAlpha = {rec.mask, RectWidth(rec.src), RectHeight(rec.src)};
    ScaleSurfaceByIndex(SLOT_LAYER_ZOOM + layer, SLOT_LAYER_COMPOSE + layer, {0, 0, zw, zh},
                        rec.zoomSrc, &dstAlpha, rec.mask ? &srcAlpha : nullptr, GetUseFilt(), 0);
    return 1;
}

// 1 when copying rectangle r of the picture slot into the same rectangle of
// the composition slot would copy every pixel of it, and a blend from either
// slot reads the same bytes and makes the same checks (same size and depth).
int CopiesWhole(int32_t pictureSlot, int32_t composeSlot, const SlotRect& r) {
    const Surface* picture = PeekSlotSurface(pictureSlot);
    const Surface* compose = PeekSlotSurface(composeSlot);
    return picture && compose && picture->format.bpp == compose->format.bpp &&
           picture->width == compose->width && picture->height == compose->height &&
           IsRectInSurface(picture, r);
}

// The mask plane a sprite without zoom is blended through, and the blend's
// geometry: B's rectangle at its place on the scene, over the scene.
struct SpriteBlend {
    BlendSize size;
    BlendPos at;
    BlendPos from;
    MaskPlane plane;
};

SpriteBlend GetSpriteBlend(const LayerRecord& rec) {
    int32_t w = RectWidth(rec.src);
    int32_t h = RectHeight(rec.src);
    return {{w, h}, {rec.dst.left, rec.dst.top}, {rec.src.left, rec.src.top}, {rec.mask, w, h}};
}

// Draws a sprite from its source slot (PrepareSpriteSource); fade is its move
// fade (CalcMoveFadeAlpha).
void DrawSprite(int32_t sprite, int32_t source, int32_t fade) {
    int32_t layer = sprite + 1;
    LayerRecord& rec = gLayers[layer];
    uint32_t flags = BLEND_MASK | (rec.additive ? BLEND_ADD : 0u);
    if (!rec.zoomOn) {
        SpriteBlend sb = GetSpriteBlend(rec);
        if (fade >= 0) {
            MaskFade dim(static_cast<uint32_t>(fade), rec.mask, sb.size.w, sb.size.h,
                         {0, 0, sb.size.w, sb.size.h});
            BlendSurface(sb.size, sb.at, sb.from, gScene.backScene, gScene.backScene, source, sb.at,
                         0, &sb.plane, flags);
        } else {
            BlendSurface(sb.size, sb.at, sb.from, gScene.backScene, gScene.backScene, source, sb.at,
                         0, &sb.plane, flags);
        }
        return;
    }
    if (!RebuildSpriteZoom(layer)) {
        return;
    }
    int32_t zw = RectWidth(rec.zoomDst);
    int32_t zh = RectHeight(rec.zoomDst);
    MaskPlane plane = {rec.zoomMask, zw, zh};
    BlendPos at = {rec.zoomDst.left, rec.zoomDst.top};
    if (fade >= 0) {
        MaskFade dim(static_cast<uint32_t>(fade), rec.zoomMask, zw, zh, {0, 0, zw, zh});
        BlendSurface({zw, zh}, at, {0, 0}, gScene.backScene, gScene.backScene,
                     SLOT_LAYER_ZOOM + layer, at, 0, &plane, flags);
    } else {
        BlendSurface({zw, zh}, at, {0, 0}, gScene.backScene, gScene.backScene,
                     SLOT_LAYER_ZOOM + layer, at, 0, &plane, flags);
    }
}

// A sprite to draw: shown, its source slot and its move fade.
struct SpriteToDraw {
    bool shown;
    int32_t source;
    int32_t fade;
};

// Fills cover with the scene pixels that sprites drawn at full strength
// through their unchanged masks will overwrite: shown, not zoomed, not
// additive, not fading, with opaque runs, and a blend that will draw. 0 when
// no sprite covers anything.
int FindSceneCover(const int32_t order[SPRITE_COUNT], const SpriteToDraw sprites[SPRITE_COUNT],
                   SceneCover* cover) {
    ClearSceneCover(cover);
    int any = 0;
    for (int32_t i = 0; i < SPRITE_COUNT; i++) {
        int32_t layer = order[i] + 1;
        const LayerRecord& rec = gLayers[layer];
        if (!sprites[i].shown || rec.zoomOn || rec.additive || sprites[i].fade >= 0) {
            continue;
        }
        // The runs are read only for a blend that will read the mask.
        SpriteBlend sb = GetSpriteBlend(rec);
        BlendPlan plan;
        if (!PlanBlend(sb.size, sb.at, sb.from, gScene.backScene, gScene.backScene,
                       sprites[i].source, sb.at, &sb.plane, BLEND_MASK, &plan)) {
            continue;
        }
        const MaskRun* runs = GetSpriteMaskRuns(layer);
        if (!runs) {
            continue;
        }
        AddSpriteCover(cover, plan, runs);
        any = 1;
    }
    return any;
}

void DrawSpriteOverlays() {
    for (int32_t s = 0; s < SPRITE_COUNT; s++) {
        const SpriteOverlay& ov = gSpriteOverlays[s];
        const LayerRecord& rec = gLayers[s + 1];
        if (!rec.shown || !ov.shown || ov.mask == nullptr) {
            continue;
        }
        MaskPlane plane = {ov.mask, ov.w, ov.h};
        BlendPos at = {rec.dst.left + ov.dx, rec.dst.top + ov.dy};
        BlendSurface({ov.w, ov.h}, at, {0, 0}, gScene.backScene, gScene.backScene,
                     SLOT_CHAR_OVERLAY + s, at, 0, &plane, BLEND_MASK);
    }
}

void DrawSmallScreen() {
    const SmallScreenState& ss = gSmallScreen;
    if (!ss.shown) {
        return;
    }
    if (ss.mask != nullptr) {
        MaskPlane plane = {ss.mask, ss.maskWidth, ss.maskHeight};
        BlendPos at = {ss.dst.left, ss.dst.top};
        BlendSurface({RectWidth(ss.src), RectHeight(ss.src)}, at, {ss.src.left, ss.src.top},
                     gScene.backScene, gScene.backScene, SLOT_FRAME_OVERLAY, at, 0, &plane,
                     BLEND_MASK);
    } else {
        BltEntry list[2] = {{gScene.backScene, SLOT_FRAME_OVERLAY, ss.src, ss.dst, 0},
                            {BLT_LIST_END, 0, {}, {}, 0}};
        BltList(list);
    }
}

int AnyScreenOpen() {
    return gSceneHooks.isScreenOpen();
}

} // namespace

// Adds one entry per current animation part of the layer to a blit list:
// the part's picture at its position shifted by (offX, offY). Steps whose
// part number lies outside the picture set draw nothing.
int32_t AddAnmParts(BltEntry* list, int32_t count, int32_t layer, int32_t dstSlot, int32_t offX,
                    int32_t offY) {
    const AnmRecord& anm = gAnms[layer];
    int32_t base = LayerBaseSlot(layer);
    for (int32_t k = 0; k < ANM_TRACK_COUNT; k++) {
        int32_t v = GetAnmTrackPart(layer, k);
        if (v <= 0) {
            continue;
        }
        const QipEntry& part = anm.parts[v];
        int32_t w = static_cast<int32_t>(part.width);
        int32_t h = static_cast<int32_t>(part.height);
        int32_t x = static_cast<int32_t>(part.x) + offX;
        int32_t y = static_cast<int32_t>(part.y) + offY;
        list[count++] = {dstSlot,
                         base + v,
                         {0, 0, w, h},
                         {x, y, x + w, y + h},
                         part.keyed ? BLTFAST_SRCCOLORKEY : 0u};
    }
    return count;
}

// The slot the sprite of layer is blended from: its composition slot, after
// the picture and its animation parts are copied there, or the picture's own
// slot when nothing is drawn over the picture, no zoom reads the composition
// slot and the copy would be exact: the blend then reads the same bytes
// without the copy.
int32_t PrepareSpriteSource(int32_t layer) {
    const LayerRecord& rec = gLayers[layer];
    int32_t base = LayerBaseSlot(layer);
    int32_t compose = SLOT_LAYER_COMPOSE + layer;
    static BltEntry list[ANM_TRACK_COUNT + 2];
    int32_t n = 0;
    list[n++] = {compose, base, rec.src, rec.src, 0};
    n = AddAnmParts(list, n, layer, compose, 0, 0);
    if (n == 1 && !rec.zoomOn && CopiesWhole(base, compose, rec.src)) {
        return base;
    }
    RunBltList(list, n);
    return compose;
}

void FreeLayerMask(int32_t layer) {
    if (layer < 0 || layer >= LAYER_COUNT) {
        return;
    }
    free(gLayers[layer].mask);
    gLayers[layer].mask = nullptr;
    ForgetSpriteMaskRuns(layer);
}

void FreeLayerZoomMask(int32_t layer) {
    if (layer < 0 || layer >= LAYER_COUNT) {
        return;
    }
    free(gLayers[layer].zoomMask);
    gLayers[layer].zoomMask = nullptr;
}

void ResetLayers() {
    memset(gAnms, 0, sizeof gAnms);
    for (int32_t l = 0; l < LAYER_COUNT; l++) {
        FreeLayerMask(l);
        FreeLayerZoomMask(l);
        gLayers[l] = {};
        gLayers[l].zoom = 1.0;
    }
    gScene = {};
    gScene.shownScene = SLOT_SCENE_A;
    gScene.backScene = SLOT_SCENE_B;
    gScene.spriteZoomCentre = {SCENE_CENTRE_X, SCENE_CENTRE_Y};
    gScene.bgZoomCentre = {SCENE_CENTRE_X, SCENE_CENTRE_Y};
    gScene.bgZoomTarget = {SCENE_CENTRE_X, SCENE_CENTRE_Y};
}

namespace {
uint32_t gSceneSwapCount; // SwapScenes calls so far
} // namespace

uint32_t GetSceneSwapCount() {
    return gSceneSwapCount;
}

void SwapScenes() {
    ++gSceneSwapCount;
    gScene.shownScene = gScene.backScene;
    gScene.backScene = gScene.backScene == SLOT_SCENE_A ? SLOT_SCENE_B : SLOT_SCENE_A;
}

void GetSpriteOrder(int32_t order[SPRITE_COUNT]) {
    for (int32_t i = 0; i < SPRITE_COUNT; i++) {
        order[i] = i;
    }
    for (int32_t i = 0; i < SPRITE_COUNT - 1; i++) {
        for (int32_t j = i + 1; j < SPRITE_COUNT; j++) {
            if (gLayers[order[i] + 1].zoom > gLayers[order[j] + 1].zoom) {
                int32_t t = order[i];
                order[i] = order[j];
                order[j] = t;
            }
        }
    }
}

void ComposeScene(int32_t forThumbnail) {
    ComposeSceneWhole(forThumbnail);
    gSceneHooks.sceneComposed();
    NoteSceneComposed(gScene.backScene, forThumbnail);
}

void ComposeSceneWhole(int32_t forThumbnail) {
    uint32_t now = PlatGetTime();
    int32_t target = gLayers[0].zoomOn ? SLOT_LAYER_COMPOSE : gScene.backScene;

    // The sprites' sources first (they touch only the sprites' own slots),
    // so that what the sprites will cover is known before the background.
    int32_t order[SPRITE_COUNT];
    GetSpriteOrder(order);
    SpriteToDraw sprites[SPRITE_COUNT];
    for (int32_t i = 0; i < SPRITE_COUNT; i++) {
        int32_t layer = order[i] + 1;
        sprites[i] = {gLayers[layer].shown != 0, 0, -1};
        if (sprites[i].shown) {
            sprites[i].source = PrepareSpriteSource(layer);
            sprites[i].fade = CalcMoveFadeAlpha(layer, now);
        }
    }
    static SceneCover cover;
    int covered = UseSceneShortcuts() && IsBackgroundOneCopy(target, forThumbnail) &&
                  FindSceneCover(order, sprites, &cover);
    DrawBackground(target, forThumbnail, covered ? &cover : nullptr);
    for (int32_t i = 0; i < SPRITE_COUNT; i++) {
        if (sprites[i].shown) {
            DrawSprite(order[i], sprites[i].source, sprites[i].fade);
        }
    }
    DrawSpriteOverlays();
    DrawSmallScreen();

    if (view::gScriptVars.v[VAR_NEGATIVE] != 0) {
        SlotRect all = kScreenRect;
        InvertSlotRect(gScene.backScene, &all);
    }
}

void RedrawAfterRestore() {
    gTrans.active = 0;
    // The zoomed pictures are work surfaces: they come back empty and are
    // scaled again before anything composes the scene.
    for (int32_t l = 0; l < LAYER_COUNT; l++) {
        if (gLayers[l].zoomOn) {
            gLayers[l].zoomDirty = 1;
        }
    }
    // The game redraws the face and an open screen or dialog; with none
    // open the scene itself is composed again.
    gSceneHooks.surfacesRestored();
    if (!AnyScreenOpen()) {
        ComposeScene(0);
    }
    SwapScenes();
}

MaskFade::MaskFade(uint32_t alpha, uint8_t* maskBytes, int32_t rowLen, int32_t rows,
                   const SlotRect& r)
    : rect(r), rowLength(rowLen), saved(nullptr), mask(nullptr) {
    if (maskBytes == nullptr || r.left < 0 || r.top < 0 || r.right > rowLen || r.bottom > rows ||
        r.left >= r.right || r.top >= r.bottom) {
        return;
    }
    int32_t w = r.right - r.left;
    int32_t h = r.bottom - r.top;
    saved = static_cast<uint8_t*>(malloc(static_cast<size_t>(w) * h));
    if (saved == nullptr) {
        return;
    }
    mask = maskBytes;
    for (int32_t y = 0; y < h; y++) {
        uint8_t* row = mask + static_cast<size_t>(r.top + y) * rowLength + r.left;
        memcpy(saved + static_cast<size_t>(y) * w, row, w);
        for (int32_t x = 0; x < w; x++) {
            row[x] = static_cast<uint8_t>((row[x] * alpha) >> 8);
        }
    }
}

MaskFade::~MaskFade() {
    if (mask == nullptr) {
        return;
    }
    int32_t w = rect.right - rect.left;
    int32_t h = rect.bottom - rect.top;
    for (int32_t y = 0; y < h; y++) {
        memcpy(mask + static_cast<size_t>(rect.top + y) * rowLength + rect.left,
               saved + static_cast<size_t>(y) * w, w);
    }
    free(saved);
}

int CreateSceneSlots() {
    const int32_t slots[] = {SLOT_FRAME, SLOT_SCENE_A, SLOT_SCENE_B, SLOT_LAYER_COMPOSE,
                             SLOT_LAYER_ZOOM};
    for (int32_t slot : slots) {
        if (!CreateSlot(slot, SCREEN_WIDTH, SCREEN_HEIGHT)) {
            return 0;
        }
    }
    return AllocRuleAlpha();
}

void InvalidateShownZooms() {
    for (int32_t l = 0; l < LAYER_COUNT; l++) {
        if (gLayers[l].shown && gLayers[l].zoomOn) {
            gLayers[l].zoomDirty = 1;
        }
    }
}

void InvalidateMenuBg() {
    gScene.menuBgBuilt = 0;
}

void MarkMenuBgBuilt() {
    gScene.menuBgBuilt = 1;
}
