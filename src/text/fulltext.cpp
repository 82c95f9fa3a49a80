#include "text/fulltext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/alloc.h"
#include "base/cfg.h"
#include "base/consts.h"
#include "gfx/blend.h"
#include "gfx/slots.h"
#include "gfx/surface.h"
#include "text/blog.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/textdraw.h"
#include "text/text_blocks.h"

FullTextState gFullText;
const FullTextState& view::gFullText = ::gFullText;
int32_t gFullTextStepFrames;
const int32_t& view::gFullTextStepFrames = ::gFullTextStepFrames;
uint8_t* gFullTextAlpha;
uint8_t* const& view::gFullTextAlpha = ::gFullTextAlpha;

namespace {

constexpr size_t kAlphaSize = size_t(SCREEN_WIDTH) * SCREEN_HEIGHT;
constexpr uint32_t kBlack = 0;
constexpr int32_t kFadeSteps = 10;
// The name's brackets: the double-byte black lenticular brackets.
constexpr char kOpenBracket[] = "\x81\x79";
constexpr char kCloseBracket[] = "\x81\x7A";
constexpr int32_t kBracketBytes = 2;
// A name line: the longest name (the message's field) in its brackets.
constexpr int32_t kNameLineSize = MSG_TEXT_SIZE + 2 * kBracketBytes;

size_t AlphaSize() {
    return gFullTextAlpha ? kAlphaSize : 0;
}

int32_t RowY(int32_t row) {
    return FULLTEXT_TOP + FULLTEXT_ROW_PITCH * row;
}

// Blends a rectangle of the text layer into the page through the alpha
// buffer (clipped to the screen).
void BlendPageRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!gFullTextAlpha) {
        return;
    }
    MaskPlane mask{gFullTextAlpha, SCREEN_WIDTH, SCREEN_HEIGHT};
    BlendTextRectThrough(SLOT_NVL_PAGE, SLOT_NVL_TEXT, mask, x, y, w, h);
}

void ClearPageText() {
    FillSlot(SLOT_NVL_TEXT, kBlack);
    if (gFullTextAlpha) {
        memset(gFullTextAlpha, 0, kAlphaSize);
    }
}

// dst = the frame image with black over it at alpha (a black work surface in
// SLOT_TEMP, released again).
void DimFrameInto(int32_t dst, uint32_t alpha) {
    if (!CreateSlot(SLOT_TEMP, SCREEN_WIDTH, SCREEN_HEIGHT)) {
        return;
    }
    FillSlot(SLOT_TEMP, kBlack);
    BlendSurface({SCREEN_WIDTH, SCREEN_HEIGHT}, {0, 0}, {0, 0}, dst, SLOT_FRAME, SLOT_TEMP, {0, 0},
                 alpha, nullptr, 0);
    FreeSlot(SLOT_TEMP);
}

// Draws a name in its brackets on row (rows past the page's last are left
// out); blended at once when blend is set.
void DrawNameRow(const char* name, int32_t size, int32_t colour, int32_t row, int32_t blend) {
    if (row < 0 || row >= FULLTEXT_ROWS) {
        return;
    }
    char line[kNameLineSize];
    int32_t bytes = int32_t(strnlen(name, size_t(std::min(size, MSG_TEXT_SIZE - 1))));
    memcpy(line, kOpenBracket, kBracketBytes);
    memcpy(line + kBracketBytes, name, size_t(bytes));
    memcpy(line + kBracketBytes + bytes, kCloseBracket, kBracketBytes);
    bytes += 2 * kBracketBytes;
    line[bytes] = '\0';
    int32_t y = RowY(row);
    int32_t h =
        DrawTextLine(SLOT_NVL_TEXT, colour, FULLTEXT_LEFT, y, FULLTEXT_CELL_W, FULLTEXT_CELL_H,
                     GetFontName(), line, gFullTextAlpha, AlphaSize(), nullptr);
    if (blend && gAntialiasText && h != 0 && !gMsgReblend) {
        BlendPageRect(FULLTEXT_LEFT, y, std::min(bytes * FULLTEXT_CELL_W, SCREEN_WIDTH), h + 2);
    }
}

// The colour codes of a text, codes[0 .. size) of it; past them the text's
// default colour.
struct PageCodes {
    const uint8_t* codes;
    int32_t size;
    int32_t colour;
};

// Lays out chunk (len bytes, its colour codes from index k of codes) at the
// cursor *line, *col of a message whose first text row is base. A segment
// goes on no line past the message's third and no row past the page's last;
// there the rest of the chunk is not drawn and the cursor stays. With blend,
// each drawn segment is blended into the page at once.
void LayOutPageChunk(const char* chunk, int32_t len, int32_t k, const PageCodes& codes,
                     int32_t base, int32_t* line, int32_t* col, int32_t blend) {
    char segment[MSG_TEXT_SIZE];
    uint8_t segCodes[MSG_TEXT_SIZE];
    int32_t at = 0;
    while (at < len) {
        MsgSegment s = NextMsgSegment(chunk + at, len - at, *col, FULLTEXT_LINE_BYTES);
        if (*line >= FULLTEXT_MSG_LINES || *line + base >= FULLTEXT_ROWS) {
            return;
        }
        memcpy(segment, chunk + at, size_t(s.segLen));
        segment[s.segLen] = '\0';
        for (int32_t i = 0; i < s.segLen; ++i) {
            int32_t index = k + i;
            segCodes[i] =
                index >= 0 && index < codes.size ? codes.codes[index] : uint8_t(codes.colour);
        }
        int32_t x = FULLTEXT_LEFT + *col * FULLTEXT_CELL_W;
        int32_t y = RowY(base + *line);
        int32_t d = s.segLen ? DrawTextLine(SLOT_NVL_TEXT, codes.colour, x, y, FULLTEXT_CELL_W,
                                            FULLTEXT_CELL_H, GetFontName(), segment, gFullTextAlpha,
                                            AlphaSize(), segCodes)
                             : 0;
        if (blend && gAntialiasText && d != 0 && !gMsgReblend) {
            BlendPageRect(x - 1, y - 1, s.segLen * FULLTEXT_CELL_W + 1, d + 2);
        }
        k += s.segLen + s.breakBytes;
        at += s.next;
        *col += s.segLen;
        if (s.lineEnds) {
            *line += 1;
            *col = 0;
        }
    }
}

int32_t MsgTextLength() {
    return int32_t(strnlen(gMsg.text, MSG_TEXT_SIZE - 1));
}

// The page behind the text is built again from the frame image when the
// scene changed; the page's earlier text is then blended again.
void RebuildPage() {
    if (gMsg.redraw) {
        DimFrameInto(SLOT_NVL_PAGE, FULLTEXT_DIM_ALPHA);
        gMsg.redraw = 0;
        if (gFullText.pageMsgs != 0) {
            gMsgReblend = 1;
        }
    }
}

// Adds rows to the page's count. Past the page's last row nothing is drawn,
// so the count stops at FULLTEXT_PAGE_LINES_MAX, where it means the same.
void AddPageLines(int32_t rows) {
    gFullText.pageLines = std::min(gFullText.pageLines + rows, FULLTEXT_PAGE_LINES_MAX);
}

// The shown message takes its place on the page, in the pass in which its
// first character (or, for an empty text, its completion) shows: the name
// takes a row of its own. A message runs on below the rows already used;
// rows past the page's last are not drawn, and only the script starts a new
// page.
void PlaceMsg() {
    gMsg.line = 0;
    gMsg.col = 0;
    if (gMsg.hasName) {
        DrawNameRow(gMsg.name, MSG_TEXT_SIZE, gMsg.nameColour, gFullText.pageLines, 1);
        AddPageLines(1);
    }
}

// Draws one message of the page from row *row on: its name (when it has
// one) and text[0 .. len) laid out as the reveal lays it out; *row moves past
// the rows the reveal counts for it.
void DrawPageMsg(const char* name, int32_t nameSize, int32_t nameColour, const char* text,
                 int32_t len, const PageCodes& codes, int32_t* row, int32_t complete) {
    if (name) {
        DrawNameRow(name, nameSize, nameColour, *row, 0);
        *row += 1;
    }
    int32_t line = 0, col = 0;
    LayOutPageChunk(text, len, 0, codes, *row, &line, &col, 0);
    if (complete) {
        *row += line + 1;
    }
}

} // namespace

int AllocFullTextAlpha() {
    FreeFullTextAlpha();
    gFullTextAlpha = AllocAligned8(kAlphaSize);
    if (gFullTextAlpha == nullptr) {
        return 0;
    }
    memset(gFullTextAlpha, 0, kAlphaSize);
    return 1;
}

void FreeFullTextAlpha() {
    free(gFullTextAlpha);
    gFullTextAlpha = nullptr;
}

void DrawFullText(int32_t frames) {
    if (gMsgWnd.fading) {
        // The window of the mode being left fades out; else the dimming fades.
        if (gFullText.switchFade) {
            FadeMsgWnd(frames);
        } else {
            FadeFullTextBg(frames);
        }
        if (!gMsgWnd.fading) {
            gFullText.switchFade = 0;
        }
        return;
    }
    gFullTextStepFrames += frames;
    if (!gMsg.active || gMsg.hidden) {
        return;
    }
    int32_t fresh = gMsg.shownBytes == 0 && !gMsg.complete;
    if (fresh) {
        gFullTextStepFrames = 0;
        RebuildPage();
        // The first message of a page starts from an empty text layer.
        if (gFullText.pageMsgs == 0) {
            ClearPageText();
        }
    } else if (gMsgReblend) {
        RebuildPage();
    }

    if (!gMsg.complete) {
        int32_t prev = AdvanceMsgReveal(frames, &gFullTextStepFrames);
        // A pass that shows nothing of a new message leaves the page as it is
        // (the name waits for the first character).
        if (fresh && (gMsg.shownBytes > 0 || gMsg.complete)) {
            PlaceMsg();
        }
        PageCodes codes{gMsg.colours, MSG_TEXT_SIZE, gMsg.textColour};
        LayOutPageChunk(gMsg.text + prev, gMsg.shownBytes - prev, prev, codes, gFullText.pageLines,
                        &gMsg.line, &gMsg.col, 1);
        if (gMsg.complete) {
            // The backlog holds no more of the page's messages than this.
            gFullText.pageMsgs = std::min(gFullText.pageMsgs + 1, BLOG_RECORD_COUNT);
            AddPageLines(gMsg.line + 1);
        }
    }

    Surface* text = GetSlotSurface(SLOT_NVL_TEXT);
    Surface* page = GetSlotSurface(SLOT_NVL_PAGE);
    if (!gAntialiasText && text && page) {
        BltFastSurface(page, 0, 0, text, {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, BLTFAST_SRCCOLORKEY);
    }
    if (gMsgReblend) {
        if (gAntialiasText) {
            BlendPageRect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
        }
        gMsgReblend = 0;
    }
    BltEntry copy[2] = {};
    copy[0] = {SLOT_FRAME,
               SLOT_NVL_PAGE,
               {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
               {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
               0};
    copy[1].dst = BLT_LIST_END;
    BltList(copy);
    DrawMsgWndBtns();
}

void RedrawFullTextPage() {
    ClearPageText();
    int32_t row = 0;
    // The current message was recorded when it started: while it is still
    // being revealed, the page's completed messages end one record earlier.
    int32_t current = gMsg.active && !gMsg.complete;
    int32_t newest = GetNewestBlog();
    // Walk back over the ring (never past its oldest record), picking the
    // page's message records; choice records lie between them but are not
    // on the page.
    int32_t picked[BLOG_RECORD_COUNT];
    int32_t count = 0;
    int32_t want = std::clamp(gFullText.pageMsgs, 0, BLOG_RECORD_COUNT);
    int32_t held = std::clamp(gBlog.count, 0, BLOG_RECORD_COUNT);
    for (int32_t back = current ? 1 : 0; newest >= 0 && back < held && count < want; ++back) {
        int32_t index = (newest - back + BLOG_RECORD_COUNT) % BLOG_RECORD_COUNT;
        if (!gBlog.records[index].isChoice) {
            picked[count++] = index;
        }
    }
    for (int32_t i = count - 1; i >= 0; --i) {
        const BlogRecord& r = gBlog.records[picked[i]];
        PageCodes codes{r.colours, BLOG_COLOURS_SIZE, r.textColour};
        int32_t len = int32_t(strnlen(r.text, BLOG_TEXT_SIZE - 1));
        DrawPageMsg(r.hasName ? r.name : nullptr, BLOG_NAME_SIZE, r.nameColour, r.text, len, codes,
                    &row, 1);
    }
    // The current message, as far as it shows (a message nothing of which
    // shows has no place on the page yet).
    if (current && gMsg.shownBytes > 0) {
        PageCodes codes{gMsg.colours, MSG_TEXT_SIZE, gMsg.textColour};
        int32_t shown = std::clamp(gMsg.shownBytes, 0, MsgTextLength());
        DrawPageMsg(gMsg.hasName ? gMsg.name : nullptr, MSG_TEXT_SIZE, gMsg.nameColour, gMsg.text,
                    shown, codes, &row, 0);
    }
}

int32_t FadeFullTextBg(int32_t frames) {
    if (!gMsgWnd.fading) {
        return 1;
    }
    double f = gMsgWnd.fadeDir ? gMsgWnd.fadeStep * 0.1 : 1.0 - gMsgWnd.fadeStep * 0.1;
    f = std::clamp(f, 0.0, 1.0);
    DimFrameInto(SLOT_FRAME, uint32_t(FULLTEXT_DIM_ALPHA * f));
    gMsgWnd.fadeStep += frames;
    if (gMsgWnd.fadeStep > kFadeSteps) {
        gMsgWnd.fading = 0;
    }
    return 1;
}

void SwitchFullText(int32_t mode, int32_t fade) {
    gFullText.on = mode;
    gFullText.pageLines = 0;
    gFullText.pageMsgs = 0;
    if (!fade) {
        gFullText.switchFade = 0;
        return;
    }
    gFullText.switchFade = 1;
    InvalidateMsgWnd();
    HideMsgWnd();
}

void ClearFullTextPage() {
    InvalidateMsgWnd();
    gFullText.pageLines = 0;
    gFullText.pageMsgs = 0;
}
