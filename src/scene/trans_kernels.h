// The drawing kernels of the transitions.
//
// The kernels of kinds 1..20 take (destination slot, new scene slot, old
// scene slot, step p) and draw the whole picture of that step: old and new
// scene combined by a pattern of bands, lines, cells or sweeps. W and H are
// the destination's size (800 x 600 in the game); every copy is clipped to
// the surfaces it reads and writes. "Copied in" means the old scene's pixels
// are copied into the destination first, over the area both share; without
// an old scene the new pixels are drawn over whatever the destination held.
// Each returns 1 when it drew, 0 when a surface it needs is missing (nothing
// drawn) or, for kinds 5 and 6, when their first blit failed.
//
// The kernels of the composed kinds (21..45) take their pictures one by one,
// so the driver can feed them work slots, reversed steps and angles.
#pragma once

#include <cstdint>

constexpr int32_t TRANS_BAND = 16;          // rows or columns of a blind's band
constexpr int32_t TRANS_SWEEP_LINES = 12;   // graded lines of a soft sweep
constexpr int32_t TRANS_SWEEP_ALPHA = 20;   // alpha step between graded lines
constexpr int32_t TRANS_ZOOM_STEPS = 32;    // kinds 5, 22, 34 and 35
constexpr int32_t TRANS_MOSAIC_STEPS = 18;  // kind 21
constexpr int32_t TRANS_JITTER_STEPS = 255; // kind 43

// Kind 1: bands of 16 rows from the top; rows 16k .. 16k + p - 1 of band k
// are new (p up to 16); the partial last band shows its first min(p, H % 16).
int DrawBlindsDown(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
// Kind 2: bands of 16 rows from the bottom edge, the last p rows of each
// new; the partial top band shows its last min(p, H % 16).
int DrawBlindsUp(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
// Kind 3: in every row, bands of 16 columns from the left (W / 16 of them),
// the first p columns of each new.
int DrawBlindsRight(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
// Kind 4: bands of 16 columns from the right edge, the last p of each new.
int DrawBlindsLeft(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
// Kind 5: q = 32 - p (p up to 32); the new scene's rectangle
// {(W >> 6) q, t, W - (W >> 6) q, H - t}, t = H q / 64, stretched over the
// whole destination. When that blit fails (p = 0: no height) the old scene
// is copied whole instead, and the result is 0.
int DrawZoomOutNew(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
// Kind 6: the old scene whole, then in every 40 x 40 cell (r, c) a square of
// side a = min(p + r + c, 40) at its top-left corner blended with old weight
// 256 - trunc(6.4 a) over the new scene (p up to 40). Needs the old scene.
int DrawGrowSquares(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
// Kind 7: rows 2k and H - 1 - 2k are new for k < p (p up to 300).
int DrawInterlaceRows(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
// Kind 8: the dither: stage s = 0 at p = 0, else (p - 1) / 2 (p up to 16);
// every row copies new pixels by the row routine and offset its class
// (y mod 4) and the stage select.
int DrawDither(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
// Kind 9: pixel (x, y) is new when (x + y) mod 16 < p (p up to 16).
int DrawSlantBlinds(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
// Kind 10: the new scene whole, then the four quadrants of the old scene,
// each cut back in its own direction by dy = (H >> 8) p rows or
// dx = (W >> 8) p columns (p up to 128). Needs the old scene.
int DrawPinwheel(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
// Kinds 11..14: bands of 16 lines that start one step apart: band k shows
// clamp(p - k, 0, 16) new lines, from the top (11), the bottom (12), the
// left (13) or the right (14); the partial band of kinds 11 and 12 shows
// clamp(p - H / 16 - 1, 0, H % 16).
int DrawCascadeDown(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
int DrawCascadeUp(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
int DrawCascadeRight(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
int DrawCascadeLeft(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
// Kind 15: 80 x 60 cells; cells with r + c even fill from their bottom,
// min(p, 60) rows, then cells with r + c odd from their top, p - 60 rows
// (p up to 120).
int DrawCheckerFill(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
// Kind 16: columns 2k and W - 1 - 2k are new for k < p (p up to 400).
int DrawInterlaceColumns(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
// Kinds 17..20: the new scene sweeps in over p lines (p up to H or W) from
// the top, the bottom, the left or the right, the old scene copied in; the
// lines ahead of it are blends of the new scene with old weight 20 i: from
// the top or left lines p + i for i = 0..11 (line p at weight 0, so new),
// from the bottom or right lines H - p - i (W - p - i) for i = 1..11.
int DrawSoftSweepDown(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
int DrawSoftSweepUp(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
int DrawSoftSweepRight(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);
int DrawSoftSweepLeft(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p);

// The dither's row routines: (destination row, new row, W, offset o), the
// pixels o, o + 4, ...; o, o + 2, ...; three of every four from o; o .. W - 1.
// plain 0 lets the packed (SSE2) loops run where they can; both give the same
// pixels. bytes: 2, 3 or 4 (anything else copies nothing).
void CopyRowEvery4(uint8_t* dst, const uint8_t* src, int32_t w, int32_t o, int32_t bytes,
                   int32_t plain);
void CopyRowEvery2(uint8_t* dst, const uint8_t* src, int32_t w, int32_t o, int32_t bytes,
                   int32_t plain);
void CopyRowThreeOfFour(uint8_t* dst, const uint8_t* src, int32_t w, int32_t o, int32_t bytes,
                        int32_t plain);
void CopyRowFrom(uint8_t* dst, const uint8_t* src, int32_t w, int32_t o, int32_t bytes);

// A rule image: one byte per pixel, rows width bytes apart.
struct RulePlane {
    const uint8_t* bytes;
    int32_t width;
    int32_t height;
};

// Kind 21: p = 0 copies the step-0 slot whole (nothing when it is the
// destination itself), p >= 18 the source whole; otherwise blocks of
// 8, 12, ... 48 ... 8 pixels (by p) are filled with the colour of their
// top-left source pixel, clipped to the destination. 1, or 0 when the
// destination or the source is missing.
int DrawMosaic(int32_t dst, int32_t src, int32_t step0, int32_t p);
// Kind 22: q = 32 - min(p, 32); the new scene's rectangle of DrawZoomOutNew
// for q stretched over the whole work slot, then the work slot blended over
// the old scene with alpha 8 min(p, 32). At p = 0 the stretch fails: the old
// scene is copied whole and the result is 0. 0 also when a surface is missing.
int DrawZoomFade(int32_t dst, int32_t newScene, int32_t oldScene, int32_t work, int32_t p);
// Kind 43: a = p below 128, else 256 - p (p up to 255); every row y of the
// old scene (below 128) or the new one is copied shifted by
// (random mod a) - a / 2 columns, one random number per row; uncovered pixels
// keep what the destination held. p = 0 draws nothing. 1, or 0 when a
// surface is missing.
int DrawJitter(int32_t p, int32_t dst, int32_t newScene, int32_t oldScene);
// Kinds 23 and 24: each pixel is new where its rule byte m is below t
// (inverted: above t), else old. 1, or 0 without the rule plane or a surface.
int DrawRuleCut(const RulePlane* rule, int32_t dst, int32_t newScene, int32_t oldScene, int32_t t,
                int32_t inverted);
// Kinds 34 and 35: s = p (inverted) or 32 - p (p up to 32); picture A's
// rectangle for s stretched over the work slot and blended with picture B at
// alpha 8 s, then laid over the destination's previous picture through the
// rule plane, where the previous picture keeps (m + 1) / 256. When the
// stretch fails (s = 32) B is copied whole and the result is 0; 0 also
// without the rule plane (nothing drawn).
int DrawRuleZoom(int32_t dst, int32_t a, int32_t b, int32_t work, int32_t p, const RulePlane* rule,
                 int32_t inverted);
// Kinds 28 and 29: b moved up by t rows (t up to H), and the top t rows of a
// below it. 1, or 0 when a blit failed.
int DrawPushVertical(int32_t t, int32_t dst, int32_t a, int32_t b);
// Kinds 30 and 31: the same sideways: b moved left by t columns, the left t
// columns of a at the right edge.
int DrawPushHorizontal(int32_t t, int32_t dst, int32_t a, int32_t b);
