// The program's own arguments as a user types them, the usage text, and the
// exit statuses of a start that does not reach the game and of a game that
// fails.
#pragma once

#include <cstdio>
#include <string>

// The exit status of a start that cannot run the game (no settings store, no
// window, another copy running, a device or the game's set-up failing). An
// orderly end returns what the game gives.
constexpr int EXIT_START_FAILED = 1;
// The exit status of a game that a fatal error ended (its box was shown: a
// script that runs off its end, a file it cannot open): a launcher must tell
// it from an orderly end, which returns what the game gives.
constexpr int EXIT_GAME_FAILED = 1;
// The exit status when the arguments are not the program's.
constexpr int EXIT_USAGE = 2;

enum ArgVerdict {
    ARGS_RUN = 0,     // run the game with these arguments
    ARGS_HELP = 1,    // "--help", "-h" or "/?" was given: print the usage text
    ARGS_UNKNOWN = 2, // an argument the program does not take
};

// Looks at the arguments (the program's name not included). An argument that
// begins with "/n" or "/w", in either case, is taken as the command line has
// always taken it (only the first two characters of the whole line count, so
// "/w /n" sets only the wheel option); "--help", "-h" and "/?" ask for the
// usage text; anything else (a game folder, an empty argument) is unknown, and
// *unknown receives its index when unknown is not NULL.
ArgVerdict CheckArguments(int count, const char* const* args, int* unknown);
// Writes the usage text: the options, the settings store's path (as the
// environment gives it now) and how to write one, and the environment
// variables the program reads.
void PrintUsage(FILE* out);
// The one line that reports an unknown argument, with the hint to --help.
std::string FormatUnknownArgument(const char* arg);
// The one line that says why the settings store could not be read: the path
// tried, and how to make a store there; or, when something other than a
// regular file is there (a named pipe, a folder, a device), what it is.
std::string FormatStoreHint();
