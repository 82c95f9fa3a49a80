/*
 * Builds an .anm file in memory as one zero-filled buffer. The base name goes in the first 9
 * bytes, then 100 track blocks follow, each a little-endian loop value and 100 eight-byte {part,
 * ms} slots.
 */
#include "kit/anm.h"

namespace kit {

namespace {

void PutLe32(Bytes& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
    out[at + 2] = uint8_t(v >> 16);
    out[at + 3] = uint8_t(v >> 24);
}

} // namespace

Bytes BuildAnm(const std::string& base, const std::vector<AnmTrackSource>& tracks) {
    Bytes out(kAnmFileSize, 0);
    for (size_t i = 0; i < base.size() && i < 9; i++) {
        out[i] = uint8_t(base[i]);
    }
    for (uint32_t k = 0; k < kAnmTracks; k++) {
        // Each track block is 804 bytes (4 + 100 × 8), so track 1 starts at byte 813.
        size_t at = 9 + size_t(k) * (4 + kAnmSteps * 8);
        const AnmTrackSource* t = k < tracks.size() ? &tracks[k] : nullptr;
        PutLe32(out, at, t ? t->loop : 0);
        size_t n = t ? t->steps.size() : 0;
        for (uint32_t i = 0; i < kAnmSteps; i++) {
            size_t s = at + 4 + size_t(i) * 8;
            if (i < n) {
                PutLe32(out, s, uint32_t(t->steps[i].first));
                PutLe32(out, s + 4, t->steps[i].second);
            } else if (i == n) {
                // The slot right after the last step gets the end part 0xFFFFFFFF with ms 0; with
                // 100 or more steps no end is written.
                PutLe32(out, s, 0xFFFFFFFFu);
            }
        }
    }
    return out;
}

} // namespace kit
