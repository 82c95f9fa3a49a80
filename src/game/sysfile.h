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
// previous file is then left whole, and one line on standard error says so).
int SaveSysData();
// Reads the file into the global variables and the read flags. 1, or 0 when
// it cannot be opened; then nothing changes. A short file fills the two
// blocks from their start as far as it reaches and the rest keeps its
// values; of a longer one the first SYS_FILE_SIZE bytes are used. The file
// itself is left as it is.
int LoadSysData();
