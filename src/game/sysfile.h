// The system file "savedata/save00": the global script variables 1000..2999
// and the read-message flags, kept across every game.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t SYS_FILE_SIZE = 4000 + 512000;
constexpr const char* SAVE_DIR_NAME = "savedata";

// The save directory under the install directory ("<InstallDir>\savedata").
std::string GetSaveDir();
// Writes the whole file atomically. 1, or 0 when it could not be written (the
// previous file is then left whole).
int SaveSysData();
// Reads the file into the global variables and the read flags. 1, or 0 when
// it is missing or damaged; then nothing changes. A file of the wrong size is
// moved aside as "save00.damaged" so that the next write does not silently
// replace it.
int LoadSysData();
