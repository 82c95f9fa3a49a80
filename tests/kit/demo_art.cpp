/*
 * Builds the demo's interface art (the message window buttons, popup menu, yes/no questions, save
 * and load screens, backlog, settings screen and choice rows) as archive entries from a key =
 * value spec of colours and words. Each screen function draws planar 24-bit pictures with
 * DrawSolid and Painter, adds a mask per picture and often a hit mask whose byte values number the
 * clickable items, then pushes the BuildQip and BuildMsk results. One Painter is shared by all the
 * functions: each sets its sheet name before drawing, and the first word that fails to render or
 * fit leaves its message in error. Build chains the functions so the first failure stops the rest.
 * DemoArtTexts reruns the same drawing only to collect the notes of where each word landed.
 */
#include "kit/demo_art.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "kit/dialog_images.h"
#include "kit/draw.h"
#include "kit/glyph_ref.h"
#include "kit/saveload_images.h"
#include "kit/screen_images.h"
#include "kit/sel_images.h"

namespace kit {

// A missing key gives fallback. A key present with an empty value gives the empty string, not
// fallback.
std::string DemoArtSpec::Text(const std::string& key, const std::string& fallback) const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

uint32_t DemoArtSpec::Colour(const std::string& key, uint32_t fallback) const {
    auto it = values.find(key);
    if (it == values.end()) {
        return fallback;
    }
    // The value is read as hexadecimal (an optional 0x is accepted) and kept to 24 bits, so
    // "1FFFFFF" gives 0xFFFFFF. A value with no hex digits at all gives 0, not fallback.
    return uint32_t(std::strtoul(it->second.c_str(), nullptr, 16)) & 0xFFFFFFu;
}

// out is not cleared, and a repeated key overwrites the earlier value; ParseArtOverKit layers two
// texts on this. Lines are counted from 1 for the messages, and a trailing CR is dropped so CRLF
// text parses the same.
int ParseDemoArtSpec(const std::string& text, DemoArtSpec* out, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        size_t start = line.find_first_not_of(" \t");
        // Blank lines and lines whose first non-blank character is # are skipped. A # later in a
        // line is part of the value.
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            *error = "line " + std::to_string(number) + ": no '='";
            return 0;
        }
        // Spaces and tabs are trimmed at both ends. All-blank text becomes empty rather than
        // failing in substr.
        auto trim = [](std::string s) {
            size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
            return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
        };
        std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        if (key.empty()) {
            *error = "line " + std::to_string(number) + ": no key";
            return 0;
        }
        // Only the first '=' splits the line, so a value may itself contain '='.
        out->values[key] = value;
    }
    return 1;
}

int ParseArtOverKit(const std::string& text, DemoArtSpec* out, std::string* error) {
    std::string kitError;
    // The kit's description goes in first, so every key the given text sets replaces the kit's
    // value and every key it leaves out keeps it.
    if (!ParseDemoArtSpec(kKitArtDescription, out, &kitError)) {
        *error = "the kit's own description: " + kitError;
        return 0;
    }
    return ParseDemoArtSpec(text, out, error);
}

// Each colour falls back to its default here when the spec lacks the key or the spec is empty.
DemoPalette DemoPaletteOf(const DemoArtSpec& s) {
    DemoPalette p;
    p.panel = s.Colour("colour.panel", 0x1B2A4A);
    p.panelEdge = s.Colour("colour.panel-edge", 0xA0B8E0);
    p.ink = s.Colour("colour.ink", 0xEEF2FA);
    p.title = s.Colour("colour.title", 0xF0D8A0);
    p.button = s.Colour("colour.button", 0x2C4270);
    p.buttonInk = s.Colour("colour.button-ink", 0xEEF2FA);
    p.hover = s.Colour("colour.hover", 0x4A6AA8);
    p.hoverInk = s.Colour("colour.hover-ink", 0xFFFFFF);
    p.chosen = s.Colour("colour.chosen", 0xE0C080);
    p.chosenInk = s.Colour("colour.chosen-ink", 0x1B2A4A);
    p.off = s.Colour("colour.off", 0x2A3242);
    p.offInk = s.Colour("colour.off-ink", 0x9AA4B8);
    return p;
}

// Each channel is the truncated average of button and hover. With the defaults 0x2C4270 and
// 0x4A6AA8, blue is (0x70 + 0xA8) / 2 = 0x8C, green 0x56 and red 0x3B, giving 0x3B568C.
uint32_t DemoSelLitFill(const DemoPalette& p) {
    uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        out |= ((((p.button >> sh) & 0xFF) + ((p.hover >> sh) & 0xFF)) / 2) << sh;
    }
    return out;
}

namespace {

// The colours of one button state: the face, the word ink and the edge.
struct Look {
    uint32_t fill, ink, edge;
};

// Draws into 24-bit pictures: rectangles, frames and words, and keeps a
// note of every word with the screen rectangle it lands on.
struct Painter {
    // When null, Words draws without recording anything; only DemoArtTexts sets it.
    std::vector<DemoArtText>* notes = nullptr;
    // Copied into each note, so every screen function sets it before drawing the pictures it
    // labels.
    std::string sheet;
    // Empty until a render or fit fails. Each screen function returns whether it is still empty,
    // so a failure in one screen is also reported by every later one.
    std::string error;

    // The low byte of rgb is blue, stored in the first plane; bits 8..15 (green) and 16..23 (red)
    // go to the next planes. Points off the image are dropped, which is what clips Fill and Box.
    static void Put(QipImageSource* img, int32_t i, int32_t j, uint32_t rgb) {
        if (i < 0 || j < 0 || uint32_t(i) >= img->width || uint32_t(j) >= img->height) {
            return;
        }
        size_t n = size_t(img->width) * img->height, k = size_t(j) * img->width + size_t(i);
        img->pixels[k] = uint8_t(rgb);
        img->pixels[n + k] = uint8_t(rgb >> 8);
        img->pixels[2 * n + k] = uint8_t(rgb >> 16);
    }
    // No bounds check here: Words clamps its sample point and tests each glyph pixel before
    // calling.
    static uint32_t Get(const QipImageSource& img, int32_t i, int32_t j) {
        size_t n = size_t(img.width) * img.height, k = size_t(j) * img.width + size_t(i);
        return uint32_t(img.pixels[k]) | uint32_t(img.pixels[n + k]) << 8 |
               uint32_t(img.pixels[2 * n + k]) << 16;
    }
    // A zero or negative width or height draws nothing, and parts off the image are clipped by
    // Put.
    static void Fill(QipImageSource* img, int32_t x, int32_t y, int32_t w, int32_t h,
                     uint32_t rgb) {
        for (int32_t j = y; j < y + h; ++j) {
            for (int32_t i = x; i < x + w; ++i) {
                Put(img, i, j, rgb);
            }
        }
    }
    // A button face: fill inside an edge of t pixels (one unless a lit
    // row's frame), the corners cut by the mask.
    static void Box(QipImageSource* img, int32_t x, int32_t y, int32_t w, int32_t h,
                    const Look& look, int32_t t = 1) {
        Fill(img, x, y, w, h, look.edge);
        // The face is drawn over the edge colour, so only a ring t pixels wide of edge is left. A
        // 20-wide box with t = 2 has a 16-wide face.
        Fill(img, x + t, y + t, w - 2 * t, h - 2 * t, look.fill);
    }
    // The width in pixels of a rendered line: its cells.
    static int32_t LineWidth(const RefLine& line) {
        if (line.chars.empty()) {
            return 0;
        }
        const RefChar& last = line.chars.back();
        // The last character's cell column plus its byte count gives the cells in use. At column
        // 4, 2 bytes and cells 10 wide, that is 60 pixels.
        return (last.col + last.bytes) * line.cellW;
    }
    // The width in pixels of utf8 laid out in cells of cellW.
    int32_t Width(const std::string& utf8, int32_t cellW, int32_t cellH) {
        RefLine line;
        // -1 means the line could not be rendered, and error already says why.
        return RenderRefLine(utf8, cellW, cellH, &line, &error) ? LineWidth(line) : -1;
    }
    // Words at (x, y) of img (the cells' top-left corner), blended by the
    // glyphs' coverage; noted at the image's screen place (ox, oy). Words
    // wider than room fail, naming them: a game's own words must not spill
    // over the controls beside them.
    bool Words(QipImageSource* img, int32_t x, int32_t y, const std::string& utf8, int32_t cellW,
               int32_t cellH, uint32_t ink, int32_t ox, int32_t oy, int32_t room = INT32_MAX) {
        RefLine line;
        if (!RenderRefLine(utf8, cellW, cellH, &line, &error)) {
            return false;
        }
        int32_t width = LineWidth(line);
        // The fit is checked before any pixel is written, so a word that fails leaves the picture
        // untouched.
        if (width > room) {
            error = "\"" + utf8 + "\" is " + std::to_string(width) + " pixels wide, its room " +
                    std::to_string(room);
            return false;
        }
        // The background recorded in the note is sampled at the words' left edge, halfway down the
        // cells, clamped into the picture.
        uint32_t back = Get(*img, std::clamp(x, 0, int32_t(img->width) - 1),
                            std::clamp(y + cellH / 2, 0, int32_t(img->height) - 1));
        for (int32_t j = 0; j < line.height; ++j) {
            for (int32_t i = 0; i < line.width; ++i) {
                uint32_t c = line.At(i, j);
                // The rendered line has kRefMargin pixels around its cells, so that margin is
                // taken off to put the first cell at (x, y).
                int32_t px = x + i - kRefMargin, py = y + j - kRefMargin;
                if (c == 0 || px < 0 || py < 0 || uint32_t(px) >= img->width ||
                    uint32_t(py) >= img->height) {
                    continue;
                }
                uint32_t under = Get(*img, px, py), out = 0;
                for (int sh = 0; sh < 24; sh += 8) {
                    uint32_t a = (under >> sh) & 0xFF, b = (ink >> sh) & 0xFF;
                    // Coverage c weighs ink against what is under it, rounded to nearest. Black
                    // under white at c = 128 gives (32640 + 127) / 255 = 128.
                    out |= ((a * (255 - c) + b * c + 127) / 255) << sh;
                }
                Put(img, px, py, out);
            }
        }
        if (notes) {
            // The note records the screen position, the picture's place (ox, oy) plus the spot
            // inside it, along with the ink and sampled background a checker needs.
            notes->push_back({sheet, utf8, ox + x, oy + y, width, cellH, ink, back, cellW});
        }
        return true;
    }
    // Words centred in the rectangle (x, y, w, h) of img.
    bool Centred(QipImageSource* img, int32_t x, int32_t y, int32_t w, int32_t h,
                 const std::string& utf8, int32_t cellW, int32_t cellH, uint32_t ink, int32_t ox,
                 int32_t oy) {
        int32_t tw = Width(utf8, cellW, cellH);
        if (tw < 0) {
            return false;
        }
        // With w = 80 and a 36-pixel line, x moves in by 22; odd gaps round toward the left and
        // top. The rectangle's width is the room, so a word wider than its button fails.
        return Words(img, x + (w - tw) / 2, y + (h - cellH) / 2, utf8, cellW, cellH, ink, ox, oy,
                     w);
    }
};

QipImageSource Blank(uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint32_t rgb) {
    return DrawSolid(w, h, x, y, rgb);
}

// The corner cut is a diagonal. dx and dy count how far a pixel lies into a corner square, and the
// pixel is cut when their sum exceeds c. With c = 3: (0, 0) sums to 6 and is cut, (0, 2) sums to 4
// and is cut, (2, 2) sums to 2 and is kept. The right and bottom sides mirror this through w - c -
// 1 and h - c - 1.
bool InCut(int32_t i, int32_t j, int32_t w, int32_t h, int32_t c) {
    int32_t dx = i < c ? c - i : (i >= w - c ? i - (w - c - 1) : 0);
    int32_t dy = j < c ? c - j : (j >= h - c ? j - (h - c - 1) : 0);
    return dx > 0 && dy > 0 && dx + dy > c;
}

// A mask: corners cut by c, 255 on a frame of t pixels, inside inside.
QipImageSource PanelMask(uint32_t w, uint32_t h, int32_t c, int32_t t, uint32_t inside) {
    // Cut corners are fully clear, the frame fully opaque, and inside may be partly clear: the
    // popup uses 240 and the questions 245.
    return DrawMask(w, h, [=](int32_t i, int32_t j) {
        if (InCut(i, j, int32_t(w), int32_t(h), c)) {
            return 0u;
        }
        bool frame = i < t || j < t || i >= int32_t(w) - t || j >= int32_t(h) - t;
        return frame ? 255u : inside;
    });
}

QipImageSource OpaqueMask(uint32_t w, uint32_t h) {
    return DrawMask(w, h, [](int32_t, int32_t) { return 255u; });
}

// A panel: fill with a two-pixel edge.
QipImageSource Panel(uint32_t w, uint32_t h, uint32_t x, uint32_t y, const DemoPalette& p) {
    // The position (x, y) is passed through to the picture; the edge is two pixels on every side.
    return DrawPicture(w, h, x, y, 0, [=](int32_t i, int32_t j) {
        bool edge = i < 2 || j < 2 || i >= int32_t(w) - 2 || j >= int32_t(h) - 2;
        return edge ? p.panelEdge : p.panel;
    });
}

Look Normal(const DemoPalette& p) {
    return {p.button, p.buttonInk, p.panelEdge};
}
// The hover edge takes the hover ink, so a hovered button gets a light ring.
Look Hovered(const DemoPalette& p) {
    return {p.hover, p.hoverInk, p.hoverInk};
}
// The chosen and off looks have edges of their own fill, so their boxes show no visible ring.
Look Chosen(const DemoPalette& p) {
    return {p.chosen, p.chosenInk, p.chosen};
}
Look Off(const DemoPalette& p) {
    return {p.off, p.offInk, p.off};
}

// ---- The message window's buttons ----------------------------------------

bool MsgWndEntries(const DemoArtSpec& s, const DemoPalette& p, Painter* pt,
                   std::vector<ChipEntry>* out) {
    // Picture 0 is the kit's window base. Then come seven off, seven normal and seven hover
    // buttons, and the three lit ones (indexes 22 to 24), so the kit's picture 25 lands at index
    // 25 again.
    std::vector<QipImageSource> kit = MsgWndStyleImages(), kitMasks = MsgWndStyleMasks();
    std::vector<QipImageSource> images = {kit[0]}, masks = {kitMasks[0]};
    // The window's place in the demo (its MsgPos setting), for the notes.
    const int32_t wx = 92, wy = 410;
    auto button = [&](uint32_t b, const Look& look) {
        // Buttons are numbered from 1, so button 1 sits at kDemoMsgBtnX0 and each next one
        // kDemoMsgBtnStep further right.
        uint32_t x = kDemoMsgBtnX0 + (b - 1) * kDemoMsgBtnStep;
        QipImageSource img = Blank(kDemoMsgBtnW, kDemoMsgBtnH, x, kDemoMsgBtnY, look.fill);
        Painter::Box(&img, 0, 0, kDemoMsgBtnW, kDemoMsgBtnH, look);
        pt->Centred(&img, 0, 0, kDemoMsgBtnW, kDemoMsgBtnH, s.Text("msg." + std::to_string(b)), 6,
                    12, look.ink, wx + int32_t(x), wy + int32_t(kDemoMsgBtnY));
        images.push_back(img);
        masks.push_back(PanelMask(kDemoMsgBtnW, kDemoMsgBtnH, 2, 1, 255));
    };
    pt->sheet = "msgwnd-off";
    for (uint32_t b = 1; b <= 7; ++b) {
        button(b, Off(p));
    }
    pt->sheet = "msgwnd";
    for (uint32_t b = 1; b <= 7; ++b) {
        button(b, Normal(p));
    }
    pt->sheet = "msgwnd-hover";
    for (uint32_t b = 1; b <= 7; ++b) {
        button(b, Hovered(p));
    }
    pt->sheet = "msgwnd-lit";
    for (uint32_t b : {1u, 3u, 4u}) {
        button(b, Chosen(p));
    }
    images.push_back(kit[25]);
    masks.push_back(kitMasks[25]);
    // The hit mask covers the whole window. Inside the buttons' band, a pixel over button b holds
    // b (1..7) and every other pixel holds 0.
    QipImageSource hit = DrawMask(kMsgWndW, kMsgWndH, [](int32_t i, int32_t j) {
        if (j < int32_t(kDemoMsgBtnY) || j >= int32_t(kDemoMsgBtnY + kDemoMsgBtnH)) {
            return 0u;
        }
        for (uint32_t b = 1; b <= 7; ++b) {
            int32_t x = int32_t(kDemoMsgBtnX0 + (b - 1) * kDemoMsgBtnStep);
            if (i >= x && i < x + int32_t(kDemoMsgBtnW)) {
                return b;
            }
        }
        return 0u;
    });
    out->push_back({"WinBase0.qip", BuildQip(images, 24)});
    out->push_back({"WinBase0.msk", BuildMsk(masks)});
    out->push_back({"Winip0.msk", BuildMsk({hit})});
    return pt->error.empty();
}

// ---- The popup menu -------------------------------------------------------

bool SysmenuEntries(const DemoArtSpec& s, const DemoPalette& p, Painter* pt,
                    std::vector<ChipEntry>* out) {
    pt->sheet = "sysmenu";
    std::vector<QipImageSource> images = {Panel(kSysmenuW, kSysmenuH, 0, 0, p)};
    // The popup's own mask has corners cut by 8, a two-pixel opaque frame and an inside of 240.
    std::vector<QipImageSource> masks = {PanelMask(kSysmenuW, kSysmenuH, 8, 2, 240)};
    auto item = [&](uint32_t i, const Look& look) {
        // Items are numbered from 1 and stacked down from kSysmenuItemY0.
        uint32_t y = kSysmenuItemY0 + (i - 1) * kSysmenuItemStep;
        QipImageSource img = Blank(kSysmenuItemW, kSysmenuItemH, kSysmenuItemX, y, look.fill);
        Painter::Box(&img, 0, 0, kSysmenuItemW, kSysmenuItemH, look);
        pt->Centred(&img, 0, 0, kSysmenuItemW, kSysmenuItemH, s.Text("menu." + std::to_string(i)),
                    10, 20, look.ink, kSysmenuX + int32_t(kSysmenuItemX), kSysmenuY + int32_t(y));
        images.push_back(img);
        masks.push_back(PanelMask(kSysmenuItemW, kSysmenuItemH, 3, 1, 255));
    };
    for (uint32_t i = 1; i <= 6; ++i) {
        item(i, Normal(p));
    }
    pt->sheet = "sysmenu-hover";
    for (uint32_t i = 1; i <= 6; ++i) {
        item(i, Hovered(p));
    }
    // Only items 1 and 2 get locked pictures. The order is base 0, normal 1..6, hover 7..12,
    // locked 13..14.
    pt->sheet = "sysmenu-locked";
    item(1, Off(p));
    item(2, Off(p));
    out->push_back({"sysmenu.qip", BuildQip(images, 24)});
    out->push_back({"sysmenu.msk", BuildMsk(masks)});
    out->push_back({"sysmnip.msk", BuildMsk({SysmenuHitMask()})});
    return pt->error.empty();
}

// ---- The yes/no questions -------------------------------------------------

bool YesnoEntries(const DemoArtSpec& s, const DemoPalette& p, Painter* pt,
                  std::vector<ChipEntry>* out) {
    // Each of the three questions gets its own picture and mask entries, with the same two
    // buttons. The single hit mask after the loop serves all three.
    for (uint32_t kind = 1; kind <= 3; ++kind) {
        std::string name = "yesno" + std::to_string(kind);
        pt->sheet = name;
        QipImageSource base = Panel(kYesnoW, kDemoYesnoH, 0, 0, p);
        // The question is centred in a 40-pixel band starting 10 pixels above kDemoYesnoTextY,
        // across the whole width.
        pt->Centred(&base, 0, int32_t(kDemoYesnoTextY) - 10, kYesnoW, 40,
                    s.Text("yesno." + std::to_string(kind)), 10, 20, p.ink, kYesnoX, kYesnoY);
        std::vector<QipImageSource> images = {base};
        std::vector<QipImageSource> masks = {PanelMask(kYesnoW, kDemoYesnoH, 12, 2, 245)};
        auto button = [&](uint32_t x, const std::string& word, const Look& look) {
            QipImageSource img = Blank(kYesnoBtnW, kYesnoBtnH, x, kDemoYesnoBtnY, look.fill);
            Painter::Box(&img, 0, 0, kYesnoBtnW, kYesnoBtnH, look);
            pt->Centred(&img, 0, 0, kYesnoBtnW, kYesnoBtnH, word, 10, 20, look.ink,
                        kYesnoX + int32_t(x), kYesnoY + int32_t(kDemoYesnoBtnY));
            images.push_back(img);
            masks.push_back(PanelMask(kYesnoBtnW, kYesnoBtnH, 4, 1, 255));
        };
        std::string yes = s.Text("yesno.yes"), no = s.Text("yesno.no");
        button(kYesnoYesX, yes, Normal(p));
        button(kYesnoNoX, no, Normal(p));
        pt->sheet = name + "-selected";
        button(kYesnoYesX, yes, Hovered(p));
        button(kYesnoNoX, no, Hovered(p));
        out->push_back({name + ".qip", BuildQip(images, 24)});
        out->push_back({name + ".msk", BuildMsk(masks)});
    }
    // The hit mask has the base's size: 1 over はい, 2 over いいえ.
    QipImageSource hit = DrawMask(kYesnoW, kDemoYesnoH, [](int32_t i, int32_t j) {
        for (int b = 0; b < 2; ++b) {
            int32_t x, y, w, h;
            DemoYesnoButtonRect(b, &x, &y, &w, &h);
            // DemoYesnoButtonRect gives screen coordinates, and the hit mask is in the window's
            // own, so the window's place is taken off.
            x -= kYesnoX, y -= kYesnoY;
            if (i >= x && i < x + w && j >= y && j < y + h) {
                return uint32_t(b + 1);
            }
        }
        return 0u;
    });
    out->push_back({"yesnoip.msk", BuildMsk({hit})});
    return pt->error.empty();
}

// ---- The save and load screens --------------------------------------------

// Where the tab of page k lies inside the tab images, and its width (the
// screen's cells: 40 x 16 on a 48 x 16 pitch, six to a line; page 10 at
// (192, 16), 88 wide).
void DemoTabCell(uint32_t k, int32_t* x, int32_t* y, int32_t* w) {
    // Page 7 gives x = 48, y = 16, w = 40; pages 0..9 fill two lines of six cells. The auto/quick
    // tab gets its fixed wider cell.
    if (k == 10) {
        *x = 192, *y = 16, *w = 88;
    } else {
        *x = int32_t(k % 6) * 48, *y = int32_t(k / 6) * 16, *w = 40;
    }
}

bool SaveLoadEntries(const DemoArtSpec& s, const DemoPalette& p, Painter* pt,
                     std::vector<ChipEntry>* out) {
    const uint32_t card = s.Colour("colour.card", 0x16223C);
    const uint32_t cardHover = s.Colour("colour.card-hover", 0x22345A);
    for (uint32_t mode = 0; mode < 2; ++mode) {
        std::string name = mode == 0 ? "save" : "load";
        pt->sheet = name;
        std::vector<QipImageSource> images, masks;
        QipImageSource base = DrawSolid(800, 600, 0, 0, p.panel);
        // A two-pixel rule in the edge colour at y 554 divides the page from the title strip below
        // it.
        Painter::Fill(&base, 0, 554, 800, 2, p.panelEdge);
        // The title left of the page tabs.
        pt->Words(&base, 16, 565, s.Text(name + ".title"), 11, 22, p.title, 0, 0,
                  int32_t(kSlTabsX) - 16 - 6);
        images.push_back(base);
        masks.push_back(OpaqueMask(800, 600));
        // Row frames: a card per row, lit (hovered or chosen by the keys) in
        // a frame of the hover ink; the auto/quick page's cards edged in the
        // accent colour. The lit card's fill alone would not do: the rows'
        // texts (the quick save's blue) need a dark card.
        for (uint32_t k = 1; k <= 4; ++k) {
            // The four frame pictures are, in order: the normal page, the auto page, and the
            // hovered normal and hovered auto pages. The accent edge applies only to the unhovered
            // auto page.
            bool hover = k >= 3, autoPage = k % 2 == 0;
            QipImageSource img = Blank(kDemoSlFrameW, kSlFrameH, kDemoSlFrameX, kSlFrameY, p.panel);
            for (uint32_t r = 0; r < 4; ++r) {
                Look look = {hover ? cardHover : card, 0, hover ? p.hoverInk : p.panelEdge};
                if (autoPage && !hover) {
                    look.edge = p.chosen;
                }
                // All four rows share one picture, kSlRowPitch apart; hovered cards get the
                // thicker kDemoLitFrame edge.
                Painter::Box(&img, 0, int32_t(r * kSlRowPitch), kDemoSlFrameW, kSlRowH, look,
                             hover ? int32_t(kDemoLitFrame) : 1);
            }
            images.push_back(img);
            masks.push_back(OpaqueMask(kDemoSlFrameW, kSlFrameH));
        }
        // The slot labels under the thumbnails: the row's number (or the
        // auto and quick saves' names) below the picture's well.
        for (uint32_t page = 0; page <= 10; ++page) {
            QipImageSource img = Blank(kSlLabelW, kSlFrameH, kDemoSlLabelX, kSlFrameY, p.panel);
            for (uint32_t r = 0; r < 4; ++r) {
                int32_t top = int32_t(r * kSlRowPitch);
                Painter::Box(&img, 0, top, kSlLabelW, kSlRowH, {card, 0, p.panelEdge});
                std::string word;
                if (page == 10) {
                    word =
                        r == 3 ? s.Text("slot.quick") : s.Text("slot.auto") + std::to_string(r + 1);
                } else {
                    // Slot numbers run 4 * page + r + 1, padded to two digits. Page 0 row 0 is 01,
                    // page 2 row 1 is 10, and page 9 row 3 is 40.
                    word = s.Text("slot.number") + (4 * page + r + 1 < 10 ? "0" : "") +
                           std::to_string(4 * page + r + 1);
                }
                pt->sheet = name + "-labels";
                // The label sits 112 pixels down each row, below the thumbnail's well, in a
                // 20-pixel band.
                pt->Centred(&img, 0, top + 112, kSlLabelW, 20, word, 8, 16, p.ink,
                            int32_t(kDemoSlLabelX), int32_t(kSlFrameY));
            }
            images.push_back(img);
            masks.push_back(OpaqueMask(kSlLabelW, kSlFrameH));
        }
        // The tabs: numbered pages and the auto/quick page, in three looks.
        for (const Look& look : {Normal(p), Hovered(p), Chosen(p)}) {
            pt->sheet = name + "-tabs";
            QipImageSource img = Blank(kSlTabsW, kSlTabsH, kSlTabsX, kSlTabsY, p.panel);
            for (uint32_t k = 0; k <= 10; ++k) {
                int32_t x, y, w;
                DemoTabCell(k, &x, &y, &w);
                Painter::Box(&img, x, y, w, 16, look);
                std::string word = k == 10 ? s.Text("slot.tab-auto") : std::to_string(k + 1);
                // The auto/quick tab uses smaller 6 x 12 cells so its word fits the 88-pixel cell;
                // numbers use 7 x 14.
                pt->Centred(&img, x, y, w, 16, word, k == 10 ? 6 : 7, k == 10 ? 12 : 14, look.ink,
                            int32_t(kSlTabsX), int32_t(kSlTabsY));
            }
            images.push_back(img);
            masks.push_back(OpaqueMask(kSlTabsW, kSlTabsH));
        }
        auto button = [&](uint32_t x, const std::string& word, const Look& look) {
            pt->sheet = name + "-buttons";
            QipImageSource img = Blank(kSlButtonW, kSlButtonH, x, kSlButtonY, look.fill);
            Painter::Box(&img, 0, 0, kSlButtonW, kSlButtonH, look);
            pt->Centred(&img, 0, 0, kSlButtonW, kSlButtonH, word, 7, 14, look.ink, int32_t(x),
                        int32_t(kSlButtonY));
            images.push_back(img);
            masks.push_back(PanelMask(kSlButtonW, kSlButtonH, 3, 1, 255));
        };
        std::string sw = s.Text(mode == 0 ? "save.switch" : "load.switch");
        button(kSlSwitchX, sw, Normal(p));
        button(kSlSwitchX, sw, Hovered(p));
        button(kSlCloseX, s.Text("screen.close"), Normal(p));
        button(kSlCloseX, s.Text("screen.close"), Hovered(p));
        // Hit values: slot rows 1..4 in the frame column, with the gaps between rows 0; tabs 5..15
        // for pages 0..10; switch 16; close 17. A pixel 3 rows into the second card has band =
        // pitch + 3, so it holds 2.
        QipImageSource hit = DrawMask(800, 600, [](int32_t i, int32_t j) {
            if (i >= int32_t(kDemoSlFrameX) && i < int32_t(kDemoSlFrameX + kDemoSlFrameW) &&
                j >= int32_t(kSlFrameY) && j < int32_t(kSlFrameY + 4 * kSlRowPitch)) {
                uint32_t band = uint32_t(j) - kSlFrameY;
                return band % kSlRowPitch < kSlRowH ? 1 + band / kSlRowPitch : 0u;
            }
            for (uint32_t k = 0; k <= 10; ++k) {
                int32_t x, y, w;
                DemoTabCell(k, &x, &y, &w);
                x += int32_t(kSlTabsX), y += int32_t(kSlTabsY);
                if (i >= x && i < x + w && j >= y && j < y + 16) {
                    return 5 + k;
                }
            }
            if (j >= int32_t(kSlButtonY) && j < int32_t(kSlButtonY + kSlButtonH)) {
                if (i >= int32_t(kSlSwitchX) && i < int32_t(kSlSwitchX + kSlButtonW)) {
                    return 16u;
                }
                if (i >= int32_t(kSlCloseX) && i < int32_t(kSlCloseX + kSlButtonW)) {
                    return 17u;
                }
            }
            return 0u;
        });
        out->push_back({name + ".qip", BuildQip(images, 24)});
        out->push_back({name + ".msk", BuildMsk(masks)});
        out->push_back({name + "ip.msk", BuildMsk({hit})});
    }
    // The NEW mark: the word on a small badge, in the three cells (manual
    // pages, the quick save, the auto saves).
    pt->sheet = "new";
    // Three 30-wide badges side by side. Each badge's note is placed at screen x 673 - 30c, the
    // cells for the manual pages, the quick save and the auto saves.
    QipImageSource mark = Blank(90, 32, 0, 0, p.panel);
    for (int32_t c = 0; c < 3; ++c) {
        Painter::Fill(&mark, 30 * c, 5, 30, 22, p.chosen);
        pt->Centred(&mark, 30 * c, 5, 30, 22, s.Text("new.mark"), 9, 18, p.chosenInk, 673 - 30 * c,
                    16);
    }
    QipImageSource markMask = DrawMask(90, 32, [](int32_t i, int32_t j) {
        // Each badge is 22 pixels tall from row 5, opaque except its corners cut by 3; i % 30 puts
        // every badge's cut at its own corners.
        return j >= 5 && j < 27 && !InCut(i % 30, j - 5, 30, 22, 3) ? 255u : 0u;
    });
    out->push_back({"new.qip", BuildQip({mark}, 24)});
    out->push_back({"new.msk", BuildMsk({markMask})});
    return pt->error.empty();
}

// ---- The backlog ----------------------------------------------------------

bool BlogEntries(const DemoArtSpec& s, const DemoPalette& p, Painter* pt,
                 std::vector<ChipEntry>* out) {
    pt->sheet = "blog";
    const uint32_t well = s.Colour("colour.well", 0x101A30);
    QipImageSource base = DrawSolid(800, 600, 0, 0, p.panel);
    // The edge colour is drawn 4 pixels beyond the text area, then the well 2 pixels beyond it,
    // leaving a two-pixel frame.
    Painter::Fill(&base, kBlogTextX - 4, kBlogTextY - 4, kBlogTextR - kBlogTextX + 8,
                  kBlogTextB - kBlogTextY + 8, p.panelEdge);
    Painter::Fill(&base, kBlogTextX - 2, kBlogTextY - 2, kBlogTextR - kBlogTextX + 4,
                  kBlogTextB - kBlogTextY + 4, well);
    pt->Words(&base, kBlogTextX, 6, s.Text("blog.title"), 10, 20, p.title, 0, 0,
              int32_t(kBlogBtnX - kBlogTextX) - 6);
    std::vector<QipImageSource> images = {base};
    // The base's mask is 248 over the text area and opaque elsewhere.
    std::vector<QipImageSource> masks = {DrawMask(800, 600, [](int32_t i, int32_t j) {
        bool in = i >= int32_t(kBlogTextX) && i < int32_t(kBlogTextR) && j >= int32_t(kBlogTextY) &&
                  j < int32_t(kBlogTextB);
        return in ? 248u : 255u;
    })};
    auto button = [&](uint32_t b, const Look& look) {
        // Buttons are numbered 1..5, each placed at BlogButtonY(b).
        QipImageSource img = Blank(kBlogBtnW, kBlogBtnH, kBlogBtnX, BlogButtonY(b), look.fill);
        Painter::Box(&img, 0, 0, kBlogBtnW, kBlogBtnH, look);
        pt->Centred(&img, 0, 0, kBlogBtnW, kBlogBtnH, s.Text("blog." + std::to_string(b)), 7, 14,
                    look.ink, int32_t(kBlogBtnX), int32_t(BlogButtonY(b)));
        images.push_back(img);
        masks.push_back(PanelMask(kBlogBtnW, kBlogBtnH, 3, 1, 255));
    };
    for (uint32_t b = 1; b <= 5; ++b) {
        button(b, Normal(p));
    }
    pt->sheet = "blog-hover";
    for (uint32_t b = 1; b <= 5; ++b) {
        button(b, Hovered(p));
    }
    pt->sheet = "blog-off";
    // Only buttons 1..4 have off pictures. The order is base 0, normal 1..5, hover 6..10, off
    // 11..14.
    for (uint32_t b = 1; b <= 4; ++b) {
        button(b, Off(p));
    }
    out->push_back({"blog.qip", BuildQip(images, 24)});
    out->push_back({"blog.msk", BuildMsk(masks)});
    out->push_back({"blogip.msk", BuildMsk({BlogHitMask()})});
    return pt->error.empty();
}

// ---- The settings screen --------------------------------------------------

struct CfgRect {
    // An item number and its rectangle; r and b are exclusive. The same list draws the choice
    // pictures and fills the hit mask, so both stay in step.
    uint32_t item;
    int32_t l, t, r, b;
};

// The two-choice items' rectangles inside the choice images.
std::vector<CfgRect> ChoiceRects() {
    std::vector<CfgRect> all;
    for (uint32_t i = 0; i < 4; ++i) {
        // Items 1..4 are 52 wide at a pitch of 56, so item 3 spans 112 to 164.
        all.push_back({1 + i, int32_t(56 * i), 0, int32_t(56 * i + 52), 24});
    }
    all.push_back({5, 56, 44, 136, 68});
    all.push_back({6, 140, 44, 220, 68});
    all.push_back({7, 56, 88, 136, 112});
    all.push_back({8, 140, 88, 220, 112});
    all.push_back({21, 12, 188, 92, 212});
    all.push_back({22, 96, 188, 176, 212});
    all.push_back({23, 12, 232, 92, 256});
    all.push_back({24, 96, 232, 176, 256});
    all.push_back({25, 368, 188, 448, 212});
    all.push_back({26, 452, 188, 532, 212});
    all.push_back({76, 368, 232, 448, 256});
    all.push_back({77, 452, 232, 532, 256});
    all.push_back({71, 368, 352, 448, 376});
    all.push_back({72, 452, 352, 532, 376});
    all.push_back({73, 368, 416, 448, 440});
    all.push_back({74, 452, 416, 532, 440});
    return all;
}

// The groups' label rectangles inside the label images, with the key of
// their word, where the word goes and the width it may take (up to 6 pixels
// before the first button of its row, or the image's edge).
struct CfgLabel {
    int32_t l, t, r, b;
    const char* key;
    int32_t x, y, room;
};
// The rectangles and word positions are in the label picture's own coordinates, which lies at (50,
// 60) on screen.
const CfgLabel kCfgLabels[] = {
    {0, 0, 384, 36, "cfg.speed", 8, 8, 136},
    {0, 44, 384, 80, "cfg.skip", 8, 52, 192},
    {0, 88, 384, 124, "cfg.autoskip", 8, 96, 192},
    {400, 0, 696, 60, "cfg.font", 418, 34, 216},
    {400, 64, 696, 124, "cfg.delay", 418, 68, 282},
    {0, 188, 340, 224, "cfg.display", 8, 196, 148},
    {0, 232, 340, 268, "cfg.effects", 8, 240, 148},
    {356, 188, 696, 224, "cfg.cursor", 364, 196, 148},
    {0, 332, 404, 472, "cfg.volume", 8, 334, 396},
    {416, 332, 696, 388, "cfg.laugh", 424, 334, 276},
    {416, 396, 696, 452, "cfg.inactive", 424, 398, 276},
    {356, 232, 696, 268, "cfg.tvframe", 364, 240, 148},
};

bool CfgEntries(const DemoArtSpec& s, const DemoPalette& p, Painter* pt,
                std::vector<ChipEntry>* out) {
    // The pictures are sized up front and filled by index, so each one keeps the fixed number the
    // screen refers to, whatever order they are drawn in.
    std::vector<QipImageSource> images(kCfgImages), masks(kCfgImages);
    pt->sheet = "cfg";
    QipImageSource base = DrawSolid(800, 600, 0, 0, p.panel);
    Painter::Fill(&base, 0, 48, 800, 2, p.panelEdge);
    pt->Words(&base, 50, 14, s.Text("cfg.title"), 11, 22, p.title, 0, 0, 800 - 2 * 50);
    images[0] = base;
    masks[0] = OpaqueMask(800, 600);
    // Labels: the words of each group; image 2 the hovered group's look.
    const int32_t lx = 50, ly = 60;
    for (int k = 1; k <= 2; ++k) {
        pt->sheet = k == 1 ? "cfg" : "cfg-group";
        QipImageSource img = Blank(kCfgLabelW, kCfgLabelH, lx, ly, p.panel);
        for (const CfgLabel& g : kCfgLabels) {
            if (k == 2) {
                // In the hovered-group picture, every group's rectangle is filled with the group
                // colour before its words, and the words switch to the title colour.
                Painter::Fill(&img, g.l, g.t, g.r - g.l, g.b - g.t,
                              s.Colour("colour.group", 0x324C80));
            }
            // The font name's box (208 x 28 at (468, 60)), where the screen
            // writes the face's name.
            if (std::string(g.key) == "cfg.font") {
                Painter::Box(&img, 468 - lx, 60 - ly, 208, 28,
                             {s.Colour("colour.well", 0x101A30), 0, p.panelEdge});
            }
            uint32_t ink = k == 2 ? p.title : p.ink;
            pt->Words(&img, g.x, g.y, s.Text(g.key), 9, 18, ink, lx, ly, g.room);
            if (std::string(g.key) == "cfg.volume") {
                const char* rows[4] = {"cfg.volume.voice", "cfg.volume.others", "cfg.volume.se",
                                       "cfg.volume.music"};
                for (int r = 0; r < 4; ++r) {
                    // Each row's word left of its mute button.
                    pt->Words(&img, 16, int32_t(kDemoCfgMuteY) - ly + 28 * r + 1, s.Text(rows[r]),
                              9, 18, ink, lx, ly, int32_t(kDemoCfgMuteX) - lx - 16 - 6);
                }
            }
            if (std::string(g.key) == "cfg.delay") {
                int32_t y = int32_t(kDemoCfgDelayY) - ly + 4;
                // Short left of the bar, long right of it up to the image's edge.
                pt->Words(&img, 402, y, s.Text("cfg.delay.short"), 8, 16, ink, lx, ly,
                          int32_t(kDemoCfgDelayX) - lx - 402 - 4);
                // The bar has ten steps 24 wide, so the long word starts 4 pixels past its
                // 240-pixel end and may run to the picture's edge.
                int32_t longX = int32_t(kDemoCfgDelayX) - lx + 244;
                pt->Words(&img, longX, y, s.Text("cfg.delay.long"), 8, 16, ink, lx, ly,
                          int32_t(kCfgLabelW) - longX);
            }
        }
        images[k] = img;
        masks[k] = OpaqueMask(kCfgLabelW, kCfgLabelH);
    }
    // The close button.
    for (int k = 3; k <= 4; ++k) {
        Look look = k == 3 ? Normal(p) : Hovered(p);
        pt->sheet = k == 3 ? "cfg" : "cfg-hover";
        QipImageSource img = Blank(kCfgCloseW, kCfgCloseH, kCfgCloseX, kCfgCloseY, look.fill);
        Painter::Box(&img, 0, 0, kCfgCloseW, kCfgCloseH, look);
        pt->Centred(&img, 0, 0, kCfgCloseW, kCfgCloseH, s.Text("screen.close"), 7, 14, look.ink,
                    kCfgCloseX, kCfgCloseY);
        images[k] = img;
        masks[k] = PanelMask(kCfgCloseW, kCfgCloseH, 3, 1, 255);
    }
    // Mute buttons (5..12): muted 5, unmuted 7; + 1 a sound item hovered,
    // + 4 this button hovered. Four rows of 20 x 20 at a pitch of 28.
    for (int k = 5; k <= 12; ++k) {
        int32_t v = k - 5;
        // v runs 0..7: muted for v 0, 1, 4 and 5, this button hovered from v 4. v % 2 does not
        // change the look, so pictures 5 and 6 (and 9 and 10) are drawn alike.
        bool muted = (v % 4) < 2, thisHover = v >= 4;
        Look look = thisHover ? Hovered(p) : (muted ? Chosen(p) : Normal(p));
        pt->sheet = "cfg-mute";
        QipImageSource img = Blank(kCfgMuteW, kCfgMuteH, kDemoCfgMuteX, kDemoCfgMuteY, p.panel);
        for (int32_t r = 0; r < 4; ++r) {
            Painter::Box(&img, 0, 28 * r, 20, 20, look);
            pt->Centred(&img, 0, 28 * r, 20, 20, s.Text(muted ? "cfg.muted" : "cfg.unmuted"), 8, 16,
                        look.ink, int32_t(kDemoCfgMuteX), int32_t(kDemoCfgMuteY));
        }
        images[k] = img;
        masks[k] = OpaqueMask(kCfgMuteW, kCfgMuteH);
    }
    // The two-choice buttons (13..18): normal, hovered, selected; + 1 when
    // the item's group is hovered (a brighter edge).
    for (int k = 13; k <= 18; ++k) {
        int32_t v = k - 13;
        // v 0 and 1 are normal, 2 and 3 hovered, 4 and 5 chosen; each odd v gets the hover-ink
        // edge.
        Look look = v < 2 ? Normal(p) : (v < 4 ? Hovered(p) : Chosen(p));
        if (v % 2 == 1) {
            look.edge = p.hoverInk;
        }
        pt->sheet = "cfg-choice" + std::to_string(k);
        QipImageSource img =
            Blank(kCfgChoiceW, kCfgChoiceH, kDemoCfgChoiceX, kDemoCfgChoiceY, p.panel);
        for (const CfgRect& c : ChoiceRects()) {
            Painter::Box(&img, c.l, c.t, c.r - c.l, c.b - c.t, look);
            pt->Centred(&img, c.l, c.t, c.r - c.l, c.b - c.t,
                        s.Text("cfg.item." + std::to_string(c.item)), 7, 14, look.ink,
                        int32_t(kDemoCfgChoiceX), int32_t(kDemoCfgChoiceY));
        }
        images[k] = img;
        masks[k] = OpaqueMask(kCfgChoiceW, kCfgChoiceH);
    }
    // The font buttons (19..22): the next face (item 9, left) and the
    // previous one (item 10).
    for (int k = 19; k <= 22; ++k) {
        int32_t v = k - 19;
        // Only normal (v 0 and 1) and hovered (v 2 and 3) looks; odd v again gets the brighter
        // edge.
        Look look = v < 2 ? Normal(p) : Hovered(p);
        if (v % 2 == 1) {
            look.edge = p.hoverInk;
        }
        pt->sheet = "cfg-font";
        QipImageSource img = Blank(kCfgFontW, kCfgFontH, kCfgFontX, kCfgFontY, p.panel);
        for (int32_t b = 0; b < 2; ++b) {
            Painter::Box(&img, 28 * b, 0, 24, 24, look);
            pt->Centred(&img, 28 * b, 0, 24, 24, s.Text(b == 0 ? "cfg.font.next" : "cfg.font.prev"),
                        8, 16, look.ink, int32_t(kCfgFontX), int32_t(kCfgFontY));
        }
        images[k] = img;
        masks[k] = OpaqueMask(kCfgFontW, kCfgFontH);
    }
    // Step bars: the auto-mode delay (23 empty, 24 hovered, 25 filled) and
    // the volumes (26 empty, 27 hovered, 28 filled, 29 filled but muted).
    auto steps = [&](uint32_t x, uint32_t y, uint32_t h, uint32_t rows, uint32_t pitch,
                     uint32_t rowH, uint32_t fill) {
        QipImageSource img = Blank(kCfgDelayW, h, x, y, p.panel);
        for (uint32_t r = 0; r < rows; ++r) {
            for (int32_t j = 0; j < 10; ++j) {
                // The steps grow from 6 pixels tall to rowH - 2 and share a bottom 2 pixels above
                // the row's end. For rowH 24, step 9 is 22 tall, with its top at 0.
                int32_t barH = 6 + int32_t(rowH - 8) * j / 9;
                Painter::Fill(&img, 24 * j + 3, int32_t(r * pitch + rowH) - 2 - barH, 18, barH,
                              fill);
            }
        }
        return img;
    };
    const uint32_t emptyStep = s.Colour("colour.step", 0x3A4A68);
    images[23] = steps(kDemoCfgDelayX, kDemoCfgDelayY, kCfgDelayH, 1, 24, 24, emptyStep);
    images[24] = steps(kDemoCfgDelayX, kDemoCfgDelayY, kCfgDelayH, 1, 24, 24, p.hoverInk);
    images[25] = steps(kDemoCfgDelayX, kDemoCfgDelayY, kCfgDelayH, 1, 24, 24, p.chosen);
    images[26] = steps(kDemoCfgBarX, kDemoCfgMuteY, kCfgBarH, 4, 28, 20, emptyStep);
    images[27] = steps(kDemoCfgBarX, kDemoCfgMuteY, kCfgBarH, 4, 28, 20, p.hoverInk);
    images[28] = steps(kDemoCfgBarX, kDemoCfgMuteY, kCfgBarH, 4, 28, 20, p.chosen);
    images[29] = steps(kDemoCfgBarX, kDemoCfgMuteY, kCfgBarH, 4, 28, 20, p.offInk);
    for (int k = 23; k <= 29; ++k) {
        masks[k] = OpaqueMask(images[k].width, images[k].height);
    }
    // The hit mask: every item's rectangle where its image lies.
    QipImageSource hit = DrawMask(800, 600, [](int32_t, int32_t) { return 0u; });
    auto mark = [&](uint32_t item, int32_t x, int32_t y, int32_t l, int32_t t, int32_t r,
                    int32_t b) {
        for (int32_t j = t; j < b; ++j) {
            for (int32_t i = l; i < r; ++i) {
                hit.pixels[size_t(y + j) * 800 + size_t(x + i)] = uint8_t(item);
            }
        }
    };
    for (const CfgRect& c : ChoiceRects()) {
        mark(c.item, kDemoCfgChoiceX, kDemoCfgChoiceY, c.l, c.t, c.r, c.b);
    }
    mark(9, kCfgFontX, kCfgFontY, 0, 0, 24, 24);
    mark(10, kCfgFontX, kCfgFontY, 28, 0, 52, 24);
    // The delay steps are items 11..20, left to right, each 24 pixels wide.
    for (int32_t j = 1; j <= 10; ++j) {
        mark(10 + j, kDemoCfgDelayX, kDemoCfgDelayY, 24 * (j - 1), 0, 24 * j, 24);
    }
    for (int32_t r = 0; r < 4; ++r) {
        // Row r's mute button is item 27 + 11r and its steps are the next ten. Row 0 takes 27..37
        // and row 3 takes 60..70, clear of the choice items 71..74, 76 and 77 and the close
        // button's 75.
        mark(27 + 11 * r, kDemoCfgMuteX, kDemoCfgMuteY, 0, 28 * r, 20, 28 * r + 20);
        for (int32_t j = 1; j <= 10; ++j) {
            mark(27 + 11 * r + j, kDemoCfgBarX, kDemoCfgMuteY, 24 * (j - 1), 28 * r, 24 * j,
                 28 * r + 20);
        }
    }
    mark(75, kCfgCloseX, kCfgCloseY, 0, 0, kCfgCloseW, kCfgCloseH);
    out->push_back({"cfgbg.qip", BuildQip(images, 24)});
    out->push_back({"cfgbg.msk", BuildMsk(masks)});
    out->push_back({"cfg_p1m.msk", BuildMsk({hit})});
    return pt->error.empty();
}

// ---- The choice rows -------------------------------------------------------

// The bar of the kit's row pictures (kit/sel_images.h, the same mask) in the
// palette: a button with a one-pixel edge; the lit row a fill halfway to the
// hover colour, which a read choice's pale text still reads on, in a frame of
// the hover ink.
bool SelEntries(const DemoPalette& p, std::vector<ChipEntry>* out) {
    for (int lit = 0; lit < 2; ++lit) {
        // The lit row has the half-way fill and the hover-ink ring; the plain row has the button
        // colour with the panel edge.
        Look look = lit ? Look{DemoSelLitFill(p), 0, p.hoverInk} : Look{p.button, 0, p.panelEdge};
        QipImageSource img = Blank(kSelRowW, kSelRowH, 0, 0, look.fill);
        // Only kSelBarW of the kSelRowW picture is boxed; the rest keeps the fill from Blank.
        Painter::Box(&img, 0, 0, kSelBarW, kSelRowH, look, lit ? int32_t(kDemoLitFrame) : 1);
        std::string name = "SelWnd" + std::to_string(lit);
        out->push_back({name + ".qip", BuildQip({img}, 24)});
        out->push_back({name + ".msk", BuildMsk({SelWndMask()})});
    }
    return true;
}

int Build(const DemoArtSpec& spec, std::vector<ChipEntry>* out, std::vector<DemoArtText>* notes,
          std::string* error) {
    DemoPalette p = DemoPaletteOf(spec);
    Painter pt;
    pt.notes = notes;
    // The && order stops at the first screen that fails, so later screens add no entries. Entries
    // pushed before the failure stay in out.
    bool ok = MsgWndEntries(spec, p, &pt, out) && SysmenuEntries(spec, p, &pt, out) &&
              YesnoEntries(spec, p, &pt, out) && SaveLoadEntries(spec, p, &pt, out) &&
              BlogEntries(spec, p, &pt, out) && CfgEntries(spec, p, &pt, out) && SelEntries(p, out);
    if (!ok) {
        *error = pt.error;
        return 0;
    }
    return 1;
}

} // namespace

int BuildDemoArtEntries(const DemoArtSpec& spec, std::vector<ChipEntry>* out, std::string* error) {
    // No notes are wanted here, so Words records nothing.
    return Build(spec, out, nullptr, error);
}

std::vector<DemoArtText> DemoArtTexts(const DemoArtSpec& spec) {
    std::vector<ChipEntry> entries;
    std::vector<DemoArtText> notes;
    std::string error;
    // A failure is not reported: the notes then cover only the words drawn before it.
    Build(spec, &entries, &notes, &error);
    return notes;
}

} // namespace kit
