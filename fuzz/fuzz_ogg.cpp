// A sound entry on any bytes: the entry (followed in its archive by another
// one, which a read past the entry's end would play) is opened as the sound
// stream opens it and decoded to its end, looping once, on a manual test
// device whose mixer the target pulls, pass by pass as the stream's thread
// would run them.
#include <memory>
#include <vector>

#include "harness.h"
#include "kit/arc.h"
#include "kit/ogg.h"
#include "platform/plat_clock.h"
#include "platform/plat_sound.h"
#include "sound/snd_stream.h"

namespace {

// Passes run at most: 24 seconds of sound, longer than any seed entry; an
// entry that is still playing then is long, not stuck.
constexpr int kMaxPasses = 1500;
constexpr int kRate = 44100;

PlatSoundDevice* gDevice = nullptr;
kit::Bytes gNext;
uint64_t gMixedMs = 0;

uint64_t GetFramesAt(uint64_t ms) {
    return ms * kRate / 1000;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::OpenHeadless();
    if (PlatOpenSoundDevice(PLAT_SOUND_MANUAL, &gDevice) != 0) {
        fuzz::Die("cannot open the manual sound device");
    }
    std::string error;
    if (!kit::BuildOggFromParts({"tone:880:100"}, 1, kRate, 0.1f, &gNext, &error)) {
        fuzz::Die(error.c_str());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kit::ArcTypeSource type{"ogg", {{"x", kit::Bytes(data, data + size)}, {"y", gNext}}};
    fuzz::WriteWorkFile("se.arc", kit::BuildArc({type}));
    auto s = std::make_unique<SndStream>();
    SetUpSndStream(s.get(), gDevice, 0, "se.arc", "x.ogg", 1000, 1, 0, 0, fuzz::WorkDir().c_str(),
                   0, 0);
    if (s->openFailed) {
        fuzz::Die("the entry was not found");
    }
    int ok = OpenOggStream(s.get(), 0);
    s->state.store(ok ? SND_PLAYING : SND_ERROR);
    if (ok) {
        std::vector<int16_t> mix;
        for (int pass = 0; pass < kMaxPasses && IsSndStreamRunning(s.get()); pass++) {
            StepSndStream(s.get());
            uint32_t frames = uint32_t(GetFramesAt(gMixedMs + SND_PASS_MS) - GetFramesAt(gMixedMs));
            mix.resize(size_t(frames) * 2);
            PlatMixSound(mix.data(), frames);
            gMixedMs += SND_PASS_MS;
            PlatSleep(SND_PASS_MS);
        }
    }
    DestroySndStream(s.get());
    return 0;
}
