// The script interpreter on any script: the input is the decoded bytes of a
// script (the target stores them rotated, as on disk), loaded as the running
// script of a whole game set up on the headless backend with the kit's
// pictures, sounds and the demo's scripts, and run for a bounded number of
// frames of the program's loop (scene, text, sound and all).
#include "harness.h"
#include "script/script.h"

namespace {

// Frames per input: enough for a few instructions that end their frame and
// a short wait; a longer run only repeats the same frame.
constexpr int kFrames = 12;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetGameState();
    if (!fuzz::LoadPlainScript("FUZZ", data, size)) {
        return 0;
    }
    fuzz::RunFrames(kFrames);
    if (gScript.buffer != nullptr && gScript.pc > gScript.size) {
        fuzz::Die("the program counter left the script");
    }
    return 0;
}
