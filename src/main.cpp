// The program's entry: brings up the platform layer and runs the game.
#include <string>

#include "platform/plat.h"
#include "platform/plat_window.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    PlatTraceStartPhase("main");
    std::string cmdLine;
    for (int i = 1; i < argc; i++) {
        if (i > 1) {
            cmdLine += ' ';
        }
        cmdLine += argv[i];
    }
    if (!PlatInit()) {
        return 1;
    }
    int code = WinMain(cmdLine.c_str(), 1);
    PlatShutdown();
    return code;
}
