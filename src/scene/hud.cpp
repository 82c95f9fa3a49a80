#include "scene/hud.h"
#include "scene/scene_blocks.h"

#include <cstdlib>

#include "base/cfg.h"
#include "base/consts.h"
#include "base/vars.h"
#include "gfx/blend.h"
#include "gfx/loaders.h"
#include "gfx/slots.h"

HudSheets gHudSheets;
const HudSheets& view::gHudSheets = ::gHudSheets;

namespace {

// The variables that drive the HUD.
constexpr int32_t VAR_HUD_SWITCH = VAR_HUD + 1;  // 983
constexpr int32_t VAR_HUD_GAUGE = VAR_HUD + 2;   // 984, 985
constexpr int32_t VAR_HUD_COUNTER = VAR_HUD + 4; // 986, 987, 988
constexpr int32_t VAR_HUD_LAMP = VAR_HUD + 7;    // 989, 990, 991
constexpr int32_t VAR_HUD_BANNER = VAR_HUD + 10; // 992
constexpr int16_t HUD_MODE_MAX = 8;
constexpr int32_t HUD_GAUGE_COUNT = 2;
constexpr int32_t HUD_COUNTER_COUNT = 3;
constexpr int32_t HUD_LAMP_COUNT = 3;

// A piece: size, its place in the sheet and on the screen.
struct Piece {
    int32_t w, h;
    int32_t sx, sy;
    int32_t x, y;
};

// The counters: row of the sheet, highest value drawn, screen row.
struct Counter {
    int32_t sy;
    int16_t max;
    int32_t y;
};
constexpr Counter kCounters[HUD_COUNTER_COUNT] = {{107, 2, 351}, {127, 3, 371}, {147, 2, 391}};
constexpr int32_t COUNTER_SX = 227;
constexpr int32_t COUNTER_X = 611;
constexpr int32_t COUNTER_CELL_W = 20;
constexpr int32_t COUNTER_H = 14;

// The lamps 989, 990, 991: place in the sheet and on the screen.
struct Lamp {
    int32_t sx, sy, x, y;
};
constexpr Lamp kLamps[HUD_LAMP_COUNT] = {
    {356, 128, 740, 372}, {328, 104, 712, 348}, {300, 128, 684, 372}};
constexpr int32_t LAMP_W = 16;
constexpr int32_t LAMP_H = 12;

// The frame's bars, with the bottom bar (layout 0) and without (others).
constexpr Piece kTvFull[] = {{800, 44, 0, 0, 0, 0},
                             {800, 44, 0, 556, 0, 556},
                             {28, 512, 0, 44, 0, 44},
                             {28, 512, 772, 44, 772, 44}};
constexpr Piece kTvOpen[] = {
    {800, 44, 0, 0, 0, 0}, {28, 436, 0, 44, 0, 44}, {28, 436, 772, 44, 772, 44}};

// One piece of a sheet through its mask. The piece must lie inside the
// sheet, so the mask is read only inside its own size.
void DrawPiece(int32_t sheet, const uint8_t* mask, int32_t maskW, int32_t maskH, const Piece& p) {
    if (mask == nullptr || p.w <= 0 || p.h <= 0 || p.sx < 0 || p.sy < 0 || p.sx + p.w > maskW ||
        p.sy + p.h > maskH) {
        return;
    }
    MaskPlane plane = {mask, maskW, maskH};
    BlendSurface({p.w, p.h}, {p.x, p.y}, {p.sx, p.sy}, SLOT_FRAME, SLOT_FRAME, sheet, {p.x, p.y}, 0,
                 &plane, BLEND_MASK);
}

void DrawHudPiece(const Piece& p) {
    DrawPiece(SLOT_HUD, gHudSheets.hud, gHudSheets.hudWidth, gHudSheets.hudHeight, p);
}

// A gauge's cell: the variable limited to at most 4, written back when it
// was more. A negative value is drawn as 0 (the cells start at the sheet's
// left edge) and kept.
int32_t TakeGauge(int32_t var) {
    int16_t g = GetScriptVar(var);
    if (g > HUD_GAUGE_MAX) {
        g = HUD_GAUGE_MAX;
        SetScriptVar(var, g);
    }
    return g < 0 ? 0 : g;
}

void DrawHud(int32_t mode) {
    int32_t k = GetScriptVar(VAR_HUD_SWITCH) != 0 ? 1 : 0;
    DrawHudPiece({116, 96, 0, 0, 32, 40});
    DrawHudPiece({192, 76, 0, 96, 576, 340});
    DrawHudPiece({33, 18, 33 * mode - 33, 172, 60, 45});
    DrawHudPiece({22, 17, 22 * k, 190, 96, 45});
    DrawHudPiece({32, 4, 124, 52 + 32 * k, 40, 92 + 32 * k});
    for (int32_t i = 0; i < HUD_GAUGE_COUNT; ++i) {
        int32_t g = TakeGauge(VAR_HUD_GAUGE + i);
        DrawHudPiece({21, 25, 21 * g, 207, 107, 71 + 34 * i});
    }
    for (int32_t i = 0; i < HUD_COUNTER_COUNT; ++i) {
        int16_t c = GetScriptVar(VAR_HUD_COUNTER + i);
        if (c >= 1 && c <= kCounters[i].max) {
            DrawHudPiece({COUNTER_CELL_W * c, COUNTER_H, COUNTER_SX, kCounters[i].sy, COUNTER_X,
                          kCounters[i].y});
        }
    }
    for (int32_t i = 0; i < HUD_LAMP_COUNT; ++i) {
        if (GetScriptVar(VAR_HUD_LAMP + i) != 0) {
            const Lamp& l = kLamps[i];
            DrawHudPiece({LAMP_W, LAMP_H, l.sx, l.sy, l.x, l.y});
        }
    }
}

int LoadSheet(int32_t slot, const char* picture, const char* maskFile, uint8_t** mask, int32_t* w,
              int32_t* h) {
    QipEntry entry{};
    if (!LoadQipToSurface(slot, 1, CHIP_ARCHIVE, picture) ||
        !LoadSlotMask(slot, 1, maskFile, CHIP_ARCHIVE, mask, &entry)) {
        return 0;
    }
    *w = static_cast<int32_t>(entry.width);
    *h = static_cast<int32_t>(entry.height);
    return 1;
}

} // namespace

int LoadHudSheets() {
    FreeHudSheets();
    HudSheets& s = gHudSheets;
    return LoadSheet(SLOT_TVFRAME, "tvfrm0.qip", "tvfrm0.msk", &s.tv, &s.tvWidth, &s.tvHeight) &&
           LoadSheet(SLOT_HUD, "score.qip", "score.msk", &s.hud, &s.hudWidth, &s.hudHeight);
}

void FreeHudSheets() {
    free(gHudSheets.hud);
    free(gHudSheets.tv);
    gHudSheets = {};
}

void DrawHudAndTvFrame() {
    int16_t mode = GetScriptVar(VAR_HUD);
    if (mode >= 1 && mode <= HUD_MODE_MAX) {
        DrawHud(mode);
    }
    int16_t banner = GetScriptVar(VAR_HUD_BANNER);
    if (banner == 1 || banner == 2) {
        DrawHudPiece({201, 32, 0, 200 + 32 * banner, 567, 40});
    }
    if (GetTVFrame() == 0) {
        return;
    }
    int32_t layout = GetScriptVar(VAR_TV_FRAME);
    const Piece* bars = layout == 0 ? kTvFull : kTvOpen;
    size_t count =
        layout == 0 ? sizeof kTvFull / sizeof kTvFull[0] : sizeof kTvOpen / sizeof kTvOpen[0];
    for (size_t i = 0; i < count; ++i) {
        DrawPiece(SLOT_TVFRAME, gHudSheets.tv, gHudSheets.tvWidth, gHudSheets.tvHeight, bars[i]);
    }
}
