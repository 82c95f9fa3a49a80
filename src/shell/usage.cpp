/*
 * Checks the program's own arguments and builds the texts a user sees when the program cannot run
 * as asked. CheckArguments sorts the arguments into running, help or an unknown argument.
 * PrintUsage writes the full usage text, FormatUnknownArgument the one-line error, and
 * FormatStoreHint the reason the settings store could not be used. PrintUsage and FormatStoreHint
 * ask the platform for the store's path on each call, and both show the same kit command from
 * StoreCommand, so the two texts agree.
 */
#include "shell/usage.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "base/consts.h"
#include "platform/plat_file.h"
#include "platform/plat_store.h"

namespace {

// The options the command line takes, as its first two characters.
constexpr const char* kOptionNoVidMem = "/n";
constexpr const char* kOptionNoWheel = "/w";
// Only this many leading characters are compared, so "/nothing" or "/W2" still count as options.
constexpr size_t kOptionLength = 2;

// The help forms must match exactly, with their case.
bool IsHelp(const char* arg) {
    return strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0 || strcmp(arg, "/?") == 0;
}

// Case is ignored here: "/N" counts as "/n".
bool IsOption(const char* arg) {
    return strncasecmp(arg, kOptionNoVidMem, kOptionLength) == 0 ||
           strncasecmp(arg, kOptionNoWheel, kOptionLength) == 0;
}

// The command that writes a store at path for a game in the folder GAME, run
// in the engine's source folder: the kit is built there (it is not installed
// on the PATH).
constexpr const char* kKitPath = "build/tools/tessivon-kit";
// The path is wrapped in single quotes so a shell reads a path with spaces as one word.
std::string StoreCommand(const std::string& path) {
    return std::string(kKitPath) + " reg '" + path +
           "' --install-type 2 --install-dir GAME --install-src GAME --set RButtonMode=1";
}

} // namespace

ArgVerdict CheckArguments(int count, const char* const* args, int* unknown) {
    // Help is looked for over all arguments first, so "x --help" gives the usage text rather than
    // an error about x.
    for (int i = 0; i < count; i++) {
        if (IsHelp(args[i])) {
            return ARGS_HELP;
        }
    }
    // The first argument that is not an option is reported: for "/n foo", *unknown is 1. With no
    // arguments at all, the verdict is ARGS_RUN.
    for (int i = 0; i < count; i++) {
        if (!IsOption(args[i])) {
            if (unknown != nullptr) {
                *unknown = i;
            }
            return ARGS_UNKNOWN;
        }
    }
    return ARGS_RUN;
}

void PrintUsage(FILE* out) {
    // Read on each call, so the path shown follows the environment at the moment of printing.
    std::string store = PlatGetStorePath(CFG_MAKER, CFG_PRODUCT);
    fprintf(out,
            "usage: tessivon [/n | /w]\n"
            "       tessivon --help\n"
            "\n"
            "Plays the game installed in the folder the settings store names (InstallDir);\n"
            "a loose script or txtcolor.def in the current folder is read before the game's.\n"
            "A window of 800 x 600, or full screen.\n"
            "\n"
            "  /n      off-screen pictures in system memory (they always are here: no effect)\n"
            "  /w      the mouse wheel is ignored\n"
            "  --help  this text (also -h, /?)\n"
            "Only the start of the command line counts: /w /n sets only /w.\n"
            "\n"
            "Settings store: %s\n"
            "  ($TESSIVON_REGISTRY, else $XDG_CONFIG_HOME/%s/%s.reg, XDG_CONFIG_HOME being\n"
            "  ~/.config when unset). The game never creates it; an installer writes it, or\n"
            "  the kit the build makes, run in the engine's source folder:\n"
            "    %s\n"
            "  where GAME is the game's folder (RIO.ARC, CHIP.ARC, bgm.arc ...); RButtonMode=1\n"
            "  makes a right click open the menu. scripts/demo writes one for the demo game.\n"
            "\n"
            "Environment:\n"
            "  TESSIVON_REGISTRY     the settings store's path\n"
            "  TESSIVON_PLATFORM     sdl (a window; the default) or headless (no display)\n"
            "  TESSIVON_CPU          plain: the plain pixel kernels, not the packed ones\n"
            "  TESSIVON_CHECK_QUIET  checks every shortened frame against one drawn in full\n"
            "Headless runs only (docs/headless.md):\n"
            "  TESSIVON_CLOCK        start of the virtual millisecond clock\n"
            "  TESSIVON_TIME         calendar time at start, Unix seconds\n"
            "  TESSIVON_DEPTH        desktop depth in bits per pixel (8, 15, 16, 24, 32)\n"
            "  TESSIVON_INPUT        a file of timed events (clicks, keys, dumps, the end)\n"
            "  TESSIVON_RUN_MS       virtual milliseconds after which the run ends\n"
            "  TESSIVON_AUDIO        a WAV file that receives the mixed sound\n"
            "\n"
            "Exit status: what the game gives when it ends in order; %d when it cannot\n"
            "start (the reason on standard error); %d when an error box ended the game;\n"
            "%d for an unknown argument.\n",
            store.c_str(), CFG_MAKER, CFG_PRODUCT, StoreCommand(store).c_str(), EXIT_START_FAILED,
            EXIT_GAME_FAILED, EXIT_USAGE);
}

// The line already ends in a newline, so it can be written as it is.
std::string FormatUnknownArgument(const char* arg) {
    return std::string("tessivon: unknown argument \"") + arg +
           "\" (the game's folder comes from the settings store, not the command line); "
           "tessivon --help says what the program takes\n";
}

// The cases go from most to least specific: something other than a regular file, then a file that
// was not usable, then nothing at the path.
std::string FormatStoreHint() {
    std::string store = PlatGetStorePath(CFG_MAKER, CFG_PRODUCT);
    std::string start = "tessivon: cannot start the game: ";
    // Something other than a file in the store's place (a named pipe, a
    // folder, a device) is named as it is: no command writes a store over it.
    if (const char* what = PlatDescribeNonRegularFile(store.c_str())) {
        return start + "the settings store " + store + " is " + what +
               "; the store must be a regular file (put one there, or name another path in "
               "TESSIVON_REGISTRY)\n";
    }
    // A regular file at the path means the store exists but could not be used, so the hint names
    // the section it must contain.
    if (PlatFindFile(store.c_str(), nullptr)) {
        return start + "the settings store " + store +
               " cannot be read or has no section [HKEY_CURRENT_USER\\software\\" + CFG_MAKER +
               "\\" + CFG_PRODUCT + "]; write one with: " + StoreCommand(store) + "\n";
    }
    // Nothing is at the path: the hint points to the kit command and to the demo script.
    return start + "no settings store at " + store + "; write one with: " + StoreCommand(store) +
           " (GAME being the game's folder; run in the engine's source folder, where the build "
           "puts the kit), or run scripts/demo for the demo game\n";
}
