// The headless backend's sound output: the virtual clock pulls the mixer
// (plat_sound_wait.cpp) and what it mixed goes to the WAV file named by
// TESSIVON_AUDIO: PCM, 44.1 kHz, 16-bit, stereo, from the device's opening to
// its closing. The sizes in the header are written at the close.
#include "platform/plat_sound.h"
#include "platform/plat_sound_impl.h"
#include "platform/plat_stderr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kMixFrames = 4096;
// The file's buffer: the clock mixes a few milliseconds at a time, and stdio's
// own 4 KiB would make a write call of nearly every one.
constexpr size_t kWavBufferBytes = 64u << 10;
constexpr uint32_t kWavHeaderSize = 44;
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFu - kWavHeaderSize;

struct HeadlessSound {
    FILE* wav;
    uint64_t dataBytes;
    int failed; // a write failed; reported once, later audio dropped
    std::vector<int16_t> mix;
    std::vector<char> buffer; // the file's stdio buffer while it is open
};
HeadlessSound gHlSound;

void PutLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void MakeHeader(uint8_t* h, uint32_t dataBytes) {
    memcpy(h, "RIFF", 4);
    PutLe32(h + 4, 36 + dataBytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    PutLe32(h + 16, 16);
    h[20] = 1; // PCM
    h[21] = 0;
    h[22] = 2; // channels
    h[23] = 0;
    PutLe32(h + 24, PLAT_SOUND_RATE);
    PutLe32(h + 28, PLAT_SOUND_RATE * 4);
    h[32] = 4; // block align
    h[33] = 0;
    h[34] = 16; // bits per sample
    h[35] = 0;
    memcpy(h + 36, "data", 4);
    PutLe32(h + 40, dataBytes);
}

void ReportWriteFailure() {
    if (!gHlSound.failed) {
        PlatPrintErr("tessivon: TESSIVON_AUDIO: cannot write the file; audio after this is lost\n");
    }
    gHlSound.failed = 1;
}

} // namespace

int PlatOpenHeadlessSound() {
    gHlSound.wav = nullptr;
    gHlSound.dataBytes = 0;
    gHlSound.failed = 0;
    const char* path = getenv("TESSIVON_AUDIO");
    if (path && *path) {
        gHlSound.wav = fopen(path, "wb");
        gHlSound.buffer.resize(kWavBufferBytes);
        if (gHlSound.wav) {
            setvbuf(gHlSound.wav, gHlSound.buffer.data(), _IOFBF, gHlSound.buffer.size());
        }
        uint8_t header[kWavHeaderSize];
        MakeHeader(header, 0);
        if (!gHlSound.wav || fwrite(header, 1, sizeof header, gHlSound.wav) != sizeof header) {
            PlatPrintErr("tessivon: TESSIVON_AUDIO: cannot write %s; no audio file\n", path);
        }
    }
    return 0;
}

void PlatCloseHeadlessSound() {
    if (!gHlSound.wav) {
        return;
    }
    uint8_t header[kWavHeaderSize];
    MakeHeader(header, uint32_t(gHlSound.dataBytes));
    if (fseek(gHlSound.wav, 0, SEEK_SET) != 0 ||
        fwrite(header, 1, sizeof header, gHlSound.wav) != sizeof header) {
        ReportWriteFailure();
    }
    if (fclose(gHlSound.wav) != 0) {
        ReportWriteFailure();
    }
    gHlSound.wav = nullptr;
}

void PlatPullHeadlessSound(uint32_t frames) {
    gHlSound.mix.resize(size_t(kMixFrames) * 2);
    while (frames > 0) {
        uint32_t n = frames < kMixFrames ? frames : kMixFrames;
        PlatMixBuffers(gHlSound.mix.data(), n);
        frames -= n;
        if (!gHlSound.wav || gHlSound.failed) {
            continue;
        }
        size_t bytes = size_t(n) * 4;
        if (gHlSound.dataBytes + bytes > kMaxDataBytes ||
            fwrite(gHlSound.mix.data(), 1, bytes, gHlSound.wav) != bytes) {
            ReportWriteFailure();
            continue;
        }
        gHlSound.dataBytes += bytes;
    }
}
