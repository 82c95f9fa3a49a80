// The software mixer and its sound buffers, shared by both backends.
#include "platform/plat.h"
#include "platform/plat_sound.h"
#include "platform/plat_sound_impl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

// The only instance is gMixer.device; PlatCloseSoundDevice ignores any other pointer, and the mode
// decides whether a backend pulls the mix or the caller pulls it through PlatMixSound.
struct PlatSoundDevice {
    int mode;
};

// A looping ring of 16-bit samples, one or two channels interleaved, which the mixer reads round
// and round while playing; every field is read and written under gMixer.lock.
struct PlatSoundBuffer {
    std::vector<uint8_t> ring;
    std::vector<uint8_t> lockCopy; // what a lock hands out; copied in at unlock
    uint32_t bytes;
    uint32_t frames;
    int channels;
    int blockAlign;
    uint64_t pos;  // play position in frames, 32.32 fixed point
    uint64_t step; // frames of the buffer per output frame, 32.32
    int playing;
    uint64_t played; // output frames mixed while playing (a movie's clock)
    int32_t gain;    // Q16
    int globalFocus;
    // One lock at a time: a second PlatLockSoundBuffer fails until PlatUnlockSoundBuffer.
    int locked;
    uint32_t lockOffset, lockBytes;
};

namespace {

// The sample rates PlatCreateSoundBuffer accepts.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 192000;
// 1.0 in Q16; GainOf never returns more, so a volume can only lower a buffer.
constexpr int32_t kUnityGain = 65536;

struct MixerState {
    std::mutex lock; // buffers, their fields, the device
    PlatSoundDevice device;
    int open;
    std::vector<PlatSoundBuffer*> buffers;
    // Scratch sums, two per output frame, reused by each mix so that all buffers are added before
    // one clamp to 16 bits.
    std::vector<int32_t> sum;
    // Atomic because PlatSetSoundFocus stores it without the mutex; a mix reads it once.
    std::atomic<int> focus{1};
};
MixerState gMixer;

// Hundredths of a dB to Q16: -600 gives 65536 * 10^(-0.3), about 32846; PLAT_SOUND_SILENT and
// below give 0, and 0 or more gives unity.
int32_t GainOf(int32_t hundredthsDb) {
    if (hundredthsDb <= PLAT_SOUND_SILENT) {
        return 0;
    }
    if (hundredthsDb >= 0) {
        return kUnityGain;
    }
    return int32_t(std::lround(kUnityGain * std::pow(10.0, hundredthsDb / 2000.0)));
}

// One buffer added into the 32-bit sums, at its gain (0: only the cursor moves).
void MixOne(PlatSoundBuffer* b, int32_t gain, int32_t* sum, uint32_t frames) {
    const int16_t* s = reinterpret_cast<const int16_t*>(b->ring.data());
    uint64_t pos = b->pos;
    // The ring's length in 32.32 frames, the modulus of the play position.
    const uint64_t end = uint64_t(b->frames) << 32;
    if (gain == 0) {
        // A muted buffer skips the arithmetic but its cursor advances as if mixed, so it stays in
        // time with the output.
        b->pos = (pos + b->step * frames) % end;
        return;
    }
    // A step of exactly 1.0 needs no interpolation.
    if (b->step == (uint64_t(1) << 32)) {
        // Same rate: no interpolation.
        uint32_t i = uint32_t(pos >> 32);
        for (uint32_t n = 0; n < frames; ++n) {
            if (b->channels == 1) {
                // The product stays within 32 bits: gain is at most 65536, so 32767 * 65536 is
                // below 2^31.
                int32_t v = (s[i] * gain) >> 16;
                sum[2 * n] += v;
                sum[2 * n + 1] += v;
            } else {
                sum[2 * n] += (s[2 * i] * gain) >> 16;
                sum[2 * n + 1] += (s[2 * i + 1] * gain) >> 16;
            }
            if (++i == b->frames) {
                i = 0;
            }
        }
        // The step has no fraction bits here, so the fraction of pos is kept as it was.
        b->pos = (uint64_t(i) << 32) | (pos & 0xFFFFFFFFu);
        return;
    }
    for (uint32_t n = 0; n < frames; ++n) {
        uint32_t i = uint32_t(pos >> 32);
        // The frame after the last is frame 0, so interpolation wraps with the ring.
        uint32_t j = i + 1 == b->frames ? 0 : i + 1;
        int32_t f = int32_t((pos >> 17) & 0x7FFF); // Q15, so the products fit 32 bits
        if (b->channels == 1) {
            // Linear interpolation: s[i] = 100, s[j] = 300 and a half-way fraction (f = 16384)
            // give 100 + (200 * 16384 >> 15) = 200.
            int32_t v = s[i] + (((s[j] - s[i]) * f) >> 15);
            v = (v * gain) >> 16;
            sum[2 * n] += v;
            sum[2 * n + 1] += v;
        } else {
            int32_t l = s[2 * i] + (((s[2 * j] - s[2 * i]) * f) >> 15);
            int32_t r = s[2 * i + 1] + (((s[2 * j + 1] - s[2 * i + 1]) * f) >> 15);
            sum[2 * n] += (l * gain) >> 16;
            sum[2 * n + 1] += (r * gain) >> 16;
        }
        pos += b->step;
        if (pos >= end) {
            pos -= end;
        }
    }
    b->pos = pos;
}

} // namespace

// Interleaved stereo for frames output frames: zeroed sums, each playing buffer added, then
// clamped; with the device closed it is silence.
void PlatMixBuffers(int16_t* out, uint32_t frames) {
    std::lock_guard<std::mutex> hold(gMixer.lock);
    gMixer.sum.assign(size_t(frames) * 2, 0);
    int focus = gMixer.focus.load();
    if (gMixer.open) {
        for (PlatSoundBuffer* b : gMixer.buffers) {
            if (!b->playing) {
                continue;
            }
            // Counted even when the buffer is muted, so played frames follow output time.
            b->played += frames;
            // Without focus, only buffers created with globalFocus are heard; the others run
            // silently.
            MixOne(b, focus || b->globalFocus ? b->gain : 0, gMixer.sum.data(), frames);
        }
    }
    for (size_t k = 0; k < size_t(frames) * 2; ++k) {
        // Clamped once after summing: two buffers at 30000 give 60000, written as 32767.
        out[k] = int16_t(std::clamp(gMixer.sum[k], -32768, 32767));
    }
}

// 1 only while the device is open for output on the headless backend.
int PlatIsSoundPulledByClock() {
    std::lock_guard<std::mutex> hold(gMixer.lock);
    return gMixer.open && gMixer.device.mode == PLAT_SOUND_OUTPUT &&
           PlatGetBackend() == PLAT_BACKEND_HEADLESS;
}

// Opens the single device; -4 when it is already open. Output mode opens the backend, and a
// nonzero status from it is returned with nothing opened.
int PlatOpenSoundDevice(int mode, PlatSoundDevice** device) {
    *device = nullptr;
    {
        std::lock_guard<std::mutex> hold(gMixer.lock);
        if (gMixer.open) {
            return -4;
        }
    }
    if (mode == PLAT_SOUND_OUTPUT) {
        int status = PlatGetBackend() == PLAT_BACKEND_HEADLESS ? PlatOpenHeadlessSound()
                                                               : PlatOpenSdlSound();
        if (status != 0) {
            return status;
        }
    }
    std::lock_guard<std::mutex> hold(gMixer.lock);
    gMixer.device.mode = mode;
    gMixer.open = 1;
    // Every open starts with focus on.
    gMixer.focus.store(1);
    *device = &gMixer.device;
    return 0;
}

void PlatCloseSoundDevice(PlatSoundDevice* device) {
    if (device == nullptr || device != &gMixer.device) {
        return;
    }
    int mode;
    {
        std::lock_guard<std::mutex> hold(gMixer.lock);
        if (!gMixer.open) {
            return;
        }
        mode = gMixer.device.mode;
    }
    if (mode == PLAT_SOUND_OUTPUT) {
        // The output stops pulling before the mixer closes.
        if (PlatGetBackend() == PLAT_BACKEND_HEADLESS) {
            PlatCloseHeadlessSound();
        } else {
            PlatCloseSdlSound();
        }
    }
    std::lock_guard<std::mutex> hold(gMixer.lock);
    // Buffers are kept; PlatMixBuffers then outputs silence.
    gMixer.open = 0;
}

void PlatShutdownSound() {
    int open;
    {
        std::lock_guard<std::mutex> hold(gMixer.lock);
        open = gMixer.open;
    }
    if (open) {
        PlatCloseSoundDevice(&gMixer.device);
    }
}

// Bytes are rounded down to whole frames: 1001 bytes of stereo give 250 frames, 1000 bytes. The
// buffer joins the mix list silent and unplayed.
PlatSoundBuffer* PlatCreateSoundBuffer(PlatSoundDevice* device, int channels, int rate,
                                       uint32_t bytes, int globalFocus) {
    if (device == nullptr || channels < 1 || channels > 2 || rate < kMinRate || rate > kMaxRate) {
        return nullptr;
    }
    int blockAlign = channels * 2;
    uint32_t frames = bytes / uint32_t(blockAlign);
    if (frames == 0) {
        return nullptr;
    }
    PlatSoundBuffer* b = new (std::nothrow) PlatSoundBuffer();
    if (b == nullptr) {
        return nullptr;
    }
    try {
        b->ring.assign(size_t(frames) * blockAlign, 0);
    } catch (const std::bad_alloc&) {
        delete b;
        return nullptr;
    }
    b->bytes = frames * uint32_t(blockAlign);
    b->frames = frames;
    b->channels = channels;
    b->blockAlign = blockAlign;
    // A buffer at PLAT_SOUND_RATE gets exactly 1 << 32 and takes the fast path; one at half that
    // rate gets 0x80000000.
    b->step = (uint64_t(rate) << 32) / PLAT_SOUND_RATE;
    b->gain = kUnityGain;
    b->globalFocus = globalFocus ? 1 : 0;
    std::lock_guard<std::mutex> hold(gMixer.lock);
    gMixer.buffers.push_back(b);
    return b;
}

void PlatReleaseSoundBuffer(PlatSoundBuffer* buffer) {
    if (buffer == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(gMixer.lock);
        // Removed under the mutex before deletion, so a mix, which holds the mutex throughout,
        // never meets the freed buffer.
        auto it = std::find(gMixer.buffers.begin(), gMixer.buffers.end(), buffer);
        if (it != gMixer.buffers.end()) {
            gMixer.buffers.erase(it);
        }
    }
    delete buffer;
}

// Hands out a copy of bytes from offset, split in two where the ring wraps: a 1000-byte buffer
// locked at 800 for 400 gives 200 at its end and 200 from its start. The mixer keeps reading the
// ring meanwhile.
int PlatLockSoundBuffer(PlatSoundBuffer* b, uint32_t offset, uint32_t bytes, void** part1,
                        uint32_t* bytes1, void** part2, uint32_t* bytes2) {
    *part1 = *part2 = nullptr;
    *bytes1 = *bytes2 = 0;
    if (b == nullptr || bytes == 0 || bytes > b->bytes || offset >= b->bytes) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(gMixer.lock);
    if (b->locked) {
        return 0;
    }
    b->lockCopy.resize(bytes);
    uint32_t first = std::min(bytes, b->bytes - offset);
    memcpy(b->lockCopy.data(), b->ring.data() + offset, first);
    memcpy(b->lockCopy.data() + first, b->ring.data(), bytes - first);
    b->locked = 1;
    b->lockOffset = offset;
    b->lockBytes = bytes;
    *part1 = b->lockCopy.data();
    *bytes1 = first;
    if (bytes > first) {
        *part2 = b->lockCopy.data() + first;
        *bytes2 = bytes - first;
    }
    return 1;
}

int PlatUnlockSoundBuffer(PlatSoundBuffer* b) {
    if (b == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(gMixer.lock);
    if (!b->locked) {
        return 0;
    }
    // The same two spans the lock handed out, written back into the ring.
    uint32_t first = std::min(b->lockBytes, b->bytes - b->lockOffset);
    memcpy(b->ring.data() + b->lockOffset, b->lockCopy.data(), first);
    memcpy(b->ring.data(), b->lockCopy.data() + first, b->lockBytes - first);
    b->locked = 0;
    return 1;
}

int PlatPlaySoundBuffer(PlatSoundBuffer* b) {
    if (b == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(gMixer.lock);
    b->playing = 1;
    return 1;
}

int PlatStopSoundBuffer(PlatSoundBuffer* b) {
    if (b == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(gMixer.lock);
    b->playing = 0;
    return 1;
}

uint32_t PlatGetSoundPlayCursor(PlatSoundBuffer* b) {
    if (b == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(gMixer.lock);
    // In bytes, of whole frames only; the fraction of the position is dropped.
    return uint32_t(b->pos >> 32) * uint32_t(b->blockAlign);
}

int PlatSetSoundVolume(PlatSoundBuffer* b, int32_t hundredthsDb) {
    if (b == nullptr) {
        return 0;
    }
    // Converted before taking the mutex; only the store needs it.
    int32_t gain = GainOf(hundredthsDb);
    std::lock_guard<std::mutex> hold(gMixer.lock);
    b->gain = gain;
    return 1;
}

uint64_t PlatGetSoundPlayedFrames(PlatSoundBuffer* b) {
    if (b == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(gMixer.lock);
    return b->played;
}

void PlatSetSoundFocus(int active) {
    gMixer.focus.store(active ? 1 : 0);
}

void PlatSetSoundPlayCursor(PlatSoundBuffer* b, uint32_t offset) {
    if (b == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> hold(gMixer.lock);
    // The offset is rounded down to a frame and wrapped: blockAlign 4, 250 frames, offset 1010
    // gives frame 252 % 250 = 2. The fraction is reset to zero.
    b->pos = uint64_t((offset / uint32_t(b->blockAlign)) % b->frames) << 32;
}

// Mixes only for a device opened in PLAT_SOUND_MANUAL mode; otherwise it writes frames * 4 bytes
// of silence and returns 0.
int PlatMixSound(int16_t* out, uint32_t frames) {
    {
        std::lock_guard<std::mutex> hold(gMixer.lock);
        if (!gMixer.open || gMixer.device.mode != PLAT_SOUND_MANUAL) {
            memset(out, 0, size_t(frames) * 4);
            return 0;
        }
    }
    PlatMixBuffers(out, frames);
    return 1;
}
