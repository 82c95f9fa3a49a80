/*
 * Holds the single shown message (gMsg) and the text's hook table, and runs the window-mode
 * typewriter. Each frame DrawMsgText runs AdvanceMsgReveal to move shownBytes forward, then
 * LayOutChunk cuts the newly revealed bytes into segments with NextMsgSegment, draws them into the
 * text layer and blends them into the finished window, which is then copied onto the frame image.
 * A message with nothing yet revealed, or a pending gMsgReblend, first has RebuildMsgWnd recompose
 * the window; gMsg.redraw also makes it take the scene behind the window again. StartMsg sets
 * shownBytes to 0, so the next draw clears the text layer and the layout cursor before the new
 * text goes down. The other functions are small setters and tests that script and input code call
 * to start, append, time, skip and dismiss messages.
 */
#include "text/msg.h"

#include <algorithm>
#include <cstring>

#include "base/consts.h"
#include "gfx/blend.h"
#include "gfx/display.h"
#include "gfx/slots.h"
#include "platform/plat_clock.h"
#include "platform/plat_cp932.h"
#include "base/cfg.h"
#include "base/vars.h"
#include "sound/sndmgr.h"
#include "text/blog.h"
#include "text/face.h"
#include "text/fulltext.h"
#include "text/hooks.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "text/textdraw.h"
#include "text/text_blocks.h"

MsgState gMsg;
const MsgState& view::gMsg = ::gMsg;
TextHooks gTextHooks;
const TextHooks& view::gTextHooks = ::gTextHooks;

void SetTextHooks(const TextHooks& hooks) {
    gTextHooks = hooks;
}
int32_t gMsgStepFrames;
const int32_t& view::gMsgStepFrames = ::gMsgStepFrames;
int32_t gMsgReblend;
const int32_t& view::gMsgReblend = ::gMsgReblend;

namespace {

constexpr uint32_t kBlack = 0;

// Byte size of the window's coverage buffer, or 0 while it is not allocated; that 0 is the size
// passed to the draw calls and to the clear.
size_t AlphaSize() {
    return gMsgWnd.textAlpha ? size_t(MSG_WND_WIDTH) * MSG_WND_HEIGHT : 0;
}

// Blends a rectangle of the text layer into the finished window through the
// text alpha buffer (clipped to the window).
void BlendTextRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!gMsgWnd.textAlpha) {
        return;
    }
    MaskPlane mask{gMsgWnd.textAlpha, MSG_WND_WIDTH, MSG_WND_HEIGHT};
    BlendTextRectThrough(SLOT_MSGWND, SLOT_MSGTEXT, mask, x, y, w, h);
}

void ClearTextLayer() {
    FillSlot(SLOT_MSGTEXT, kBlack);
    if (gMsgWnd.textAlpha) {
        memset(gMsgWnd.textAlpha, 0, AlphaSize());
    }
}

// The name in its cell size, into the text layer; blended at once when
// blend is set.
void DrawMsgName(int32_t blend) {
    int32_t h = DrawTextLine(SLOT_MSGTEXT, gMsg.nameColour, MSGWND_NAME_X, MSGWND_NAME_Y,
                             MSGWND_NAME_CELL_W, MSGWND_NAME_CELL_H, GetFontName(), gMsg.name,
                             gMsgWnd.textAlpha, AlphaSize(), nullptr);
    // Blends only antialiased text that drew something, and not while a full re-blend is pending,
    // since that re-blend covers the name too. The width is the name's bytes times the cell width,
    // limited to the window's width.
    if (blend && gAntialiasText && h != 0 && !gMsgReblend) {
        int32_t bytes = int32_t(strnlen(gMsg.name, MSG_TEXT_SIZE - 1));
        BlendTextRect(MSGWND_NAME_X, MSGWND_NAME_Y,
                      std::min(bytes * MSGWND_NAME_CELL_W, MSG_WND_WIDTH), h + 2);
    }
}

// Lays out chunk (len bytes; its colour codes start at index k of colours)
// from the cursor *line, *col. fresh: every segment starts at column 0 and
// nothing is blended (the full redraw).
void LayOutChunk(const char* chunk, int32_t len, int32_t k, const MsgMetrics& m, int32_t* line,
                 int32_t* col, int32_t fresh) {
    char segment[MSG_TEXT_SIZE];
    int32_t at = 0;
    // In the fresh redraw each pass starts at column 0. A segment only stops before the chunk's
    // end at a cut or a break, which set the column to 0 anyway, so this matters for the first
    // segment only.
    while (at < len) {
        if (fresh) {
            *col = 0;
        }
        MsgSegment s = NextMsgSegment(chunk + at, len - at, *col, m.lineBytes);
        // The segment is computed before this test, but once the cursor is past the last line of
        // the size mode the rest of the chunk is dropped, not drawn.
        if (*line >= m.lines) {
            return;
        }
        memcpy(segment, chunk + at, size_t(s.segLen));
        segment[s.segLen] = '\0';
        int32_t x = MSGWND_TEXT_X + *col * m.cellW;
        int32_t y = MSGWND_TEXT_Y + *line * m.pitch;
        // k is the text index of the chunk's next byte, so the colour codes stay aligned with the
        // text bytes being drawn.
        const uint8_t* codes = k >= 0 && k < MSG_TEXT_SIZE ? gMsg.colours + k : nullptr;
        int32_t d =
            s.segLen ? DrawTextLine(SLOT_MSGTEXT, gMsg.textColour, x, y, m.cellW, m.cellH,
                                    GetFontName(), segment, gMsgWnd.textAlpha, AlphaSize(), codes)
                     : 0;
        // The blend rectangle reaches one pixel left of and above the glyphs and two pixels below
        // them, so antialiased edges are taken in.
        if (!fresh && gAntialiasText && d != 0 && !gMsgReblend) {
            BlendTextRect(x - 1, y - 1, s.segLen * m.cellW + 1, d + 2);
        }
        // Break bytes add to k but are not drawn. For the chunk a, b, backslash, n, c, d at column
        // 0 the first segment has segLen 2, next 4 and breakBytes 2, so k goes from 0 to 4, the
        // line goes to 1 and "cd" is drawn at column 0.
        k += s.segLen + s.breakBytes;
        at += s.next;
        *col += s.segLen;
        if (s.lineEnds) {
            *line += 1;
            *col = 0;
        }
    }
}

// Rebuilds the finished window from the scene behind it, the base image and
// the name plate, each through its mask (one of another size is never loaded).
void RebuildMsgWnd(const CfgPoint& pos) {
    // Only when redraw is set is the background slot recomposed from the frame image under the
    // window, blended with the base part through its mask (no mask when none is loaded).
    if (gMsg.redraw) {
        const uint8_t* baseMask = GetMsgWndPartMask(MSGWND_PART_BASE);
        MaskPlane mask{baseMask, int32_t(gMsgWnd.parts[MSGWND_PART_BASE].width),
                       int32_t(gMsgWnd.parts[MSGWND_PART_BASE].height)};
        BlendSurface({MSG_WND_WIDTH, MSG_WND_HEIGHT}, {pos.x, pos.y}, {0, 0}, SLOT_MSGWND_BG,
                     SLOT_FRAME, SLOT_MSGWND_PARTS + MSGWND_PART_BASE, {0, 0}, 0,
                     baseMask ? &mask : nullptr, BLEND_MASK);
        gMsg.redraw = 0;
    }
    Surface* bg = GetSlotSurface(SLOT_MSGWND_BG);
    Surface* wnd = GetSlotSurface(SLOT_MSGWND);
    if (bg && wnd) {
        // This copy overwrites the whole finished window with the background, so the name plate
        // has to be blended after it, and any text already there must be re-blended.
        BltFastSurface(wnd, 0, 0, bg, {0, 0, MSG_WND_WIDTH, MSG_WND_HEIGHT}, 0);
    }
    if (gMsg.hasName) {
        const QipEntry& plate = gMsgWnd.parts[MSGWND_PART_NAMEPLATE];
        const uint8_t* plateMask = GetMsgWndPartMask(MSGWND_PART_NAMEPLATE);
        MaskPlane mask{plateMask, int32_t(plate.width), int32_t(plate.height)};
        if (plateMask) {
            BlendSurface({int32_t(plate.width), int32_t(plate.height)}, {0, 0}, {0, 0}, SLOT_MSGWND,
                         SLOT_MSGWND, SLOT_MSGWND_PARTS + MSGWND_PART_NAMEPLATE, {0, 0}, 0, &mask,
                         BLEND_MASK);
        }
    }
    if (gMsg.shownBytes == 0) {
        gMsg.line = 0;
        gMsg.col = 0;
        ClearTextLayer();
    }
}

int32_t TextLength() {
    return int32_t(strnlen(gMsg.text, MSG_TEXT_SIZE - 1));
}

} // namespace

// Fields are cell width, cell height, bytes per line, lines and pitch; each pitch is the cell
// height plus 4 (22 + 4 = 26 for mode 0).
MsgMetrics GetMsgMetrics(int32_t sizeMode) {
    switch (sizeMode) {
    case 1:
        return {16, 32, 32, 2, 36};
    case 2:
        return {8, 16, 66, 3, 20};
    default:
        return {11, 22, 48, 3, 26};
    }
}

// For room 5 and a text of two single bytes and then two double-byte pairs: 1 + 1 + 2 = 4 bytes
// are kept, and the next pair needs 2 bytes with only 1 left, so 4 is returned.
int32_t CutMsgText(const char* text, int32_t len, int32_t room) {
    int32_t kept = 0;
    while (kept < len) {
        int32_t n = PlatCharBytes(text + kept, len - kept);
        if (n > room - kept) {
            break;
        }
        kept += n;
    }
    return kept;
}

int32_t StoreMsgText(char* field, int32_t size, const char* text) {
    int32_t len = int32_t(strnlen(text, size_t(size)));
    // The text is cut to size - 1 so the NUL fits, and the field is zeroed first so no byte of an
    // older, longer text stays after it.
    int32_t kept = CutMsgText(text, len, size - 1);
    memset(field, 0, size_t(size));
    memcpy(field, text, size_t(kept));
    return kept;
}

int32_t CountMsgBytes(const char* text, int32_t n) {
    int32_t i = 0;
    for (int32_t c = 0; c < n && text[i] != '\0'; ++c) {
        // The test for a following non-NUL byte makes a backslash or lead byte just before the NUL
        // count as one byte, so the walk never passes the terminator. For backslash, n, a, b and n
        // = 2 the result is 3.
        if (text[i + 1] != '\0' && (text[i] == '\\' || PlatCharBytes(text + i, 2) == 2)) {
            i += 2;
        } else {
            i += 1;
        }
    }
    return i;
}

int32_t CountMsgBytesByTime(const char* text, uint32_t start, int32_t duration) {
    int64_t len = int64_t(strlen(text));
    if (duration <= 0) {
        return int32_t(len);
    }
    // The unsigned subtraction stays right across a wrap of the millisecond clock, and the elapsed
    // time is capped at the duration.
    uint32_t elapsed = std::min<uint32_t>(PlatGetTime() - start, uint32_t(duration));
    // 64-bit product to avoid overflow. For 100 bytes over 2000 ms with 500 ms elapsed: 500 x 100
    // / 2000 + 1 = 26 characters. The byte length is used as the character count, and the + 1
    // shows the first character at once.
    int64_t chars = std::min<int64_t>(int64_t(elapsed) * len / duration + 1, len);
    return CountMsgBytes(text, int32_t(chars));
}

MsgStep GetMsgStep(int32_t speed, int32_t stepFrames, int32_t frames, int32_t shown) {
    switch (speed) {
    case 0:
        // Speed 0 steps once 6 frame periods have gathered, or when a single pass covers 6, or at
        // once for a message with nothing shown. It reveals one character per period of the pass,
        // at most 6; speed 1 does the same with 3.
        return {stepFrames >= 6 || frames >= 6 || shown == 0, std::min(frames, 6)};
    case 1:
        return {stepFrames >= 3 || frames >= 3 || shown == 0, std::min(frames, 3)};
    case 2:
        return {1, frames};
    case 3:
        // Speed 3 reveals the whole text in one step; an unknown speed never steps.
        return {1, -1};
    default:
        return {0, 0};
    }
}

MsgSegment NextMsgSegment(const char* chunk, int32_t len, int32_t col, int32_t lineBytes) {
    // The segment runs to the next backslash-n or the chunk's end. The walk
    // goes by character, so a trail byte 0x5C is never taken for a backslash.
    int32_t end = 0;
    int32_t hasBreak = 0;
    while (end < len) {
        if (chunk[end] == '\\' && end + 1 < len && chunk[end + 1] == 'n') {
            hasBreak = 1;
            break;
        }
        end += PlatCharBytes(chunk + end, len - end);
    }
    int32_t room = lineBytes - col;
    // With col 46 of 48, a room of 2 and a single byte followed by a double-byte pair, cut is 1:
    // the pair moves to the next line. A segment that fills the room exactly is not cut; the next
    // call then has room 0, returns segLen 0 with lineEnds, and only moves the cursor down.
    if (end > room) {
        // Cut at the last whole character that fits: a double-byte character
        // with one byte of room goes to the next line.
        int32_t cut = 0;
        while (cut < room) {
            int32_t size = PlatCharBytes(chunk + cut, end - cut);
            if (cut + size > room) {
                break;
            }
            cut += size;
        }
        return {cut, cut, 1, 0};
    }
    // A break is consumed together with its segment: next skips its two bytes and the line ends.
    return {end, end + (hasBreak ? 2 : 0), hasBreak, hasBreak ? 2 : 0};
}

int32_t AdvanceMsgReveal(int32_t frames, int32_t* stepFrames) {
    int32_t len = TextLength();
    // The previous position is clamped to the text, because an appended or cut text can leave
    // shownBytes out of range.
    int32_t prev = std::clamp(gMsg.shownBytes, 0, len);
    if (gMsg.showAll || gMsg.skip || gMsg.readSkip) {
        gMsg.showAll = 0;
        gMsg.shownBytes = len;
    } else if (gMsg.timed) {
        gMsg.shownBytes = CountMsgBytesByTime(gMsg.text, gMsg.timedStart, gMsg.timedDur);
        *stepFrames = 0;
    } else {
        MsgStep step = GetMsgStep(GetMsgSpeed(), *stepFrames, frames, gMsg.shownBytes);
        if (step.due) {
            gMsg.shownBytes =
                step.chars < 0 ? len : prev + CountMsgBytes(gMsg.text + prev, step.chars);
            *stepFrames = 0;
        }
    }
    // The step never moves the reveal backwards, which a timed count could otherwise do, and never
    // past the text. An empty text is complete on its first step.
    gMsg.shownBytes = std::clamp(gMsg.shownBytes, prev, len);
    if (gMsg.shownBytes == len) {
        gMsg.complete = 1;
        gClkWaitFrame = 0; // the click-wait icon starts from its first frame
        gTextHooks.msgCompleted();
    }
    return prev;
}

void DrawMsgText(int32_t frames, int32_t force) {
    if (gMsgWnd.fading) {
        // Only one fade runs per pass, and nothing else is drawn while it does: the dimming when
        // the fade belongs to a full-text switch, otherwise the window's own fade.
        if (gFullText.switchFade) {
            FadeFullTextBg(frames);
        } else {
            FadeMsgWnd(frames);
        }
        if (!gMsgWnd.fading) {
            gFullText.switchFade = 0;
        }
        return;
    }
    // Frames are counted before the inactive or hidden test, so the typewriter's step counter
    // keeps running while nothing is drawn.
    gMsgStepFrames += frames;
    CfgPoint pos;
    GetMsgPos(&pos);
    if ((!gMsg.active && !force) || gMsg.hidden) {
        return;
    }
    // A new message restarts the step counter and rebuilds the window, which clears the text
    // layer. A pending re-blend rebuilds too, because the rebuild wipes the window's text that the
    // re-blend below puts back.
    if (gMsg.shownBytes == 0) {
        gMsgStepFrames = 0;
        RebuildMsgWnd(pos);
    } else if (gMsgReblend) {
        RebuildMsgWnd(pos);
    }
    if (gMsg.hasName && gMsg.shownBytes == 0) {
        DrawMsgName(1);
    }

    if (!gMsg.complete) {
        int32_t prev = AdvanceMsgReveal(frames, &gMsgStepFrames);
        MsgMetrics m = GetMsgMetrics(gMsg.sizeMode);
        LayOutChunk(gMsg.text + prev, gMsg.shownBytes - prev, prev, m, &gMsg.line, &gMsg.col, 0);
    }

    Surface* text = GetSlotSurface(SLOT_MSGTEXT);
    Surface* wnd = GetSlotSurface(SLOT_MSGWND);
    // Without antialiasing, the whole text layer is copied over the window through its colour key
    // on every pass; with it, only the blended rectangles reach the window.
    if (!gAntialiasText && text && wnd) {
        BltFastSurface(wnd, 0, 0, text, {0, 0, MSG_WND_WIDTH, MSG_WND_HEIGHT}, BLTFAST_SRCCOLORKEY);
    }
    if (gMsgReblend) {
        if (gAntialiasText) {
            BlendTextRect(MSGWND_REBLEND_X, MSGWND_REBLEND_Y, MSGWND_REBLEND_W, MSGWND_REBLEND_H);
        }
        gMsgReblend = 0;
    }
    GetMsgPos(&pos);
    // BltList reads entries until one whose destination is BLT_LIST_END, hence the second entry.
    BltEntry copy[2] = {};
    copy[0] = {SLOT_FRAME,
               SLOT_MSGWND,
               {0, 0, MSG_WND_WIDTH, MSG_WND_HEIGHT},
               {pos.x, pos.y, pos.x + MSG_WND_WIDTH, pos.y + MSG_WND_HEIGHT},
               0};
    copy[1].dst = BLT_LIST_END;
    BltList(copy);
    DrawMsgWndBtns();
}

int32_t IsMsgWndSettled() {
    if (gMsgWnd.fading) {
        return 0;
    }
    if (!gMsg.active || gMsg.hidden) {
        return 1;
    }
    // A complete message with nothing revealed (an empty text) never counts as settled, so it
    // keeps being drawn.
    return gMsg.complete && gMsg.shownBytes != 0 && !gMsgReblend && !gMsg.redraw ? 1 : 0;
}

int32_t IsMsgWndSettledBesideRebuild() {
    if (gMsgWnd.fading) {
        return 0;
    }
    if (!gMsg.active || gMsg.hidden) {
        return 1;
    }
    return gMsg.complete && gMsg.shownBytes != 0 ? 1 : 0;
}

void CountMsgFrames(int32_t frames) {
    if (!gMsgWnd.fading) {
        gMsgStepFrames += frames;
    }
}

void RedrawMsgText(int32_t mode) {
    gTextHooks.msgRedrawn();
    // In full-text mode with mode 0 the page is re-rendered even when no message is active, and
    // both the re-blend and the window rebuild are requested.
    if (gFullText.on && mode == 0) {
        // The page keeps its completed messages between messages too: after
        // a load or a restore made then, the next message goes on over the
        // page rebuilt and the scene dimmed again, not over what the layers
        // held before.
        RedrawFullTextPage();
        gMsgReblend = 1;
        gMsg.redraw = 1;
    }
    if (gMsg.active) {
        gMsgReblend = 1;
        // In full-text mode an active message only asks for a rebuild here. In window mode, mode 0
        // redraws the name and the revealed text fresh, unblended; the re-blend set just above
        // blends them at the next draw.
        if (gFullText.on) {
            gMsg.redraw = 1;
        } else if (mode == 0) {
            ClearTextLayer();
            if (gMsg.hasName) {
                DrawMsgName(0);
            }
            MsgMetrics m = GetMsgMetrics(gMsg.sizeMode);
            int32_t line = 0, col = 0;
            int32_t shown = std::clamp(gMsg.shownBytes, 0, TextLength());
            LayOutChunk(gMsg.text, shown, 0, m, &line, &col, 1);
        }
    }
    // The face window and the choice panel with the message under it are
    // built from the picture behind them: rebuild them too.
    gFace.composed = 0;
    if (gSel.active) {
        gSel.panelRedraw = 1;
        gSel.msgRedraw = 1;
    }
}

void MarkMsgRead(uint16_t id) {
    MarkReadFlag(gMsg.scriptNo, id);
}

int32_t IsMsgRead(int32_t force, uint16_t id) {
    return IsReadFlagSet(gMsg.scriptNo, force, id);
}

void InvalidateMsgBackground() {
    gFace.composed = 0;
    gMsg.redraw = 1;
}

void InvalidateFace() {
    gFace.composed = 0;
}

int32_t IsMsgSkipping() {
    return gMsg.skip || gMsg.readSkip ? 1 : 0;
}

void InvalidateMsgWnd() {
    gMsg.redraw = 1;
}

void RequestMsgReblend() {
    gMsgReblend = 1;
}

void ClearMsgTextLayer() {
    ClearTextLayer();
}

int32_t IsMsgWaiting() {
    // A fade counts as waiting only when it belongs to a full-text switch; the window's own fade
    // does not hold the script.
    return gSel.active || gMsg.waiting || (gFullText.switchFade && gMsgWnd.fading) ? 1 : 0;
}

void StartMsg(const char* name, int32_t nameColour, int32_t textColour, const char* text) {
    // Resetting shownBytes to 0 makes the next draw rebuild the window and start the layout over.
    // Without a name the old name bytes stay in the field, but hasName keeps them from being
    // drawn.
    gMsg.shownBytes = 0;
    gMsg.textColour = textColour;
    if (name == nullptr) {
        gMsg.hasName = 0;
    } else {
        gMsg.hasName = 1;
        gMsg.nameColour = nameColour;
        StoreMsgText(gMsg.name, sizeof gMsg.name, name);
    }
    // A text or name longer than its field keeps the characters that fit.
    StoreMsgText(gMsg.text, sizeof gMsg.text, text);
    gMsg.complete = 0;
    gMsg.waiting = 1;
    gMsg.active = 1;
}

int32_t AppendMsgText(const char* text) {
    // The message keeps what fits its field; the rest of the text is cut.
    int32_t len = static_cast<int32_t>(strnlen(text, sizeof gMsg.text));
    int32_t have = static_cast<int32_t>(strnlen(gMsg.text, sizeof gMsg.text - 1));
    // The room is 1023 minus the bytes already held: with 1020 held, at most 3 bytes at a whole
    // character are appended. shownBytes is kept, so the reveal and the layout cursor go on from
    // where they stood.
    int32_t add = CutMsgText(text, len, static_cast<int32_t>(sizeof gMsg.text) - 1 - have);
    memcpy(gMsg.text + have, text, static_cast<size_t>(add));
    gMsg.text[have + add] = '\0';
    gMsg.complete = 0;
    gMsg.waiting = 1;
    gMsg.active = 1;
    return add;
}

int32_t DecideMsgReadSkip(uint16_t id) {
    int32_t oldReadSkip = gMsg.readSkip;
    gMsg.isRead = IsMsgRead(1, id);
    // isRead is taken with force set, but read-skip uses the unforced test, which variable 995 can
    // turn to unread. A skip stop the player made blocks read-skip until MarkMsgShown or
    // ResumeMsgAfterLoad clears it.
    gMsg.readSkip = GetAutoSkip() && IsMsgRead(0, id) == 1 && gMsg.skipStopped == 0 ? 1 : 0;
    if (GetSkipType() && gMsg.skip && IsMsgRead(1, id) == 0) {
        gMsg.skip = 0; // skipping stops at unread text
    }
    return oldReadSkip;
}

void MarkMsgShown(uint16_t id) {
    gMsg.skipStopped = 0;
    MarkMsgRead(id);
}

void SetMsgTiming(int32_t ms) {
    if (ms > 0) {
        gMsg.timed = 1;
        gMsg.timedStart = PlatGetTime();
        gMsg.timedDur = ms;
    } else {
        gMsg.timed = 0;
    }
}

void EndTimedMsg() {
    // Ends timed text only once it is fully revealed and still waited for.
    if (gMsg.timed && gMsg.complete && gMsg.waiting) {
        gMsg.active = 0;
        gMsg.waiting = 0;
        gMsg.timed = 0;
    }
}

void DismissMsg() {
    gMsg.active = 0;
    gMsg.waiting = 0;
}

int32_t IsMsgHidden() {
    return gMsg.hidden;
}

void DismissSkippedMsg() {
    if ((gMsg.skip || gMsg.readSkip) && gMsg.waiting && gMsg.complete) {
        gMsg.active = 0;
        gMsg.waiting = 0;
    }
}

void CancelMsgSkip() {
    gMsg.readSkip = 0;
    gMsg.skip = 0;
}

int32_t AdvanceMsg(int32_t clearShowAll) {
    if (!gMsg.complete) {
        // Timed text is not sped up by a click: it keeps following its clock and the click only
        // returns 0.
        if (!gMsg.timed) {
            gMsg.showAll = 1;
        }
        return 0;
    }
    gMsg.active = 0;
    gMsg.waiting = 0;
    StopAllVoices();
    if (clearShowAll) {
        gMsg.showAll = 0;
    }
    return 1;
}

void StartSkipping() {
    gMsg.skip = 1;
    StopAllVoices();
}

void StopSkipping() {
    gMsg.skip = 0;
    // skipStopped keeps DecideMsgReadSkip from turning read-skip on again until the next message
    // is shown.
    gMsg.skipStopped = 1;
}

void SetMsgHidden(int32_t hidden) {
    gMsg.hidden = hidden ? 1 : 0;
}

void ToggleMsgHidden() {
    gMsg.hidden = gMsg.hidden ? 0 : 1;
}

void SetMsgScriptNo(int32_t number) {
    gMsg.scriptNo = number;
}

void SetMsgSizeMode(int32_t mode) {
    gMsg.sizeMode = mode;
}

void ResumeMsgAfterLoad() {
    gMsg.skipStopped = 0;
    CancelMsgSkip();
    gMsg.hidden = 0;
    gMsg.isRead = 1;
    // The visibility is settled in order: hidden with neither a message nor a choice list, shown
    // for a choice list over a backlog, and an active message always shows the window with any
    // fade cut short.
    if (!gMsg.active && !gSel.active) {
        gMsgWnd.visible = 0;
    } else if (gSel.active && gBlog.count > 0) {
        gMsgWnd.visible = 1;
    }
    if (gMsg.active) {
        gMsgWnd.visible = 1;
        gMsgWnd.fading = 0;
    }
}
