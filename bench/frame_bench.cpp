// The busiest game frame: a cross-fade at its middle step from one scene to
// another, each a background and three masked sprites, with the message
// window and its text kept over the transition, 800 x 600 at 32 bits per
// pixel. The game is set up as the program sets it up (InitGame over the
// kit's resident CHIP.ARC, the machine's text face), the scenes are composed
// by ComposeScene and the frame is built by UpdateFrame itself, once as is and
// once after ComposeScene (the frame in which the script has also recomposed
// the scene). memcpy of one frame's bytes in the same run is the yardstick
// (BM_MemcpyFrame/32; docs/performance.md keeps the table).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "base/alloc.h"
#include "base/cfg.h"
#include "base/vars.h"
#include "base/wnd_handle.h"
#include "bench_util.h"
#include "game/frame.h"
#include "game/game.h"
#include "gfx/slots.h"
#include "kit/arc.h"
#include "kit/kit.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"
#include "platform/plat_clock.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "text/blog.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "base/base_blocks.h"
#include "scene/scene_blocks.h"
#include "text/text_blocks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FLOOR_X86 1
#else
#define FLOOR_X86 0
#endif

namespace {

constexpr int32_t W = 800, H = 600;
constexpr int32_t kCrossFade = 25;
constexpr uint32_t kTransMs = 2000;
constexpr int32_t kSpriteW = 300, kSpriteH = 560;
constexpr int32_t kSpriteX[SPRITE_COUNT] = {20, 250, 480};
constexpr int32_t kSettleFrames = 5000; // at most, for the window's fade in and the text's reveal
constexpr int32_t kTextColour = 0;
constexpr CfgPoint kMsgPos = {92,
                              410}; // the window at the bottom of the screen, as the demo has it

// A picture with smooth gradients and some noise, as a photograph-like
// background or sprite has.
void FillPicture(int32_t slot, int32_t w, int32_t h, uint32_t seed) {
    Surface* s = GetSlotSurface(slot);
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint32_t n = rng() & 0x0F;
            uint32_t r = (uint32_t(x) * 255 / w + seed * 40 + n) & 0xFF;
            uint32_t g = (uint32_t(y) * 255 / h + seed * 70 + n) & 0xFF;
            uint32_t b = (uint32_t(x + y) * 127 / (w + h) + seed * 20) & 0xFF;
            WriteSurfacePixel(s, x, y, r << 16 | g << 8 | b);
        }
    }
}

// Sprite s (layer s + 1): a figure filling an ellipse of its box, opaque
// inside, transparent outside, with an edge ramp of 8 pixels.
void SetSprite(int32_t s, uint32_t seed) {
    int32_t layer = s + 1;
    CreateSlot(LayerBaseSlot(layer), kSpriteW, kSpriteH);
    CreateSlot(SLOT_LAYER_COMPOSE + layer, kSpriteW, kSpriteH);
    FillPicture(LayerBaseSlot(layer), kSpriteW, kSpriteH, seed);
    LayerRecord& rec = gLayers[layer];
    FreeLayerMask(layer);
    rec.mask = AllocAligned8(size_t(kSpriteW) * kSpriteH);
    double cx = kSpriteW / 2.0, cy = kSpriteH / 2.0;
    for (int32_t y = 0; y < kSpriteH; ++y) {
        for (int32_t x = 0; x < kSpriteW; ++x) {
            double dx = (x - cx) / cx, dy = (y - cy) / cy;
            double inside = (1.0 - (dx * dx + dy * dy)) * cx / 2; // about pixels in
            rec.mask[size_t(y) * kSpriteW + x] = inside <= 0   ? 0
                                                 : inside >= 8 ? 255
                                                               : uint8_t(inside * 255 / 8);
        }
    }
    rec.src = {0, 0, kSpriteW, kSpriteH};
    rec.dst = {kSpriteX[s], H - kSpriteH, kSpriteX[s] + kSpriteW, H};
    rec.shown = 1;
}

void SetScene(uint32_t seed) {
    CreateSlot(LayerBaseSlot(0), W, H);
    FillPicture(LayerBaseSlot(0), W, H, seed);
    gLayers[0].src = {0, 0, W, H};
    gLayers[0].dst = {0, 0, W, H};
    gLayers[0].shown = 1;
    for (int32_t s = 0; s < SPRITE_COUNT; ++s) {
        SetSprite(s, seed * 3 + uint32_t(s) + 1);
    }
}

// A folder holding a kit-made game: the resident pictures and a START script
// that ends at once.
std::string WriteGame() {
    char pattern[] = "/tmp/tessivon-frame-bench-XXXXXX";
    std::string dir = mkdtemp(pattern);
    kit::ArcTypeSource type{"qsc", {{"START", kit::RotateScript({0xFF})}}};
    kit::WriteFileBytes(dir + "/RIO.ARC", kit::BuildArc({type}));
    kit::WriteResidentChipArc(dir + "/CHIP.ARC");
    return dir;
}

// The frame the benchmark measures: scene A shown with its message window
// and text wholly revealed, the window kept over transitions, scene B
// composed and the cross-fade to it at its middle step.
struct BusyFrame {
    std::string dir;
    int ok = 0;

    BusyFrame() {
        dir = WriteGame();
        OpenHeadless(32);
        gSettings = {};
        gSettings.InstallType = 2;
        snprintf(gSettings.InstallDir, sizeof gSettings.InstallDir, "%s", dir.c_str());
        gSettings.MsgPos = kMsgPos;
        if (InitGame({}, "START") != 1) {
            return;
        }
        gScriptVars.v[VAR_KEEP_MSG_WND] = 1;
        SetScene(1);
        ComposeScene(0);
        SwapScenes();
        // "Three lines of what someone says in the window." in code page 932.
        StartMsg("\x88\xea\x90\x6c", 0, kTextColour,
                 "\x82\xb1\x82\xea\x82\xcd\x83\x65\x83\x58\x83\x67\x82\xcc\x95\xb6\x8f\xcd"
                 "\x82\xc5\x82\xb7\x81\x42\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x82\xcc"
                 "\x92\x86\x82\xc9\x8e\x4f\x8d\x73\x82\xcc\x95\xb6\x8e\x9a\x82\xaa\x95\xc0"
                 "\x82\xd4\x81\x42\x83\x4e\x83\x8d\x83\x58\x83\x74\x83\x46\x81\x5b\x83\x68"
                 "\x82\xcc\x8a\xd4\x82\xe0\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x82\xcd"
                 "\x8e\x63\x82\xe9\x81\x42\x82\xb1\x82\xea\x82\xaa\x88\xea\x94\xd4\x8f\x64"
                 "\x82\xa2\x83\x74\x83\x8c\x81\x5b\x83\x80\x82\xc5\x82\xb7\x81\x42");
        AddBlog(BLOG_MESSAGE, 0, nullptr);
        ShowMsgWnd();
        for (int32_t i = 0; i < kSettleFrames && (gMsgWnd.fading || !gMsg.complete); ++i) {
            PlatSleep(FRAME_STEP_MS);
            UpdateFrame(FRAME_STEP_MS, INPUT_MODE_MOUSE, PlatGetTime());
        }
        SetScene(2);
        ComposeScene(0);
        StartTrans(kCrossFade, kTransMs);
        PlatSleep(kTransMs / 2);
        UpdateFrame(FRAME_STEP_MS, INPUT_MODE_MOUSE, PlatGetTime());
        ok = gTrans.active && gMsgWnd.visible && !gMsgWnd.fading && gMsg.complete;
    }
    ~BusyFrame() {
        gTrans = {};
        ReleaseGame();
        ReleaseDisplay();
        PlatShutdown();
        gSettings = {};
        std::filesystem::remove_all(dir);
    }
};

// One measured frame; kept out of line so that a profiler can tell it from
// the set-up (valgrind --tool=callgrind --toggle-collect='*BuildFrame*').
[[gnu::noinline]] void BuildFrame(bool recompose) {
    if (recompose) {
        ComposeScene(0);
    }
    UpdateFrame(FRAME_STEP_MS, INPUT_MODE_MOUSE, PlatGetTime());
}

// The state's loop as build(recompose) over the busy frame.
void RunFrame(benchmark::State& state, void (*build)(bool), bool recompose) {
    BusyFrame frame;
    if (!frame.ok) {
        state.SkipWithError("the frame could not be set up");
        return;
    }
    for (auto _ : state) {
        build(recompose);
        benchmark::ClobberMemory();
    }
    state.SetLabel("cross-fade step " + std::to_string(gTrans.progress));
    state.SetItemsProcessed(int64_t(state.iterations()) * W * H);
}

void RunBusyFrame(benchmark::State& state, bool recompose) {
    RunFrame(state, BuildFrame, recompose);
}

void BM_BusyFrame(benchmark::State& state) {
    RunBusyFrame(state, false);
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMicrosecond);

void BM_BusyFrameRecomposed(benchmark::State& state) {
    RunBusyFrame(state, true);
}
BENCHMARK(BM_BusyFrameRecomposed)->Unit(benchmark::kMicrosecond);

// The same frame with the cheapest pass each step could have: every pass
// reads and writes the same surfaces' bytes as the engine's passes do (the
// profile names them), but copies, or averages two inputs (the least work a
// mix of two pictures can be), instead of blending. What the busiest frame
// takes over this one is all that faster kernels could still win while the
// frame makes the passes it makes.
struct RowSpan {
    uint8_t* d;
    const uint8_t* a;
    const uint8_t* b;
    size_t bytes;
};

void AverageTail(const RowSpan& r, size_t i) {
    for (; i < r.bytes; ++i) {
        r.d[i] = uint8_t((r.a[i] + r.b[i] + 1) >> 1);
    }
}

#if FLOOR_X86
__attribute__((target("avx2"))) void AverageBytesAvx2(const RowSpan& r) {
    size_t i = 0;
    for (; i + 32 <= r.bytes; i += 32) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.a + i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.b + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.d + i), _mm256_avg_epu8(a, b));
    }
    AverageTail(r, i);
}

void AverageBytes(const RowSpan& r) {
    if (__builtin_cpu_supports("avx2")) {
        AverageBytesAvx2(r);
        return;
    }
    size_t i = 0;
    for (; i + 16 <= r.bytes; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.a + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.d + i), _mm_avg_epu8(a, b));
    }
    AverageTail(r, i);
}
#else
void AverageBytes(const RowSpan& r) {
    AverageTail(r, 0);
}
#endif

uint8_t* PixelAt(Surface* s, int32_t x, int32_t y) {
    return s->pixels + size_t(y) * size_t(s->pitch) + size_t(x) * 4;
}

// Rows h of w pixels: d = a (b null) or the average of a and b.
void FloorPass(Surface* d, CfgPoint at, Surface* a, CfgPoint from, Surface* b, int32_t w,
               int32_t h) {
    for (int32_t y = 0; y < h; ++y) {
        RowSpan r{PixelAt(d, at.x, at.y + y), PixelAt(a, from.x, from.y + y),
                  b ? PixelAt(b, from.x, from.y + y) : nullptr, size_t(w) * 4};
        if (b) {
            AverageBytes(r);
        } else {
            memcpy(r.d, r.a, r.bytes);
        }
    }
}

[[gnu::noinline]] void BuildFloorFrame(bool recompose) {
    constexpr int32_t kWndW = 616, kWndH = 182; // the message window's slots
    constexpr int32_t kTextX = 12, kTextY = 12; // the text re-blended over it
    constexpr int32_t kTextW = 532, kTextH = 170;
    Surface* back = GetSlotSurface(gScene.backScene);
    if (recompose) {
        FloorPass(back, {0, 0}, GetSlotSurface(LayerBaseSlot(0)), {0, 0}, nullptr, W, H);
        for (int32_t s = 0; s < SPRITE_COUNT; ++s) {
            FloorPass(back, {kSpriteX[s], H - kSpriteH}, GetSlotSurface(LayerBaseSlot(s + 1)),
                      {0, 0}, nullptr, kSpriteW, kSpriteH);
        }
    }
    Surface* frame = GetSlotSurface(SLOT_FRAME);
    Surface* wnd = GetSlotSurface(SLOT_MSGWND);
    Surface* wndBg = GetSlotSurface(SLOT_MSGWND_BG);
    // The cross-fade: both scenes into the frame.
    FloorPass(frame, {0, 0}, GetSlotSurface(gScene.shownScene), {0, 0}, back, W, H);
    // The window: its background from the frame under it and its base
    // picture, copied to the finished window, the text over it, and the
    // window into the frame.
    Surface* base = GetSlotSurface(SLOT_MSGWND_PARTS);
    if (base == nullptr || base->width < kWndW || base->height < kWndH) {
        base = GetSlotSurface(SLOT_MSGTEXT); // the same bytes read, if the kit's part is smaller
    }
    for (int32_t y = 0; y < kWndH; ++y) {
        AverageBytes({PixelAt(wndBg, 0, y), PixelAt(frame, kMsgPos.x, kMsgPos.y + y),
                      PixelAt(base, 0, y), size_t(kWndW) * 4});
    }
    FloorPass(wnd, {0, 0}, wndBg, {0, 0}, nullptr, kWndW, kWndH);
    FloorPass(wnd, {kTextX, kTextY}, wnd, {kTextX, kTextY}, GetSlotSurface(SLOT_MSGTEXT), kTextW,
              kTextH);
    FloorPass(frame, kMsgPos, wnd, {0, 0}, nullptr, kWndW, kWndH);
    // The frame to the back buffer, unless the frame slot is the back buffer
    // itself (as the game sets it up): then there is nothing to move.
    Surface* shown = GetSlotSurface(SLOT_BACK);
    if (shown != frame) {
        FloorPass(shown, {0, 0}, frame, {0, 0}, nullptr, W, H);
    }
}

void RunFloorFrame(benchmark::State& state, bool recompose) {
    RunFrame(state, BuildFloorFrame, recompose);
}

void BM_BusyFrameFloor(benchmark::State& state) {
    RunFloorFrame(state, false);
}
BENCHMARK(BM_BusyFrameFloor)->Unit(benchmark::kMicrosecond);

void BM_BusyFrameRecomposedFloor(benchmark::State& state) {
    RunFloorFrame(state, true);
}
BENCHMARK(BM_BusyFrameRecomposedFloor)->Unit(benchmark::kMicrosecond);

} // namespace
