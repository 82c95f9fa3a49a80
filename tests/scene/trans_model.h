// An independent model of every transition picture, written from the
// geometry of each kind on 0xRRGGBB pictures: which pixel of which picture
// each screen pixel shows, and the blend formula. It shares no code with the
// engine's kernels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "scene_fixture.h"

namespace transmodel {

using scenetest::RefImage;
using scenetest::RefMix;

// Pick, Sweep, Push and RuleBlend size their output and loops from W and H rather than from the
// pictures, so every picture and the rule vector must hold at least 800 x 600 pixels.
constexpr int W = 800, H = 600;

// Everything a step's picture depends on.
struct ModelInput {
    int kind = 0;
    int p = 0;
    int step255 = 0; // the step for 255 at the same moment (kinds 21 and 28..31)
    // Model binds oldPic, newPic and prevFrame on entry whatever the kind, so all three must be
    // set even where a case never reads one.
    const RefImage* oldPic = nullptr;
    const RefImage* newPic = nullptr;
    const RefImage* prevFrame = nullptr;        // the frame before the call
    const std::vector<uint8_t>* rule = nullptr; // 800 x 600, or NULL
    uint32_t seed = 0;                          // the random state before the call
};

inline int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// The pixel a 1:1 or enlarging stretch of n source pixels over m takes for
// destination i: 14-bit fixed-point steps, truncated.
inline int StretchIndex(int i, int n, int m) {
    // Example: n = 40 over m = 800 gives step trunc(0.05 x 16384) = 819, so destination 799 reads
    // (799 x 819) >> 14 = 39; with n == m the step is exactly 16384 and i maps to i.
    uint64_t step = uint64_t(double(n) / double(m) * 16384.0);
    return int(std::min<uint64_t>((uint64_t(i) * step) >> 14, uint64_t(n - 1)));
}

// The rectangle {l, t, r, b} of pic stretched over a w x h picture.
inline RefImage Stretch(const RefImage& pic, int l, int t, int r, int b, int w, int h) {
    RefImage out(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The source span is r - l columns and b - t rows from (l, t), so only columns l .. r
            // - 1 and rows t .. b - 1 are read.
            out.at(x, y) = pic.at(l + StretchIndex(x, r - l, w), t + StretchIndex(y, b - t, h));
        }
    }
    return out;
}

inline RefImage Fade(const RefImage& a, const RefImage& b, int alpha, bool add = false) {
    RefImage out(a.w, a.h);
    uint32_t al = uint32_t(std::min(alpha, 255));
    for (size_t i = 0; i < out.px.size(); ++i) {
        out.px[i] = RefMix(a.px[i], b.px[i], al, add);
    }
    return out;
}

inline RefImage Rotate(const RefImage& src, int angle, bool wrap) {
    const double pi = 3.14159265358979323846;
    // cos and sin are scaled by 1024 and truncated toward zero; at 90 degrees c is 0 and s is
    // 1024.
    int c = int(std::trunc(1024.0 * std::cos(angle * pi / 180.0)));
    int s = int(std::trunc(1024.0 * std::sin(angle * pi / 180.0)));
    RefImage out(src.w, src.h);
    for (int y = 0; y < src.h; ++y) {
        for (int x = 0; x < src.w; ++x) {
            int X = x - src.w / 2, Y = y - src.h / 2;
            // Each output pixel is mapped back around the centre with floored division. Example at
            // 90 degrees on 800 x 600: output (0, 0) has X = -400, Y = -300, so sx = 700 and sy =
            // -100, which is outside and gives 0 unless wrap moves it to row 500.
            int sx = src.w / 2 + int(std::floor((X * c - Y * s) / 1024.0));
            int sy = src.h / 2 + int(std::floor((X * s + Y * c) / 1024.0));
            if (wrap) {
                sx = sx < 0 ? sx + src.w : sx >= src.w ? sx - src.w : sx;
                sy = sy < 0 ? sy + src.h : sy >= src.h ? sy - src.h : sy;
            }
            bool in = sx >= 0 && sx < src.w && sy >= 0 && sy < src.h;
            out.at(x, y) = in ? src.at(sx, sy) : 0;
        }
    }
    return out;
}

inline RefImage Wave(const RefImage& src, bool columns, int amp, int phase) {
    RefImage out(src.w, src.h);
    int lines = columns ? src.w : src.h, len = columns ? src.h : src.w;
    double k = 4 * 3.14159265358979323846 / lines;
    for (int i = 0; i < lines; ++i) {
        long off = long(std::trunc(std::sin((phase + i) * k) * amp)) % len;
        // The offset, truncated and reduced mod len so |off| < len, drops the first off source
        // pixels of the line when positive or the last -off when negative, and the span [from, to)
        // left is stretched over len. Example: len 800, off 100 reads 100 .. 799; off -100 reads 0
        // .. 699.
        int from = int(std::max(off, 0L)), to = int(std::min(len + off, long(len)));
        for (int j = 0; j < len; ++j) {
            int s = from + StretchIndex(j, to - from, len);
            if (columns) {
                out.at(i, j) = src.at(i, s);
            } else {
                out.at(j, i) = src.at(s, i);
            }
        }
    }
    return out;
}

// A 32-bit linear congruential step wrapping mod 2^32; the result is bits 16 .. 30 of the new
// state, 0 .. 32767.
inline uint32_t NextLcg(uint32_t* state) {
    *state = *state * 214013u + 2531011u;
    return (*state >> 16) & 0x7FFF;
}

// Which screen pixels the band and line kinds show new.
inline bool IsNewPixel(int kind, int p, int x, int y) {
    // On 800 x 600 bandRows is 592, leaving an 8-row short band, and bandCols is 800, so the
    // column kinds have no short band.
    int bandRows = H / 16 * 16, bandCols = W / 16 * 16;
    switch (kind) {
    // Example p = 10: row 25 (25 % 16 = 9) is new, row 42 (remainder 10) is not, and row 597 of
    // the short band is new since 5 < min(10, 8).
    case 1:
        p = Clamp(p, 0, 16);
        return y < bandRows ? y % 16 < p : y - bandRows < std::min(p, H % 16);
    case 2: {
        p = Clamp(p, 0, 16);
        int d = H - 1 - y;
        return d < bandRows ? d % 16 < p : (H % 16 - 1 - y) < std::min(p, H % 16);
    }
    case 3:
        return x < bandCols && x % 16 < Clamp(p, 0, 16);
    case 4: {
        int d = W - 1 - x;
        return d < bandCols && d % 16 < Clamp(p, 0, 16);
    }
    // Step p fills even rows 0 .. 2p - 2 from the top and, H being even, odd rows 599, 597, ...
    // from the bottom, so p = 300 covers the screen; kind 16 does the same with columns up to 400.
    case 7:
        p = Clamp(p, 0, 300);
        return (y % 2 == 0 && y / 2 < p) || ((H - 1 - y) % 2 == 0 && (H - 1 - y) / 2 < p);
    // A 4 x 4 ordered fill: s = (p - 1) / 2 maps p 1 .. 2 to 0, nothing new, and p 15 .. 16 to 7;
    // c is the row and m the column inside the cell.
    case 8: {
        int s = p <= 0 ? 0 : (Clamp(p, 0, 16) - 1) / 2;
        int c = y % 4, m = x % 4;
        bool even = c % 2 == 0;
        switch (s) {
        case 0:
            return false;
        case 1:
            return (c == 0 && m == 0) || (c == 2 && m == 2);
        case 2:
            return even ? m % 2 == 0 : m == 0;
        case 3:
            return even ? m % 2 == 0 : (x % 2 == 1 && (c == 1 || x >= 3));
        case 4:
            return even ? m != 3 : x % 2 == 1;
        case 5:
            return even ? m != 3 : m != 0;
        case 6:
            return even ? true : m != 0;
        default:
            return even ? true : x >= 1;
        }
    }
    case 9:
        return (x + y) % 16 < Clamp(p, 0, 16);
    // Band y / 16 starts at step y / 16: at p = 40 band 0 is full and band 30 shows 10 rows; the
    // short band starts at p - 38 and holds at most 8 rows.
    case 11:
        return y < bandRows ? y % 16 < Clamp(p - y / 16, 0, 16)
                            : y - bandRows < Clamp(p - H / 16 - 1, 0, H % 16);
    case 12: {
        int d = H - 1 - y;
        return d < bandRows ? d % 16 < Clamp(p - d / 16, 0, 16)
                            : (H % 16 - 1 - y) < Clamp(p - H / 16 - 1, 0, H % 16);
    }
    case 13:
        return x < bandCols && x % 16 < Clamp(p - x / 16, 0, 16);
    case 14: {
        int d = W - 1 - x;
        return d < bandCols && d % 16 < Clamp(p - d / 16, 0, 16);
    }
    // A checkerboard of 80 x 60 cells: cells with (r + c) even fill upward from their bottom row
    // during p 0 .. 60, the others downward from their top during 60 .. 120. Example p = 90: even
    // cells full, odd cells rows 0 .. 29.
    case 15: {
        p = Clamp(p, 0, 120);
        int r = y / 60, c = x / 80, yy = y % 60;
        return (r + c) % 2 == 0 ? yy >= 60 - std::min(p, 60) : yy < p - 60;
    }
    case 16:
        p = Clamp(p, 0, 400);
        return (x % 2 == 0 && x / 2 < p) || ((W - 1 - x) % 2 == 0 && (W - 1 - x) / 2 < p);
    default:
        return false;
    }
}

inline RefImage Pick(const RefImage& oldPic, const RefImage& newPic, int kind, int p) {
    RefImage out = oldPic;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (IsNewPixel(kind, p, x, y)) {
                out.at(x, y) = newPic.at(x, y);
            }
        }
    }
    return out;
}

// A soft sweep: the p lines nearest the edge it starts at are new, the
// lines after them graded: from the top or left the first graded line is
// the edge line itself at old weight 0 and 11 more at 20 .. 220; from the
// bottom or right 11 lines at 20 .. 220. d(x, y): the distance of a pixel
// from that edge.
template <typename Dist>
RefImage Sweep(const RefImage& oldPic, const RefImage& newPic, int p, bool fromEnd, Dist d) {
    RefImage out = oldPic;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // Example for kind 17 at p = 100: rows 0 .. 99 are new, row 100 mixes at 0, row 105 at
            // 100, row 111 at 220, row 112 on stays old; with fromEnd the +1 moves each weight one
            // line nearer the edge.
            int i = d(x, y) - p + (fromEnd ? 1 : 0);
            if (d(x, y) < p) {
                out.at(x, y) = newPic.at(x, y);
            } else if (i < 12) {
                out.at(x, y) = RefMix(newPic.at(x, y), oldPic.at(x, y), 20 * i, false);
            }
        }
    }
    return out;
}

// Each unit of q trims 12 columns and 600 / 64 rows (truncated) per side: q = 16 keeps columns 192
// .. 607 and rows 150 .. 449; q = 32 gives t = 300, which fails the test, so ok is false and
// callers fall back to another picture.
inline RefImage ZoomRect(const RefImage& pic, int q, bool* ok) {
    int l = 12 * q, t = 600 * q / 64;
    *ok = l < W - l && t < H - t;
    return *ok ? Stretch(pic, l, t, W - l, H - t, W, H) : RefImage();
}

inline RefImage Push(const RefImage& a, const RefImage& b, int t, bool vertical) {
    RefImage out(W, H);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (vertical) {
                // Example t = 100 vertical: rows 0 .. 499 show b rows 100 .. 599 and rows 500 ..
                // 599 show a rows 0 .. 99; t must stay within 0 .. H (or W).
                out.at(x, y) = y < H - t ? b.at(x, y + t) : a.at(x, y - (H - t));
            } else {
                out.at(x, y) = x < W - t ? b.at(x + t, y) : a.at(x - (W - t), y);
            }
        }
    }
    return out;
}

inline RefImage RuleBlend(const RefImage& a, const RefImage& b, const std::vector<uint8_t>& rule,
                          int t, bool inverted, bool add) {
    RefImage out(W, H);
    for (size_t i = 0; i < out.px.size(); ++i) {
        // t minus the pixel's threshold, clamped, is its alpha, and a nonzero alpha gets +1, so
        // weights are 0 or 2 .. 256. Example t = 300: byte 10 gives weight 256, byte 200 gives
        // 101.
        int m = inverted ? 255 - rule[i] : rule[i];
        int alpha = Clamp(t - m, 0, 255);
        out.px[i] = RefMix(a.px[i], b.px[i], alpha ? alpha + 1 : 0, add);
    }
    return out;
}

// The picture of one step of one kind.
inline RefImage Model(const ModelInput& in) {
    const RefImage& o = *in.oldPic;
    const RefImage& n = *in.newPic;
    const RefImage& prev = *in.prevFrame;
    int p = in.p;
    switch (in.kind) {
    case 5: {
        bool ok;
        // p = 0 gives q = 32, no rectangle, so the old picture; p = 32 gives q = 0, the new
        // picture 1:1; in between an enlarged centre crop of the new one.
        RefImage z = ZoomRect(n, 32 - Clamp(p, 0, 32), &ok);
        return ok ? z : o;
    }
    case 6: {
        RefImage out = o;
        for (int r = 0; r < H / 40; ++r) {
            for (int c = 0; c < W / 40; ++c) {
                // Tile (r, c) covers its top-left a x a pixels with weight 256 - trunc(6.4 a),
                // capped at 255. Example p = 5, r = 2, c = 3: a = 10, weight 192; at a = 40 the
                // weight is 0.
                int a = std::min(p + r + c, 40);
                int alpha = std::min(256 - int(std::trunc(6.4 * a)), 255);
                for (int y = 40 * r; y < 40 * r + a; ++y) {
                    for (int x = 40 * c; x < 40 * c + a; ++x) {
                        out.at(x, y) = RefMix(n.at(x, y), o.at(x, y), uint32_t(alpha), false);
                    }
                }
            }
        }
        return out;
    }
    case 10: {
        RefImage out = n;
        p = Clamp(p, 0, 128);
        // Around (400, 300) the new picture spreads 2p rows up in the top-left quadrant, 3p
        // columns right in the top-right, 3p left in the bottom-left and 2p down in the
        // bottom-right. Example p = 50: top-left keeps old rows 0 .. 199.
        int dy = 2 * p, dx = 3 * p;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                bool left = x < 400, top = y < 300;
                bool old = (left && top && y < 300 - dy) || (!left && top && x >= 400 + dx) ||
                           (left && !top && x < 400 - dx) || (!left && !top && y >= 300 + dy);
                if (old) {
                    out.at(x, y) = o.at(x, y);
                }
            }
        }
        return out;
    }
    case 17:
        return Sweep(o, n, p, false, [](int, int y) { return y; });
    case 18:
        return Sweep(o, n, p, true, [](int, int y) { return H - 1 - y; });
    case 19:
        return Sweep(o, n, p, false, [](int x, int) { return x; });
    case 20:
        return Sweep(o, n, p, true, [](int x, int) { return W - 1 - x; });
    case 21: {
        if (p == 0) {
            return prev;
        }
        RefImage temp = Fade(o, n, in.step255);
        if (p >= 18) {
            return temp;
        }
        const int sizes[18] = {8,  12, 16, 20, 24, 28, 32, 40, 48,
                               40, 36, 32, 28, 24, 20, 16, 12, 8};
        // p is 1 .. 17 here, so sizes[0] is never read; each pixel takes the top-left pixel of its
        // b x b block. Example p = 8: b = 48, pixel (100, 70) shows (96, 48).
        int b = sizes[p];
        RefImage out(W, H);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                out.at(x, y) = temp.at(x / b * b, y / b * b);
            }
        }
        return out;
    }
    case 22: {
        bool ok;
        RefImage z = ZoomRect(n, 32 - p, &ok);
        return ok ? Fade(o, z, 8 * p) : o;
    }
    case 23:
    case 24: {
        RefImage out = o;
        if (!in.rule) {
            return prev;
        }
        // Example p = 100: kind 23 shows new where the rule byte is 0 .. 99, kind 24 where it is
        // 156 .. 255.
        int t = in.kind == 23 ? p : 255 - p;
        for (size_t i = 0; i < out.px.size(); ++i) {
            int m = (*in.rule)[i];
            if (in.kind == 23 ? m < t : m > t) {
                out.px[i] = n.px[i];
            }
        }
        return out;
    }
    case 25:
    case 26:
        return Fade(o, n, p, in.kind == 26);
    case 27:
    case 42:
    case 44:
    case 45:
        // in.rule is read here without a null check; 44 and 45 invert it, 27 and 45 blend with add
        // set.
        return RuleBlend(o, n, *in.rule, p, in.kind >= 44, in.kind == 27 || in.kind == 45);
    case 28:
    case 29:
    case 30:
    case 31: {
        bool vertical = in.kind <= 29;
        int s = vertical ? H : W;
        // Kind 28 at p = 100 shows old rows 100 .. 599 above new rows 0 .. 99; kind 29 at p = 100
        // shows new rows 500 .. 599 above old rows 0 .. 499; 30 and 31 do the same across columns.
        RefImage pushed = in.kind % 2 == 0 ? Push(n, o, p, vertical) : Push(o, n, s - p, vertical);
        return Fade(pushed, o, 255 - std::min(in.step255, 255));
    }
    case 32:
        return Rotate(o, p, false);
    case 33:
        return Rotate(o, 360 - p, false);
    case 34:
    case 35: {
        if (!in.rule) {
            return prev;
        }
        // Kind 35 swaps the roles and zooms the old picture with s = p. The faded zoom is laid
        // over prevFrame weighted by the rule byte (0 kept, others + 1); a failed rectangle
        // returns b without that pass.
        bool inverted = in.kind == 35;
        const RefImage& a = inverted ? o : n;
        const RefImage& b = inverted ? n : o;
        int s = inverted ? p : 32 - p;
        bool ok;
        RefImage z = ZoomRect(a, s, &ok);
        if (!ok) {
            return b;
        }
        z = Fade(z, b, 8 * s);
        RefImage out(W, H);
        for (size_t i = 0; i < out.px.size(); ++i) {
            uint8_t m = (*in.rule)[i];
            out.px[i] = RefMix(z.px[i], prev.px[i], m ? m + 1u : 0u, false);
        }
        return out;
    }
    case 36:
        // Example p = 450: fade weight trunc(255 / 600 x 450) = 191, row amplitude 150; p is also
        // the wave's phase.
        return Wave(Fade(o, n, int(255.0 / 600 * p)), false, p <= 300 ? p : 600 - p, p);
    case 37:
        return Wave(Fade(o, n, int(255.0 / 800 * p)), true, p <= 400 ? p : 800 - p, p);
    case 38:
    case 39:
    case 40:
    case 41: {
        bool swap = in.kind == 39 || in.kind == 41;
        // 38 and 39 wrap and add a row wave whose amplitude peaks at 180; 39 and 41 turn each
        // picture the other way. At p = 180 the fade weight is 127.
        bool wrap = in.kind <= 39;
        RefImage a = Rotate(o, swap ? 360 - p : p, wrap);
        RefImage b = Rotate(n, swap ? p : 360 - p, wrap);
        RefImage mix = Fade(a, b, p * 255 / 360);
        return wrap ? Wave(mix, false, p <= 180 ? p : 360 - p, p) : mix;
    }
    case 43: {
        RefImage out = prev;
        if (p == 0) {
            return out;
        }
        // Before step 128 the old picture scatters with spread a = p, after it the new one with
        // 256 - p. Each row draws one NextLcg value in row order and shifts by value % a - a / 2,
        // so p = 10 gives -5 .. 4; uncovered pixels keep prevFrame.
        int a = p < 128 ? p : 256 - p;
        const RefImage& src = p < 128 ? o : n;
        uint32_t state = in.seed;
        for (int y = 0; y < H; ++y) {
            int d = int(NextLcg(&state) % uint32_t(a)) - a / 2;
            for (int x = 0; x < W; ++x) {
                if (x + d >= 0 && x + d < W) {
                    out.at(x + d, y) = src.at(x, y);
                }
            }
        }
        return out;
    }
    default:
        return Pick(o, n, in.kind, p);
    }
}

} // namespace transmodel
