#include "gfx/display.h"

#include "base/consts.h"
#include "gfx/cpu.h"
#include "gfx/loaders.h"
#include "gfx/gfx_blocks.h"
#include "platform/plat_display.h"
#include "platform/plat_window.h"

DisplayState gDisplay;
const DisplayState& view::gDisplay = ::gDisplay;

namespace {

// Both set-ups: the platform display, the back buffer, the pixel format, the
// kernel flags, then the slots.
int SetUpDisplay(int32_t windowed, int32_t width, int32_t height, int32_t bpp, int32_t reload) {
    ReleaseDisplay();
    gDisplay = DisplayState{};
    PlatPixelFormat pf{};
    if (!PlatOpenDisplay(width, height, bpp, &pf)) {
        return 0;
    }
    gDisplay.screenOpen = 1;
    gDisplay.format = {pf.bitsPerPixel, pf.redMask, pf.greenMask, pf.blueMask};
    gDisplay.back = CreateSurface(width, height, gDisplay.format);
    MarkBackBufferWritten();
    if (!gDisplay.back) {
        PlatCloseDisplay();
        gDisplay.screenOpen = 0;
        return 0;
    }
    gDisplay.width = width;
    gDisplay.height = height;
    gDisplay.bpp = pf.bitsPerPixel;
    gDisplay.windowed = windowed ? 1 : 0;
    gDisplay.flipping = 0;
    gDisplay.ready = 1;
    if (gDisplay.bpp == 16) {
        ReadPixelFormat16(gDisplay.back, &gDisplay.pixelFormat);
    } else {
        ReadPixelFormat32(gDisplay.back, &gDisplay.pixelFormat);
    }
    uint32_t simd = GetSimdFlags();
    gDisplay.mmx = simd & SIMD_MMX;
    gDisplay.sse = (simd & SIMD_SSE) ? 1 : 0;
    if (gDisplay.mmx) {
        SetMmxChannelMasks();
    }
    if (!reload) {
        ClearSlotTables();
        return 1;
    }
    return RecreateSlots();
}

} // namespace

int InitWindowedDisplay(WndHandle /*window*/, int32_t reload) {
    // The window's client area is always the 800 x 600 game screen.
    int desktopWidth = 0, desktopHeight = 0, depth = 0;
    PlatGetDesktop(&desktopWidth, &desktopHeight, &depth);
    return SetUpDisplay(1, SCREEN_WIDTH, SCREEN_HEIGHT, depth, reload);
}

int InitFullscreenDisplay(WndHandle /*window*/, int32_t width, int32_t height, int32_t bpp,
                          int32_t /*wantFlip*/, int32_t reload) {
    return SetUpDisplay(0, width, height, bpp, reload);
}

void ReleaseDisplay() {
    for (int32_t i = 0; i < SLOT_COUNT; ++i) {
        if (gDisplay.slot[i] != gDisplay.back) { // the frame slot may be the back buffer
            DestroySurface(gDisplay.slot[i]);
        }
        gDisplay.slot[i] = nullptr;
    }
    DestroySurface(gDisplay.back);
    gDisplay.back = nullptr;
    if (gDisplay.screenOpen) {
        PlatCloseDisplay();
    }
    gDisplay.screenOpen = 0;
}

int RestoreSurfaces() {
    if (!gDisplay.ready) {
        return 1;
    }
    if (gDisplay.back && gDisplay.back->lost) {
        gDisplay.back->lost = 0;
        FillSurfaceRect(gDisplay.back, nullptr, COLOR_BLACK);
        MarkBackBufferWritten();
    }
    // A failed reload does not stop the others: every lost slot is restored
    // and filled black, and the failure is reported at the end.
    int result = 1;
    for (int32_t i = 0; i < SLOT_COUNT; ++i) {
        Surface* s = gDisplay.slot[i];
        if (!s || !s->lost) {
            continue;
        }
        s->lost = 0;
        FillSurfaceRect(s, nullptr, COLOR_BLACK);
        NoteSlotWrittenWhole(i);
        MarkBackBufferWritten(); // the frame is drawn whole again

        const SlotSource& src = gSlotSource[i];
        if (src.file[0] == 0) {
            continue;
        }
        int ok = src.kind == SLOT_SOURCE_COMPOSITE
                     ? LoadQipComposite(i, src.partMask, src.archive, src.file)
                     : LoadQipToSurface(i, src.image, src.archive, src.file);
        if (!ok) {
            result = 0;
        }
    }
    return result;
}

int PresentFrame(WndHandle /*window*/) {
    if (!gDisplay.ready || !gDisplay.screenOpen || !gDisplay.back || gDisplay.back->lost) {
        return 0;
    }
    // A back buffer nobody wrote since the last present is the picture on
    // screen: the display need not compare or upload it again. Otherwise
    // only the rows written since (every write to the back buffer notes
    // them, see NoteSlotWrite) can differ from it.
    const uint8_t* pixels = gDisplay.back->pixels;
    int32_t pitch = gDisplay.back->pitch;
    int32_t top = 0, bottom = 0;
    GetBackRowsWritten(&top, &bottom);
    int ok = IsBackBufferPresented() ? PlatPresentUnchanged(pixels, pitch)
                                     : PlatPresentRows(pixels, pitch, top, bottom);
    if (ok) {
        NoteBackBufferPresented();
    }
    return ok;
}

void ClearAndPresent(WndHandle window) {
    if (!gDisplay.ready || !gDisplay.back) {
        return;
    }
    FillSlot(SLOT_BACK, COLOR_BLACK);
    PresentFrame(window);
}
