// The system file savedata/save00 on any bytes: LoadSysData reads it into the
// global variables and the read flags (or refuses it). What it read is then
// written by SaveSysData and must read back the same.
#include <cstring>
#include <string>
#include <unistd.h>

#include "game/sysfile.h"
#include "harness.h"
#include "platform/plat_file.h"
#include "base/vars.h"
#include "base/base_blocks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::OpenHeadless();
    PlatMakeDir(GetSaveDir().c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteWorkFile("savedata/save00", data, size);
    memset(&gScriptVars, 0x5A, sizeof gScriptVars);
    memset(&gReadFlags, 0x5A, sizeof gReadFlags);
    if (LoadSysData()) {
        static ScriptVars vars;
        static ReadFlags flags;
        vars = gScriptVars;
        flags = gReadFlags;
        if (!SaveSysData()) {
            fuzz::Die("SaveSysData failed");
        }
        memset(&gScriptVars, 0xA5, sizeof gScriptVars);
        memset(&gReadFlags, 0xA5, sizeof gReadFlags);
        if (!LoadSysData() ||
            memcmp(gScriptVars.v + GLOBAL_VAR_FIRST, vars.v + GLOBAL_VAR_FIRST,
                   GLOBAL_VAR_COUNT * sizeof vars.v[0]) != 0 ||
            memcmp(&gReadFlags, &flags, sizeof flags) != 0) {
            fuzz::Die("the system file written does not read back");
        }
    }
    // A refused file may have been moved aside; the next input starts clean.
    unlink(fuzz::WorkPath("savedata/save00.damaged").c_str());
    return 0;
}
