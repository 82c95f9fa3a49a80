#include "gfx/display.h"

// Placeholders until the display is built: there is nothing to draw on yet.
int InitWindowedDisplay(WndHandle /*window*/, int32_t /*reload*/) {
    return 1;
}

int InitFullscreenDisplay(int32_t /*bitsPerPixel*/, int32_t /*width*/, int32_t /*height*/,
                          int32_t /*flipChain*/, int32_t /*reload*/) {
    return 1;
}

void ReleaseDisplay() {}

int PresentFrame(WndHandle /*window*/) {
    return 1;
}

void RestoreSurfaces() {}
