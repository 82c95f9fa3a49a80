// The display: the window's picture and the surface slots behind it.
//
// Not built yet. The functions below are placeholders that succeed without a
// picture, so start-up, the frame loop and shut-down run; the display task
// replaces them.
#pragma once

#include <cstdint>

#include "shell/wnd_handle.h"

int InitWindowedDisplay(WndHandle window, int32_t reload);
int InitFullscreenDisplay(int32_t bitsPerPixel, int32_t width, int32_t height, int32_t flipChain,
                          int32_t reload);
void ReleaseDisplay();
// Shows the frame image in the window; 1 on success.
int PresentFrame(WndHandle window);
void RestoreSurfaces();
