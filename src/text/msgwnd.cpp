/*
 * Loads a message-window style sheet and draws the window with it, from a masked fade of the base
 * and button images onto the frame image through the button states to the animated click-wait
 * icon. LoadMsgWnd puts each style image into its slot and fills the part entries, the per-image
 * masks and the hit mask. GetMsgWndPartMask hands a mask to a blend only when the mask's size
 * matches its image, so a missing or mismatched part is skipped rather than drawn. The button
 * images come from PickButtonImage, which reads the message, skip, transition, backlog and hook
 * state on every call. All shared state lives in gMsgWnd and the file-level mask entries, and
 * LoadMsgWnd or InitMsgWnd must run before any draw or hit test.
 */
#include "text/msgwnd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/alloc.h"
#include "base/consts.h"
#include "gfx/blend.h"
#include "gfx/loaders.h"
#include "gfx/slots.h"
#include "scene/trans.h"
#include "base/cfg.h"
#include "sound/sndmgr.h"
#include "text/blog.h"
#include "text/fulltext.h"
#include "text/hooks.h"
#include "text/msg.h"
#include "text/sel.h"
#include "text/text_blocks.h"

MsgWnd gMsgWnd;
// Both names refer to the same object, so readers of the view see every write made here at once.
const MsgWnd& view::gMsgWnd = ::gMsgWnd;
int32_t gClkWaitFrame;
const int32_t& view::gClkWaitFrame = ::gClkWaitFrame;

namespace {

// The full-text click-wait position is x = 38 + 13 * column and y = 6 + 30 * pageLines; for
// example column 10 on a 3-line page puts it at (168, 96).
constexpr int32_t kFullTextClkX = 38;
constexpr int32_t kFullTextClkColumn = 13;
constexpr int32_t kFullTextClkY = 6;
constexpr int32_t kFullTextClkLine = 30;
// The quick-save light stays on only while a sound effect still plays on this channel.
constexpr int32_t kQuickSaveSeChannel = 5;

// The size of each style mask as its file gave it (a mask is used only where
// it matches its image), and of the hit mask.
QipEntry gMaskEntries[MSGWND_PART_COUNT];
QipEntry gHitMaskEntry;

// The click-wait icon's mask.
struct ClkWaitMask {
    uint8_t* mask;
    QipEntry entry;
};
ClkWaitMask gClkWaitMask;

void StyleFile(char* out, size_t size, const char* pattern, int32_t n) {
    // snprintf truncates a name that does not fit and always terminates it.
    snprintf(out, size, pattern, static_cast<int>(n));
}

// The count is capped at MSGWND_PART_COUNT so that loops over parts, masks and slots stay inside
// the arrays; an archive reporting 130 images gives 101. Callers treat 0 as a failed sheet.
int32_t StyleImageCount(int32_t n) {
    char file[64];
    StyleFile(file, sizeof file, "WinBase%d.qip", n);
    int32_t count = GetQipImageCount(CHIP_ARCHIVE, file);
    return count < MSGWND_PART_COUNT ? count : MSGWND_PART_COUNT;
}

// Resetting the entries as well as the pointers makes GetMsgWndPartMask return null for every
// freed index. The slots are not freed here.
void FreeStyleMasks(int32_t count) {
    for (int32_t k = 0; k < count && k < MSGWND_PART_COUNT; ++k) {
        free(gMsgWnd.masks[k]);
        gMsgWnd.masks[k] = nullptr;
        gMaskEntries[k] = {};
    }
    free(gMsgWnd.hitMask);
    gMsgWnd.hitMask = nullptr;
    gHitMaskEntry = {};
}

// Blends style image k over the frame image at the window position plus the
// image's own place, through mask (its size).
void BlendPartOnFrame(int32_t k, const uint8_t* mask, const CfgPoint& pos) {
    // Without a mask nothing is drawn, so callers can pass GetMsgWndPartMask's result unchecked.
    const QipEntry& p = gMsgWnd.parts[k];
    if (!mask) {
        return;
    }
    MaskPlane plane{mask, int32_t(p.width), int32_t(p.height)};
    BlendPos at{pos.x + int32_t(p.x), pos.y + int32_t(p.y)};
    BlendSurface({int32_t(p.width), int32_t(p.height)}, at, {0, 0}, SLOT_FRAME, SLOT_FRAME,
                 SLOT_MSGWND_PARTS + k, at, 0, &plane, BLEND_MASK);
}

int32_t IsYesnoOpen() {
    return gTextHooks.isYesnoOpen();
}

int32_t IsSysmenuOpen() {
    return gTextHooks.isSysmenuOpen();
}

// The image of button b; with putOut a quick-save light whose sound ended
// is put out.
int32_t PickButtonImage(int32_t b, int32_t putOut) {
    // Each default image index is a group base plus b - 1, so hovered skip (b 3) is 15 + 2 = 17
    // and disabled skip is 1 + 2 = 3. Within each case, later assignments override earlier ones,
    // so the order of the checks decides which state wins.
    int32_t skipping = gMsg.skip || gMsg.readSkip;
    int32_t busy = IsYesnoOpen() || view::gTrans.active || IsSysmenuOpen();
    int32_t img =
        gMsgWnd.hoveredBtn == b ? MSGWND_PART_HOVERED + b - 1 : MSGWND_PART_NORMAL + b - 1;
    int32_t disabled = MSGWND_PART_DISABLED + b - 1;
    switch (b) {
    case MSGWND_BTN_QSAVE:
        if (busy || gMsg.timed || skipping) {
            img = disabled;
        }
        if (gTextHooks.isSaveLocked()) {
            img = disabled;
        }
        // Lit while the quick save's confirmation sound plays; the flag
        // goes when the sound has ended.
        if (gTextHooks.isQuickSaveLit()) {
            // A playing confirmation sound lights the button even when it is locked or busy. Once
            // the sound stops, a draw call puts the flag out, while a query call leaves it set.
            if (IsSndPlaying(view::gSndMgr, kQuickSaveSeChannel, SND_SE)) {
                img = MSGWND_PART_LIT_QSAVE;
            } else if (putOut) {
                gTextHooks.putOutQuickSave();
            }
        }
        break;
    case MSGWND_BTN_QLOAD:
        if (busy || gMsg.timed || skipping) {
            img = disabled;
        }
        if (gTextHooks.isSaveLocked() || !gTextHooks.hasQuickSave()) {
            img = disabled;
        }
        break;
    case MSGWND_BTN_SKIP:
        if (GetSkipType() && !gMsg.isRead) {
            img = disabled;
        }
        if (busy) {
            img = disabled;
        }
        if (skipping) {
            // Skipping lights the button over the disabled image, but an active choice list still
            // disables it below.
            img = MSGWND_PART_LIT_SKIP;
        }
        if (gSel.active) {
            img = disabled;
        }
        break;
    case MSGWND_BTN_AUTO:
        if (skipping) {
            img = disabled;
        }
        if (view::gTrans.active) {
            img = disabled;
        }
        if (gTextHooks.isAutoOn()) {
            // The auto light overrides the skip and transition checks, but an open yes/no dialog
            // or system menu still disables it.
            img = MSGWND_PART_LIT_AUTO;
        }
        if (IsYesnoOpen() || IsSysmenuOpen()) {
            img = disabled;
        }
        break;
    case MSGWND_BTN_BLOG:
        if (gBlog.count == 0 || skipping) {
            img = disabled;
        }
        if (busy || gMsg.timed) {
            img = disabled;
        }
        break;
    case MSGWND_BTN_VOICE:
        if (!CanReplayVoice() || skipping) {
            img = disabled;
        }
        if (busy) {
            img = disabled;
        }
        break;
    case MSGWND_BTN_HIDE:
        if (skipping) {
            img = disabled;
        }
        if (busy || gMsg.timed) {
            img = disabled;
        }
        break;
    }
    return img;
}

} // namespace

int LoadMsgWnd(int32_t n) {
    // Nothing is done when style n is already current and both its base mask and hit mask are
    // present.
    if (gMsg.wndStyle == n && gMsgWnd.masks[MSGWND_PART_BASE] && gMsgWnd.hitMask) {
        return 1;
    }
    // The freeing below uses the count of the current style, not the new one. If that sheet
    // reports no images, 0 is returned before anything is freed or switched.
    int32_t count = StyleImageCount(gMsg.wndStyle);
    if (count == 0) {
        return 0;
    }
    for (int32_t k = 0; k < count; ++k) {
        FreeSlot(SLOT_MSGWND_PARTS + k);
    }
    FreeStyleMasks(count);

    // The style number is set before the new sheet loads, so a FreeMsgWnd after a partial load
    // frees with the new sheet's count.
    gMsg.wndStyle = n;
    count = StyleImageCount(n);
    if (count == 0) {
        return 0;
    }
    char images[64], masks[64], hit[64];
    StyleFile(images, sizeof images, "WinBase%d.qip", n);
    StyleFile(masks, sizeof masks, "WinBase%d.msk", n);
    StyleFile(hit, sizeof hit, "Winip%d.msk", n);
    // File image k, counting from 1, goes to slot SLOT_MSGWND_PARTS + k - 1 and entry parts[k -
    // 1].
    for (int32_t k = 1; k <= count; ++k) {
        uint32_t bpp = 0;
        if (!LoadQipToSurfaceEx(SLOT_MSGWND_PARTS + k - 1, uint32_t(k), &gMsgWnd.parts[k - 1], &bpp,
                                CHIP_ARCHIVE, images)) {
            return 0;
        }
    }
    // Every mask is read at its image's size: one of another size fails.
    for (int32_t k = 1; k <= count; ++k) {
        const QipEntry& image = gMsgWnd.parts[k - 1];
        if (!LoadPictureMask(uint32_t(k), masks, CHIP_ARCHIVE, image.width, image.height,
                             &gMsgWnd.masks[k - 1], &gMaskEntries[k - 1])) {
            return 0;
        }
    }
    // The hit mask is read at the base image's size, so hit testing can index it with
    // window-relative coordinates.
    const QipEntry& base = gMsgWnd.parts[MSGWND_PART_BASE];
    if (!LoadPictureMask(1, hit, CHIP_ARCHIVE, base.width, base.height, &gMsgWnd.hitMask,
                         &gHitMaskEntry)) {
        FreeMsgWnd();
        return 0;
    }
    // Requests a redraw so that the new style appears on the next frame.
    gMsg.redraw = 1;
    return 1;
}

const uint8_t* GetMsgWndPartMask(int32_t k) {
    if (k < 0 || k >= MSGWND_PART_COUNT) {
        return nullptr;
    }
    const QipEntry& m = gMaskEntries[k];
    const QipEntry& p = gMsgWnd.parts[k];
    // A mask whose loaded size differs from its image's entry is treated as absent, so a blend
    // never reads it with the wrong stride.
    if (!gMsgWnd.masks[k] || m.width != p.width || m.height != p.height) {
        return nullptr;
    }
    return gMsgWnd.masks[k];
}

int FreeMsgWnd() {
    // When the current sheet reports no images, the masks are left in place and 0 is returned.
    int32_t count = StyleImageCount(gMsg.wndStyle);
    if (count == 0) {
        return 0;
    }
    FreeStyleMasks(count);
    return 1;
}

void ShowMsgWnd() {
    // A fade starts only when the window changes from hidden to shown with no skip mode or effect
    // skip; otherwise it appears at once. fadeStep starts at 1 to match FadeMsgWnd's first factor
    // of 0.1.
    if (!gMsg.readSkip && !gMsg.skip && !gMsgWnd.visible && !GetEffectSkip()) {
        gMsgWnd.fading = 1;
        gMsgWnd.fadeDir = 1;
        gMsgWnd.fadeStep = 1;
    }
    gMsgWnd.visible = 1;
}

void HideMsgWnd() {
    if (!gMsg.readSkip && !gMsg.skip && gMsgWnd.visible && !GetEffectSkip()) {
        gMsgWnd.fading = 1;
        gMsgWnd.fadeDir = 0;
        gMsgWnd.fadeStep = 1;
    } else {
        // When no fade-out runs, the full-text switch fade is cleared too.
        gFullText.switchFade = 0;
    }
    gMsgWnd.visible = 0;
}

int FadeMsgWnd(int32_t frames) {
    if (!gMsgWnd.fading) {
        return 1;
    }
    // The mask factor is fadeStep / 10 rising or 1 - fadeStep / 10 falling; fading out at step 3
    // gives 0.7, turning a mask byte of 200 into 140.
    double f = gMsgWnd.fadeDir ? gMsgWnd.fadeStep * 0.1 : 1.0 - gMsgWnd.fadeStep * 0.1;
    f = f > 1.0 ? 1.0 : (f < 0.0 ? 0.0 : f);
    CfgPoint pos;
    GetMsgPos(&pos);
    // The base and the disabled buttons, each through its mask scaled by f.
    const int32_t parts[] = {MSGWND_PART_BASE, 1, 2, 3, 4, 5, 6, 7};
    std::vector<uint8_t> scaled;
    for (int32_t k : parts) {
        const uint8_t* mask = GetMsgWndPartMask(k);
        if (!mask) {
            continue;
        }
        size_t n = size_t(gMsgWnd.parts[k].width) * gMsgWnd.parts[k].height;
        try {
            // The buffer is reused across parts; an allocation failure ends the step with 0,
            // leaving fadeStep unchanged.
            scaled.resize(n);
        } catch (...) {
            return 0;
        }
        for (size_t i = 0; i < n; ++i) {
            scaled[i] = uint8_t(mask[i] * f);
        }
        BlendPartOnFrame(k, scaled.data(), pos);
    }
    gMsgWnd.fadeStep += frames;
    // With frames 2 from step 1, the steps run 1, 3, 5, 7, 9, and the fifth call reaches 11 and
    // ends the fade.
    if (gMsgWnd.fadeStep > 10) {
        gMsgWnd.fading = 0;
    }
    return 1;
}

void DrawMsgWndBtns() {
    CfgPoint pos;
    GetMsgPos(&pos);
    for (int32_t b = 1; b <= MSGWND_BTN_COUNT; ++b) {
        // putOut is 1 here, so the draw is what turns off a quick-save light whose sound has
        // ended.
        int32_t k = PickButtonImage(b, 1);
        BlendPartOnFrame(k, GetMsgWndPartMask(k), pos);
    }
}

void GetMsgWndBtnImages(int32_t images[MSGWND_BTN_COUNT]) {
    for (int32_t b = 1; b <= MSGWND_BTN_COUNT; ++b) {
        images[b - 1] = PickButtonImage(b, 0);
    }
}

int32_t HitTestMsgWndBtn(int32_t x, int32_t y) {
    CfgPoint pos;
    GetMsgPos(&pos);
    int64_t w = gMsgWnd.parts[MSGWND_PART_BASE].width;
    int64_t h = gMsgWnd.parts[MSGWND_PART_BASE].height;
    // The differences are taken in 64 bits, so extreme coordinates cannot overflow. With the
    // window at (12, 290), the point (100, 300) gives dx 88 and dy 10, read at byte 10 * width +
    // 88.
    int64_t dx = int64_t(x) - pos.x, dy = int64_t(y) - pos.y;
    if (dx < 0 || dy < 0 || dx >= w || dy >= h) {
        return -1;
    }
    // A hit mask smaller than the base image has no button outside itself.
    if (!gMsgWnd.hitMask || dx >= gHitMaskEntry.width || dy >= gHitMaskEntry.height) {
        return 0;
    }
    return gMsgWnd.hitMask[dy * gHitMaskEntry.width + dx];
}

void AdvanceClickWaitFrame(int32_t frameCount) {
    // With 6 frames, frame 5 wraps to 0; with frameCount 1 or less, the frame always stays 0.
    gClkWaitFrame = gClkWaitFrame + 1 < frameCount ? gClkWaitFrame + 1 : 0;
}

void DrawClkWait() {
    if (gMsg.skip || gMsg.readSkip || gMsg.timed || !gMsg.active || !gMsg.complete || gMsg.hidden ||
        !gClkWaitMask.mask) {
        return;
    }
    BlendPos at;
    if (gFullText.on) {
        // Just after the last character of the page's last row.
        at = {kFullTextClkX + kFullTextClkColumn * gMsg.col,
              kFullTextClkY + kFullTextClkLine * gFullText.pageLines};
    } else {
        CfgPoint pos;
        GetMsgPos(&pos);
        at = {pos.x + CLKWAIT_X, pos.y + CLKWAIT_Y};
    }
    // The icon sheet holds the frames side by side, so frame 3 is read from source x 60.
    int32_t frame = gClkWaitFrame < 0 ? 0 : gClkWaitFrame;
    MaskPlane plane{gClkWaitMask.mask, int32_t(gClkWaitMask.entry.width),
                    int32_t(gClkWaitMask.entry.height)};
    BlendSurface({CLKWAIT_SIZE, CLKWAIT_SIZE}, at, {CLKWAIT_SIZE * frame, 0}, SLOT_FRAME,
                 SLOT_FRAME, SLOT_CLKWAIT, at, 0, &plane, BLEND_MASK);
}

int32_t GetClkWaitRect(SlotRect* rect) {
    if (gMsg.skip || gMsg.readSkip || gMsg.timed || !gMsg.active || !gMsg.complete || gMsg.hidden ||
        !gClkWaitMask.mask || gFullText.on) {
        return 0;
    }
    CfgPoint pos;
    GetMsgPos(&pos);
    *rect = {pos.x + CLKWAIT_X, pos.y + CLKWAIT_Y, pos.x + CLKWAIT_X + CLKWAIT_SIZE,
             pos.y + CLKWAIT_Y + CLKWAIT_SIZE};
    return 1;
}

void SetMsgWndHover(int32_t button) {
    gMsgWnd.hoveredBtn = button;
}

void StopSkip() {
    gMsg.skip = 0;
}

int AllocMsgTextAlpha() {
    FreeMsgTextAlpha();
    // Rows of the alpha buffer start 8-byte aligned as the blend reads them.
    size_t size = size_t(MSG_WND_WIDTH) * MSG_WND_HEIGHT;
    // Zeroing the new buffer leaves no text coverage until text is drawn into it.
    gMsgWnd.textAlpha = AllocAligned8(size);
    if (!gMsgWnd.textAlpha) {
        return 0;
    }
    memset(gMsgWnd.textAlpha, 0, size);
    return 1;
}

void FreeMsgTextAlpha() {
    free(gMsgWnd.textAlpha);
    gMsgWnd.textAlpha = nullptr;
}

int LoadClkWaitMask() {
    // Freeing first lets a reload replace an earlier mask without leaking it.
    FreeClkWaitMask();
    return LoadSlotMask(SLOT_CLKWAIT, 1, "clkwait.msk", CHIP_ARCHIVE, &gClkWaitMask.mask,
                        &gClkWaitMask.entry);
}

void FreeClkWaitMask() {
    free(gClkWaitMask.mask);
    gClkWaitMask = {};
}

int InitMsgWnd() {
    // The record starts zeroed, so every mask and buffer pointer is null before the first load.
    gMsgWnd = {};
    if (!LoadMsgWnd(0)) {
        FreeMsgWnd();
        return 0;
    }
    return 1;
}
