/*
 * Reads a layer's ".anm" file into gAnms, loads its picture set into slots, and moves its tracks
 * along the clock. LoadAnm parses into a working copy and commits it to gAnms only when every step
 * names a part in range; LoadAnmParts then loads the pictures and checks the steps against the
 * set's real size. UpdateLayerAnms uses GetAnmStep to move each running track on, loop it or end
 * it, and returns a bitmask of layers to redraw. StartAnmTrack, EndAnmTrack, RequestTrackStop and
 * StopAnmTrack set the per-track flags it reads; IsAnmWaiting polls the wait flags that it clears.
 */
#include "scene/anm.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/consts.h"
#include "gfx/loaders.h"
#include "gfx/slots.h"
#include "platform/plat_clock.h"
#include "platform/plat_file.h"
#include "scene/layers.h"
#include "scene/scene_blocks.h"
#include "base/cfg.h"
#include "base/arc.h"
#include "base/bytes.h"

AnmRecord gAnms[ANM_LAYER_COUNT];
// A const reference to the same array, so readers outside scene/ see every change without a copy.
const AnmRecord (&view::gAnms)[ANM_LAYER_COUNT] = ::gAnms;

namespace {

int IsTrackIndex(int32_t layer, int32_t track) {
    return layer >= 0 && layer < ANM_LAYER_COUNT && track >= 0 && track < ANM_TRACK_COUNT;
}

// The whole file into bytes, bounded by its entry. 0 when it cannot be
// opened or is shorter than an animation file.
int ReadAnmFile(const char* archive, const char* file, std::vector<uint8_t>* bytes) {
    FILE* fp = nullptr;
    uint32_t size = 0;
    if (archive != nullptr && archive[0] != '\0') {
        // For an archive entry the size is the entry's length. A loose file is taken as exactly
        // ANM_FILE_SIZE (9 + 100 × (4 + 100 × 8) = 80409 bytes), so a short loose file fails at
        // fread instead.
        fp = OpenArcEntry(GetInstallType() != 0, file, archive, &size);
    } else {
        fp = PlatOpenFile(file, "rb");
        size = ANM_FILE_SIZE;
    }
    if (fp == nullptr) {
        return 0;
    }
    int ok = 0;
    // Bytes of an entry past ANM_FILE_SIZE are not read.
    if (size >= ANM_FILE_SIZE) {
        bytes->resize(ANM_FILE_SIZE);
        ok = fread(bytes->data(), 1, ANM_FILE_SIZE, fp) == ANM_FILE_SIZE;
    }
    fclose(fp);
    return ok;
}

void SetPictureSetName(const AnmRecord& anm, char* out, size_t size) {
    // The precision caps the name at 11 characters, so a base with no NUL in its 12 bytes still
    // gives a bounded name, e.g. "bg01" gives "bg01.qip".
    snprintf(out, size, "%.*s.qip", ANM_BASE_SIZE - 1, anm.base);
}

} // namespace

int LoadAnm(const char* archive, const char* file, int32_t layer) {
    if (layer < 0 || layer >= ANM_LAYER_COUNT || file == nullptr) {
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (!ReadAnmFile(archive, file, &bytes)) {
        return 0;
    }
    // The base name must end inside its 9 bytes.
    if (memchr(bytes.data(), 0, ANM_FILE_BASE_SIZE) == nullptr) {
        return 0;
    }
    static AnmRecord loaded;
    // The copy starts from the current record, so fields the file does not hold (origin, parts,
    // the track states other than steps) keep their values.
    loaded = gAnms[layer];
    // Zeroed first so that the 9 copied bytes are followed by NULs through the last byte of base.
    memset(loaded.base, 0, sizeof loaded.base);
    memcpy(loaded.base, bytes.data(), ANM_FILE_BASE_SIZE);
    const uint8_t* p = bytes.data() + ANM_FILE_BASE_SIZE;
    for (int k = 0; k < ANM_TRACK_COUNT; k++) {
        AnmTrack& track = loaded.tracks[k];
        // Each track is a loop dword, then 100 pairs of (part, ms), all little-endian.
        track.loop = ReadLe32(p);
        p += 4;
        for (int i = 0; i < ANM_STEP_COUNT; i++) {
            track.part[i] = static_cast<int32_t>(ReadLe32(p));
            track.ms[i] = ReadLe32(p + 4);
            p += 8;
        }
        uint32_t steps = ANM_STEP_COUNT;
        for (int i = 0; i < ANM_STEP_COUNT; i++) {
            // steps is the index of the first end marker: parts 3, 5, -1 give 2 steps. Entries
            // after the marker are not checked.
            if (track.part[i] == ANM_END_STEP) {
                steps = i;
                break;
            }
            // A step must name a picture of the set (checked against the
            // set's size once it is loaded).
            if (track.part[i] < 0 || track.part[i] >= ANM_PART_COUNT) {
                return 0;
            }
        }
        loaded.state[k].steps = steps;
    }
    // Committed before the pictures load, so a LoadAnmParts failure returns 0 with the new record
    // already in place.
    gAnms[layer] = loaded;
    return LoadAnmParts(layer);
}

int LoadAnmParts(int32_t layer) {
    if (layer < 0 || layer >= ANM_LAYER_COUNT) {
        return 0;
    }
    AnmRecord& anm = gAnms[layer];
    char file[ANM_BASE_SIZE + 8];
    SetPictureSetName(anm, file, sizeof file);
    uint32_t count = GetQipImageCount(CHIP_ARCHIVE, file);
    if (count == 0 || count > ANM_PART_COUNT) {
        return 0;
    }
    for (uint32_t i = 0; i < count; i++) {
        uint32_t bpp = 0;
        // Picture i is image i + 1 of the set, loaded into slot LayerBaseSlot(layer) + i, with its
        // directory entry kept in parts[i].
        if (!LoadQipToSurfaceEx(LayerBaseSlot(layer) + static_cast<int32_t>(i), i + 1,
                                &anm.parts[i], &bpp, CHIP_ARCHIVE, file)) {
            return 0;
        }
    }
    for (int k = 0; k < ANM_TRACK_COUNT; k++) {
        // Clamped because steps is read as stored; GetAnmStep clamps it the same way.
        uint32_t steps = anm.state[k].steps > ANM_STEP_COUNT ? ANM_STEP_COUNT : anm.state[k].steps;
        for (uint32_t i = 0; i < steps; i++) {
            if (anm.tracks[k].part[i] < 0 ||
                static_cast<uint32_t>(anm.tracks[k].part[i]) >= count) {
                return 0;
            }
        }
    }
    return 1;
}

void FreeAnm(int32_t layer) {
    if (layer < 0 || layer >= ANM_LAYER_COUNT) {
        return;
    }
    AnmRecord& anm = gAnms[layer];
    char file[ANM_BASE_SIZE + 8];
    SetPictureSetName(anm, file, sizeof file);
    // The count is read from the archive again, so the number of slots freed follows the set as it
    // is now.
    uint32_t count = GetQipImageCount(CHIP_ARCHIVE, file);
    if (count == 0) {
        return;
    }
    if (count > ANM_PART_COUNT) {
        count = ANM_PART_COUNT;
    }
    for (uint32_t i = 0; i < count; i++) {
        FreeSlot(LayerBaseSlot(layer) + static_cast<int32_t>(i));
    }
    // This also clears every wait flag of the layer.
    memset(&anm, 0, sizeof anm);
}

int32_t GetAnmStep(int32_t layer, int32_t track, uint32_t elapsed) {
    if (!IsTrackIndex(layer, track)) {
        return -1;
    }
    const AnmTrackState& st = gAnms[layer].state[track];
    const AnmTrack& tr = gAnms[layer].tracks[track];
    uint32_t n = st.steps > ANM_STEP_COUNT ? ANM_STEP_COUNT : st.steps;
    if (n == 0) {
        return -1;
    }
    // Walks the running sum of step times until it reaches elapsed. A jump of more than one step
    // is cut to cur + 1, so each step is shown at least once. Example: ms 100, 100, 100, cur 0,
    // elapsed 250: the sum reaches 300 at step 2, so step 1 is returned.
    int64_t cur = st.cur;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < n; i++) {
        sum += tr.ms[i];
        if (sum >= elapsed) {
            if (int64_t(i) - cur <= 1) {
                return static_cast<int32_t>(i);
            }
            return static_cast<int32_t>(cur + 1);
        }
    }
    // Past the pass's total, the track still moves one step per call until the last step; after
    // that it returns -1.
    if (cur < int64_t(n) - 1) {
        return static_cast<int32_t>(cur + 1);
    }
    return -1;
}

int32_t GetAnmTrackPart(int32_t layer, int32_t track) {
    if (!IsTrackIndex(layer, track)) {
        return 0;
    }
    const AnmTrackState& st = gAnms[layer].state[track];
    if (!st.running && !st.done) {
        return 0;
    }
    if (st.cur >= ANM_STEP_COUNT) {
        return 0;
    }
    int32_t v = gAnms[layer].tracks[track].part[st.cur];
    // Picture 0 is the base picture, so a step naming it draws no part.
    if (v <= 0 || v >= ANM_PART_COUNT) {
        return 0;
    }
    return v;
}

uint32_t UpdateLayerAnms(int32_t first) {
    uint32_t r = 0;
    if (first < 0) {
        first = 0;
    }
    for (int32_t l = first; l < ANM_LAYER_COUNT; l++) {
        AnmRecord& anm = gAnms[l];
        if (!gLayers[l].shown) {
            // A hidden layer's tracks do not advance, so a track end the
            // script waits for would never come: the wait is over. The
            // track keeps its end request and ends once the layer is shown.
            for (AnmTrackState& st : anm.state) {
                st.wait = 0;
            }
        } else {
            for (int32_t k = 0; k < ANM_TRACK_COUNT; k++) {
                AnmTrackState& st = anm.state[k];
                if (!st.running) {
                    // A track that does not run has no end to come: a
                    // script waiting for it goes on.
                    st.wait = 0;
                    continue;
                }
                uint32_t now = PlatGetTime();
                // The unsigned difference stays correct across a wrap of the millisecond clock.
                int32_t s = GetAnmStep(l, k, now - st.startMs);
                if (s >= 0 && static_cast<uint32_t>(s) == st.cur) {
                    continue;
                }
                if (s >= 0) {
                    st.cur = static_cast<uint32_t>(s);
                } else if (anm.tracks[k].loop && !st.stopReq) {
                    st.startMs = now;
                    st.cur = 0;
                } else {
                    st.done = 1;
                    st.running = 0;
                    st.wait = 0;
                }
                r |= 1u << l;
            }
        }
        if (anm.dirty) {
            // The 7 replaces the bits collected so far; the layers after this one still add their
            // own bits.
            r = 7;
            anm.dirty = 0;
        }
    }
    return r;
}

int IsAnmWaiting() {
    for (int l = 0; l < ANM_LAYER_COUNT; l++) {
        for (int k = 0; k < ANM_TRACK_COUNT; k++) {
            if (gAnms[l].state[k].wait) {
                return 1;
            }
        }
    }
    return 0;
}

void ClearAnmWaits() {
    for (int l = 0; l < ANM_LAYER_COUNT; l++) {
        for (int k = 0; k < ANM_TRACK_COUNT; k++) {
            gAnms[l].state[k].wait = 0;
        }
    }
}

void RequestTrackStop(int32_t layer, int32_t track) {
    if (IsTrackIndex(layer, track)) {
        gAnms[layer].state[track].stopReq = 1;
    }
}

void StartAnmTrack(int32_t layer, int32_t track, uint32_t now) {
    if (!IsTrackIndex(layer, track)) {
        return;
    }
    AnmTrackState& st = gAnms[layer].state[track];
    // Clearing stopReq lets a looping track loop again.
    st.stopReq = 0;
    st.running = 1;
    st.startMs = now;
}

void EndAnmTrack(int32_t layer, int32_t track, int32_t wait) {
    // Unlike StartAnmTrack, this does not check its indexes, and neither do StopAnmTrack and
    // MoveAnmPart.
    AnmTrackState& st = gAnms[layer].state[track];
    st.stopReq = 1;
    st.wait = wait != 0;
}

void StopAnmTrack(int32_t layer, int32_t track) {
    AnmTrackState& st = gAnms[layer].state[track];
    st.running = 0;
    st.done = 0;
    // dirty makes the next UpdateLayerAnms return 7, so the part that is no longer drawn gets
    // redrawn.
    gAnms[layer].dirty = 1;
}

void MoveAnmPart(int32_t layer, int32_t part, int32_t x, int32_t y) {
    // Part p is kept in entry p + 1, so p must be 0..98.
    gAnms[layer].parts[part + 1].x = static_cast<uint32_t>(x);
    gAnms[layer].parts[part + 1].y = static_cast<uint32_t>(y);
    gAnms[layer].dirty = 1;
}
