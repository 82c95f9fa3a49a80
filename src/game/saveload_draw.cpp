// Drawing the save/load screen: the precomposed sheet put together by plain
// copies, the NEW mark, the row thumbnails and the text layer with the
// rows' dates, titles and summaries.
#include <cstdio>
#include <cstring>

#include "base/cfg.h"
#include "game/resident.h"
#include "game/saveload.h"
#include "game/screens.h"
#include "gfx/blend.h"
#include "gfx/slots.h"
#include "gfx/surface.h"
#include "game/savegame.h"
#include "game/game_blocks.h"
#include "platform/plat_clock.h"
#include "platform/plat_file.h"
#include "scene/layers.h"
#include "text/textdraw.h"

namespace {

constexpr int32_t kScreenW = 800;
constexpr int32_t kScreenH = 600;
// Sheet parts: the base, the row frames (normal, hovered; pages 0..9 and
// page 10), the slot labels of pages 0..10, the tabs, the buttons.
constexpr int32_t kPartBase = 0;
constexpr int32_t kPartFrame = 1;      // + 1 on page 10
constexpr int32_t kPartFrameHover = 3; // + 1 on page 10
constexpr int32_t kPartLabels = 5;     // + page
constexpr int32_t kPartTabs = 16;      // normal; + 1 hovered; + 2 current page
constexpr int32_t kPartSwitch = 19;    // + 1 hovered
constexpr int32_t kPartClose = 21;     // + 1 hovered
constexpr int32_t kLabelW = 128;
// Tabs: cells of 40 x 16 on a 48 x 16 pitch, six to a line; the tab of page
// 10 is 88 wide at (192, 16).
constexpr int32_t kTabPitchX = 48, kTabPitchY = 16, kTabW = 40, kTabH = 16, kTabsPerLine = 6;
constexpr int32_t kAutoTabX = 192, kAutoTabY = 16, kAutoTabW = 88;
// The NEW mark: a 30 x 32 cell of the mark's sheet at (673, 16 + 136r); cell x
// 0 on pages 0..9, 30 for the quick save, 60 for the auto page's other rows.
constexpr int32_t kNewX = 673, kNewY = 16, kNewW = 30, kNewH = 32;
constexpr int32_t kNewCellQuick = 30, kNewCellAuto = 60;
// Thumbnails: 128 x 96 at (64, 24 + 136r).
constexpr int32_t kThumbX = 64, kThumbY = 24;
// The text: dates and times in 7 x 14 cells, titles in 9 x 18, summaries in
// 8 x 16 with 18-pixel lines; the layer's rectangle on the screen.
constexpr int32_t kDateX = 514, kTimeX = 592, kDateY = 28, kDateCellW = 7, kDateCellH = 14;
constexpr int32_t kTitleX = 214, kTitleY = 23, kTitleCellW = 9, kTitleCellH = 18;
constexpr int32_t kSummaryX = 200, kSummaryY = 18, kSumCellW = 8, kSumCellH = 16;
constexpr int32_t kSumIndent = 32, kSumTop = 30, kSumTextTop = 48, kSumLine = 18;
// The message lines whose cells end inside the row's 135-pixel band: four.
// A longer text (three full lines of the message window make six) stops
// there instead of running over the next row's date and title.
constexpr int32_t kSumTextLines = (SAVELOAD_ROW_HEIGHT - kSumTextTop - kSumCellH) / kSumLine + 1;
static_assert(kSumTextLines == 4);
constexpr SlotRect kTextRect = {200, 18, 658, 534};
constexpr int32_t kColourManual = 13, kColourAuto = 3, kColourQuick = 2;
constexpr size_t kTextAlphaSize = size_t(kScreenW) * kScreenH;
// The black lenticular brackets around a speaker's name (code page 932).
const char kOpenBracket[] = "\x81\x79";
const char kCloseBracket[] = "\x81\x7A";

bool HasPart(int32_t part) {
    return part < gSaveLoad.partCount && view::gSlotInfo[SLOT_SCREEN + part].used;
}

struct BltBuilder {
    BltEntry list[64];
    int32_t n = 0;
    void Add(int32_t part, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y) {
        if (!HasPart(part) || n >= 63 || w <= 0 || h <= 0) {
            return;
        }
        list[n++] = {view::gScene.backScene,
                     SLOT_SCREEN + part,
                     {sx, sy, sx + w, sy + h},
                     {x, y, x + w, y + h},
                     0};
    }
    void AddWhole(int32_t part) {
        if (!HasPart(part)) {
            return;
        }
        const QipEntry& e = gSaveLoad.parts[part];
        Add(part, 0, 0, int32_t(e.width), int32_t(e.height), int32_t(e.x), int32_t(e.y));
    }
    void Run() {
        list[n] = {BLT_LIST_END, 0, {}, {}, 0};
        BltList(list);
    }
};

int32_t RowColour(int32_t row) {
    if (gSaveLoad.page != SAVELOAD_AUTO_PAGE) {
        return kColourManual;
    }
    return row == SAVELOAD_ROWS - 1 ? kColourQuick : kColourAuto;
}

// The file shown in row r of the current page, or "" for none.
std::string RowFile(int32_t r) {
    if (gSaveLoad.page != SAVELOAD_AUTO_PAGE) {
        return GetSaveFilePath(SAVELOAD_ROWS * gSaveLoad.page + r + 1, 0);
    }
    if (r == SAVELOAD_ROWS - 1) {
        return GetSaveFilePath(QUICK_SAVE_SLOT, 0);
    }
    return gSaveLoad.asaveOrder[r] > 0 ? GetSaveFilePath(gSaveLoad.asaveOrder[r], 1)
                                       : std::string();
}

void DrawLayerText(int32_t colour, int32_t x, int32_t y, int32_t cellW, int32_t cellH,
                   const char* text) {
    DrawTextLine(SLOT_SAVE_TEXT, colour, x, y, cellW, cellH, GetFontName(), text,
                 gSaveLoad.textAlpha, gSaveLoad.textAlpha ? kTextAlphaSize : 0, nullptr);
}

void RenderTextLayer() {
    FillSlot(SLOT_SAVE_TEXT, 0);
    if (gSaveLoad.textAlpha != nullptr) {
        memset(gSaveLoad.textAlpha, 0, kTextAlphaSize);
    }
    for (int32_t r = 0; r < SAVELOAD_ROWS; ++r) {
        int32_t colour = RowColour(r);
        int32_t top = SAVELOAD_ROW_PITCH * r;
        std::string file = RowFile(r);
        int64_t seconds = 0;
        char date[32] = "----/--/--";
        char time[32] = "--:--:--";
        if (!file.empty() && PlatGetFileTime(file.c_str(), &seconds)) {
            PlatDateTime d;
            PlatToLocalTime(seconds, &d);
            snprintf(date, sizeof date, "%4d/%02d/%02d", int(d.year), int(d.month), int(d.day));
            snprintf(time, sizeof time, "%02d:%02d:%02d", int(d.hour), int(d.minute),
                     int(d.second));
        }
        DrawLayerText(colour, kDateX, kDateY + top, kDateCellW, kDateCellH, date);
        DrawLayerText(colour, kTimeX, kDateY + top, kDateCellW, kDateCellH, time);
        const SaveRowInfo& row = gSaveLoad.rows[r];
        if (row.title[0] != '\0') {
            DrawLayerText(colour, kTitleX, kTitleY + top, kTitleCellW, kTitleCellH, row.title);
        }
        if (row.summary.valid) {
            DrawSaveSummary(r, kSummaryY + top, kSummaryX, colour);
        }
    }
    gScreens.fullRedraw = 0;
}

void DrawNewMark() {
    if (gSaveLoad.newest == QUICK_SAVE_SLOT) {
        gSaveLoad.newest = QUICK_SAVE_AS_SLOT;
    }
    int32_t newest = gSaveLoad.newest;
    if (newest < 1 || (newest - 1) / SAVELOAD_ROWS != gSaveLoad.page ||
        gResident.newMark.bytes == nullptr) {
        return;
    }
    int32_t r = (newest - 1) % SAVELOAD_ROWS;
    int32_t cellX = 0;
    if (gSaveLoad.page == SAVELOAD_AUTO_PAGE) {
        cellX = r == SAVELOAD_ROWS - 1 ? kNewCellQuick : kNewCellAuto;
    }
    int32_t w = 0, h = 0;
    if (!GetSurfaceSize(SLOT_NEW_MARK, &w, &h)) {
        return;
    }
    MaskPlane mask = {gResident.newMark.bytes, w, h};
    BlendPos at = {kNewX, kNewY + SAVELOAD_ROW_PITCH * r};
    BlendSurface({kNewW, kNewH}, at, {cellX, 0}, view::gScene.backScene, view::gScene.backScene,
                 SLOT_NEW_MARK, at, 0, &mask, BLEND_MASK);
}

} // namespace

int32_t GetSummaryLineBytes(const char* text, int32_t* skip) {
    int32_t n = 0;
    *skip = 0;
    while (text[n] != '\0' && n < SUMMARY_LINE_BYTES) {
        if (text[n] == '\\' && text[n + 1] == 'n') {
            *skip = 2;
            break;
        }
        uint8_t c = uint8_t(text[n]);
        bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        if (lead && text[n + 1] != '\0') {
            if (n + 2 > SUMMARY_LINE_BYTES) {
                break; // the character goes to the next line whole
            }
            n += 2;
        } else {
            n += 1;
        }
    }
    return n;
}

void DrawSaveSummary(int32_t row, int32_t y, int32_t x, int32_t colour) {
    if (row < 0 || row >= SAVELOAD_ROWS) {
        return;
    }
    const SaveSummary& s = gSaveLoad.rows[row].summary;
    if (s.isChoice) {
        int32_t m = 0;
        for (int32_t k = 0; k < s.count && k < SUMMARY_CHOICES; ++k) {
            if (!s.enabled[k]) {
                continue;
            }
            char line[SUMMARY_CHOICE_SIZE + 16];
            snprintf(line, sizeof line, "%d.%s", int(m + 1), s.choices[k]);
            DrawLayerText(colour, x + kSumIndent, y + kSumTop + kSumLine * m, kSumCellW, kSumCellH,
                          line);
            ++m;
        }
        return;
    }
    if (s.hasName) {
        char line[SUMMARY_NAME_SIZE + 8];
        snprintf(line, sizeof line, "%s%s%s", kOpenBracket, s.name, kCloseBracket);
        DrawLayerText(colour, x + kSumIndent, y + kSumTop, kSumCellW, kSumCellH, line);
    }
    // Lines end at "\n" (skipped) or after 48 bytes; a cut that would split a
    // double-byte character leaves its lead byte to the next line. Only the
    // lines that fit in the row are drawn.
    const char* p = s.text;
    int32_t lineNo = 0;
    while (*p != '\0' && lineNo < kSumTextLines) {
        int32_t skip = 0;
        int32_t n = GetSummaryLineBytes(p, &skip);
        char line[SUMMARY_LINE_BYTES + 1];
        memcpy(line, p, size_t(n));
        line[n] = '\0';
        DrawLayerText(colour, x + kSumIndent, y + kSumTextTop + kSumLine * lineNo, kSumCellW,
                      kSumCellH, line);
        ++lineNo;
        p += n + skip;
    }
}

void DrawSaveLoad() {
    if (!gSaveLoad.loaded) {
        return;
    }
    if (gScreens.fullRedraw) {
        RenderTextLayer();
    }
    int32_t page = gSaveLoad.page;
    bool autoPage = page == SAVELOAD_AUTO_PAGE;
    BltBuilder b;
    b.AddWhole(kPartBase);
    // The rows: the label band of the page, then the frame band.
    int32_t frame = kPartFrame + (autoPage ? 1 : 0);
    for (int32_t r = 0; r < SAVELOAD_ROWS; ++r) {
        int32_t band = SAVELOAD_ROW_PITCH * r;
        int32_t label = kPartLabels + page;
        if (HasPart(label)) {
            const QipEntry& e = gSaveLoad.parts[label];
            b.Add(label, 0, band, kLabelW, SAVELOAD_ROW_HEIGHT, int32_t(e.x), int32_t(e.y) + band);
        }
        if (HasPart(frame)) {
            const QipEntry& e = gSaveLoad.parts[frame];
            int32_t look = gSaveLoad.hover == r + 1 ? kPartFrameHover + (autoPage ? 1 : 0) : frame;
            b.Add(look, 0, band, int32_t(e.width), SAVELOAD_ROW_HEIGHT, int32_t(e.x),
                  int32_t(e.y) + band);
        }
    }
    // The tabs: each cell from the normal, hovered or current-page look.
    if (HasPart(kPartTabs)) {
        const QipEntry& e = gSaveLoad.parts[kPartTabs];
        for (int32_t k = 0; k < SAVELOAD_PAGES; ++k) {
            int32_t cx = (k % kTabsPerLine) * kTabPitchX;
            int32_t cy = (k / kTabsPerLine) * kTabPitchY;
            int32_t w = kTabW;
            if (k == SAVELOAD_AUTO_PAGE) {
                cx = kAutoTabX;
                cy = kAutoTabY;
                w = kAutoTabW;
            }
            int32_t look = kPartTabs;
            if (page == k) {
                look = kPartTabs + 2;
            } else if (gSaveLoad.hover - SAVELOAD_ITEM_TAB == k) {
                look = kPartTabs + 1;
            }
            b.Add(look, cx, cy, w, kTabH, int32_t(e.x) + cx, int32_t(e.y) + cy);
        }
    }
    b.AddWhole(kPartSwitch + (gSaveLoad.hover == SAVELOAD_ITEM_SWITCH ? 1 : 0));
    b.AddWhole(kPartClose + (gSaveLoad.hover == SAVELOAD_ITEM_CLOSE ? 1 : 0));
    b.Run();

    DrawNewMark();

    BltBuilder thumbs;
    for (int32_t r = 0; r < SAVELOAD_ROWS; ++r) {
        int32_t slot = SLOT_SAVE_THUMB + r;
        if (!view::gSlotInfo[slot].used) {
            continue;
        }
        int32_t y = kThumbY + SAVELOAD_ROW_PITCH * r;
        thumbs.list[thumbs.n++] = {view::gScene.backScene,
                                   slot,
                                   {0, 0, SAVE_THUMB_W, SAVE_THUMB_H},
                                   {kThumbX, y, kThumbX + SAVE_THUMB_W, y + SAVE_THUMB_H},
                                   0};
    }
    thumbs.Run();

    if (view::gAntialiasText && gSaveLoad.textAlpha != nullptr) {
        MaskPlane mask = {gSaveLoad.textAlpha, kScreenW, kScreenH};
        BlendPos at = {kTextRect.left, kTextRect.top};
        BlendSurface({kTextRect.right - kTextRect.left, kTextRect.bottom - kTextRect.top}, at, at,
                     view::gScene.backScene, view::gScene.backScene, SLOT_SAVE_TEXT, at, 0, &mask,
                     BLEND_MASK);
    } else {
        BltEntry list[2] = {
            {view::gScene.backScene, SLOT_SAVE_TEXT, kTextRect, kTextRect, BLTFAST_SRCCOLORKEY},
            {BLT_LIST_END, 0, {}, {}, 0}};
        BltList(list);
    }
}
