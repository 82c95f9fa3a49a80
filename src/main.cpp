// The program's entry: checks the arguments, brings up the platform layer and
// runs the game.
#include <cstdio>
#include <string>

#include "platform/plat.h"
#include "platform/plat_stderr.h"
#include "platform/plat_window.h"
#include "shell/shell.h"
#include "shell/usage.h"

int main(int argc, char** argv) {
    PlatTraceStartPhase("main");
    int unknown = 0;
    switch (CheckArguments(argc - 1, argv + 1, &unknown)) {
    case ARGS_HELP:
        PrintUsage(stdout);
        return 0;
    case ARGS_UNKNOWN:
        PlatWriteErr(FormatUnknownArgument(argv[1 + unknown]));
        return EXIT_USAGE;
    case ARGS_RUN:
        break;
    }
    std::string cmdLine;
    for (int i = 1; i < argc; i++) {
        if (i > 1) {
            cmdLine += ' ';
        }
        cmdLine += argv[i];
    }
    if (!PlatInit()) {
        PlatPrintErr("tessivon: cannot start the game: the platform layer did not start\n");
        return EXIT_START_FAILED;
    }
    int code = WinMain(cmdLine.c_str(), 1);
    // The exit status is decided: no signal changes it on the way out.
    PlatHoldQuitSignals();
    PlatShutdown();
    return code;
}
