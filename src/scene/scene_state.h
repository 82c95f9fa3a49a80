// The scene's state as a whole: what game set-up, the return to the title, a
// load and the game's end do to the layers, their animations, the
// transition, the effects, the weather, the overlays and the movie. The game
// calls these; nothing else clears the scene's blocks or frees their
// pictures field by field.
#pragma once

#include <cstdint>

// What a scene teardown frees. Every kind frees the masks of the layers, the
// sprite overlays, the small screen and the overlay picture, and the clip bit
// mask of the weather.
enum SceneTeardown : int32_t {
    // The return to the title: also the movie, the part animations and the
    // cut-in picture; the rule image and the zoomed sprite pictures stay.
    SCENE_TEARDOWN_TITLE = 0,
    // Before a load replaces every scene block: also the movie, the part
    // animations, the zoom masks, the rule image, and the cut-in picture when
    // the overlay picture is shown.
    SCENE_TEARDOWN_LOAD = 1,
    // The game's end: also the zoom masks and the rule image.
    SCENE_TEARDOWN_EXIT = 2,
};
// Frees what the scene holds, as the kind says (pointers zeroed, slots freed).
void ReleaseScenePictures(SceneTeardown kind);

// Game set-up: the layers (zoom 1.0) with their animations and the scene
// state (ResetLayers), the transition, the shake and the flash, the weather,
// the rule image, the small screen, the overlay picture and the sprite
// overlays start cleared.
void InitSceneState();
// The return to the title: the teardown above, then the shake stops, the
// layer moves are dropped, the layers, animations, small screen and sprite
// overlays lose their pictures' names, and the weather, the flash and the
// overlay picture are cleared. The layers stay as they stand until
// StartEmptyScene.
void ResetSceneState();
// After the title's script is loaded: every layer and the small screen are
// hidden, the sprites blend normally again, the sprite zoom centre, the
// background zoom target and the zoom anchor are back at their start, and
// the empty scene is composed and shown through a transition of transKind
// over transMs.
void StartEmptyScene(int32_t transKind, uint32_t transMs);
// The game's end (and a test's): the teardown above, the effect set and the
// rule alpha map are freed.
void ReleaseSceneState();

// Every prepared or running layer move is dropped: the moves stop and each
// layer's move record is cleared.
void CancelLayerMoves();
// Adds ms to every running start time of the scene (layer moves, zoom
// animations, the animation tracks of shown layers, the small screen's scroll
// and move, the overlay picture's glide, the transition): after a pause they
// resume where they stood. The effect animations have ShiftEffectTimes.
void ShiftSceneClocks(uint32_t ms);
// A called script is abandoned: a running transition draws one more step,
// which is kept as the shown scene, and ends there; the layer moves end where
// they stand.
void StopSceneMotion();
// 1 while the scene runs something the script waits for: a shake with
// repetitions left, a movie the script waits for, zoom animations, layer
// moves, the small screen's move or scroll, or a transition.
int32_t IsSceneAnimating();

// After a load, the blocks name the pictures of the scene; these load them
// again. Each returns 1, also when there is nothing to load, or 0 at the
// first picture that fails.
// The layers' pictures, part animations and sprite masks; the running
// tracks restart from their first step after a short delay, and the parts
// keep the positions the save gave them.
int ReloadLayers();
// The rule image the rule record names.
int ReloadRuleMask();
// The small screen's picture and, when it has one, its mask.
int ReloadSmallScreen();
// The overlay picture, when it is shown.
int ReloadOverlayPic();
// The weather's clip bit mask, when one is named.
int ReloadFil();
// The sprite overlays' pictures and masks.
int ReloadSpriteOverlays();
