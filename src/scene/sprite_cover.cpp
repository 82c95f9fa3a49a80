#include "scene/sprite_cover.h"
#include "scene/scene_blocks.h"

#include <cstdlib>
#include <cstring>

namespace {

// Runs of 255 shorter than this are not worth a copy of their own.
constexpr int32_t MIN_OPAQUE_RUN = 16;
constexpr uint64_t ALL_OPAQUE = ~uint64_t(0);

// The opaque runs of one sprite mask and the mask plane they were read from.
struct MaskRunCache {
    const uint8_t* mask;
    int32_t width;
    int32_t height;
    MaskRun* runs; // height entries
};

struct SpriteCoverState {
    MaskRunCache layer[LAYER_COUNT];
    int32_t shortcutsOff; // set only by SetSceneShortcuts (the tests)
};
SpriteCoverState gSpriteCover;

// The longest run of 255 in a row of w bytes; empty when it is shorter than
// MIN_OPAQUE_RUN.
MaskRun LongestOpaqueRun(const uint8_t* row, int32_t w) {
    MaskRun best = {0, 0};
    int32_t x = 0;
    while (x < w) {
        if (row[x] != 255) {
            ++x;
            continue;
        }
        int32_t begin = x;
        uint64_t eight;
        while (x + 8 <= w && (memcpy(&eight, row + x, 8), eight == ALL_OPAQUE)) {
            x += 8;
        }
        while (x < w && row[x] == 255) {
            ++x;
        }
        if (x - begin > best.end - best.begin) {
            best = {begin, x};
        }
    }
    if (best.end - best.begin < MIN_OPAQUE_RUN) {
        best = {0, 0};
    }
    return best;
}

int IsSpriteLayer(int32_t layer) {
    return layer >= 1 && layer < LAYER_COUNT;
}

} // namespace

void ForgetSpriteMaskRuns(int32_t layer) {
    if (!IsSpriteLayer(layer)) {
        return;
    }
    MaskRunCache& c = gSpriteCover.layer[layer];
    free(c.runs);
    c = {};
}

const MaskRun* GetSpriteMaskRuns(int32_t layer) {
    if (!IsSpriteLayer(layer)) {
        return nullptr;
    }
    const LayerRecord& rec = gLayers[layer];
    int32_t w = rec.src.right - rec.src.left;
    int32_t h = rec.src.bottom - rec.src.top;
    MaskRunCache& c = gSpriteCover.layer[layer];
    if (c.runs && c.mask == rec.mask && c.width == w && c.height == h) {
        return c.runs;
    }
    ForgetSpriteMaskRuns(layer);
    // The sizes come from picture files: w x h bytes is what the blend reads
    // of the mask; nothing more is assumed.
    if (!rec.mask || rec.src.right <= rec.src.left || rec.src.bottom <= rec.src.top) {
        return nullptr;
    }
    MaskRun* runs = static_cast<MaskRun*>(malloc(sizeof(MaskRun) * size_t(h)));
    if (!runs) {
        return nullptr;
    }
    for (int32_t y = 0; y < h; ++y) {
        runs[y] = LongestOpaqueRun(rec.mask + size_t(y) * size_t(w), w);
    }
    c = {rec.mask, w, h, runs};
    return runs;
}

void ClearSceneCover(SceneCover* cover) {
    memset(cover->count, 0, sizeof cover->count);
}

void AddSpriteCover(SceneCover* cover, const BlendPlan& plan, const MaskRun* runs) {
    for (int32_t j = 0; j < plan.size.h; ++j) {
        int64_t y = int64_t(plan.dstPos.y) + j;
        if (y < 0 || y >= SCREEN_HEIGHT) {
            continue;
        }
        const MaskRun& r = runs[int64_t(plan.posB.y) + j];
        // The run, cut to the drawn columns, moved to the scene's.
        int64_t begin = r.begin > plan.posB.x ? r.begin : plan.posB.x;
        int64_t end = int64_t(r.end) < int64_t(plan.posB.x) + plan.size.w
                          ? int64_t(r.end)
                          : int64_t(plan.posB.x) + plan.size.w;
        int32_t& n = cover->count[y];
        if (begin >= end || n >= SPRITE_COUNT) {
            continue;
        }
        int64_t shift = int64_t(plan.dstPos.x) - plan.posB.x;
        cover->span[y][n++] = {int32_t(begin + shift), int32_t(end + shift)};
    }
}

namespace {

// The spans of one row sorted by their start (at most SPRITE_COUNT).
int32_t SortedSpans(const SceneCover& cover, int32_t y, MaskRun* out) {
    int32_t n = cover.count[y];
    for (int32_t i = 0; i < n; ++i) {
        MaskRun s = cover.span[y][i];
        int32_t k = i;
        for (; k > 0 && out[k - 1].begin > s.begin; --k) {
            out[k] = out[k - 1];
        }
        out[k] = s;
    }
    return n;
}

} // namespace

void CopyUncovered(Surface* dst, int32_t x, int32_t y, const Surface* src, const SlotRect& srcRect,
                   const SceneCover& cover) {
    int32_t bytes = SurfaceBytesPerPixel(src);
    int32_t w = srcRect.right - srcRect.left;
    int32_t h = srcRect.bottom - srcRect.top;
    for (int32_t r = 0; r < h; ++r) {
        int32_t row = y + r;
        uint8_t* to = SurfacePixelAt(dst, x, row);
        const uint8_t* from = SurfacePixelAt(src, srcRect.left, srcRect.top + r);
        MaskRun spans[SPRITE_COUNT];
        int32_t n = row < SCREEN_HEIGHT ? SortedSpans(cover, row, spans) : 0;
        // Walk the row's columns [x, x + w) left to right, copying what no
        // span covers.
        int64_t at = x;
        int64_t rowEnd = int64_t(x) + w;
        for (int32_t i = 0; i <= n && at < rowEnd; ++i) {
            int64_t gapEnd = i < n ? spans[i].begin : rowEnd;
            if (gapEnd > rowEnd) {
                gapEnd = rowEnd;
            }
            if (gapEnd > at) {
                memcpy(to + (at - x) * bytes, from + (at - x) * bytes, size_t(gapEnd - at) * bytes);
            }
            if (i < n && spans[i].end > at) {
                at = spans[i].end;
            }
        }
    }
}

int32_t SetSceneShortcuts(int32_t on) {
    int32_t before = UseSceneShortcuts();
    gSpriteCover.shortcutsOff = on ? 0 : 1;
    return before;
}

int32_t UseSceneShortcuts() {
    return gSpriteCover.shortcutsOff ? 0 : 1;
}
