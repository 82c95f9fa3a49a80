#include "scene/overlay.h"

#include <cstdio>
#include <cstdlib>

#include "base/not_built.h"

SpriteOverlay gSpriteOverlays[SPRITE_OVERLAY_COUNT];
SmallScreenState gSmallScreen;
OverlayPic gOverlayPic;

// Not built yet: no picture is loaded; the name and place are kept.
int LoadOverlayPic(const char* name, int32_t x, int32_t y) {
    NOT_BUILT_YET();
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

// Not built yet: nothing moves, so both end at once.
void UpdateViewPan() {
    NOT_BUILT_YET();
    gSmallScreen.moving = 0;
    gSmallScreen.scrolling = 0;
}

// Not built yet: there is no picture to draw.
void DrawOverlayPic(uint32_t /*now*/) {
    NOT_BUILT_YET();
}
