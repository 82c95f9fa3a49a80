#include "scene/overlay.h"

SpriteOverlay gSpriteOverlays[3];
SmallScreenState gSmallScreen;

void UpdateViewPan() {
    gSmallScreen.moving = 0;
    gSmallScreen.scrolling = 0;
}

void DrawOverlayPic(uint32_t /*now*/) {}
