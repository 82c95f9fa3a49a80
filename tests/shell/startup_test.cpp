/*
 * Checks the small steps of startup one case table at a time. These cover how the command line
 * sets the flags in gOptions and fills the start script, and which verdict and refused-argument
 * index CheckArguments gives. They also cover what FormatStoreHint writes for each kind of thing
 * at the store path, and how EnableIme and DisableIme move gShell.imeState. gOptions and gShell
 * are shared globals, so each test that reads them calls ResetShellState first. The store test
 * sets the registry variable for the whole process and puts its old value back at the end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/plat_window.h"
#include "shell/shell.h"
#include "shell/usage.h"
#include "shell/shell_blocks.h"
#include "test_util.h"

namespace {

// Only the first two characters of the line are read. "/W /n" and "/n/w" set just their first
// flag, and "/wn" sets only noWheel. A leading space, "-n" or "/x" sets no flag. The case of the
// letter does not matter.
TEST(ParseCmdLine, OnlyTheFirstTwoCharactersCount) {
    struct Case {
        const char* cmdLine;
        int noVidMem;
        int noWheel;
    } cases[] = {
        {"", 0, 0},    {"/n", 1, 0},   {"/N", 1, 0},  {"/w", 0, 1}, {"/W /n", 0, 1},
        {"/wn", 0, 1}, {"/n/w", 1, 0}, {" /n", 0, 0}, {"-n", 0, 0}, {"/x /n", 0, 0},
    };
    for (const Case& c : cases) {
        ResetShellState();
        // Zeroed so the check below sees ParseCmdLine write its default "START" into an empty
        // buffer. A later test shows that a name already in the buffer is kept.
        char start[START_SCRIPT_SIZE] = {};
        EXPECT_EQ(ParseCmdLine(c.cmdLine, start), 0);
        EXPECT_EQ(gOptions.noVidMem, c.noVidMem) << c.cmdLine;
        EXPECT_EQ(gOptions.noWheel, c.noWheel) << c.cmdLine;
        EXPECT_STREQ(start, "START");
    }
}

// What the program takes from its own arguments: every argument the command
// line reads as an option (only its first two characters count), the usage
// text's names, and nothing else.
TEST(CheckArguments, TakesTheOptionsAndRefusesTheRest) {
    // A help option wins wherever it stands, even after a refused argument. Otherwise unknown gets
    // the index of the first refused argument, such as 1 for "/tmp/game" after "/w". Help names
    // must match exactly, so "--HELP" is refused, while "/W" passes like "/w".
    struct Case {
        std::vector<const char*> args;
        ArgVerdict verdict;
        int unknown;
    } cases[] = {
        {{}, ARGS_RUN, -1},
        {{"/n"}, ARGS_RUN, -1},
        {{"/W"}, ARGS_RUN, -1},
        {{"/w", "/n"}, ARGS_RUN, -1},
        {{"/wn"}, ARGS_RUN, -1},
        {{"/nosound"}, ARGS_RUN, -1},
        {{"--help"}, ARGS_HELP, -1},
        {{"-h"}, ARGS_HELP, -1},
        {{"/?"}, ARGS_HELP, -1},
        {{"/n", "mygame", "--help"}, ARGS_HELP, -1},
        {{"mygame"}, ARGS_UNKNOWN, 0},
        {{"/w", "/tmp/game"}, ARGS_UNKNOWN, 1},
        {{"-n"}, ARGS_UNKNOWN, 0},
        {{"/"}, ARGS_UNKNOWN, 0},
        {{""}, ARGS_UNKNOWN, 0},
        {{"--HELP"}, ARGS_UNKNOWN, 0},
        {{"/x", "/n"}, ARGS_UNKNOWN, 0},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The brackets make an empty argument visible in a failure message: {""} shows as "[]".
        for (const char* a : c.args) {
            shown += std::string("[") + a + "]";
        }
        // Preset to -1, the value every run and help case expects back.
        int unknown = -1;
        EXPECT_EQ(CheckArguments(int(c.args.size()), c.args.data(), &unknown), c.verdict) << shown;
        EXPECT_EQ(unknown, c.unknown) << shown;
    }
}

// A store path with something other than a regular file there (a named
// pipe, a folder, a device, a link to one) is named with what is there, and
// the kit command, which cannot write over it, is not suggested; a path with
// nothing there gets the command.
TEST(FormatStoreHint, SaysWhatIsInTheStoresPlace) {
    testutil::TempDir tmp;
    ASSERT_EQ(mkfifo((tmp / "pipe.reg").c_str(), 0644), 0);
    std::filesystem::create_directories(tmp / "folder.reg");
    std::filesystem::create_symlink("/dev/null", tmp / "null.reg");
    // setenv changes the environment of the whole test process. The old value is saved here so
    // that after the cases it can be restored, or the variable removed.
    const char* old = getenv("TESSIVON_REGISTRY");
    std::string saved = old ? old : "";
    struct Case {
        std::string path;
        const char* what; // NULL: nothing there
    } cases[] = {
        {tmp / "pipe.reg", "a named pipe, not a regular file"},
        {tmp / "folder.reg", "a folder, not a regular file"},
        {tmp / "null.reg", "a device, not a regular file"},
        {tmp / "none.reg", nullptr},
    };
    for (const Case& c : cases) {
        setenv("TESSIVON_REGISTRY", c.path.c_str(), 1);
        std::string line = FormatStoreHint();
        if (c.what != nullptr) {
            EXPECT_EQ(line, "tessivon: cannot start the game: the settings store " + c.path +
                                " is " + c.what +
                                "; the store must be a regular file (put one there, or name "
                                "another path in TESSIVON_REGISTRY)\n");
        } else {
            // rfind from position 0 can only match at the start, so this checks that the line
            // begins with the message. The rest of the line is checked only for the command below.
            EXPECT_EQ(
                line.rfind("tessivon: cannot start the game: no settings store at " + c.path, 0),
                0u)
                << line;
            EXPECT_NE(line.find("tessivon-kit reg"), std::string::npos) << line;
        }
    }
    if (old) {
        setenv("TESSIVON_REGISTRY", saved.c_str(), 1);
    } else {
        unsetenv("TESSIVON_REGISTRY");
    }
}

TEST(ParseCmdLine, KeepsAStartScriptAlreadyGiven) {
    char start[START_SCRIPT_SIZE] = "title";
    ParseCmdLine("", start);
    EXPECT_STREQ(start, "title");
}

TEST(CheckEnvironment, ThisPlatformIsAlwaysNewEnough) {
    uint32_t platform = 0, version = 0, major = 0, minor = 0;
    GetDXVersion(&platform, &version, &major, &minor);
    EXPECT_GE(version, 0x800u);
    EXPECT_EQ(CheckEnvironment(), 1);
}

// imeState goes to 1 on enable and to 2 on disable. A second EnableIme leaves it at 1, and the
// text input of the platform follows each change.
TEST(Ime, SwitchesThePlatformOnlyOnAChange) {
    testutil::UseHeadlessPlatform();
    ResetShellState();
    EnableIme(WND_MAIN);
    EXPECT_EQ(gShell.imeState, 1);
    EXPECT_EQ(PlatIsTextInputOn(), 1);
    EnableIme(WND_MAIN);
    EXPECT_EQ(gShell.imeState, 1);
    DisableIme(WND_MAIN);
    EXPECT_EQ(gShell.imeState, 2);
    EXPECT_EQ(PlatIsTextInputOn(), 0);
}

} // namespace
