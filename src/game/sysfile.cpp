#include "game/sysfile.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/plat_file.h"
#include "platform/plat_stderr.h"
#include "base/vars.h"
#include "base/cfg.h"

namespace {

constexpr const char* SYS_FILE_NAME = "save00";

std::string GetSysFilePath() {
    return GetSaveDir() + '\\' + SYS_FILE_NAME;
}

// The file's image of the two blocks: the global variables little-endian,
// then the read flags.
void PutSysImage(uint8_t* data) {
    for (int i = 0; i < GLOBAL_VAR_COUNT; i++) {
        uint16_t v = static_cast<uint16_t>(view::gScriptVars.v[GLOBAL_VAR_FIRST + i]);
        data[2 * i] = static_cast<uint8_t>(v);
        data[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    memcpy(data + 2 * GLOBAL_VAR_COUNT, view::gReadFlags.bits, READ_FLAG_SIZE);
}

void GetSysImage(const uint8_t* data) {
    for (int i = 0; i < GLOBAL_VAR_COUNT; i++) {
        SetScriptVar(GLOBAL_VAR_FIRST + i,
                     static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
    }
    RestoreReadFlags(data + 2 * GLOBAL_VAR_COUNT);
}

} // namespace

std::string GetSaveDir() {
    return std::string(GetInstallDir()) + '\\' + SAVE_DIR_NAME;
}

int SaveSysData() {
    std::vector<uint8_t> data(SYS_FILE_SIZE);
    PutSysImage(data.data());
    std::string why;
    if (!PlatWriteFileAtomic(GetSysFilePath().c_str(), data.data(), data.size(), &why)) {
        // The old file stays whole; what this session changed in the global
        // variables and read flags is not kept.
        PlatPrintErr("tessivon: the system file was not written: %s\n", why.c_str());
        return 0;
    }
    return 1;
}

int LoadSysData() {
    // The bytes read replace the blocks' image from its start; what the file
    // does not reach (even half a variable) keeps its value, and bytes past
    // the blocks are not read.
    std::vector<uint8_t> file;
    if (!PlatReadFile(GetSysFilePath().c_str(), SYS_FILE_SIZE, &file)) {
        return 0;
    }
    std::vector<uint8_t> data(SYS_FILE_SIZE);
    PutSysImage(data.data());
    memcpy(data.data(), file.data(), file.size());
    GetSysImage(data.data());
    return 1;
}
