#include "game/sysfile.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/plat_file.h"
#include "base/vars.h"
#include "base/cfg.h"

namespace {

constexpr const char* SYS_FILE_NAME = "save00";
constexpr const char* DAMAGED_SUFFIX = ".damaged";

std::string GetSysFilePath() {
    return GetSaveDir() + '\\' + SYS_FILE_NAME;
}

} // namespace

std::string GetSaveDir() {
    return std::string(GetInstallDir()) + '\\' + SAVE_DIR_NAME;
}

int SaveSysData() {
    std::vector<uint8_t> data(SYS_FILE_SIZE);
    for (int i = 0; i < GLOBAL_VAR_COUNT; i++) {
        uint16_t v = static_cast<uint16_t>(gScriptVars.v[GLOBAL_VAR_FIRST + i]);
        data[2 * i] = static_cast<uint8_t>(v);
        data[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    memcpy(data.data() + 2 * GLOBAL_VAR_COUNT, gReadFlags.bits, READ_FLAG_SIZE);
    return PlatWriteFileAtomic(GetSysFilePath().c_str(), data.data(), data.size());
}

int LoadSysData() {
    std::string path = GetSysFilePath();
    // One byte more than the file should hold shows a file that is too long.
    std::vector<uint8_t> data;
    if (!PlatReadFile(path.c_str(), SYS_FILE_SIZE + 1, &data)) {
        return 0;
    }
    if (data.size() != SYS_FILE_SIZE) {
        std::string resolved = PlatResolvePath(path.c_str());
        std::string aside = resolved + DAMAGED_SUFFIX;
        rename(resolved.c_str(), aside.c_str());
        return 0;
    }
    for (int i = 0; i < GLOBAL_VAR_COUNT; i++) {
        gScriptVars.v[GLOBAL_VAR_FIRST + i] =
            static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    memcpy(gReadFlags.bits, data.data() + 2 * GLOBAL_VAR_COUNT, READ_FLAG_SIZE);
    return 1;
}
