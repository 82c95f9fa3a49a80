/*
 * Builds and draws the backlog screen from the record ring in gBlog. BuildBlogLines flattens the
 * records, oldest first, into arrays of display lines, each with its record index (or -1) and a
 * colour. DrawBlog composes the sheet, the buttons, the visible text rows and the voice icons onto
 * the back scene. OpenBlog saves the frame, loads the sheet and builds the lines before a cross
 * fade; CloseBlog frees them. hover holds a button or row item, and scrolling changes topLine,
 * which asks for a full redraw.
 */
#include "game/blogview.h"

#include <cstdlib>
#include <cstring>

#include "base/alloc.h"
#include "base/filefault.h"
#include "base/cfg.h"
#include "base/consts.h"
#include "game/redraw.h"
#include "game/screens.h"
#include "game/timers.h"
#include "game/game_blocks.h"
#include "gfx/blend.h"
#include "gfx/loaders.h"
#include "gfx/slots.h"
#include "platform/plat_cp932.h"
#include "platform/plat_text.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "text/blog.h"
#include "text/textdraw.h"

BlogView gBlogView;
const BlogView& view::gBlogView = ::gBlogView;

namespace {

constexpr int32_t BLOG_SHEET_FIRST_SLOT = SLOT_SCREEN; // image k in SLOT_SCREEN + k - 1
constexpr int32_t BLOG_SHEET_IMAGES = 15;     // the screen, 5 x normal, hovered, 4 disabled
constexpr int32_t BLOG_SHEET_MAX_IMAGES = 16; // slots up to the text layer
constexpr int32_t SLOT_BLOG_TEXT = 631;
constexpr int32_t SLOT_BLOG_ICONS = 632;
constexpr int32_t BLOG_TEXT_W = 608;
constexpr int32_t BLOG_TEXT_H = 508;
constexpr int32_t BLOG_AREA_X = 68; // where the text layer lies on the screen
constexpr int32_t BLOG_AREA_Y = 35;
constexpr int32_t BLOG_ROW_X = 26; // row k's text in the text layer: (26, 1 + 26k)
constexpr int32_t BLOG_ROW_Y = 1;
constexpr int32_t BLOG_ROW_STEP = 26;
constexpr int32_t BLOG_CELL_W = 11;
constexpr int32_t BLOG_CELL_H = 22;
constexpr int32_t BLOG_BUTTONS = 5;
constexpr int32_t BLOG_IMAGE_NORMAL = 1;    // + b: button b
constexpr int32_t BLOG_IMAGE_HOVERED = 6;   // + b
constexpr int32_t BLOG_IMAGE_DISABLED = 11; // + b, b = 1..4
constexpr int32_t BLOG_CHOSEN_COLOUR = 10;
constexpr uint32_t BLOG_OPEN_MS = 250;
constexpr uint32_t BLOG_CLOSE_MS = 150;

// The voice-icon sheet: icon, hovered icon, the row band, the top and bottom
// edges of a hovered group.
constexpr SlotRect kIconRect = {0, 0, 20, 20};
constexpr SlotRect kIconHoverRect = {20, 0, 40, 20};
constexpr SlotRect kBandRect = {0, 20, 568, 46};
constexpr SlotRect kTopEdgeRect = {0, 46, 568, 49};
constexpr SlotRect kBottomEdgeRect = {0, 49, 568, 52};
constexpr int32_t ICON_X = 73;
constexpr int32_t ICON_Y = 39;
constexpr int32_t BAND_X = 68;
constexpr int32_t BAND_Y = 35;
constexpr int32_t TOP_EDGE_Y = 32;

// Double-byte pieces of the lines, in the text code page: the black
// lenticular brackets, the word for choices, the white star and the
// ideographic space.
constexpr const char* kOpenBracket = "\x81\x79";
constexpr const char* kCloseBracket = "\x81\x7a";
constexpr const char* kChoicesHeader = "\x81\x79\x91\x49\x91\xf0\x8e\x88\x81\x7a  ";
constexpr const char* kChosenMark = "\x81\x99";
constexpr const char* kOtherMark = "\x81\x40";

// Copies text into a line, cut to 48 bytes without splitting a character.
void SetLineText(char* line, const char* text) {
    // The scan stops at twice a line buffer's size, so an unterminated text stops there.
    int32_t len = static_cast<int32_t>(strnlen(text, BLOG_LINE_TEXT_SIZE * 2));
    int32_t kept = 0;
    while (kept < len) {
        int32_t n = PlatCharBytes(text + kept, len - kept);
        // Example: with 47 bytes kept, a two-byte character would end at byte 49 > 48, so the cut
        // falls before it.
        if (kept + n > BLOG_LINE_BYTES) {
            break;
        }
        kept += n;
    }
    memcpy(line, text, static_cast<size_t>(kept));
    line[kept] = '\0';
}

const BlogRecord& RecordAt(int32_t index) {
    return view::gBlog.records[index];
}

// The ring index of the i-th record, oldest first.
int32_t RecordIndex(int32_t i) {
    // head - count is the oldest record, so head is the index just past the newest. The double
    // modulo keeps a negative sum in range: head 2 and count 5 give -3, and i 0 maps to
    // BLOG_RECORD_COUNT - 3.
    int32_t oldest = view::gBlog.head - view::gBlog.count;
    return ((oldest + i) % BLOG_RECORD_COUNT + BLOG_RECORD_COUNT) % BLOG_RECORD_COUNT;
}

int32_t ChoiceCount(const BlogRecord& r) {
    // Counts from a loaded save are clamped, so a bad count never indexes past the choice arrays.
    return r.choiceCount < 0
               ? 0
               : (r.choiceCount > BLOG_CHOICE_COUNT ? BLOG_CHOICE_COUNT : r.choiceCount);
}

// A message's line count as recorded; a loaded save's count is kept within
// what a text field can hold, so the line arrays stay small.
int32_t MessageLines(const BlogRecord& r) {
    return r.lines < 0 ? 0 : (r.lines > BLOG_TEXT_SIZE ? BLOG_TEXT_SIZE : r.lines);
}

// A choice record takes its header line plus one line per enabled choice; a message takes its text
// lines plus one line for a name.
int32_t RecordLines(const BlogRecord& r) {
    if (r.isChoice) {
        int32_t n = 1;
        for (int32_t i = 0; i < ChoiceCount(r); i++) {
            n += r.enabled[i] ? 1 : 0;
        }
        return n;
    }
    return MessageLines(r) + (r.hasName ? 1 : 0);
}

int32_t CountViewLines() {
    int32_t total = 0;
    for (int32_t i = 0; i < view::gBlog.count; i++) {
        // Every record after the first adds an empty separator line. BuildBlogLines must add lines
        // in this same order and number.
        total += RecordLines(RecordAt(RecordIndex(i))) + (i > 0 ? 1 : 0);
    }
    return total;
}

void FreeLines() {
    free(gBlogView.lineRecords);
    free(gBlogView.lineColours);
    free(gBlogView.lineTexts);
    gBlogView.lineRecords = nullptr;
    gBlogView.lineColours = nullptr;
    gBlogView.lineTexts = nullptr;
    gBlogView.lineCount = 0;
}

// full makes DrawBlog render the text rows again; without it only the buttons, icons and blends
// are recomposed.
void RequestRedraw(int32_t full) {
    gScreens.screenRedraw = 1;
    if (full) {
        gScreens.fullRedraw = 1;
    }
}

// Only a real change of topLine redraws, and that redraw also rebuilds the text rows.
void SetTopLine(int32_t top) {
    if (top != gBlogView.topLine) {
        gBlogView.topLine = top;
        RequestRedraw(1);
    }
}

int32_t LastPageTop() {
    return gBlogView.lineCount > BLOG_VIEW_ROWS ? gBlogView.lineCount - BLOG_VIEW_ROWS : 0;
}

// The record of view row r, -1 for none (an empty row, a separator, a choice line).
int32_t RowRecord(int32_t r) {
    int32_t line = gBlogView.topLine + r;
    if (r < 0 || r >= BLOG_VIEW_ROWS || line < 0 || line >= gBlogView.lineCount) {
        return -1;
    }
    return gBlogView.lineRecords[line];
}

int32_t IsVoicedMessage(int32_t index) {
    // Rejects the -1 of an empty row as well as indexes outside the ring.
    if (index < 0 || index >= BLOG_RECORD_COUNT) {
        return 0;
    }
    const BlogRecord& r = RecordAt(index);
    return r.hasVoice && !r.isChoice;
}

void Blit(int32_t dst, int32_t src, const SlotRect& from, int32_t x, int32_t y, uint32_t flags) {
    // The destination rectangle has the source's size, placed at (x, y); the two-entry list ends
    // with BLT_LIST_END.
    SlotRect to = {x, y, x + (from.right - from.left), y + (from.bottom - from.top)};
    BltEntry list[2] = {{dst, src, from, to, flags}, {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(list);
}

void BlendIcon(const SlotRect& from, int32_t x, int32_t y) {
    // Each piece is blended from the icon sheet through the sheet's mask onto the back scene, at
    // the same point.
    const MaskPlane mask = {gBlogView.iconMask, gBlogView.iconW, gBlogView.iconH};
    BlendSurface({from.right - from.left, from.bottom - from.top}, {x, y}, {from.left, from.top},
                 view::gScene.backScene, view::gScene.backScene, SLOT_BLOG_ICONS, {x, y}, 0, &mask,
                 BLEND_MASK);
}

int32_t LoadBlogSheet() {
    int32_t count = GetQipImageCountAtLeast(CHIP_ARCHIVE, "blog.qip", BLOG_SHEET_IMAGES);
    if (count == 0) {
        // Each failure returns 0 and leaves what was already loaded; OpenBlog then calls
        // FreeBlogView.
        return 0;
    }
    if (count > BLOG_SHEET_MAX_IMAGES) {
        count = BLOG_SHEET_MAX_IMAGES;
    }
    for (int32_t k = 0; k < count; k++) {
        uint32_t bpp = 0;
        // Archive image k + 1 goes to slot BLOG_SHEET_FIRST_SLOT + k, and its placement goes to
        // parts[k], which DrawBlog reads as parts[image - 1].
        if (!LoadQipToSurfaceEx(BLOG_SHEET_FIRST_SLOT + k, static_cast<uint32_t>(k + 1),
                                &gBlogView.parts[k], &bpp, CHIP_ARCHIVE, "blog.qip")) {
            return 0;
        }
    }
    if (!PrecomposeUiParts("blog.msk", BLOG_SHEET_FIRST_SLOT, gBlogView.parts, count)) {
        return 0;
    }
    if (!LoadPictureMask(1, "blogip.msk", CHIP_ARCHIVE, SCREEN_WIDTH, SCREEN_HEIGHT,
                         &gBlogView.hit)) {
        return 0;
    }
    if (!CreateSlot(SLOT_BLOG_TEXT, BLOG_TEXT_W, BLOG_TEXT_H)) {
        return 0;
    }
    // The text layer is colour keyed on 0, so when antialiasing is off an unwritten pixel shows
    // the screen below.
    SetSlotColorKey(SLOT_BLOG_TEXT, 0);
    // One coverage byte per text-layer pixel, used as the blend mask when text is antialiased.
    gBlogView.alpha = AllocAligned8(static_cast<size_t>(BLOG_TEXT_W) * BLOG_TEXT_H);
    if (gBlogView.alpha == nullptr) {
        return 0;
    }
    if (!LoadQipToSurface(SLOT_BLOG_ICONS, 1, CHIP_ARCHIVE, "vicon.qip")) {
        return 0;
    }
    QipEntry mask{};
    if (!LoadSlotMask(SLOT_BLOG_ICONS, 1, "vicon.msk", CHIP_ARCHIVE, &gBlogView.iconMask, &mask)) {
        return 0;
    }
    gBlogView.iconW = static_cast<int32_t>(mask.width);
    gBlogView.iconH = static_cast<int32_t>(mask.height);
    // The icon sheet must hold every piece the screen draws from it.
    if (gBlogView.iconW < kBandRect.right || gBlogView.iconH < kBottomEdgeRect.bottom) {
        NoteQipFault(CHIP_ARCHIVE, "vicon.msk", "it is smaller than the pieces the backlog draws");
        return 0;
    }
    return 1;
}

void CopyRect(int32_t dst, int32_t src) {
    SlotRect all = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    Blit(dst, src, all, 0, 0, 0);
}

} // namespace

void GetBlogTextLine(const char* text, int32_t n, char* out) {
    out[0] = '\0';
    int32_t len = static_cast<int32_t>(strnlen(text, BLOG_TEXT_SIZE));
    int32_t line = 0;
    int32_t pos = 0;
    while (pos < len) {
        int32_t start = pos;
        int32_t col = 0;
        // A backslash in the last byte is kept as text, since the pair needs pos + 1 < len.
        while (pos < len && !(pos + 1 < len && text[pos] == '\\' && text[pos + 1] == 'n')) {
            int32_t b = PlatCharBytes(text + pos, len - pos);
            if (col + b > BLOG_LINE_BYTES) {
                if (line == n) {
                    memcpy(out, text + start, static_cast<size_t>(col));
                    out[col] = '\0';
                    return;
                }
                line++;
                start = pos;
                col = 0;
            }
            col += b;
            pos += b;
        }
        if (line == n) {
            memcpy(out, text + start, static_cast<size_t>(col));
            out[col] = '\0';
            return;
        }
        line++;
        // Steps over the two break characters; when the text ended without one, the loop exits.
        if (pos < len) {
            pos += 2;
        }
    }
}

// Frees the old lines and allocates exactly CountViewLines entries, at least 1 so calloc never
// gets a zero count. It fills them in the order CountViewLines counts them, so at ends equal to
// total.
int32_t BuildBlogLines() {
    FreeLines();
    int32_t total = CountViewLines();
    size_t n = total > 0 ? static_cast<size_t>(total) : 1;
    gBlogView.lineRecords = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
    gBlogView.lineColours = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
    gBlogView.lineTexts = static_cast<char(*)[BLOG_LINE_TEXT_SIZE]>(calloc(n, BLOG_LINE_TEXT_SIZE));
    // On any allocation failure all three arrays are freed and lineCount stays 0.
    if (gBlogView.lineRecords == nullptr || gBlogView.lineColours == nullptr ||
        gBlogView.lineTexts == nullptr) {
        FreeLines();
        return 0;
    }
    int32_t at = 0;
    auto add = [&](int32_t record, int32_t colour, const char* text) {
        gBlogView.lineRecords[at] = record;
        gBlogView.lineColours[at] = colour;
        if (text != nullptr) {
            SetLineText(gBlogView.lineTexts[at], text);
        }
        at++;
    };
    // Large enough for a bracketed name, or a mark before a choice text; snprintf cuts anything
    // longer.
    char buf[BLOG_NAME_SIZE + BLOG_CHOICE_SIZE + 8];
    for (int32_t i = 0; i < view::gBlog.count; i++) {
        int32_t index = RecordIndex(i);
        const BlogRecord& r = RecordAt(index);
        if (i > 0) {
            add(-1, 0, nullptr); // the separator: an empty line
        }
        if (r.isChoice) {
            add(-1, 0, kChoicesHeader);
            for (int32_t c = 0; c < ChoiceCount(r); c++) {
                if (!r.enabled[c]) {
                    continue;
                }
                // The chosen item gets the chosen mark and colour 10. The others take the space
                // mark, which is also two bytes, so every item text starts in the same column.
                int32_t chosen = c == r.chosen;
                // item is one byte longer than the stored text, so a choice that fills its field
                // still ends with a NUL.
                char item[BLOG_CHOICE_SIZE + 1] = {};
                memcpy(item, BlogChoiceText(&r, c), BLOG_CHOICE_SIZE);
                snprintf(buf, sizeof buf, "%s%s", chosen ? kChosenMark : kOtherMark, item);
                // Choice lines carry record -1, which keeps them out of voice-icon groups and
                // replay.
                add(-1, chosen ? BLOG_CHOSEN_COLOUR : 0, buf);
            }
            continue;
        }
        if (r.hasName) {
            char name[BLOG_NAME_SIZE + 1] = {};
            memcpy(name, r.name, BLOG_NAME_SIZE);
            snprintf(buf, sizeof buf, "%s%s%s", kOpenBracket, name, kCloseBracket);
            // Name and text lines carry the record index, which DrawBlog groups for voice icons
            // and GetHoveredBlogRecord returns.
            add(index, 0, buf);
        }
        for (int32_t l = 0; l < MessageLines(r); l++) {
            char line[BLOG_LINE_TEXT_SIZE];
            GetBlogTextLine(r.text, l, line);
            add(index, 0, line);
        }
    }
    gBlogView.lineCount = total;
    return 1;
}

// Frees the slots SLOT_SCREEN..SLOT_SCREEN_LAST, the hit map, the coverage plane, the icon mask
// and the lines, and zeroes parts and blend. Each pointer is reset after its free, so a second
// call frees nothing twice; OpenBlog runs it both before loading and after a failure.
void FreeBlogView() {
    for (int32_t s = SLOT_SCREEN; s <= SLOT_SCREEN_LAST; s++) {
        FreeSlot(s);
    }
    free(gBlogView.hit);
    free(gBlogView.alpha);
    free(gBlogView.iconMask);
    gBlogView.hit = nullptr;
    gBlogView.alpha = nullptr;
    gBlogView.iconMask = nullptr;
    gBlogView.iconW = gBlogView.iconH = 0;
    FreeLines();
    memset(gBlogView.parts, 0, sizeof gBlogView.parts);
    memset(gBlogView.blend, 0, sizeof gBlogView.blend);
}

// The shown frame is copied to SLOT_TEMP before anything is redrawn. On failure that copy goes
// back into SLOT_FRAME and timers resume at once, so the game continues as it was.
int32_t OpenBlog(int32_t resetHover) {
    if (resetHover) {
        gBlogView.hover = 0;
    }
    int32_t kept = CreateSlot(SLOT_TEMP, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (kept) {
        CopyRect(SLOT_TEMP, SLOT_FRAME);
    }
    // Timers stay paused while the backlog is open; CloseBlog resumes them.
    PauseTimers();
    RedrawGameScreen(0, 0);
    FreeBlogView();
    ClearFileFault();
    if (!kept || !LoadBlogSheet() || !BuildBlogLines()) {
        // The screen stays closed: the game goes on as it was. A file that
        // failed is told in one line.
        ReportFileFault("cannot open the backlog", nullptr);
        FreeBlogView();
        if (kept) {
            CopyRect(SLOT_FRAME, SLOT_TEMP);
            FreeSlot(SLOT_TEMP);
        }
        ResumeTimers(0);
        return 0;
    }
    OpenBlogScreen();
    gScreens.screenRedraw = 1;
    gScreens.fullRedraw = 1;
    // The screen opens at the last page, which shows the newest records.
    gBlogView.topLine = LastPageTop();
    DrawBlog();
    // The shown scene gets the saved frame back before the cross fade starts.
    CopyRect(view::gScene.shownScene, SLOT_TEMP);
    FreeSlot(SLOT_TEMP);
    StartTrans(TRANS_CROSS_FADE, BLOG_OPEN_MS);
    return 1;
}

void TryOpenBlog() {
    if (view::gBlog.count > 0 && !view::gBlog.screenOpen) {
        OpenBlog(1);
    }
}

void CloseBlog() {
    // Timers resume with BLOG_CLOSE_MS, the length of the closing fade.
    FreeBlogView();
    ResumeTimers(BLOG_CLOSE_MS);
    CloseBlogScreen();
    ComposeScene(0);
    StartTrans(TRANS_CROSS_FADE, BLOG_CLOSE_MS);
}

// Counts the loaded images as the leading parts of nonzero width, recomposes them from the mask
// and asks for a full redraw.
void RestoreBlogView() {
    if (!view::gBlog.screenOpen) {
        return;
    }
    RedrawGameScreen(0, 0);
    int32_t count = 0;
    while (count < BLOG_SHEET_MAX_IMAGES && gBlogView.parts[count].width != 0) {
        count++;
    }
    PrecomposeUiParts("blog.msk", BLOG_SHEET_FIRST_SLOT, gBlogView.parts, count);
    RequestRedraw(1);
}

int32_t CanBlogPageUp() {
    return gBlogView.topLine != 0;
}

int32_t CanBlogPageDown() {
    return gBlogView.lineCount > BLOG_VIEW_ROWS &&
           gBlogView.topLine + BLOG_VIEW_ROWS < gBlogView.lineCount;
}

int32_t HitTestBlog(int32_t x, int32_t y) {
    // The hit map holds one item id per screen pixel; outside the screen, or before the map is
    // loaded, the answer is 0, no item.
    if (gBlogView.hit == nullptr || x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT) {
        return 0;
    }
    return gBlogView.hit[static_cast<size_t>(y) * SCREEN_WIDTH + x];
}

// Draws in three steps onto the back scene. The sheet and the five buttons are drawn on every
// call, the text rows only on a full redraw, and the voice icons and text blend on every call.
void DrawBlog() {
    int32_t back = view::gScene.backScene;
    BltEntry list[BLOG_BUTTONS + 2] = {};
    int32_t n = 0;
    list[n++] = {back,
                 BLOG_SHEET_FIRST_SLOT,
                 {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
                 {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
                 0};
    for (int32_t b = 1; b <= BLOG_BUTTONS; b++) {
        int32_t image = BLOG_IMAGE_NORMAL + b;
        // Buttons 1 and 2 show disabled when CanBlogPageUp fails, and 3 and 4 when CanBlogPageDown
        // fails; a disabled image wins over hover. Example: a disabled button 3 uses image 14,
        // parts[13].
        if (((b == 1 || b == 2) && !CanBlogPageUp()) ||
            ((b == 3 || b == 4) && !CanBlogPageDown())) {
            image = BLOG_IMAGE_DISABLED + b;
        } else if (gBlogView.hover == b) {
            image = BLOG_IMAGE_HOVERED + b;
        }
        const QipEntry& e = gBlogView.parts[image - 1];
        int32_t x = static_cast<int32_t>(e.x);
        int32_t y = static_cast<int32_t>(e.y);
        int32_t w = static_cast<int32_t>(e.width);
        int32_t h = static_cast<int32_t>(e.height);
        list[n++] = {back,
                     BLOG_SHEET_FIRST_SLOT + image - 1,
                     {0, 0, w, h},
                     {x, y, x + w, y + h},
                     e.keyed ? BLTFAST_SRCCOLORKEY : 0u};
    }
    list[n] = {BLT_LIST_END, 0, {}, {}, 0};
    BltList(list);

    const size_t alphaSize = static_cast<size_t>(BLOG_TEXT_W) * BLOG_TEXT_H;
    // Only a full redraw renders the rows again. The flag is cleared here, so later hover redraws
    // reuse the same layer and blend list.
    if (gScreens.fullRedraw) {
        if (view::gAntialiasText) {
            // Antialiased text writes coverage into the zeroed alpha plane; plain text draws into
            // the layer, which is first cleared to its key colour 0.
            memset(gBlogView.alpha, 0, alphaSize);
        } else {
            FillSlot(SLOT_BLOG_TEXT, 0);
        }
        memset(gBlogView.blend, 0, sizeof gBlogView.blend);
        for (int32_t k = 0; k < BLOG_VIEW_ROWS; k++) {
            int32_t line = gBlogView.topLine + k;
            // Empty lines, the separators, are skipped and leave their blend entry inactive.
            if (line >= gBlogView.lineCount || gBlogView.lineTexts[line][0] == '\0') {
                continue;
            }
            const char* text = gBlogView.lineTexts[line];
            int32_t y = BLOG_ROW_Y + BLOG_ROW_STEP * k;
            int32_t h = DrawTextLine(SLOT_BLOG_TEXT, gBlogView.lineColours[line], BLOG_ROW_X, y,
                                     BLOG_CELL_W, BLOG_CELL_H, GetFontName(), text,
                                     view::gAntialiasText ? gBlogView.alpha : nullptr,
                                     view::gAntialiasText ? alphaSize : 0, nullptr);
            if (view::gAntialiasText && h > 0) {
                // The width counts one cell per byte, so a double-byte character takes two cells;
                // the height is clipped at the layer's bottom edge.
                int32_t width = static_cast<int32_t>(strlen(text)) * BLOG_CELL_W;
                if (y + h > BLOG_TEXT_H) {
                    h = BLOG_TEXT_H - y;
                }
                // The source at (26, y) in the text layer maps to (94, 35 + y) on the screen.
                gBlogView.blend[k] = {
                    1, BLOG_ROW_X, y, BLOG_AREA_X + BLOG_ROW_X, BLOG_AREA_Y + y, width, h};
            }
        }
        gScreens.fullRedraw = 0;
    }

    // Voice icons: one per group of consecutive shown rows of one voiced message.
    int32_t hoverRow = gBlogView.hover - BLOG_ITEM_FIRST_LINE;
    for (int32_t i = 0; i < BLOG_VIEW_ROWS;) {
        int32_t record = RowRecord(i);
        if (!IsVoicedMessage(record)) {
            i++;
            continue;
        }
        // A group runs while rows keep the same record, and the scan resumes after it. Example:
        // rows 2..4 of one message give an icon at y 91; when hovered they also get a top edge at
        // 84, bands at 87, 113 and 139, and a bottom edge at 165.
        int32_t rows = 1;
        while (i + rows < BLOG_VIEW_ROWS && RowRecord(i + rows) == record) {
            rows++;
        }
        int32_t hovered = hoverRow >= i && hoverRow < i + rows;
        if (hovered) {
            BlendIcon(kTopEdgeRect, BAND_X, TOP_EDGE_Y + BLOG_ROW_STEP * i);
            for (int32_t j = 0; j < rows; j++) {
                BlendIcon(kBandRect, BAND_X, BAND_Y + BLOG_ROW_STEP * (i + j));
            }
            BlendIcon(kBottomEdgeRect, BAND_X, BAND_Y + BLOG_ROW_STEP * (i + rows));
        }
        BlendIcon(hovered ? kIconHoverRect : kIconRect, ICON_X, ICON_Y + BLOG_ROW_STEP * i);
        i += rows;
    }

    // Antialiased rows are blended one by one through the coverage plane; otherwise the whole
    // layer is copied with its colour key.
    if (view::gAntialiasText) {
        const MaskPlane mask = {gBlogView.alpha, BLOG_TEXT_W, BLOG_TEXT_H};
        for (const BlogRowBlend& e : gBlogView.blend) {
            if (!e.active) {
                continue;
            }
            BlendSurface({e.width, e.height}, {e.dstX, e.dstY}, {e.srcX, e.srcY}, back, back,
                         SLOT_BLOG_TEXT, {e.dstX, e.dstY}, 0, &mask, BLEND_MASK);
        }
    } else {
        Blit(back, SLOT_BLOG_TEXT, {0, 0, BLOG_TEXT_W, BLOG_TEXT_H}, BLOG_AREA_X, BLOG_AREA_Y,
             BLTFAST_SRCCOLORKEY);
    }
}

// Acts on the hovered item. The four scroll buttons keep topLine within 0..LastPageTop, close ends
// the screen, and any other item replays the voice of the hovered row's record when
// CanReplayBlogLine allows it.
void ClickBlog() {
    switch (gBlogView.hover) {
    case BLOG_ITEM_PAGE_UP:
        if (CanBlogPageUp()) {
            int32_t top = gBlogView.topLine - BLOG_VIEW_ROWS;
            SetTopLine(top < 0 ? 0 : top);
        }
        break;
    case BLOG_ITEM_LINE_UP:
        if (CanBlogPageUp()) {
            SetTopLine(gBlogView.topLine - 1);
        }
        break;
    case BLOG_ITEM_LINE_DOWN:
        if (CanBlogPageDown()) {
            SetTopLine(gBlogView.topLine + 1);
        }
        break;
    case BLOG_ITEM_PAGE_DOWN:
        if (CanBlogPageDown()) {
            int32_t top = gBlogView.topLine + BLOG_VIEW_ROWS;
            SetTopLine(top > LastPageTop() ? LastPageTop() : top);
        }
        break;
    case BLOG_ITEM_CLOSE:
        CloseBlog();
        break;
    default: {
        int32_t record = GetHoveredBlogRecord();
        if (record >= 0 && CanReplayBlogLine(record)) {
            ReplayVoice();
        }
        break;
    }
    }
}

int32_t GetHoveredBlogRecord() {
    if (!view::gBlog.screenOpen) {
        return -1;
    }
    // RowRecord answers -1 when the offset is not a view row, or when that row has no record.
    return RowRecord(gBlogView.hover - BLOG_ITEM_FIRST_LINE);
}

int32_t GetBlogViewHover() {
    return gBlogView.hover;
}

void ClickBlogItem(int32_t item) {
    // Sets the hover first, so ClickBlog acts on item as it would after a mouse hover.
    if (item != gBlogView.hover) {
        gBlogView.hover = item;
        RequestRedraw(0);
    }
    ClickBlog();
}

int32_t ScrollBlogViewToTop() {
    // Answers 0 when the view is already at the top and nothing changes.
    if (gBlogView.topLine == 0) {
        return 0;
    }
    SetTopLine(0);
    return 1;
}

int32_t ScrollBlogViewToEnd() {
    if (!CanBlogPageDown()) {
        return 0;
    }
    SetTopLine(LastPageTop());
    return 1;
}

// Negative lines scroll up and positive lines scroll down, each clamped to 0..LastPageTop. The
// answer is 0 when that direction was already at its end, and 1 for zero lines.
int32_t ScrollBlogView(int32_t lines) {
    if (lines < 0) {
        if (!CanBlogPageUp()) {
            return 0;
        }
        int32_t top = gBlogView.topLine + lines;
        SetTopLine(top < 0 ? 0 : top);
        return 1;
    }
    if (lines > 0) {
        if (!CanBlogPageDown()) {
            return 0;
        }
        int32_t top = gBlogView.topLine + lines;
        SetTopLine(top > LastPageTop() ? LastPageTop() : top);
        return 1;
    }
    return 1;
}

// Moves the hover to the next shown row, wrapping, whose voiced record differs from the hovered
// row's, so rows of the same message are passed over. Example: with 10 rows shown and the hover on
// row 3 of a message on rows 3..5, the search starts at row 4, skips rows 4 and 5 and wraps after
// row 9.
int32_t HoverNextBlogVoiceLine() {
    int32_t shown = gBlogView.lineCount < BLOG_VIEW_ROWS ? gBlogView.lineCount : BLOG_VIEW_ROWS;
    if (shown <= 0) {
        return 0;
    }
    int32_t row = gBlogView.hover - BLOG_ITEM_FIRST_LINE;
    int32_t selected = row >= 0 && row < BLOG_VIEW_ROWS ? RowRecord(row) : -1;
    int32_t start = row >= 0 && row < BLOG_VIEW_ROWS ? row + 1 : 0;
    for (int32_t i = 0; i < shown; i++) {
        int32_t r = (start + i) % shown;
        int32_t record = RowRecord(r);
        if (IsVoicedMessage(record) && record != selected) {
            gBlogView.hover = BLOG_ITEM_FIRST_LINE + r;
            RequestRedraw(0);
            return 1;
        }
    }
    return 0;
}

void ClearBlogViewButtonHover() {
    // Only hovers in the range PAGE_UP..CLOSE are cleared; a row hover is kept.
    if (gBlogView.hover >= BLOG_ITEM_PAGE_UP && gBlogView.hover <= BLOG_ITEM_CLOSE) {
        gBlogView.hover = 0;
        RequestRedraw(0);
    }
}

void HoverBlogViewAt(int32_t x, int32_t y) {
    // The pixel's hit id becomes the hover, and 0 means no item.
    int32_t id = HitTestBlog(x, y);
    if (id != gBlogView.hover) {
        gBlogView.hover = id;
        RequestRedraw(0);
    }
}
