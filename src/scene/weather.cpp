/*
 * Runs the falling snow and rain kept in gWeather, three planes of up to WEATHER_PARTICLES each.
 * SetWeather picks the kind and density and may pre-fill the planes. Each UpdateWeather call
 * spawns, moves and draws every live particle. A particle's cell mask is copied into its sheet's
 * work mask by WeatherClip, which cuts it by the clip bit mask or the background's size and then
 * by the sprites (CoverBySprites, CoverWork). BlendSurface then draws the cell into SLOT_FRAME
 * through that work mask. Particles are drawn only when LoadWeatherSheets has loaded the sheet
 * masks; LoadFil and FreeFil manage the optional clip bit mask.
 */
#include "scene/weather.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/alloc.h"
#include "base/consts.h"
#include "base/errtext.h"
#include "base/random.h"
#include "gfx/blend.h"
#include "gfx/loaders.h"
#include "gfx/qip.h"
#include "gfx/slots.h"
#include "platform/plat_clock.h"
#include "scene/hooks.h"
#include "scene/layers.h"
#include "scene/overlay.h"
#include "scene/scene_blocks.h"

WeatherState gWeather;
const WeatherState& view::gWeather = ::gWeather;

// Larger masks than the screen are refused.
constexpr uint32_t kFilMaxSide = 4096;

// Zeroing the size as well as the pointer makes WeatherClip fall back to the background picture's
// size.
void FreeFil() {
    free(gWeather.filBits);
    gWeather.filBits = nullptr;
    gWeather.filWidth = 0;
    gWeather.filHeight = 0;
    gWeather.filRowBytes = 0;
    memset(gWeather.filName, 0, sizeof gWeather.filName);
}

// The old mask is freed first, so every failed load leaves no clip mask at all.
int LoadFil(const char* archive, const char* name) {
    FreeFil();
    char file[WEATHER_NAME_SIZE + 8];
    // The name is refused when "name.fil" would be cut short in the 20-byte buffer or the name
    // would not fit filName with its terminator; "rain01" gives "rain01.fil".
    if (snprintf(file, sizeof file, "%s.fil", name) >= static_cast<int>(sizeof file) ||
        strlen(name) >= sizeof gWeather.filName) {
        return 0;
    }
    FilHeader header{};
    if (!ReadFilHeader(file, archive, &header) || header.width == 0 || header.height == 0 ||
        header.width > kFilMaxSide || header.height > kFilMaxSide) {
        return 0;
    }
    // Rows are padded to whole bytes: width 10 gives (10 + 7) >> 3 = 2 bytes, and the 4096 limit
    // keeps the bitmap at most 512 x 4096 bytes.
    uint32_t rowBytes = (header.width + 7) >> 3;
    size_t size = static_cast<size_t>(rowBytes) * header.height;
    uint8_t* bits = AllocAligned8(size);
    if (bits == nullptr) {
        return 0;
    }
    if (!ReadFilBitmap(file, archive, bits, size)) {
        free(bits);
        return 0;
    }
    gWeather.filBits = bits;
    gWeather.filWidth = header.width;
    gWeather.filHeight = header.height;
    gWeather.filRowBytes = rowBytes;
    snprintf(gWeather.filName, sizeof gWeather.filName, "%s", name);
    return 1;
}

WeatherSheets gWeatherSheets;
const WeatherSheets& view::gWeatherSheets = ::gWeatherSheets;

namespace {

constexpr int32_t kScreenW = SCREEN_WIDTH;
constexpr int32_t kScreenH = SCREEN_HEIGHT;
// One sway period: sin(pi x i / 240) runs a full circle over i = 0..479.
constexpr int32_t kSwayLength = 480;
constexpr int32_t kKindSmallSnow = 1;
constexpr int32_t kKindRain = 2;
constexpr int32_t kKindLargeSnow = 3;
constexpr int32_t kKindDriftLeft = 4;
constexpr int32_t kKindDriftRight = 5;
// Applied once per UpdateWeather call, whatever the frame count.
constexpr int32_t kDriftStep = 2;
constexpr double kPi = 3.14159265358979323846;

// Per kind group (small snow, rain, large snow), per plane.
struct WeatherKindInfo {
    uint32_t interval[WEATHER_DENSITY_MAX + 1][WEATHER_PLANES]; // by density
    int32_t speed[WEATHER_PLANES];                              // pixels per frame
    int32_t w, h;                                               // particle size
    int32_t cellX[WEATHER_PLANES];
    int32_t cellY[WEATHER_PLANES];
    uint32_t flags;
    int sway;
};
// Entries are small snow, rain and large snow. Rain cells are 1 x 128 columns at x 0, 1, 2 of row
// 0. Small snow cells are 14 x 14 along row 0, and large snow cells are 28 x 28 at y 14.
constexpr WeatherKindInfo kKindInfo[3] = {
    {{{100, 80, 40}, {60, 30, 20}},
     {4, 3, 2},
     14,
     14,
     {14, 28, 42},
     {0, 0, 0},
     BLEND_MASK | BLEND_ADD,
     1},
    {{{24, 12, 8}, {8, 4, 2}}, {80, 60, 45}, 1, 128, {0, 1, 2}, {0, 0, 0}, BLEND_MASK, 0},
    {{{160, 120, 100}, {120, 100, 80}},
     {8, 6, 4},
     28,
     28,
     {0, 28, 56},
     {14, 14, 14},
     BLEND_MASK | BLEND_ADD,
     1},
};
// Pre-fill counts by density, per plane.
constexpr int32_t kFillCount[WEATHER_DENSITY_MAX + 1][WEATHER_PLANES] = {{25, 16, 12},
                                                                         {16, 12, 10}};

// Every kind other than 1 and 2 takes the large snow entry, so kinds 3, 4 and 5 share size, speed
// and cells.
const WeatherKindInfo& KindInfo(int32_t kind) {
    return kKindInfo[kind == kKindSmallSnow ? 0 : kind == kKindRain ? 1 : 2];
}

struct SwayTables {
    int32_t v[WEATHER_PLANES][kSwayLength];
};

SwayTables MakeSwayTables() {
    SwayTables t{};
    const int32_t amp[WEATHER_PLANES] = {8, 6, 4};
    for (int32_t d = 0; d < WEATHER_PLANES; ++d) {
        for (int32_t i = 0; i < kSwayLength; ++i) {
            // At i = 40, 8 x sin(pi / 6) should be 4.0 but may come out just below it. The
            // truncating cast would then give 3 without the snap below. Negative values also
            // truncate toward zero, so -3.7 becomes -3.
            double v = amp[d] * sin(kPi * i / 240.0);
            // The exact value at the half and full amplitudes: the sine's
            // rounding must not cut 4.0 down to 3.
            double r = nearbyint(v);
            if (fabs(v - r) < 1e-9) {
                v = r;
            }
            t.v[d][i] = static_cast<int32_t>(v);
        }
    }
    return t;
}
// Built once at static initialisation; GetWeatherSway and UpdateWeather only read it.
const SwayTables kSway = MakeSwayTables();

// The sheet is zeroed afterwards, so a second call frees null pointers, which does nothing.
void FreeSheet(WeatherSheet* sheet) {
    free(sheet->mask);
    free(sheet->work);
    *sheet = {};
}

int LoadSheet(WeatherSheet* sheet, int32_t slot, const char* file) {
    *sheet = {};
    int32_t w = 0;
    int32_t h = 0;
    // The mask is loaded at the size of the picture already in the slot; a missing picture stops
    // the load before the mask is read.
    if (!GetSurfaceSize(slot, &w, &h) || !LoadSlotMask(slot, 1, file, CHIP_ARCHIVE, &sheet->mask)) {
        return 0;
    }
    size_t size = static_cast<size_t>(w) * static_cast<size_t>(h);
    // On a failed allocation FreeSheet also releases the mask just loaded, so no half-built sheet
    // is kept.
    sheet->work = AllocAligned8(size);
    if (sheet->work == nullptr) {
        FreeSheet(sheet);
        return 0;
    }
    memset(sheet->work, 0, size);
    sheet->width = w;
    sheet->height = h;
    return 1;
}

int32_t RectW(const SlotRect& r) {
    return r.right - r.left;
}
int32_t RectH(const SlotRect& r) {
    return r.bottom - r.top;
}

// Weakens the work bytes of the particle rectangle p (screen coordinates;
// work byte of screen pixel (x, y) at work[(cy + y - p.top) * L + cx + x -
// p.left]) by the mask of a cover at rect, rowLength bytes per row: p =
// ((255 - m) x p) >> 8 where m != 0. alpha >= 0 first scales m.
struct WorkView {
    uint8_t* work;
    int32_t rowLength;
    int32_t cx, cy;
    // The particle's rectangle on the screen; the work cell begins at (cx, cy) in the sheet.
    SlotRect p;
};

void CoverWork(const WorkView& v, const SlotRect& rect, const uint8_t* mask, int32_t rowLength,
               int32_t alpha) {
    // Only the overlap of the particle and the cover is visited; with no overlap the loops do not
    // run.
    int32_t left = std::max(v.p.left, rect.left);
    int32_t right = std::min(v.p.right, rect.right);
    int32_t top = std::max(v.p.top, rect.top);
    int32_t bottom = std::min(v.p.bottom, rect.bottom);
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) {
            uint32_t m = mask[static_cast<size_t>(y - rect.top) * rowLength + (x - rect.left)];
            if (m == 0) {
                continue;
            }
            if (alpha >= 0) {
                m = (static_cast<uint32_t>(alpha) * m) >> 8;
            }
            uint8_t& w =
                v.work[static_cast<size_t>(v.cy + y - v.p.top) * v.rowLength + v.cx + x - v.p.left];
            // With m = 255 the byte becomes 0. With m = 128 and w = 255 it becomes (127 x 255) >>
            // 8 = 126. An alpha of 128 turns m = 255 into 127 before this step.
            w = static_cast<uint8_t>(((255 - m) * w) >> 8);
        }
    }
}

// The sprites, their overlays and the small screen hide the weather behind
// them.
void CoverBySprites(const WorkView& v) {
    // The time is read once, so every layer's fade is taken at the same instant.
    uint32_t now = PlatGetTime();
    // Layer 0 is the background and never covers the weather.
    for (int32_t layer = 1; layer < LAYER_COUNT; ++layer) {
        const LayerRecord& rec = gLayers[layer];
        if (!rec.shown) {
            continue;
        }
        SlotRect rect;
        const uint8_t* mask;
        // A zoomed layer uses its zoom mask at its zoom destination instead of the plain mask.
        if (rec.zoomOn) {
            if (rec.zoomMask == nullptr) {
                continue;
            }
            rect = rec.zoomDst;
            mask = rec.zoomMask;
        } else {
            // The mask has the picture's size (src), placed at dst.
            rect = {rec.dst.left, rec.dst.top, rec.dst.left + RectW(rec.src),
                    rec.dst.top + RectH(rec.src)};
            mask = rec.mask;
        }
        if (mask == nullptr || RectW(rect) <= 0 || RectH(rect) <= 0) {
            continue;
        }
        CoverWork(v, rect, mask, RectW(rect), CalcMoveFadeAlpha(layer, now));
    }
    // Overlay s belongs to layer s + 1 and sits at an offset from that layer's destination. It
    // covers only when both are shown, and at full mask strength (alpha -1).
    for (int32_t s = 0; s < SPRITE_OVERLAY_COUNT; ++s) {
        const SpriteOverlay& o = gSpriteOverlays[s];
        const LayerRecord& rec = gLayers[s + 1];
        if (!rec.shown || !o.shown || o.mask == nullptr || o.w <= 0 || o.h <= 0) {
            continue;
        }
        SlotRect rect = {rec.dst.left + o.dx, rec.dst.top + o.dy, rec.dst.left + o.dx + o.w,
                         rec.dst.top + o.dy + o.h};
        CoverWork(v, rect, o.mask, o.w, -1);
    }
    const SmallScreenState& sm = gSmallScreen;
    if (!sm.shown) {
        return;
    }
    int32_t left = std::max(v.p.left, sm.dst.left);
    int32_t right = std::min(v.p.right, sm.dst.right);
    int32_t top = std::max(v.p.top, sm.dst.top);
    int32_t bottom = std::min(v.p.bottom, sm.dst.bottom);
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) {
            uint8_t& w =
                v.work[static_cast<size_t>(v.cy + y - v.p.top) * v.rowLength + v.cx + x - v.p.left];
            // A small screen without a mask hides the weather over its whole rectangle.
            if (sm.mask == nullptr) {
                w = 0;
                continue;
            }
            // Maps the screen pixel back into the small screen's source picture, where its mask
            // lies.
            int32_t mx = sm.src.left + x - sm.dst.left;
            int32_t my = sm.src.top + y - sm.dst.top;
            // The mask is read at its own size only.
            if (mx < 0 || my < 0 || mx >= sm.maskWidth || my >= sm.maskHeight) {
                continue;
            }
            uint32_t m = sm.mask[static_cast<size_t>(my) * sm.maskWidth + mx];
            if (m != 0) {
                w = static_cast<uint8_t>(((255 - m) * w) >> 8);
            }
        }
    }
}

// Writes the particle's mask (w x h at background position (px, py), sheet
// cell (cx, cy)) into the sheet's work mask, cut by the clip bit mask or the
// background's extent and by what lies in front of the weather. 0 when
// nothing of it is left to draw.
int WeatherClip(int32_t w, int32_t h, int32_t px, int32_t py, int32_t cx, int32_t cy,
                WeatherSheet* sheet, int32_t plane) {
    const WeatherState& ws = gWeather;
    int32_t extentW = 0;
    int32_t extentH = 0;
    // The clip bit mask's size bounds the weather when there is one; otherwise the background
    // picture's size does.
    if (ws.filBits != nullptr) {
        extentW = static_cast<int32_t>(ws.filWidth);
        extentH = static_cast<int32_t>(ws.filHeight);
    } else if (!GetSurfaceSize(LayerBaseSlot(0), &extentW, &extentH)) {
        return 0;
    }
    // The whole cell starts hidden: only what survives the cut is drawn,
    // never a byte left over from an earlier particle.
    for (int32_t r = 0; r < h; ++r) {
        memset(sheet->work + static_cast<size_t>(cy + r) * sheet->width + cx, 0,
               static_cast<size_t>(w));
    }
    // Cuts the cell to the extent while keeping it aligned with the sheet. With px = -5 and w =
    // 14, the width becomes 9, the cell starts 5 columns further right, and px becomes 0.
    if (py < 0) {
        h += py;
        cy -= py;
        py = 0;
    }
    if (px < 0) {
        w += px;
        cx -= px;
        px = 0;
    }
    if (py + h > extentH) {
        h = extentH - py;
    }
    if (px + w > extentW) {
        w = extentW - px;
    }
    if (w <= 0 || h <= 0) {
        return 0;
    }
    // Mask and work share the sheet's layout, width bytes per row, so one offset serves both.
    const int32_t L = sheet->width;
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* src = sheet->mask + static_cast<size_t>(cy + r) * L + cx;
        uint8_t* dst = sheet->work + static_cast<size_t>(cy + r) * L + cx;
        if (ws.filBits == nullptr) {
            memcpy(dst, src, static_cast<size_t>(w));
            continue;
        }
        const uint8_t* bits = ws.filBits + static_cast<size_t>(py + r) * ws.filRowBytes;
        for (int32_t c = 0; c < w; ++c) {
            int32_t bx = px + c;
            // MSB-first bit test: bx = 10 reads byte 1 with bit 0x80 >> 2 = 0x20, and a set bit
            // hides that pixel.
            dst[c] = (bits[bx >> 3] & (0x80 >> (bx & 7))) ? 0 : src[c];
        }
    }
    // Without a clip bit mask the nearest plane passes in front of the sprites.
    if (ws.filBits == nullptr && plane == 0) {
        return 1;
    }
    // The caller added the background's source origin; subtracting it gives the screen rectangle
    // the covers are placed in.
    const SlotRect& bg = gLayers[0].src;
    WorkView v{
        sheet->work, L, cx, cy, {px - bg.left, py - bg.top, px - bg.left + w, py - bg.top + h}};
    CoverBySprites(v);
    return 1;
}

int IsWeatherHidden() {
    return gSceneHooks.isWeatherHidden();
}

void SpawnParticles(const WeatherKindInfo& info) {
    uint32_t now = PlatGetTime();
    for (int32_t d = 0; d < WEATHER_PLANES; ++d) {
        // The unsigned difference stays right when the clock wraps. At most one particle per plane
        // is born per call, and only after more than the plane's interval for the density.
        if (now - gWeather.lastSpawn[d] <= info.interval[gWeather.density][d]) {
            continue;
        }
        WeatherParticle* born = nullptr;
        for (WeatherParticle& p : gWeather.particles[d]) {
            if (!p.alive) {
                born = &p;
                break;
            }
        }
        // With all slots alive lastSpawn is left alone, so the next call tries again at once.
        if (born == nullptr) {
            continue;
        }
        int32_t kind = gWeather.kind;
        if (kind == kKindDriftLeft) {
            born->x = NextRandom() % 900;
        } else if (kind == kKindDriftRight) {
            // Drifting left starts at x 0..899, drifting right at -100..799, the others across the
            // screen width.
            born->x = NextRandom() % 900 - 100;
        } else {
            born->x = NextRandom() % kScreenW;
        }
        if (kind == kKindRain) {
            // Rain starts 128 to 191 pixels above the top, at least its own height; snow starts 7
            // or 14 pixels above.
            born->y = -128 - NextRandom() % 64;
        } else {
            born->y = kind == kKindSmallSnow ? -7 : -14;
        }
        born->alive = 1;
        if (kind != kKindRain) {
            // Rain keeps whatever phase the slot held, since rain has no sway.
            born->phase = NextRandom() % WEATHER_PHASE_COUNT;
        }
        born->speed = NextRandom() % (WEATHER_SPEED_MAX + 1);
        gWeather.lastSpawn[d] = now;
    }
}

} // namespace

// d must be 0..2 and i 0..479; neither is checked.
int32_t GetWeatherSway(int32_t d, int32_t i) {
    return kSway.v[d][i];
}

int LoadWeatherSheets() {
    // Both sheets are freed before and after a failure, so either both are loaded or neither is.
    FreeWeatherSheets();
    if (!LoadSheet(&gWeatherSheets.snow, SLOT_SNOW, "snow.msk") ||
        !LoadSheet(&gWeatherSheets.rain, SLOT_RAIN, "rain.msk")) {
        FreeWeatherSheets();
        return 0;
    }
    return 1;
}

void FreeWeatherSheets() {
    FreeSheet(&gWeatherSheets.snow);
    FreeSheet(&gWeatherSheets.rain);
}

int UpdateWeather(int32_t frames) {
    if (!gWeather.active || IsWeatherHidden()) {
        return 0;
    }
    int32_t kind = gWeather.kind;
    // A kind outside 1..5 or a density outside 0..1 counts as running but draws nothing.
    if (kind < kKindSmallSnow || kind > WEATHER_KIND_MAX || gWeather.density < 0 ||
        gWeather.density > WEATHER_DENSITY_MAX) {
        return 1;
    }
    const WeatherKindInfo& info = KindInfo(kind);
    // Spawning comes first, so a new particle moves and draws in the same call.
    SpawnParticles(info);
    WeatherSheet* sheet = kind == kKindRain ? &gWeatherSheets.rain : &gWeatherSheets.snow;
    int32_t sheetSlot = kind == kKindRain ? SLOT_RAIN : SLOT_SNOW;
    const SlotRect& bg = gLayers[0].src;
    for (int32_t d = 0; d < WEATHER_PLANES; ++d) {
        int32_t cx = info.cellX[d];
        int32_t cy = info.cellY[d];
        // A cell outside the sheet (a sheet smaller than the particles) is
        // never drawn: the masks are read at their own size only.
        int drawable =
            sheet->mask != nullptr && cx + info.w <= sheet->width && cy + info.h <= sheet->height;
        for (WeatherParticle& p : gWeather.particles[d]) {
            if (!p.alive) {
                continue;
            }
            if (kind == kKindDriftLeft) {
                p.x -= kDriftStep;
            } else if (kind == kKindDriftRight) {
                p.x += kDriftStep;
            }
            // Plane 0 rain with personal speed 3 over 2 frames moves (80 + 3) x 2 = 166 pixels; 0
            // frames draws it in place.
            p.y += (info.speed[d] + p.speed) * frames;
            if (p.y >= kScreenH) {
                p.alive = 0;
                // A particle past the bottom is freed. For kinds 1 and 2 it still goes through the
                // clip and blend in this call.
                if (kind >= kKindLargeSnow) {
                    continue;
                }
            }
            int32_t xd = p.x;
            if (info.sway) {
                // y may be negative, making the remainder negative. Phase 10 at y -14 gives -4,
                // which wraps to 476.
                int32_t i = (p.phase + p.y) % kSwayLength;
                if (i < 0) {
                    i += kSwayLength;
                }
                xd += kSway.v[d][i];
            }
            if (!drawable ||
                !WeatherClip(info.w, info.h, xd + bg.left, p.y + bg.top, cx, cy, sheet, d)) {
                continue;
            }
            // The blend reads the cell through the clipped work mask, not the sheet's own mask.
            MaskPlane mask{sheet->work, sheet->width, sheet->height};
            BlendSurface({info.w, info.h}, {xd, p.y}, {cx, cy}, SLOT_FRAME, SLOT_FRAME, sheetSlot,
                         {xd, p.y}, 0, &mask, info.flags);
        }
    }
    return 1;
}

void SetWeather(int32_t kind, int32_t density, int32_t fill) {
    WeatherState& w = gWeather;
    // Kinds 3, 4 and 5 share one cell and size, so switching among them keeps the particles in
    // flight.
    int bothLarge = w.kind >= kKindLargeSnow && w.kind <= kKindDriftRight &&
                    kind >= kKindLargeSnow && kind <= kKindDriftRight;
    // Fill only acts on a change of kind: the same kind with fill set spreads no particles.
    if ((w.active || fill != 0) && kind != w.kind && !bothLarge) {
        memset(w.particles, 0, sizeof w.particles);
        // Only a kind with particles of its own has any to spread.
        if (fill != 0 && kind >= kKindSmallSnow && kind <= WEATHER_KIND_MAX) {
            for (int32_t d = 0; d < WEATHER_PLANES; ++d) {
                // kFillCount is indexed by density without a check, so density must be 0 or 1
                // here.
                for (int32_t i = 0; i < kFillCount[density][d]; ++i) {
                    WeatherParticle& p = w.particles[d][i];
                    if (kind == kKindSmallSnow || kind == kKindRain) {
                        p.x = NextRandom() % kScreenW;
                    } else if (kind == kKindDriftLeft) {
                        p.x = NextRandom() % 900;
                    } else {
                        p.x = NextRandom() % 900 - 100;
                    }
                    p.phase = kind == kKindRain ? 0 : NextRandom() % WEATHER_PHASE_COUNT;
                    int32_t lift = kind == kKindSmallSnow ? 14 : kind == kKindRain ? 128 : 28;
                    // y falls from -lift up to kScreenH - lift - 1, lift being the kind's particle
                    // height.
                    p.y = NextRandom() % kScreenH - lift;
                    p.speed = NextRandom() % (WEATHER_SPEED_MAX + 1);
                    p.alive = 1;
                }
            }
        }
    }
    // Any nonzero kind turns the weather on, even one outside 1..5.
    w.active = kind != 0 ? 1 : 0;
    w.kind = kind;
    w.density = density;
}
