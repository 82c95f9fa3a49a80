/*
 * Draws the scene pictures as integer functions of pixel position: two backgrounds, three sprites
 * with their masks, NEKO's animation, BG01's white-out mask and a rule image, all packed by
 * SceneChipEntries. The shape helpers Triangle, DiscCover and RectCover are shared by colour and
 * mask code, so a character's outline in its mask and its colours in the picture come from the
 * same CharaLook numbers. Part images carry their own placement and keyed flag, and the first
 * sprite's mask is widened by hand to cover its hat part's position.
 */
#include "kit/scene_images.h"

#include "kit/anm.h"
#include "kit/draw.h"

namespace kit {

namespace {

// Clamps each channel to 0..255 first, so callers can add or subtract shades freely: Rgb(300, -5,
// 10) gives 0xFF000A.
uint32_t Rgb(int32_t r, int32_t g, int32_t b) {
    auto c = [](int32_t v) { return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// A triangle wave of the given period and height (0..height).
int32_t Triangle(int32_t x, int32_t period, int32_t height) {
    // The double modulo keeps p in 0..period-1 for negative x: x -5 with period 24 gives 19. The
    // peak, height, is at p = period / 2, so period must be at least 2; with period 24 and height
    // 30, p 6 gives 15.
    int32_t p = ((x % period) + period) % period;
    int32_t half = period / 2;
    return (p < half ? p : period - p) * height / half;
}

// Coverage of a disc with a soft edge: 255 inside r - 2, 0 outside r + 2,
// a ramp between (in squared distance).
int32_t DiscCover(int32_t dx, int32_t dy, int32_t r) {
    int32_t d2 = dx * dx + dy * dy;
    int32_t inner = (r - 2) * (r - 2);
    int32_t outer = (r + 2) * (r + 2);
    if (d2 <= inner) {
        return 255;
    }
    if (d2 >= outer) {
        return 0;
    }
    // The ramp is linear in squared distance: r 56 gives inner 2916 and outer 3364, and d2 3140
    // gives 224 * 255 / 448 = 127.
    return (outer - d2) * 255 / (outer - inner);
}

// Coverage of a rectangle with a 3-pixel soft edge.
int32_t RectCover(int32_t i, int32_t j, int32_t l, int32_t t, int32_t r, int32_t b) {
    // d ends as the distance to the nearest edge, left and top inclusive, right and bottom
    // exclusive; it is negative outside any edge.
    int32_t d = i - l;
    d = r - 1 - i < d ? r - 1 - i : d;
    d = j - t < d ? j - t : d;
    d = b - 1 - j < d ? b - 1 - j : d;
    if (d < 0) {
        return 0;
    }
    // The edge pixel gives 64, then 128 and 192, and 255 from 3 pixels in.
    return d >= 3 ? 255 : (d + 1) * 64;
}

int32_t Max(int32_t a, int32_t b) {
    return a > b ? a : b;
}

// The colour that parts drawn with keyed flag 1 use where the base should show.
constexpr uint32_t kKeyGreen = 0x00FF00;

// A character: a head disc over a body with arms; colours per character.
struct CharaLook {
    // headR is the head's radius; bodyTop the first row of the body rectangle and of the clothing
    // colours.
    int32_t w, h, headR, bodyTop;
    uint32_t skin, cloth, trim;
};
constexpr CharaLook kLook1 = {int32_t(kChara1W), int32_t(kChara1H), 56,      150,
                              0xF2CFB0,          0xC04858,          0xF8E070};
constexpr CharaLook kLook2 = {int32_t(kChara2W), int32_t(kChara2H), 50,      135,
                              0xE8C0A0,          0x3C78B4,          0xE8F0F8};

int32_t CharaCover(const CharaLook& c, int32_t i, int32_t j) {
    int32_t cx = c.w / 2;
    // Head centre at (w / 2, headR + 40); for kLook1 the disc reaches row 152 and the body starts
    // at 150, so the outline has no gap.
    int32_t head = DiscCover(i - cx, j - (c.headR + 40), c.headR);
    int32_t body = RectCover(i, j, 30, c.bodyTop, c.w - 30, c.h);
    return Max(head, body);
}

uint32_t CharaColour(const CharaLook& c, int32_t i, int32_t j) {
    int32_t cx = c.w / 2;
    int32_t hy = c.headR + 40;
    // Every pixel above bodyTop gets skin colour; the mask alone cuts out the head's shape.
    if (j < c.bodyTop) {
        int32_t dx = i - cx, dy = j - hy;
        // Eyes and a shade towards the edge of the head.
        if ((dx == -18 || dx == -17 || dx == 17 || dx == 18) && dy >= -8 && dy <= 2) {
            return 0x302020;
        }
        // Darker away from the head centre: dx 32, dy 0 gives 1024 / 128 = 8 off each channel.
        int32_t shade = (dx * dx + dy * dy) / 128;
        return Rgb(int32_t(c.skin >> 16) - shade, int32_t((c.skin >> 8) & 0xFF) - shade,
                   int32_t(c.skin & 0xFF) - shade);
    }
    // A 4-row trim stripe every 40 rows from bodyTop; between them vertical folds darken up to 30
    // with a 24-pixel period.
    if ((j - c.bodyTop) % 40 < 4) {
        return c.trim;
    }
    int32_t fold = Triangle(i, 24, 30);
    return Rgb(int32_t(c.cloth >> 16) - fold, int32_t((c.cloth >> 8) & 0xFF) - fold,
               int32_t(c.cloth & 0xFF) - fold);
}

QipImageSource NekoBase() {
    return DrawPicture(kNekoSize, kNekoSize, 0, 0, 0, [](int32_t i, int32_t j) {
        // Ears: two triangles above a round face, striped fur.
        int32_t stripe = (j / 6) % 3 == 0 ? 24 : 0;
        // Every third 6-row band is darker by 24 (blue by 12), and odd columns add 1 to blue,
        // which cannot carry since blue stays at most 81.
        return Rgb(232 - stripe, 160 - stripe, 80 - stripe / 2) + uint32_t(i % 2);
    });
}

} // namespace

// which 1 gives the day view; any other value gives the night view.
QipImageSource SceneBgImage(int which) {
    if (which == 1) {
        // Day: a sky getting lighter towards the horizon, a sun, hills in two
        // shades and a river with ripples.
        return DrawPicture(kBg1W, kBgH, 0, 0, 0, [](int32_t i, int32_t j) {
            // Hill tops: hill1 between rows 240 and 330, hill2 between 320 and 380, shifted by 100
            // columns. The tests run river, near hill, far hill, sun, sky, so each earlier layer
            // covers the later ones.
            int32_t hill1 = 330 - Triangle(i, 320, 90);
            int32_t hill2 = 380 - Triangle(i + 100, 220, 60);
            if (j >= 470 && j < 540) {
                // Ripples run diagonally because j is weighted by 7.
                int32_t ripple = Triangle(i + j * 7, 40, 40);
                return Rgb(60 + ripple, 120 + ripple, 200);
            }
            if (j >= hill2) {
                return Rgb(60 + (j - hill2) / 4, 150 - (j - hill2) / 6, 60);
            }
            if (j >= hill1) {
                return Rgb(100, 170, 90 + (i % 64) / 4);
            }
            int32_t dx = i - 720, dy = j - 110;
            if (dx * dx + dy * dy < 50 * 50) {
                return Rgb(255, 230, 140);
            }
            return Rgb(90 + j / 3, 150 + j / 4, 235);
        });
    }
    // Night: a dark sky with stars and a moon, a dark town line, a river
    // holding the moon's reflection.
    return DrawPicture(kBg2W, kBgH, 0, 0, 0, [](int32_t i, int32_t j) {
        // Buildings are 40 columns wide; the two modulo steps give roofs from row 280 to 400:
        // column 200 is building 5, 400 - 30 - 30 = 340.
        int32_t roof = 400 - ((i / 40) % 4) * 30 - ((i / 40) % 3) * 15;
        if (j >= 480) {
            // Columns 181..259, under the moon at x 220, get a rippling glow as its reflection.
            int32_t glow = (i > 180 && i < 260) ? Triangle(j * 5 + i, 18, 90) : 0;
            return Rgb(20 + glow, 30 + glow, 70 + glow);
        }
        if (j >= roof) {
            // One lit window per 40 x 30 cell, columns 13..21 and rows 9..17.
            bool window = (i % 40 > 12 && i % 40 < 22) && (j % 30 > 8 && j % 30 < 18);
            return window ? Rgb(250, 210, 110) : Rgb(30, 28, 40);
        }
        int32_t dx = i - 220, dy = j - 120;
        if (dx * dx + dy * dy < 40 * 40) {
            return Rgb(240, 240, 210);
        }
        // A fixed multiplicative hash marks about one pixel in 997 as a star, the same on every
        // draw so tests can redraw it; the moon is tested first, so no star lands on it.
        uint32_t h = uint32_t(i) * 73856093u ^ uint32_t(j) * 19349663u;
        if (h % 997 == 0) {
            return Rgb(255, 255, 255);
        }
        return Rgb(10 + j / 20, 14 + j / 16, 50 + j / 6);
    });
}

std::vector<QipImageSource> SceneSpriteImages(int which) {
    if (which == 1) {
        QipImageSource base = DrawPicture(kChara1W, kChara1H, 0, 0, 0, [](int32_t i, int32_t j) {
            return CharaColour(kLook1, i, j);
        });
        // Part 1: a smile (keyed off: drawn whole).
        QipImageSource smile = DrawPicture(60, 16, 70, 112, 0, [](int32_t i, int32_t j) {
            int32_t curve = (i - 30) * (i - 30) / 60;
            return j >= 10 - curve / 2 && j <= 13 - curve / 2 ? 0xA03030u : 0xF2CFB0u;
        });
        // Part 2: a hat whose pure green pixels let the base show through.
        QipImageSource hat = DrawPicture(120, 56, 40, 0, 1, [](int32_t i, int32_t j) {
            bool brim = j >= 44 && j < 56;
            bool crown = j >= 8 && j < 44 && i >= 24 && i < 96;
            if (brim) {
                return 0x283048u;
            }
            if (crown) {
                return j >= 32 && j < 38 ? 0xE04040u : 0x384060u;
            }
            return kKeyGreen;
        });
        return {base, smile, hat};
    }
    if (which == 2) {
        return {DrawPicture(kChara2W, kChara2H, 0, 0, 0,
                            [](int32_t i, int32_t j) { return CharaColour(kLook2, i, j); })};
    }
    // Both eye parts sit at (50, 62) and colour columns 0..15 and 44..59, so open and shut eyes
    // swap over the same pixels.
    QipImageSource eyesOpen = DrawPicture(60, 16, 50, 62, 0, [](int32_t i, int32_t j) {
        bool eye = (i < 16 || i >= 44) && j >= 2 && j < 14;
        return eye ? ((j >= 5 && j < 11) ? 0x102010u : 0x60E060u) : 0xE8A050u;
    });
    QipImageSource eyesShut = DrawPicture(60, 16, 50, 62, 0, [](int32_t i, int32_t j) {
        bool lid = (i < 16 || i >= 44) && j >= 7 && j < 9;
        return lid ? 0x201008u : 0xE8A050u;
    });
    QipImageSource mouth = DrawPicture(30, 12, 65, 108, 1, [](int32_t i, int32_t j) {
        int32_t dx = i - 15, dy = j - 6;
        // Ellipse 4 dx dx + 25 dy dy < 900: half-width under 15, half-height under 6.
        return dx * dx * 4 + dy * dy * 25 < 900 ? 0x801818u : kKeyGreen;
    });
    // File order gives part numbers 1 open eyes, 2 shut eyes, 3 mouth, the numbers SceneNekoAnm's
    // steps use.
    return {NekoBase(), eyesOpen, eyesShut, mouth};
}

QipImageSource SceneSpriteMask(int which) {
    if (which == 1) {
        return DrawMask(kChara1W, kChara1H, [](int32_t i, int32_t j) {
            // The hat widens the outline at the top.
            int32_t hat = (j >= 44 && j < 56 && i >= 40 && i < 160) ||
                                  (j >= 8 && j < 44 && i >= 64 && i < 136)
                              ? 255
                              : 0;
            // The hat's rows in sprite coordinates: the part's columns 0..120 and 24..96 plus its
            // offset 40 give 40..160 and 64..136.
            return Max(CharaCover(kLook1, i, j), hat);
        });
    }
    if (which == 2) {
        return DrawMask(kChara2W, kChara2H,
                        [](int32_t i, int32_t j) { return CharaCover(kLook2, i, j); });
    }
    return DrawMask(kNekoSize, kNekoSize, [](int32_t i, int32_t j) {
        // Face disc centred at (80, 88), radius 66.
        int32_t face = DiscCover(i - 80, j - 88, 66);
        // Two ears.
        int32_t earL = j >= 10 && j < 50 && i >= 22 + (50 - j) / 2 && i < 60 - (50 - j) / 2;
        // Each ear narrows by one column per two rows going up: at row 49 the left ear spans
        // 22..59, and from row 12 up it is empty; the right ear is the same 78 columns over.
        int32_t earR = j >= 10 && j < 50 && i >= 100 + (50 - j) / 2 && i < 138 - (50 - j) / 2;
        return Max(face, (earL || earR) ? 255 : 0);
    });
}

Bytes SceneNekoAnm() {
    AnmTrackSource blink;
    // Steps are (part, milliseconds), part 0 showing none: blink holds open eyes 1200 ms and shut
    // eyes 150 ms, talk alternates mouth and nothing every 250 ms.
    blink.loop = 1;
    blink.steps = {{1, 1200}, {2, 150}};
    AnmTrackSource talk;
    talk.loop = 1;
    talk.steps = {{3, 250}, {0, 250}};
    return BuildAnm("NEKO", {blink, talk});
}

QipImageSource SceneBg1Mos() {
    // White-out strongest at the edges of the picture, none in the middle.
    return DrawMask(kBg1W, kBgH, [](int32_t i, int32_t j) {
        // Distance from the centre, at least 1: columns 479 and 480 both give 1, as do rows 299
        // and 300.
        int32_t dx = i < 480 ? 480 - i : i - 479;
        int32_t dy = j < 300 ? 300 - j : j - 299;
        // Horizontal distance is scaled by 300 / 480 so both edges reach 300. Under 200 there is
        // no white-out, then a ramp to 255 at the edge: column 80, row 300 gives dx 400, scaled
        // 250, value 127.
        int32_t d = Max(dx * 300 / 480, dy);
        return d < 200 ? 0 : (d - 200) * 255 / 100;
    });
}

QipImageSource SceneRuleImage() {
    // A diagonal sweep in 16-pixel bands with a fine ramp inside each band,
    // so a rule transition opens from the top-left corner.
    return DrawMask(kRuleW, kRuleH, [](int32_t i, int32_t j) {
        // The diagonal term gives 0..239 and the triangle up to 16 more, so values stay within
        // 255: the bottom-right pixel gives 239 + 1 = 240.
        int32_t d = i + j; // 0..1398
        return (d * 239) / 1398 + (Triangle(i, 32, 16));
    });
}

std::vector<ChipEntry> SceneChipEntries() {
    // Only BG01 gets a white-out mask; BG02 has none.
    return {
        {"BG01.qip", BuildQip({SceneBgImage(1)}, 24)},
        {"BG01.mos", BuildMos(SceneBg1Mos())},
        {"BG02.qip", BuildQip({SceneBgImage(2)}, 24)},
        {"CHARA1.qip", BuildQip(SceneSpriteImages(1), 24)},
        {"CHARA1.msk", BuildMsk({SceneSpriteMask(1)})},
        {"CHARA2.qip", BuildQip(SceneSpriteImages(2), 24)},
        {"CHARA2.msk", BuildMsk({SceneSpriteMask(2)})},
        {"NEKO.qip", BuildQip(SceneSpriteImages(3), 24)},
        {"NEKO.msk", BuildMsk({SceneSpriteMask(3)})},
        {"NEKOANM.anm", SceneNekoAnm()},
        {"RULE01.msk", BuildMsk({SceneRuleImage()})},
    };
}

} // namespace kit
