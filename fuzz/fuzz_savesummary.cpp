// The save/load screen's readers on any bytes: the position an auto save
// holds (ReadAutoSavePos), the stored tick (ReadSaveTick) and the row summary
// and title the screen shows of a save (ReadSaveRow). Nothing may be read
// past the file, and every text read must end inside its field.
#include <cstring>
#include <string>

#include "game/autosave.h"
#include "game/saveload.h"
#include "game/sysfile.h"
#include "harness.h"
#include "platform/plat_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartGame();
    PlatMakeDir(GetSaveDir().c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteWorkFile("savedata/asave1", data, size);
    uint32_t offset = 0;
    char name[SAVE_POS_NAME_SIZE];
    if (ReadAutoSavePos(1, &offset, name) && strlen(name) >= sizeof name) {
        __builtin_trap();
    }
    uint32_t tick = 0;
    ReadSaveTick(1, 1, &tick);
    ParseSavePos(data, size, &offset, name);
    static SaveRowInfo row;
    ReadSaveRow(GetSaveFilePath(1, 1).c_str(), &row);
    const SaveSummary& s = row.summary;
    if (strnlen(row.title, sizeof row.title) >= sizeof row.title ||
        strnlen(s.name, sizeof s.name) >= sizeof s.name ||
        strnlen(s.text, sizeof s.text) >= sizeof s.text || s.count < 0 ||
        s.count > SUMMARY_CHOICES) {
        __builtin_trap();
    }
    for (const char* choice : s.choices) {
        if (strnlen(choice, SUMMARY_CHOICE_SIZE) >= size_t(SUMMARY_CHOICE_SIZE)) {
            __builtin_trap();
        }
    }
    return 0;
}
