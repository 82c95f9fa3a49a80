// The display device: the window's picture, the back buffer and every
// surface slot, the pixel format and the processor's kernel flags.
//
// Every surface is memory the engine owns in the display's pixel format; the
// platform layer shows the back buffer (PlatPresentFrame). A set-up with
// reload (after a display-mode switch) re-creates every used slot and reloads
// the ones with a recorded source.
#pragma once

#include <cstdint>

#include "gfx/pixfmt.h"
#include "gfx/slots.h"
#include "gfx/surface.h"
#include "base/wnd_handle.h"

// Black: as a COLORREF, and the pixel value of black at every depth.
constexpr uint32_t COLOR_BLACK = 0;

struct DisplayState {
    uint32_t mmx;        // the packed (SSE2) conversion and blend kernels are used
    uint32_t sse;        // the bilinear filter rounds instead of truncating
    uint32_t hwBlt;      // always 0: every blit is done by the processor
    uint32_t flipping;   // always 0: presenting is one upload of the back buffer
    uint32_t windowed;   // 1 for the windowed set-up, 0 for full screen
    uint32_t ready;      // 1 once a set-up has completed
    uint32_t screenOpen; // the platform display is open
    PixelFormatInfo pixelFormat;
    SurfaceFormat format; // what every surface of the display is made with
    Surface* back;        // the back buffer (SLOT_BACK)
    Surface* slot[SLOT_COUNT];
    int32_t bpp;           // 16, 24 or 32
    int32_t width, height; // size of the back buffer
};
// Read-only view of gDisplay (gfx/gfx_blocks.h); written only by gfx/.
namespace view {
extern const DisplayState& gDisplay;
} // namespace view

// The windowed display: an 800 x 600 back buffer at the desktop's depth.
// With reload, every used slot is re-created and reloaded (RecreateSlots),
// whose result is then the result; without, the slot tables are cleared.
// 1 or 0.
int InitWindowedDisplay(WndHandle window, int32_t reload);
// The full-screen display of width x height at bpp (16, 24 or 32); wantFlip
// is accepted for its callers but a flip chain is never made. 1 or 0.
int InitFullscreenDisplay(WndHandle window, int32_t width, int32_t height, int32_t bpp,
                          int32_t wantFlip, int32_t reload);
// Releases every slot surface, the back buffer and the platform display; the
// slot tables stay, so a set-up with reload can rebuild them.
void ReleaseDisplay();
// Brings back lost surfaces: the back buffer and every lost slot come back
// black, and slots with a recorded source are reloaded. Every lost slot is
// restored even when a reload fails; the result is then 0.
int RestoreSurfaces();
// Shows the back buffer. 1 on success, 0 when there is nothing to show. A
// back buffer not written since the last present goes to the display as
// unchanged (PlatPresentUnchanged).
int PresentFrame(WndHandle window);
// Fills the back buffer black and shows it; nothing before a set-up.
void ClearAndPresent(WndHandle window);
