// Runs the program itself, headless, on small games made with the kit.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "demo_run.h"
#include "kit/arc.h"
#include "kit/reg.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"
#include "platform/plat_instance.h"
#include "platform/plat_window.h"
#include "shell/usage.h"
#include "test_util.h"

namespace {

using testutil::TempDir;

// What one child run left behind: its exit code and the full text it wrote to standard error and
// standard output.
struct RunResult {
    // Stays at -1 when the child did not exit normally, for example when it was killed by a
    // signal.
    int exitCode = -1;
    std::string err;
    std::string out;
};

// Start of the one standard-error line that several tests below expect when the game cannot start.
constexpr const char* kCannotStart = "tessivon: cannot start the game: ";

// How many lines of the text begin with the prefix.
int CountLinesStartingWith(const std::string& text, const std::string& prefix) {
    // A line shorter than the prefix compares unequal, so it is not counted. For example,
    // "tessivon: a\nx tessivon: b\n" with prefix "tessivon: " gives 1.
    int count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        count += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    }
    return count;
}

// The tests match these message texts as substrings of standard error; "messagebox: " is the
// prefix under which the program's message boxes show up there.
const std::string kScriptError = "messagebox: スクリプト実行エラー: ";
const std::string kUndefined = "未定義の命令を検出しました";
const std::string kEndOfScript = "スクリプトの終端に到達しました";

// Reads the whole file as raw bytes; the tests call it on a run's captured output and on the
// settings store.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each test gets a fresh temporary tree with the folders game, run and xdg. The store path is only
// named here, so each test decides whether a store exists by calling WriteStore.
class RunTest : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(tmp_ / "game");
        std::filesystem::create_directories(tmp_ / "run");
        std::filesystem::create_directories(tmp_ / "xdg");
        storePath_ = tmp_ / "tessivon.reg";
    }
    // Both install folders point at the game folder. The ASSERT only ends this helper, not the
    // test that called it.
    void WriteStore(int installType = 2) {
        kit::RegSection section;
        kit::SetInstallValues(section, installType, tmp_ / "game", tmp_ / "game");
        ASSERT_EQ(kit::WriteRegFile(storePath_, section), 1);
    }
    // Each script is passed through RotateScript and stored under its bare name in the "qsc" type
    // of RIO.ARC. The program then looks for the name with ".qsc" added, as the MissingStartScript
    // test shows.
    void WriteGame(const std::map<std::string, kit::Bytes>& scripts) {
        kit::ArcTypeSource type{"qsc", {}};
        for (const auto& [name, plain] : scripts) {
            type.entries.push_back({name, kit::RotateScript(plain)});
        }
        ASSERT_EQ(kit::WriteFileBytes(tmp_ / "game/RIO.ARC", kit::BuildArc({type})), 1);
        // The interface pictures game set-up loads.
        ASSERT_EQ(kit::WriteResidentChipArc(tmp_ / "game/CHIP.ARC"), 1);
    }
    // Runs the program in the folder "run" with the headless platform.
    // args follow the program's name as they stand (quoted by the caller).
    RunResult Run(const std::string& input = "", const std::string& extraEnv = "",
                  const std::string& args = "") {
        // The input file is written even when the input is empty, so TESSIVON_INPUT always names a
        // file that exists.
        std::string inputPath = tmp_ / "input.txt";
        kit::WriteFileText(inputPath, input);
        // env applies its assignments in order, so an assignment in extraEnv such as
        // TESSIVON_PLATFORM=sdl overrides the headless default set before it. XDG_CONFIG_HOME
        // names a folder that is never created, so a test can check that the program did not make
        // it.
        std::string cmd = "cd '" + (tmp_ / "run") + "' && env TESSIVON_PLATFORM=headless" +
                          " TESSIVON_REGISTRY='" + storePath_ + "'" + " XDG_RUNTIME_DIR='" +
                          (tmp_ / "xdg") + "'" + " XDG_CONFIG_HOME='" + (tmp_ / "config") + "'" +
                          " TESSIVON_INPUT='" + inputPath + "' " + extraEnv +
                          " '" TESSIVON_BIN "' " + args + " 2>'" + (tmp_ / "err.txt") + "' >'" +
                          (tmp_ / "out.txt") + "'";
        // With the POSIX shell, std::system returns a wait status, which the W* macros below
        // decode.
        int status = std::system(cmd.c_str());
        RunResult r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = ReadText(tmp_ / "err.txt");
        r.out = ReadText(tmp_ / "out.txt");
        return r;
    }
    TempDir tmp_;
    std::string storePath_;
};

// START is the single byte 0x00, which the program reports as an undefined instruction. The test
// then checks that the failed run still wrote the store back.
TEST_F(RunTest, UndefinedFirstInstructionShowsItsBoxAndEnds) {
    WriteStore();
    WriteGame({{"START", {0x00}}});
    RunResult r = Run();
    EXPECT_EQ(r.exitCode, EXIT_GAME_FAILED);
    EXPECT_NE(r.err.find(kScriptError + "[START]" + kUndefined), std::string::npos) << r.err;
    // The orderly way out wrote the settings back and kept the installer's values.
    kit::Bytes bytes;
    ASSERT_EQ(kit::ReadFileBytes(storePath_, &bytes), 1);
    std::vector<kit::RegSection> sections;
    std::string error;
    // Parses the store the run rewrote, to check it as a program would read it.
    ASSERT_EQ(kit::ParseRegText(std::string(bytes.begin(), bytes.end()), &sections, &error), 1);
    const kit::RegSection* section = kit::FindRegSection(sections);
    ASSERT_NE(section, nullptr);
    // MsgSpeed is never written by WriteStore, so its presence shows that the run saved its
    // settings.
    EXPECT_NE(kit::FindRegValue(*section, "MsgSpeed"), nullptr);
    const kit::RegValue* dir = kit::FindRegValue(*section, "InstallDir");
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(std::string(dir->bytes.begin(), dir->bytes.end()), tmp_ / "game");
}

// The archive's START alone would give the undefined-instruction error. Getting the end-of-script
// error instead, with no undefined message, shows that the loose START.qsc in the working folder
// was run.
TEST_F(RunTest, LooseStartScriptWinsOverTheArchive) {
    WriteStore();
    WriteGame({{"START", {0x00}}});
    ASSERT_EQ(kit::WriteFileBytes(tmp_ / "run/START.qsc", kit::RotateScript({0xFF})), 1);
    RunResult r = Run();
    EXPECT_EQ(r.exitCode, EXIT_GAME_FAILED);
    EXPECT_NE(r.err.find(kScriptError + "[START]" + kEndOfScript), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(kUndefined), std::string::npos) << r.err;
}

// No WriteStore here, so the store file does not exist.
TEST_F(RunTest, NoStoreShowsTheRegistryErrorAndCreatesNothing) {
    WriteGame({{"START", {0x00}}});
    RunResult r = Run();
    EXPECT_EQ(r.exitCode, EXIT_START_FAILED);
    EXPECT_NE(r.err.find("messagebox: tessivon: レジストリエラーです"), std::string::npos) << r.err;
    // Standard error names the store that was tried and how to write one.
    EXPECT_NE(r.err.find(kCannotStart + std::string("no settings store at ") + storePath_ + ";"),
              std::string::npos)
        << r.err;
    // The kit is named by the path a build puts it at (it is not installed
    // on the PATH).
    EXPECT_NE(r.err.find(" build/tools/tessivon-kit reg '" + storePath_ + "' --install-type 2"),
              std::string::npos)
        << r.err;
    // Message-box lines start with "messagebox: ", so exactly one line of the program's own text
    // was printed.
    EXPECT_EQ(CountLinesStartingWith(r.err, "tessivon: "), 1) << r.err;
    // A failed start must not create the store, the config folder or anything in the working
    // folder.
    EXPECT_FALSE(std::filesystem::exists(storePath_));
    EXPECT_FALSE(std::filesystem::exists(tmp_ / "config"));
    EXPECT_TRUE(std::filesystem::is_empty(tmp_ / "run"));
}

TEST_F(RunTest, MissingStartScriptIsAnApplicationError) {
    WriteStore();
    // The archive holds only OTHER, so START.qsc is missing.
    WriteGame({{"OTHER", {0x00}}});
    RunResult r = Run();
    EXPECT_EQ(r.exitCode, EXIT_START_FAILED);
    EXPECT_NE(r.err.find(kCannotStart + std::string("the game's set-up failed: ") +
                         (tmp_ / "game") + "/RIO.ARC has no entry START.qsc\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("messagebox: tessivon: アプリケーション初期化エラーです"),
              std::string::npos)
        << r.err;
}

// The test process claims the single instance first, so the child run finds a copy already
// running.
TEST_F(RunTest, SecondStartLeavesTheFirstInstanceAndTheSettingsAlone) {
    WriteStore();
    WriteGame({{"START", {0x00}}});
    std::string before = ReadText(storePath_);
    // This test process plays the first instance.
    testutil::UseHeadlessPlatform();
    // The child gets the same runtime folder through Run, so both processes see the same claim.
    std::string runtime = tmp_ / "xdg";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ASSERT_EQ(PlatClaimSingleInstance("tessivon"), 1);
    RunResult r = Run();
    EXPECT_EQ(r.exitCode, EXIT_START_FAILED);
    EXPECT_EQ(r.err, kCannotStart + std::string("another copy is already running (it was brought "
                                                "to the front)\n"));
    EXPECT_EQ(ReadText(storePath_), before);
    bool raised = false;
    PlatMsg msg;
    // The second start should send a raise request to the holder; every queued message is drained
    // and checked for it.
    while (PlatPeekMessage(&msg)) {
        raised |= msg.type == PMSG_RAISE;
    }
    EXPECT_TRUE(raised);
    // Releases the claim so later tests in this process can take it again.
    PlatReleaseSingleInstance();
}

// A store file without the game's section: the path is named, as for no store.
TEST_F(RunTest, AStoreWithoutTheGamesSectionIsNamed) {
    // There is no WriteStore; a valid store text that holds only some other section is written by
    // hand instead.
    WriteGame({{"START", {0x00}}});
    ASSERT_EQ(kit::WriteFileText(storePath_, "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\Other]\n"),
              1);
    RunResult r = Run();
    EXPECT_EQ(r.exitCode, EXIT_START_FAILED);
    EXPECT_NE(r.err.find(kCannotStart + std::string("the settings store ") + storePath_ +
                         " cannot be read or has no section"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("; write one with: build/tools/tessivon-kit reg '" + storePath_ + "'"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("messagebox: tessivon: レジストリエラーです"), std::string::npos) << r.err;
}

// The sdl backend where no display can be opened: nothing is shown, and the
// start is reported as failed.
TEST_F(RunTest, NoDisplayIsAFailedStart) {
    WriteStore();
    WriteGame({{"START", {0x00}}});
    std::string before = ReadText(storePath_);
    // An SDL video driver name that does not exist makes opening a display fail, even on a machine
    // that has one.
    RunResult r = Run("", "TESSIVON_PLATFORM=sdl SDL_VIDEODRIVER=tessivon-no-such-driver");
    EXPECT_EQ(r.exitCode, EXIT_START_FAILED);
    EXPECT_NE(r.err.find("tessivon: no display"), std::string::npos) << r.err;
    EXPECT_EQ(
        CountLinesStartingWith(r.err, kCannotStart + std::string("the window cannot be opened")), 1)
        << r.err;
    // A start that fails at the window leaves the store byte for byte unchanged.
    EXPECT_EQ(ReadText(storePath_), before);
}

// The program's own arguments: the usage text, and what it does not take. No
// store is needed for either, and the game does not start.
TEST_F(RunTest, HelpAndUnknownArguments) {
    // No store is written, because argument handling must finish before the store is needed.
    WriteGame({{"START", {0x00}}});
    struct Case {
        const char* args;
        int exitCode;
        std::vector<std::string> out; // each found in standard output
        std::vector<std::string> err; // each found in standard error
    } cases[] = {
        {"--help",
         0,
         {"usage: tessivon [/n | /w]", "/n ", "/w ", "TESSIVON_REGISTRY", "TESSIVON_PLATFORM",
          "TESSIVON_INPUT", "TESSIVON_RUN_MS", "TESSIVON_AUDIO",
          "    build/tools/tessivon-kit reg '" + storePath_ + "' --install-type 2",
          "Settings store: " + storePath_ + "\n"},
         {}},
        {"/n --help", 0, {"usage: tessivon"}, {}},
        {"mygame", EXIT_USAGE, {}, {"tessivon: unknown argument \"mygame\"", "tessivon --help"}},
        {"/w '/some/game folder'", EXIT_USAGE, {}, {"unknown argument \"/some/game folder\""}},
    };
    // SCOPED_TRACE labels each failure with the arguments of its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        RunResult r = Run("", "", c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        for (const std::string& want : c.out) {
            EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
        }
        for (const std::string& want : c.err) {
            EXPECT_NE(r.err.find(want), std::string::npos) << want << "\n" << r.err;
        }
        // A successful run prints only to standard output. A refused argument prints nothing there
        // and exactly one line (one newline) to standard error.
        if (c.exitCode == 0) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        // Argument errors never raise a message box.
        EXPECT_EQ(r.err.find("messagebox"), std::string::npos) << r.err;
    }
}

// Both runs share one folder and store, and the input holds a time and an event per line. Matching
// exit codes and error text show that a run does not depend on what the run before it left in the
// store.
TEST_F(RunTest, RunsAreRepeatable) {
    WriteStore();
    WriteGame({{"START", {0x00}}});
    RunResult a = Run("0 deactivate\n5 activate\n");
    RunResult b = Run("0 deactivate\n5 activate\n");
    EXPECT_EQ(a.exitCode, b.exitCode);
    EXPECT_EQ(a.err, b.err);
}

} // namespace

namespace {

// Plays the built demo game twice in a copied folder and checks the values its scripts keep in
// savedata/save00 across the two runs.
TEST(DemoGame, RunsItsScriptsAndKeepsItsResults) {
    // A copy of the demo game, so the run's save directory stays out of the build.
    TempDir tmp;
    std::string built = std::string(TESSIVON_BUILD_DIR) + "/demo/game/RIO.ARC";
    // The test needs the demo game to have been built first.
    ASSERT_TRUE(std::filesystem::exists(built));
    std::filesystem::create_directories(tmp / "game");
    // Every file of the game: scripts, interface pictures, sounds.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TESSIVON_BUILD_DIR) + "/demo/game")) {
        if (entry.is_regular_file()) {
            std::filesystem::copy_file(entry.path(),
                                       tmp / ("game/" + entry.path().filename().string()));
        }
    }
    kit::RegSection section;
    kit::SetInstallValues(section, 2, tmp / "game", tmp / "game");
    ASSERT_EQ(kit::WriteRegFile(tmp / "store.reg", section), 1);
    // The player clicks through the story, picking the first way.
    demorun::Input input;
    input.Story(1, false);
    ASSERT_EQ(kit::WriteFileText(tmp / "input.txt", input.text), 1);
    // Only standard error is captured. The run length comes from demorun::kStoryRunMs, and the
    // runtime folder is the temporary folder itself.
    std::string cmd = "cd '" + tmp.path() +
                      "' && env TESSIVON_PLATFORM=headless TESSIVON_INPUT=input.txt"
                      " TESSIVON_RUN_MS=" +
                      std::to_string(demorun::kStoryRunMs) + " TESSIVON_REGISTRY='" +
                      (tmp / "store.reg") + "' XDG_RUNTIME_DIR='" + tmp.path() +
                      "' '" TESSIVON_BIN "' 2>'" + (tmp / "err.txt") + "'";
    // The same command runs twice over the same folder, so save00 from run 1 is still there for
    // run 2. This lets the run counter read 1 and then 2.
    for (int run = 1; run <= 2; run++) {
        int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::string err = ReadText(tmp / "err.txt");
        EXPECT_EQ(err.find("messagebox"), std::string::npos) << err;
        kit::Bytes sys;
        ASSERT_EQ(kit::ReadFileBytes(tmp / "game/savedata/save00", &sys), 1);
        // The system save has a fixed size; the checks below read 16-bit values at byte offsets 0,
        // 2, 4 and 12.
        ASSERT_EQ(sys.size(), 516000u);
        EXPECT_EQ(kit::GetU16(sys, 0), run); // v1000 counts the runs
        EXPECT_GE(kit::GetU16(sys, 2), 66);  // v1001: frames of one second
        EXPECT_LE(kit::GetU16(sys, 2), 68);
        EXPECT_EQ(kit::GetU16(sys, 4), 55);   // v1002: 1 + 2 + ... + 10
        EXPECT_EQ(kit::GetU16(sys, 12), run); // v1006: the story ended at its title
    }
}

} // namespace
