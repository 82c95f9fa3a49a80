// The script interpreter on any script, played by any player: the input is
// the decoded bytes of a script (the target stores them rotated, as on disk),
// then optionally harness.h's kInputMarker and a schedule of the player's
// input (keys, clicks, the wheel, the controller, window events, at chosen
// frames). The script is loaded as the running script of a whole game set up
// on the headless backend with the kit's pictures, sounds and the demo's
// scripts, and run with the schedule for a bounded number of frames of the
// program's loop (scene, text, sound, input and all), so that what waits for
// the player (messages, choices, the popup menu, the screens and questions)
// is answered.
#include "harness.h"
#include "script/script.h"
#include "script/script_blocks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (fuzz::RunScriptInput(data, size) < 0) {
        return 0;
    }
    if (gScript.buffer != nullptr && gScript.pc > gScript.size) {
        fuzz::Die("the program counter left the script");
    }
    return 0;
}
