// A game save on any bytes: LoadGame reads savedata/save07 into a running
// game (set up on the headless backend over the kit's archives, whose
// pictures, sounds and scripts the seed saves name); a save it accepts is
// played on for a few frames of the program's loop.
#include <string>

#include "game/savegame.h"
#include "game/sysfile.h"
#include "harness.h"
#include "platform/plat_file.h"

namespace {

constexpr int32_t kSlot = 7;
constexpr int kFrames = 6;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartGame();
    PlatMakeDir(GetSaveDir().c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetGameState();
    fuzz::WriteWorkFile("savedata/save07", data, size);
    if (LoadGame(kSlot, 0)) {
        fuzz::RunFrames(kFrames);
    }
    return 0;
}
