/*
 * Both functions have empty bodies: they draw nothing and ignore their parameters.
 */
#include "scene/redraw.h"

void RedrawGameScreen(int32_t /*forThumbnail*/, int32_t /*withText*/) {}

void DrawMenuBg() {}
