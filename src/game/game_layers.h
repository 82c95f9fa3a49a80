// The layers of the game screen, drawn over the scene in one order for the
// frame update and for a redraw outside it: the movie over the scene, the
// weather, the effect animations, the screen effect, the HUD and TV frame,
// then the choices, the message, the face window and the click-wait icon.
// A new visual thing of the game screen is drawn here, and what it shows is
// added to the quiet frame's key (game/frame_quiet.cpp).
#pragma once

#include <cstdint>

#include "gfx/surface.h"

// What SLOT_FRAME holds before the layers are drawn over it.
enum LayerScene : int32_t {
    LAYER_SCENE_AS_DRAWN = 0, // already drawn (a full-screen movie, a transition's step)
    LAYER_SCENE_SHOWN,        // the shown scene copied in, unless a transition drew the frame
    LAYER_SCENE_COMPOSED,     // the scene composed again, swapped, then copied in
};

// How the message layer (choices, message, face window, click-wait icon) is
// drawn.
enum LayerText : int32_t {
    LAYER_TEXT_NONE = 0, // not drawn
    // The frame's: advanced by the frame steps, the icon's background kept
    // for an icon turn; while the game is busy (a transition, move, zoom,
    // held shake or wait) only what fades or is kept over the scene.
    LAYER_TEXT_STEPPED,
    // A redraw's: everything drawn where it stands, the message window
    // re-blended, nothing while a transition runs.
    LAYER_TEXT_AS_IS,
};

// How DrawGameLayers draws. The defaults draw the layers as they stand,
// advancing nothing, without the message layer.
struct GameLayerOptions {
    LayerScene scene = LAYER_SCENE_AS_DRAWN;
    int32_t forThumbnail = 0; // LAYER_SCENE_COMPOSED: the background as a save thumbnail shows it
    int32_t steps = 0;        // frame steps the layers advance (0: drawn where they stand)
    int32_t rawSteps = 0;     // the steps without upper limit, for the fades drawn while busy
    int32_t blendMovie = 0;   // a movie playing over the scene is stepped and blended
    // Where an effect animation overlaps the message window, the choice
    // panel or the face window, or the scene changed under them, they are
    // marked to be rendered again.
    int32_t routeEffectHits = 0;
    int32_t sceneChanged = 0; // the scene was recomposed under the message window
    int32_t stepBusy = 0;     // a transition, move or zoom ran at the frame's start
    LayerText text = LAYER_TEXT_NONE;
};

// Draws the game screen's layers into SLOT_FRAME as opts says.
void DrawGameLayers(const GameLayerOptions& opts);

// 1 while a wait instruction or a wait for a sound effect holds the script:
// the frame draws the scene and, over it, only what fades or is kept.
int32_t IsGameWaiting();
// 1 when a frame drawn while the game waits draws the message window again
// over the scene: the script keeps the window, it is visible and the
// backlog holds a message (the window is re-blended and drawn each frame).
int32_t KeepsMsgWndWhileWaiting();
// 1 when screen rectangle r meets what the message layer builds from the
// scene behind it (the message window, the face window, the choice panel, a
// full-text page), so that a change of the scene there has them rebuilt.
int32_t IsUnderTextLayers(const SlotRect& r);
