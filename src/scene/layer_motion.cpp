// The layers' timed moves and zoom animations: each frame's positions and
// zoom factors from the clock, the zoomed rectangles they give, and the
// alpha of a sprite's move fade.
#include "scene/layers.h"

#include <cmath>
#include <cstdint>

#include "base/consts.h"
#include "gfx/slots.h"
#include "platform/plat_clock.h"
#include "scene/layer_rects.h"
#include "scene/scene_blocks.h"

namespace {

constexpr double MOVE_FADE_SPAN = 0.7; // the fade takes this share of the move
constexpr int32_t FADE_IN_DELAY = 76;  // alpha steps a fade-in stays invisible

} // namespace

// Gives -1 for a layer out of range, no running moves, a layer not moving or without a fade, or a
// fade span that truncates to 0 ms. Otherwise elapsed time maps linearly to 0..255 over 70% of
// moveMs: with moveMs 1000, d is 700 and at t 350 the alpha is 127; a fade-in subtracts 76 first
// and gives 51, a fade-out gives 255 - 127 = 128.
int32_t CalcMoveFadeAlpha(int32_t layer, uint32_t now) {
    if (layer < 0 || layer >= LAYER_COUNT) {
        return -1;
    }
    const LayerRecord& rec = gLayers[layer];
    if (!gScene.movesRunning || !rec.moving || rec.fade == 0) {
        return -1;
    }
    uint32_t d = static_cast<uint32_t>(rec.moveMs * MOVE_FADE_SPAN);
    if (d == 0) {
        return -1;
    }
    // Unsigned subtraction keeps the elapsed time right across a wrap of the millisecond clock.
    uint32_t t = now - gScene.moveStart;
    double scaled = static_cast<double>(t) / d * 255.0;
    // The cap keeps the conversion to int32_t in range when t is large or d small; the clamp below
    // brings it to 255 anyway.
    int32_t a = scaled > 1.0e6 ? 1000000 : static_cast<int32_t>(scaled);
    if (rec.fade == 1) {
        a -= FADE_IN_DELAY;
    }
    a = a < 0 ? 0 : (a > 255 ? 255 : a);
    if (rec.fade < 0) {
        a = 255 - a;
    }
    return a;
}

SlotRect ScaleRect(const SlotRect& src, double factor) {
    return {ClampCoord(std::floor(src.left * factor + 0.5)),
            ClampCoord(std::floor(src.top * factor + 0.5)),
            ClampCoord(std::floor(src.right * factor + 0.5)),
            ClampCoord(std::floor(src.bottom * factor + 0.5))};
}

int RectsDiffer(const SlotRect& a, const SlotRect& b) {
    return a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom;
}

// Picks the part of the background that, stretched over the whole screen, shows it zoomed by
// factor. The source size is the window's size divided by factor: for a window as wide as the
// screen at factor 2, wz is half the screen width. The rectangle is centred at the window's
// top-left plus (cx, cy).
void CalcBgZoom(double factor, int32_t cx, int32_t cy) {
    LayerRecord& bg = gLayers[0];
    SlotRect r = ScaleRect(bg.src, factor);
    int64_t w = int64_t(r.right) - r.left;
    int64_t h = int64_t(r.bottom) - r.top;
    if (w <= 0 || h <= 0) {
        bg.zoomable = 0;
        return;
    }
    int32_t wz = ClampCoord(static_cast<double>(SCREEN_WIDTH) / w * RectWidth(bg.src));
    int32_t hz = ClampCoord(static_cast<double>(SCREEN_HEIGHT) / h * RectHeight(bg.src));
    SlotRect z;
    z.left = bg.src.left - (wz >> 1) + cx;
    z.top = bg.src.top - (hz >> 1) + cy;
    z.right = z.left + wz;
    z.bottom = z.top + hz;
    if (wz <= 0 || hz <= 0) {
        bg.zoomable = 0;
        return;
    }
    int32_t pw = SCREEN_WIDTH;
    int32_t ph = SCREEN_HEIGHT;
    GetSurfaceSize(LayerBaseSlot(0), &pw, &ph);
    // Each overhang is corrected by shifting rather than cutting, so the size stays wz by hz and
    // the stretch is the same near an edge.
    if (z.left < 0) {
        z.left = 0;
        z.right = wz;
    }
    if (z.top < 0) {
        z.top = 0;
        z.bottom = hz;
    }
    if (z.right > pw) {
        z.left -= z.right - pw;
        z.right = pw;
    }
    if (z.bottom > ph) {
        z.top -= z.bottom - ph;
        z.bottom = ph;
    }
    bg.zoomSrc = z;
    bg.zoomDst = kScreenRect;
    bg.zoomable = 1;
}

// In anchor mode 1 the top-left keeps its direction from the sprite zoom centre and its distance
// grows by factor: left 300, centre 400, factor 2 gives 300 - trunc(-100 + 200) = 200. Otherwise
// the scaled rectangle stays centred on the unzoomed place. The result is then clipped to the
// screen.
void CalcSpriteZoom(int32_t sprite, double factor) {
    if (sprite < 0 || sprite >= SPRITE_COUNT) {
        return;
    }
    LayerRecord& rec = gLayers[sprite + 1];
    rec.zoomSrc = rec.src;
    SlotRect scaled = ScaleRect(rec.src, factor);
    int32_t w = ClampCoord(double(scaled.right) - scaled.left);
    int32_t h = ClampCoord(double(scaled.bottom) - scaled.top);
    SlotRect d;
    if (gScene.zoomAnchor == 1) {
        double ox = double(rec.dst.left) - gScene.spriteZoomCentre.x;
        double oy = double(rec.dst.top) - gScene.spriteZoomCentre.y;
        d.left = ClampCoord(rec.dst.left - std::trunc(ox - ox * factor));
        d.top = ClampCoord(rec.dst.top - std::trunc(oy - oy * factor));
    } else {
        d.left = (RectWidth(rec.dst) >> 1) - (w >> 1) + rec.dst.left;
        d.top = (RectHeight(rec.dst) >> 1) - (h >> 1) + rec.dst.top;
    }
    d.right = ClampCoord(double(d.left) + w);
    d.bottom = ClampCoord(double(d.top) + h);
    rec.zoomDst = d;
    SlotRect in;
    // Wholly off screen: the layer is not zoomable and zoomDst keeps the unclipped rectangle.
    if (!IntersectRects(d, kScreenRect, &in)) {
        rec.zoomable = 0;
        return;
    }
    double dw = double(d.right) - d.left;
    double dh = double(d.bottom) - d.top;
    if (dw <= 0 || dh <= 0) {
        return;
    }
    double sw = RectWidth(rec.src);
    double sh = RectHeight(rec.src);
    // Each clipped edge trims the source in proportion: 50 cut off the left of a 200-wide
    // destination over a 100-wide source moves the source left by 25.
    if (in.left != d.left) {
        rec.zoomSrc.left += ClampCoord((in.left - d.left) / dw * sw);
    }
    if (in.top != d.top) {
        rec.zoomSrc.top += ClampCoord((in.top - d.top) / dh * sh);
    }
    if (in.right != d.right) {
        rec.zoomSrc.right -= ClampCoord((d.right - in.right) / dw * sw);
    }
    if (in.bottom != d.bottom) {
        rec.zoomSrc.bottom -= ClampCoord((d.bottom - in.bottom) / dh * sh);
    }
    rec.zoomDst = in;
    rec.zoomable = 1;
}

// Moves every moving layer from its saved from rectangle by (dx, dy) times the elapsed share of
// moveMs, truncated: dx 100 over 1000 ms gives 25 at 250 ms. The background shifts its scroll
// window, a sprite its screen place; when time is up the full offset is set and the layer stops,
// and with none left moving movesRunning clears.
void UpdateLayerMoves() {
    uint32_t t = PlatGetTime() - gScene.moveStart;
    int anyMoving = 0;
    for (int32_t l = 0; l < LAYER_COUNT; l++) {
        LayerRecord& rec = gLayers[l];
        if (rec.moving) {
            SlotRect& r = l == 0 ? rec.src : rec.dst;
            int32_t ox = rec.dx;
            int32_t oy = rec.dy;
            if (t < rec.moveMs) {
                double f = static_cast<double>(t) / rec.moveMs;
                ox = static_cast<int32_t>(rec.dx * f);
                oy = static_cast<int32_t>(rec.dy * f);
            } else {
                rec.moving = 0;
            }
            r = {rec.from.left + ox, rec.from.top + oy, rec.from.right + ox, rec.from.bottom + oy};
        }
        if (rec.zoomOn) {
            SlotRect before = rec.zoomSrc;
            if (l == 0) {
                CalcBgZoom(rec.zoom, gScene.bgZoomCentre.x, gScene.bgZoomCentre.y);
            } else {
                CalcSpriteZoom(l - 1, rec.zoom);
            }
            // A zoomed layer is marked dirty only when the move changed its zoom's source
            // rectangle.
            if (rec.zoomable && RectsDiffer(rec.zoomSrc, before)) {
                rec.zoomDirty = 1;
            }
        }
        anyMoving |= rec.moving != 0;
    }
    if (!anyMoving) {
        gScene.movesRunning = 0;
    }
}

// Each shown animating layer's zoom runs linearly from zoomFrom to zoomTo: 1.0 to 2.0 over 500 ms
// is 1.5 at 250 ms; after zoomMs it lands on zoomTo and the animation ends.
void UpdateLayerZoom() {
    uint32_t t = PlatGetTime() - gScene.zoomStart;
    int anyAnim = 0;
    for (int32_t l = 0; l < LAYER_COUNT; l++) {
        LayerRecord& rec = gLayers[l];
        if (rec.shown && rec.zoomAnim) {
            double z = rec.zoomTo;
            if (t < rec.zoomMs) {
                z = rec.zoomFrom +
                    (rec.zoomTo - rec.zoomFrom) * (static_cast<double>(t) / rec.zoomMs);
            } else {
                rec.zoomAnim = 0;
            }
            rec.zoom = z;
            // A zoom of exactly 1.0 turns the zoom off: the background centre returns to the
            // screen's, a sprite's zoomed mask and slot are freed.
            if (z == 1.0) {
                rec.zoomOn = 0;
                if (l == 0) {
                    gScene.bgZoomCentre = {SCENE_CENTRE_X, SCENE_CENTRE_Y};
                } else {
                    FreeLayerZoomMask(l);
                    FreeSlot(SLOT_LAYER_ZOOM + l);
                }
            } else {
                rec.zoomOn = 1;
                if (l == 0) {
                    // The background centre slides toward the target in step with the zoom, by
                    // (target - centre) / (largest zoom - 1) per unit: target 100 right of centre,
                    // zoom 1 to 3 gives ox 50, so the centre is 50 right at 2 and 100 right at 3.
                    double m = rec.zoomFrom > rec.zoomTo ? rec.zoomFrom : rec.zoomTo;
                    double k = m - 1.0;
                    double ox = 0.0;
                    double oy = 0.0;
                    if (k != 0.0) {
                        ox = std::trunc((gScene.bgZoomTarget.x - SCENE_CENTRE_X) * (1.0 / k));
                        oy = std::trunc((gScene.bgZoomTarget.y - SCENE_CENTRE_Y) * (1.0 / k));
                    }
                    gScene.bgZoomCentre = {SCENE_CENTRE_X + ClampCoord((z - 1.0) * ox),
                                           SCENE_CENTRE_Y + ClampCoord((z - 1.0) * oy)};
                    CalcBgZoom(z, gScene.bgZoomCentre.x, gScene.bgZoomCentre.y);
                } else {
                    CalcSpriteZoom(l - 1, z);
                }
                if (rec.zoomable) {
                    rec.zoomDirty = 1;
                }
            }
        }
        if (!rec.shown) {
            // A hidden layer's zoom does not advance and would hold the
            // script for ever: it ends where it stands.
            rec.zoomAnim = 0;
        }
        anyAnim |= rec.zoomAnim != 0;
    }
    if (!anyAnim) {
        gScene.zoomAnimsRunning = 0;
    }
}
