/*
 * Runs the choice panel: it loads the normal and lit row pictures with their masks, builds the
 * panel in a compose slot from the scene behind it, and copies the result onto the frame image.
 * gSel holds the choice list, and only its enabled items become rows, so a row number and an item
 * index can differ; GetSelRows does that mapping for drawing, hit testing and keyboard moves. The
 * panelRedraw and msgRedraw flags are set by the invalidate, hover and highlight calls and cleared
 * by the rebuilds, so redrawing happens only after a change. DrawSelWnd is the per-frame entry: it
 * runs the fade, rebuilds and copies the panel, and redraws the newest backlog message in the
 * message window under it. LoadSelWnd must succeed before any drawing.
 */
#include "text/sel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/consts.h"
#include "gfx/blend.h"
#include "gfx/loaders.h"
#include "gfx/qip.h"
#include "gfx/slots.h"
#include "base/vars.h"
#include "base/cfg.h"
#include "base/alloc.h"
#include "base/errtext.h"
#include "text/blog.h"
#include "text/hooks.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/textdraw.h"
#include "text/text_blocks.h"

SelState gSel;
const SelState& view::gSel = ::gSel;
SelWndFx gSelWnd;
const SelWndFx& view::gSelWnd = ::gSelWnd;

namespace {

// One byte of text coverage per pixel of the whole panel.
constexpr int32_t SEL_ALPHA_SIZE = SEL_PANEL_W * SEL_PANEL_H;

// Widths and heights of the row masks as loaded (the blend checks a mask
// against its image's width).
QipEntry gSelMaskEntry[2];

// Keeps loops inside the items array for any count: -3 gives 0, and a count above SEL_ITEM_COUNT
// gives SEL_ITEM_COUNT.
int32_t ClampCount(int32_t n) {
    return n < 0 ? 0 : n > SEL_ITEM_COUNT ? SEL_ITEM_COUNT : n;
}

// The enabled items in item order: rows[k] is the item of row k.
int32_t GetSelRows(int32_t rows[SEL_ITEM_COUNT]) {
    // With item 1 of four disabled, rows becomes {0, 2, 3} and 3 is returned.
    int32_t n = 0;
    int32_t count = ClampCount(gSel.count);
    for (int32_t i = 0; i < count; i++) {
        if (gSel.items[i].enabled) {
            rows[n++] = i;
        }
    }
    return n;
}

bool IsPanelUp() {
    return gSel.active && !gMsg.hidden;
}

// A message record under the panel: the newest backlog record, when it is a message.
const BlogRecord* GetMessageUnderPanel() {
    int32_t newest = GetNewestBlog();
    // A negative index means an empty backlog; a choice record is not redrawn as a message.
    if (newest < 0 || gBlog.records[newest].isChoice) {
        return nullptr;
    }
    return &gBlog.records[newest];
}

void CopyRect(int32_t dst, int32_t src, SlotRect from, SlotRect to, uint32_t flags) {
    // The second entry is the list terminator, so exactly one copy is made.
    BltEntry list[2] = {{dst, src, from, to, flags}, {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(list);
}

// Blends a layer through an alpha plane of its own width onto dst at (x, y).
void BlendThroughAlpha(int32_t dst, int32_t layer, const uint8_t* alpha, int32_t alphaW,
                       int32_t alphaH, int32_t x, int32_t y, int32_t w, int32_t h) {
    // With no alpha plane or an empty area nothing happens, for example when no rows give a height
    // of 0.
    if (alpha == nullptr || w <= 0 || h <= 0) {
        return;
    }
    MaskPlane mask{alpha, alphaW, alphaH};
    BlendSurface({w, h}, {x, y}, {x, y}, dst, dst, layer, {x, y}, 0, &mask, BLEND_MASK);
}

// Rebuilds the panel: the scene behind it, the rows, and the texts.
void RebuildSelPanel(int32_t rerenderChoiceText) {
    // Text slot and coverage are cleared only when the texts are rendered again; otherwise the
    // texts from the last render are reused.
    if (rerenderChoiceText) {
        FillSlot(SLOT_SEL_TEXT, 0);
        if (gSelWnd.alpha != nullptr) {
            memset(gSelWnd.alpha, 0, SEL_ALPHA_SIZE);
        }
    }
    // The scene behind the panel is copied in first, so the row pictures blend over it rather than
    // over an old panel.
    CopyRect(SLOT_SEL_COMPOSE, SLOT_FRAME,
             {SEL_PANEL_X, SEL_PANEL_Y, SEL_PANEL_X + SEL_PANEL_W, SEL_PANEL_Y + SEL_PANEL_H},
             {0, 0, SEL_PANEL_W, SEL_PANEL_H}, 0);
    int32_t rows[SEL_ITEM_COUNT];
    int32_t n = GetSelRows(rows);
    for (int32_t k = 0; k < n; k++) {
        const SelItem& item = gSel.items[rows[k]];
        int32_t y = SEL_ROW_PITCH * k;
        bool lit = item.hovered != 0;
        // A hovered row uses the lit picture and its mask; the other rows use the normal ones.
        const uint8_t* maskBytes = lit ? gSelWnd.mask1 : gSelWnd.mask0;
        const QipEntry& entry = gSelMaskEntry[lit ? 1 : 0];
        if (maskBytes != nullptr) {
            MaskPlane mask{maskBytes, static_cast<int32_t>(entry.width),
                           static_cast<int32_t>(entry.height)};
            BlendSurface({SEL_ROW_W, SEL_ROW_H}, {0, y}, {0, 0}, SLOT_SEL_COMPOSE, SLOT_SEL_COMPOSE,
                         lit ? SLOT_SELWND1 : SLOT_SELWND0, {0, y}, 0, &mask, BLEND_MASK);
        }
        if (rerenderChoiceText) {
            int32_t bytes = static_cast<int32_t>(strnlen(item.text, sizeof item.text));
            // The text is centred on its byte length, and its colour shows whether the choice's
            // message was already read.
            DrawTextLine(SLOT_SEL_TEXT, GetSelItemColour(rows[k]), GetSelTextX(bytes),
                         y + SEL_TEXT_DY, SEL_TEXT_CELL_W, SEL_TEXT_CELL_H, GetFontName(),
                         item.text, gSelWnd.alpha, SEL_ALPHA_SIZE, nullptr);
        }
    }
    int32_t h = GetSelPanelHeight();
    // Antialiased text blends through its coverage over the panel's height; otherwise the text
    // layer is copied with a colour key.
    if (gAntialiasText) {
        BlendThroughAlpha(SLOT_SEL_COMPOSE, SLOT_SEL_TEXT, gSelWnd.alpha, SEL_PANEL_W, SEL_PANEL_H,
                          0, 0, SEL_PANEL_W, h);
    } else if (h > 0) {
        CopyRect(SLOT_SEL_COMPOSE, SLOT_SEL_TEXT, {0, 0, SEL_PANEL_W, h}, {0, 0, SEL_PANEL_W, h},
                 BLTFAST_SRCCOLORKEY);
    }
    // Clearing the flag keeps an unchanged panel from being rebuilt every frame.
    gSel.panelRedraw = 0;
}

// Lays a record's text out as the message window's redraw does: each segment
// on a new line from column 0, cut at the line's bytes without splitting a
// double-byte character, within the size mode's lines.
void DrawRecordText(const BlogRecord& r) {
    MsgMetrics m = GetMsgMetrics(r.sizeMode);
    int32_t len = static_cast<int32_t>(strnlen(r.text, sizeof r.text));
    int32_t pos = 0;
    int32_t line = 0;
    char segment[BLOG_TEXT_SIZE];
    uint8_t codes[BLOG_TEXT_SIZE];
    // Text beyond the size mode's line count is not drawn.
    while (pos < len && line < m.lines) {
        MsgSegment seg = NextMsgSegment(r.text + pos, len - pos, 0, m.lineBytes);
        if (seg.next <= 0) {
            break; // no progress: stop rather than loop
        }
        // The segment length is clamped to the bytes left, so a length of 50 with 30 bytes
        // remaining copies 30.
        int32_t segLen = seg.segLen < 0 ? 0 : seg.segLen > len - pos ? len - pos : seg.segLen;
        memcpy(segment, r.text + pos, static_cast<size_t>(segLen));
        segment[segLen] = '\0';
        // The message state's colours belong to the same message, at the same byte index.
        memcpy(codes, gMsg.colours + pos, static_cast<size_t>(segLen));
        codes[segLen] = 0;
        // Line n is drawn at MSGWND_TEXT_Y + n * pitch.
        DrawTextLine(SLOT_MSGTEXT, r.textColour, MSGWND_TEXT_X, MSGWND_TEXT_Y + line * m.pitch,
                     m.cellW, m.cellH, GetFontName(), segment, gMsgWnd.textAlpha,
                     static_cast<size_t>(MSG_WND_WIDTH) * MSG_WND_HEIGHT, codes);
        pos += seg.next;
        line++;
    }
}

// The last message, drawn in the message window under the panel.
void DrawMessageUnderPanel(int32_t rerenderMessage) {
    const BlogRecord* r = GetMessageUnderPanel();
    // Nothing is drawn while the message window is fading, so the fade is not painted over.
    if (r == nullptr || gMsgWnd.fading) {
        return;
    }
    CfgPoint pos;
    GetMsgPos(&pos);
    // The flag is read first because the section below may run without clearing it; the text
    // reblend and the flag's reset depend on this value.
    int32_t wasRedraw = gSel.msgRedraw;
    if (gSel.msgRedraw) {
        // With msgRedraw set, the window is rebuilt in SLOT_MSGWND from the base image over the
        // scene, plus the name plate when the record has a name; otherwise the content from the
        // last build is reused.
        const uint8_t* baseMask = GetMsgWndPartMask(MSGWND_PART_BASE);
        const QipEntry& base = gMsgWnd.parts[MSGWND_PART_BASE];
        if (baseMask != nullptr) {
            MaskPlane mask{baseMask, static_cast<int32_t>(base.width),
                           static_cast<int32_t>(base.height)};
            BlendSurface({MSG_WND_WIDTH, MSG_WND_HEIGHT}, {pos.x, pos.y}, {0, 0}, SLOT_MSGWND,
                         SLOT_FRAME, SLOT_MSGWND_PARTS + MSGWND_PART_BASE, {0, 0}, 0, &mask,
                         BLEND_MASK);
        }
        const uint8_t* plateMask = GetMsgWndPartMask(MSGWND_PART_NAMEPLATE);
        const QipEntry& plate = gMsgWnd.parts[MSGWND_PART_NAMEPLATE];
        if (r->hasName && plateMask != nullptr) {
            MaskPlane mask{plateMask, static_cast<int32_t>(plate.width),
                           static_cast<int32_t>(plate.height)};
            BlendSurface({static_cast<int32_t>(plate.width), static_cast<int32_t>(plate.height)},
                         {0, 0}, {0, 0}, SLOT_MSGWND, SLOT_MSGWND,
                         SLOT_MSGWND_PARTS + MSGWND_PART_NAMEPLATE, {0, 0}, 0, &mask, BLEND_MASK);
        }
        if (rerenderMessage) {
            FillSlot(SLOT_MSGTEXT, 0);
            if (gMsgWnd.textAlpha != nullptr) {
                memset(gMsgWnd.textAlpha, 0, static_cast<size_t>(MSG_WND_WIDTH) * MSG_WND_HEIGHT);
            }
            if (r->hasName) {
                char name[BLOG_NAME_SIZE];
                memcpy(name, r->name, sizeof name);
                // The last byte is forced to a terminator, so a name filling the whole field still
                // ends inside the buffer.
                name[BLOG_NAME_SIZE - 1] = '\0';
                DrawTextLine(SLOT_MSGTEXT, r->nameColour, MSGWND_NAME_X, MSGWND_NAME_Y,
                             MSGWND_NAME_CELL_W, MSGWND_NAME_CELL_H, GetFontName(), name,
                             gMsgWnd.textAlpha, static_cast<size_t>(MSG_WND_WIDTH) * MSG_WND_HEIGHT,
                             nullptr);
            }
            DrawRecordText(*r);
        }
    }
    if (wasRedraw) {
        if (gAntialiasText) {
            BlendThroughAlpha(SLOT_MSGWND, SLOT_MSGTEXT, gMsgWnd.textAlpha, MSG_WND_WIDTH,
                              MSG_WND_HEIGHT, MSGWND_REBLEND_X, MSGWND_REBLEND_Y, MSGWND_REBLEND_W,
                              MSGWND_REBLEND_H);
        } else {
            CopyRect(SLOT_MSGWND, SLOT_MSGTEXT, {0, 0, MSG_WND_WIDTH, MSG_WND_HEIGHT},
                     {0, 0, MSG_WND_WIDTH, MSG_WND_HEIGHT}, BLTFAST_SRCCOLORKEY);
        }
        gSel.msgRedraw = 0;
    }
    // The window is copied onto the frame on every call, whether or not it was rebuilt, and the
    // buttons are then drawn over it.
    CopyRect(SLOT_FRAME, SLOT_MSGWND, {0, 0, MSG_WND_WIDTH, MSG_WND_HEIGHT},
             {pos.x, pos.y, pos.x + MSG_WND_WIDTH, pos.y + MSG_WND_HEIGHT}, 0);
    DrawMsgWndBtns();
}

void StartSelFade(int32_t dir) {
    gSelWnd.fading = 1;
    gSelWnd.fadeStep = 1;
    gSelWnd.fadeDir = dir;
}

} // namespace

int LoadSelWnd() {
    // Loads both pictures and masks and then the coverage buffer, stopping at the first failure;
    // any failure frees whatever was already loaded.
    FreeSelWnd();
    // Each row mask has its row picture's size.
    if (!LoadQipToSurface(SLOT_SELWND0, 1, CHIP_ARCHIVE, "SelWnd0.qip") ||
        !LoadSlotMask(SLOT_SELWND0, 1, "SelWnd0.msk", CHIP_ARCHIVE, &gSelWnd.mask0,
                      &gSelMaskEntry[0]) ||
        !LoadQipToSurface(SLOT_SELWND1, 1, CHIP_ARCHIVE, "SelWnd1.qip") ||
        !LoadSlotMask(SLOT_SELWND1, 1, "SelWnd1.msk", CHIP_ARCHIVE, &gSelWnd.mask1,
                      &gSelMaskEntry[1]) ||
        (gSelWnd.alpha = AllocAligned8(SEL_ALPHA_SIZE)) == nullptr) {
        FreeSelWnd();
        return 0;
    }
    memset(gSelWnd.alpha, 0, SEL_ALPHA_SIZE);
    // A mask smaller than a row would be read past its end by the blend.
    const char* const maskFiles[] = {"SelWnd0.msk", "SelWnd1.msk"};
    // A mask smaller than a row would be read past its end by the row blends, so it is recorded as
    // a fault and the load fails.
    for (int k = 0; k < 2; ++k) {
        const QipEntry& e = gSelMaskEntry[k];
        if (e.width < static_cast<uint32_t>(SEL_ROW_W) ||
            e.height < static_cast<uint32_t>(SEL_ROW_H)) {
            char detail[96];
            snprintf(detail, sizeof detail, "it is %u x %u, smaller than a choice row (%d x %d)",
                     e.width, e.height, SEL_ROW_W, SEL_ROW_H);
            NoteQipFault(CHIP_ARCHIVE, maskFiles[k], detail);
            FreeSelWnd();
            return 0;
        }
    }
    return 1;
}

void FreeSelWnd() {
    free(gSelWnd.mask0);
    free(gSelWnd.mask1);
    free(gSelWnd.alpha);
    gSelWnd = {};
    // Zeroed entries make StepSelFade see a size of 0 and draw nothing.
    memset(gSelMaskEntry, 0, sizeof gSelMaskEntry);
}

int32_t GetSelItemColour(int32_t i) {
    // Any index outside the items array gets the unread colour.
    if (i < 0 || i >= SEL_ITEM_COUNT) {
        return SEL_COLOUR_NEW;
    }
    return IsMsgRead(0, gSel.items[i].msgId) ? SEL_COLOUR_READ : SEL_COLOUR_NEW;
}

int32_t GetSelTextX(int32_t bytes) {
    // The integer division truncates: 10 bytes start 5 cells left of the centre.
    return SEL_TEXT_CENTRE - bytes * SEL_TEXT_CELL_W / 2;
}

int32_t GetSelPanelHeight() {
    int32_t rows[SEL_ITEM_COUNT];
    int32_t n = GetSelRows(rows);
    // The last row has no gap after it, so 3 rows give 2 * SEL_ROW_PITCH + SEL_ROW_H.
    return n > 0 ? n * SEL_ROW_PITCH - (SEL_ROW_PITCH - SEL_ROW_H) : 0;
}

// Returns the item index, not the row. Points in the gaps between rows or outside the row width
// give -1.
int32_t HitTestSelRow(int32_t x, int32_t y) {
    if (x < SEL_PANEL_X || x >= SEL_PANEL_X + SEL_ROW_W) {
        return -1;
    }
    int32_t rows[SEL_ITEM_COUNT];
    int32_t n = GetSelRows(rows);
    for (int32_t k = 0; k < n; k++) {
        int32_t top = SEL_PANEL_Y + SEL_ROW_PITCH * k;
        if (y >= top && y < top + SEL_ROW_H) {
            return rows[k];
        }
    }
    return -1;
}

int32_t HoverSelRow(int32_t x, int32_t y) {
    int32_t hit = HitTestSelRow(x, y);
    int32_t changed = 0;
    int32_t count = ClampCount(gSel.count);
    // Disabled items keep their flags. A miss (-1) clears the hover on every enabled item, and the
    // panel is marked for a redraw only when a flag actually changed.
    for (int32_t i = 0; i < count; i++) {
        SelItem& item = gSel.items[i];
        if (!item.enabled) {
            continue;
        }
        int32_t hovered = i == hit ? 1 : 0;
        if (item.hovered != hovered) {
            item.hovered = hovered;
            changed = 1;
        }
    }
    if (changed) {
        gSel.panelRedraw = 1;
    }
    return changed;
}

void StartSelFadeIn() {
    // A fade-in is skipped in skip modes as well as effect skip, while a fade-out is skipped only
    // for effect skip.
    if (GetEffectSkip() || gMsg.readSkip || gMsg.skip) {
        return;
    }
    StartSelFade(1);
}

void StartSelFadeOut() {
    if (GetEffectSkip()) {
        return;
    }
    StartSelFade(0);
}

int StepSelFade(int32_t frames) {
    // Uses the same step-to-factor mapping as the message window's fade, ending once fadeStep
    // passes SEL_FADE_STEPS.
    double f = gSelWnd.fadeDir ? gSelWnd.fadeStep * 0.1 : 1.0 - gSelWnd.fadeStep * 0.1;
    f = f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f;
    const QipEntry& entry = gSelMaskEntry[0];
    size_t size = static_cast<size_t>(entry.width) * entry.height;
    int32_t result = 1;
    uint8_t* faded = nullptr;
    // Only the normal row mask is faded, so every row fades in its normal picture, blended
    // directly onto the frame. The temporary mask is freed at the end of each step.
    if (gSelWnd.mask0 == nullptr || size == 0 || (faded = AllocAligned8(size)) == nullptr) {
        result = 0; // nothing drawn this step; the step still counts
    } else {
        for (size_t i = 0; i < size; i++) {
            faded[i] = static_cast<uint8_t>(gSelWnd.mask0[i] * f);
        }
        MaskPlane mask{faded, static_cast<int32_t>(entry.width),
                       static_cast<int32_t>(entry.height)};
        int32_t rows[SEL_ITEM_COUNT];
        int32_t n = GetSelRows(rows);
        for (int32_t k = 0; k < n; k++) {
            int32_t y = SEL_PANEL_Y + SEL_ROW_PITCH * k;
            BlendSurface({SEL_ROW_W, SEL_ROW_H}, {SEL_PANEL_X, y}, {0, 0}, SLOT_FRAME, SLOT_FRAME,
                         SLOT_SELWND0, {SEL_PANEL_X, y}, 0, &mask, BLEND_MASK);
        }
        free(faded);
    }
    gSelWnd.fadeStep += frames;
    if (gSelWnd.fadeStep > SEL_FADE_STEPS) {
        gSelWnd.fading = 0;
    }
    return result;
}

void DrawSelWnd(int32_t frames, int32_t rerenderChoiceText, int32_t rerenderMessage) {
    bool faded = false;
    // During a fade, this frame draws only the fade step, skipping the panel rebuild and copy. It
    // also shows the message window if it is hidden while the list is active and a message lies
    // under the panel.
    if (gSelWnd.fading) {
        StepSelFade(frames);
        faded = true;
        const BlogRecord* r = GetMessageUnderPanel();
        if (!gMsgWnd.visible && gSel.active && r != nullptr) {
            ShowMsgWnd();
        }
    }
    // Even a hidden or inactive panel gets its fade step above.
    if (!IsPanelUp()) {
        return;
    }
    if (gSel.panelRedraw && !faded) {
        RebuildSelPanel(rerenderChoiceText);
    }
    // The yes/no dialog covers the panel. Not built yet: the popup menu, which
    // would cover it too.
    if (!gTextHooks.isYesnoOpen() && !faded) {
        CopyRect(SLOT_FRAME, SLOT_SEL_COMPOSE, {0, 0, SEL_PANEL_W, SEL_PANEL_H},
                 {SEL_PANEL_X, SEL_PANEL_Y, SEL_PANEL_X + SEL_PANEL_W, SEL_PANEL_Y + SEL_PANEL_H},
                 0);
    }
    DrawMessageUnderPanel(rerenderMessage);
}

// A list with no enabled items leaves the panel inactive and returns 0. Otherwise message skip is
// cancelled and any message-window fade is stopped.
int32_t ShowSel(const SelState& list) {
    gSel = list;
    if (gSel.enabledCount == 0) {
        gSel.active = 0;
        return 0;
    }
    CancelMsgSkip();
    gMsgWnd.fading = 0;
    return 1;
}

int32_t InvalidateSelMsg() {
    // Returns the previous flag, so the caller can tell whether a redraw was already pending.
    int32_t was = gSel.msgRedraw;
    gSel.msgRedraw = 1;
    return was;
}

int32_t InvalidateSelPanel() {
    int32_t was = gSel.panelRedraw;
    gSel.panelRedraw = 1;
    return was;
}

int32_t GetHighlightedSelItem() {
    // Returns the first enabled hovered item, or -1 when none is hovered.
    int32_t count = ClampCount(gSel.count);
    for (int32_t i = 0; i < count; i++) {
        if (gSel.items[i].enabled && gSel.items[i].hovered) {
            return i;
        }
    }
    return -1;
}

namespace {

// Moves the highlight by one row up (dir -1) or down (dir 1); see
// HighlightPrevSelItem.
int32_t MoveSelHighlight(int32_t dir) {
    int32_t rows[SEL_ITEM_COUNT];
    int32_t n = GetSelRows(rows);
    if (n == 0) {
        return 0;
    }
    // With no highlight, the first row is taken in either direction. The search below always finds
    // cur, because it is an enabled item within the count, so it is in rows. For rows {0, 2, 3},
    // moving up from item 2 lands on item 0.
    int32_t cur = GetHighlightedSelItem();
    int32_t target = rows[0];
    if (cur >= 0) {
        int32_t k = 0;
        while (rows[k] != cur) {
            k++;
        }
        k += dir;
        if (k < 0 || k >= n) {
            return 0; // no wrap-around
        }
        target = rows[k];
    }
    int32_t count = ClampCount(gSel.count);
    int32_t changed = 0;
    // Sets exactly the target item as hovered and clears the flag on every other item, disabled
    // ones included.
    for (int32_t i = 0; i < count; i++) {
        int32_t lit = i == target ? 1 : 0;
        if (gSel.items[i].hovered != lit) {
            gSel.items[i].hovered = lit;
            changed = 1;
        }
    }
    if (changed) {
        gSel.panelRedraw = 1;
    }
    return changed;
}

} // namespace

int32_t HighlightPrevSelItem() {
    return MoveSelHighlight(-1);
}

int32_t HighlightNextSelItem() {
    return MoveSelHighlight(1);
}

void EndSelAfterChoice() {
    // Clearing the message's active flag along with the list's means IsMsgOrSelActive reports 0
    // afterwards.
    gSel.active = 0;
    gMsg.active = 0;
}

int32_t IsMsgOrSelActive() {
    return gMsg.active || gSel.active ? 1 : 0;
}
