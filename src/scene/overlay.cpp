#include "scene/overlay.h"

#include <cstdio>
#include <cstdlib>

SpriteOverlay gSpriteOverlays[SPRITE_OVERLAY_COUNT];
SmallScreenState gSmallScreen;
OverlayPic gOverlayPic;

int LoadOverlayPic(const char* name, int32_t x, int32_t y) {
    snprintf(gOverlayPic.name, sizeof gOverlayPic.name, "%s", name);
    gOverlayPic.x = x;
    gOverlayPic.y = y;
    return 1;
}

void FreeOverlayPicMask() {
    free(gOverlayPic.maskRaw);
    gOverlayPic.maskRaw = nullptr;
    gOverlayPic.mask = nullptr;
}

void UpdateViewPan() {
    gSmallScreen.moving = 0;
    gSmallScreen.scrolling = 0;
}

void DrawOverlayPic(uint32_t /*now*/) {}
