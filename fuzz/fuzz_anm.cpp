// A part animation file (.anm) on any bytes: the file is the entry ZZANM.anm of
// CHIP.ARC in a running game; the animation instruction loads it on a sprite
// layer and on the background, every track is started, and the scene is
// played for a few frames of the program's loop (the tracks step through
// their parts, the composition draws them).
#include "harness.h"
#include "platform/plat_clock.h"
#include "scene/anm.h"

namespace {

constexpr int kFrames = 6;
kit::Bytes gSprite;
kit::Bytes gBackground;

void Play(const char* name, const kit::Bytes& script, int32_t layer) {
    if (!fuzz::LoadPlainScript(name, script.data(), script.size())) {
        fuzz::Die("the animation script does not load");
    }
    // The instruction loads the file in the first frame (a refused file is
    // a script error; the tracks then start on an empty record).
    fuzz::RunFrames(1);
    uint32_t now = PlatGetTime();
    for (int32_t track = 0; track < ANM_TRACK_COUNT; track++) {
        StartAnmTrack(layer, track, now);
    }
    fuzz::RunFrames(kFrames);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartGame();
    gSprite = fuzz::Assemble(R"(
        OP_LOAD_ANM 3, 300, 200, 0, "ZZANM"
    idle:
        OP_NEXT_FRAME
        OP_JUMP idle
    )");
    gBackground = fuzz::Assemble(R"(
        OP_LOAD_ANM 0, 40, 0, 0, "ZZANM"
    idle:
        OP_NEXT_FRAME
        OP_JUMP idle
    )");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetGameState();
    fuzz::WriteChipArc("ZZANM.anm", data, size);
    Play("ANMSPR", gSprite, 3);
    fuzz::ResetGameState();
    Play("ANMBG", gBackground, 0);
    return 0;
}
