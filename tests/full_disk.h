// Runs a command on a full disk: a small file system of its own, filled to
// the brim, mounted in a user and mount namespace of the command (unshare
// -rm); where none can be mounted, under a file-size limit below every file
// the command writes. Shared by the tests of the game's writes and the kit's.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/kit.h"

namespace fulldisk {

// 1 when a small file system can be mounted here: tried on the empty folder
// probe (made when missing) in a namespace that goes with the try.
inline bool CanMount(const std::string& probe) {
    std::filesystem::create_directories(probe);
    return std::system(
               ("unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs " + probe + "' 2>/dev/null")
                   .c_str()) == 0;
}

// A launcher (the start of a shell command, the command after it) that runs
// the command with the folder full a 4 MiB file system holding a copy of
// seed's files, and then filled to the brim; at the end, the filler gone,
// what full holds is copied to after (both folders are made). The launcher's
// script is written at script; empty when it cannot be. The command's exit
// status is the launcher's.
inline std::string MountedLauncher(const std::string& full, const std::string& seed,
                                   const std::string& after, const std::string& script) {
    std::filesystem::create_directories(full);
    std::filesystem::create_directories(after);
    std::string text = "set -e\n"
                       "mount -t tmpfs -o size=4m tmpfs '" +
                       full + "'\ncp -a '" + seed + "/.' '" + full +
                       "/'\n"
                       "dd if=/dev/zero of='" +
                       full +
                       "/filler' bs=4096 2>/dev/null || true\n"
                       "set +e\n\"$@\"\nstatus=$?\n"
                       "rm -f '" +
                       full + "/filler'\ncp -a '" + full + "/.' '" + after + "/'\nexit $status\n";
    if (!kit::WriteFileText(script, text)) {
        return "";
    }
    return "unshare -rm sh '" + script + "'";
}

// Where no file system can be mounted: a launcher that limits every file the
// command writes to bytes.
inline std::string SizeLimitLauncher(size_t bytes) {
    return "prlimit --fsize=" + std::to_string(bytes);
}

} // namespace fulldisk
