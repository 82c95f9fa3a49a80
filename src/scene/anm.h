// Part animations of the layers.
//
// A layer can carry a set of pictures (a base picture and up to 99 parts)
// and 100 tracks, each a timed sequence of part numbers read from an ".anm"
// file. Each running or finished track contributes its current part, drawn
// over the layer's base picture by the scene composition.
#pragma once

#include <cstdint>

#include "gfx/qip.h"

constexpr int ANM_LAYER_COUNT = 4;
constexpr int ANM_TRACK_COUNT = 100;
constexpr int ANM_STEP_COUNT = 100;
constexpr int ANM_PART_COUNT = 100; // pictures of a set: 0 the base, 1..99 parts
constexpr int ANM_BASE_SIZE = 12;
constexpr int ANM_FILE_BASE_SIZE = 9;
constexpr uint32_t ANM_FILE_SIZE = ANM_FILE_BASE_SIZE + ANM_TRACK_COUNT * (4 + ANM_STEP_COUNT * 8);
constexpr int32_t ANM_END_STEP = -1; // a step part number that ends the track

struct AnmTrack {
    uint32_t loop; // start over when the track ends
    int32_t part[ANM_STEP_COUNT];
    uint32_t ms[ANM_STEP_COUNT];
};

struct AnmTrackState {
    uint32_t steps; // index of the first part -1, or 100
    uint32_t cur;   // current step
    uint32_t running;
    uint32_t wait;    // the script waits for this track to end
    uint32_t stopReq; // end at the end of the pass instead of looping
    uint32_t done;    // ended; its last part stays drawn
    uint32_t startMs; // clock at the start of the current pass
};

struct AnmRecord {
    char base[ANM_BASE_SIZE]; // name of the picture set
    AnmTrack tracks[ANM_TRACK_COUNT];
    uint32_t dirty; // the drawn parts changed outside the track clock
    int32_t originX;
    int32_t originY;
    QipEntry parts[ANM_PART_COUNT]; // directory entry of picture v (image v + 1)
    AnmTrackState state[ANM_TRACK_COUNT];
};
// Read-only view of gAnms (scene/scene_blocks.h); written only by scene/.
namespace view {
extern const AnmRecord (&gAnms)[ANM_LAYER_COUNT];
} // namespace view

// Reads the ".anm" file (an entry of archive, or a loose file when archive is
// NULL or "") into the layer's record and loads its pictures. 0 when the file
// cannot be opened or is damaged (the record is then left as it was), or when
// the pictures fail to load.
int LoadAnm(const char* archive, const char* file, int32_t layer);
// Loads picture v of the set named by the record's base into slot
// SLOT_LAYER_PARTS + 101 L + v, with its directory entry. 0 when the set has
// no pictures, more than 100, a picture fails, or a step names a missing one.
int LoadAnmParts(int32_t layer);
// Frees the set's slots and zeroes the record; nothing when the set cannot
// be found.
void FreeAnm(int32_t layer);
// Advances the running tracks of layers first..3 to the clock. Bit L is set
// for each layer whose drawn parts changed (7 when a record was dirty). The
// tracks of a hidden layer keep their state and do not advance; their wait
// flags are cleared, since the end they wait for cannot come, and so are those
// of tracks that do not run.
uint32_t UpdateLayerAnms(int32_t first);
// The step a track shows after elapsed ms of its pass, never more than one
// step past the current one; -1 when the pass is over.
int32_t GetAnmStep(int32_t layer, int32_t track, uint32_t elapsed);
// The part a track draws now: 1..99, or 0 when it draws none (stopped, an
// empty step, or a part number outside the set).
int32_t GetAnmTrackPart(int32_t layer, int32_t track);

// 1 while an animation track of one of the layers still has its wait flag.
int IsAnmWaiting();
// Asks a track of a layer to end at the end of its current pass.
void RequestTrackStop(int32_t layer, int32_t track);
// The same from the script (layer and track in range), which waits for that
// end when wait is nonzero.
void EndAnmTrack(int32_t layer, int32_t track, int32_t wait);
// Stops a track at once (layer and track in range): its part is no longer
// drawn.
void StopAnmTrack(int32_t layer, int32_t track);
// Places part p (0..98, picture p + 1) of a layer's animation at (x, y) in
// the layer's picture.
void MoveAnmPart(int32_t layer, int32_t part, int32_t x, int32_t y);
// Starts a track of a layer from its first frame (stop request 0, running,
// start time now): also the lip-sync track of a voice.
void StartAnmTrack(int32_t layer, int32_t track, uint32_t now);
// Clears the wait flag of every track of every layer.
void ClearAnmWaits();
