// A background's white-out mask (.mos) on any bytes: the file is BG01.mos of
// CHIP.ARC in a running game; the background BG01 (960 x 600) is shown at
// both ends of its scroll range and the scene thumbnail that a save takes is
// captured, which whitens the background through the mask.
#include "game/screens.h"
#include "gfx/thumb.h"
#include "harness.h"
#include "game/redraw.h"
#include "game/game_blocks.h"

namespace {

kit::Bytes gLeft;
kit::Bytes gRight;

void Capture(const char* name, const kit::Bytes& script) {
    if (!fuzz::LoadPlainScript(name, script.data(), script.size())) {
        fuzz::Die("the background script does not load");
    }
    fuzz::RunFrames(2);
    CaptureSceneThumbnail();
    gScreens.thumbValid = 0;
    FreeThumbnail(&gScreens.thumb);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartGame();
    gLeft = fuzz::Assemble(R"(
        OP_BG 0, 0, 0, 0, "BG01"
    idle:
        OP_NEXT_FRAME
        OP_JUMP idle
    )");
    gRight = fuzz::Assemble(R"(
        OP_BG 160, 0, 0, 0, "BG01"
        OP_SPRITE 0, 60, 200, 0, 0, "CHARA2"
    idle:
        OP_NEXT_FRAME
        OP_JUMP idle
    )");
    fuzz::ResetGameState();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The scene is the same for every input (the pictures stay loaded); only
    // the mask is read again, at each capture.
    fuzz::WriteChipArc("BG01.mos", data, size);
    Capture("MOSL", gLeft);
    Capture("MOSR", gRight);
    return 0;
}
