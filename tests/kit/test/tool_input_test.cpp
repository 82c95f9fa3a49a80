// What tessivon-kit does with the files it reads and the store it locks: an
// input that is not a regular file, one the user may not read, a store's
// folder that cannot be locked, a killed movie's temporary file, a command
// given a word it does not take.
#include "kit/kit.h"
#include "kit/png.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tool_fixture.h"

namespace {

using kittool::AsUserFixture;
using kittool::CountTempFiles;
using kittool::ToolFixture;

// A command that reads the input IN, the words before "cannot read" in its
// line, and what it would write (nothing may be there after a refusal).
struct InputCommand {
    std::string args;
    std::string prefix;
    std::string out;
};

// Every command that reads an input file, with IN standing for it; the other
// inputs are sound ones made by MakeSoundInputs in folder.
std::vector<InputCommand> InputCommands(const std::string& folder) {
    std::string pic = folder + "/pic.png";
    std::string old = folder + "/old.png";
    std::string o = folder + "/o";
    return {
        {"asm IN " + o + ".qsc", "", o + ".qsc"},
        {"arc " + o + ".ARC IN", "", o + ".ARC"},
        {"chip " + o + ".ARC --patterns IN", "", o + ".ARC"},
        {"chip " + o + ".ARC --art IN", "", o + ".ARC"},
        {"list IN", "", ""},
        {"extract IN A.qsc " + o + ".qsc", "", o + ".qsc"},
        {"info IN", "", ""},
        {"info --arc IN A.qip", "", ""},
        {"png IN " + o + ".png", "", o + ".png"},
        {"png --arc IN A.qip " + o + ".png", "", o + ".png"},
        {"qip " + o + ".qip " + pic + " IN", "", o + ".qip"},
        {"msk " + o + ".msk IN", "", o + ".msk"},
        {"fil " + o + ".fil IN", "", o + ".fil"},
        {"effect " + o + ".ARC spark=" + pic + "+IN", "", o + ".ARC"},
        {"trans 1 0 IN " + old + " " + o + ".png", "trans: ", o + ".png"},
        {"trans 1 0 " + old + " IN " + o + ".png", "trans: ", o + ".png"},
        {"trans 23 0 " + old + " " + old + " " + o + ".png --rule IN", "trans: ", o + ".png"},
    };
}

// The sound inputs the commands read besides IN.
void MakeSoundInputs(const std::string& folder) {
    kit::PngImage png;
    png.width = 800;
    png.height = 600;
    png.rgba.assign(size_t{800} * 600 * 4, 200);
    std::string error;
    ASSERT_EQ(kit::WritePng(folder + "/old.png", png, &error), 1) << error;
    png.width = 4;
    png.height = 4;
    png.rgba.resize(4 * 4 * 4);
    ASSERT_EQ(kit::WritePng(folder + "/pic.png", png, &error), 1) << error;
}

std::string WithIn(std::string args, const std::string& in) {
    size_t at = args.find("IN");
    return args.replace(at, 2, in);
}

} // namespace

// A named pipe, a folder, a device or a link to one as any command's input is
// refused at once in one line that names it and what it is, and nothing is
// written. The tool runs under a guard that ends it long after any refusal:
// a read that waited would fail the test, not hang it.
TEST_F(ToolFixture, AnInputThatIsNotARegularFileIsRefusedAtOnce) {
    MakeSoundInputs(dir.string());
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
    std::filesystem::create_symlink("pipe", dir / "to-pipe");
    std::filesystem::create_directories(dir / "folder");
    struct Case {
        std::string in;
        const char* what;
    } cases[] = {
        {Path("pipe"), "a named pipe, not a regular file"},
        {Path("to-pipe"), "a named pipe, not a regular file"},
        {Path("folder"), "a folder, not a regular file"},
        {"/dev/zero", "a device, not a regular file"},
        {"/dev/null", "a device, not a regular file"},
    };
    const std::string guard = "timeout -s KILL 60";
    for (const Case& c : cases) {
        for (const InputCommand& command : InputCommands(dir.string())) {
            std::string args = WithIn(command.args, c.in);
            SCOPED_TRACE(args);
            EXPECT_EQ(Run(args, guard), 1) << Output();
            EXPECT_EQ(Output(), "tessivon-kit: " + command.prefix + "cannot read " + c.in + ": " +
                                    c.what + "\n");
            EXPECT_TRUE(command.out.empty() || !std::filesystem::exists(command.out));
        }
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe"));
}

// An input the user may not read, or one in a folder they may not search, is
// refused in one line with the system's reason.
TEST_F(AsUserFixture, AnInputTheUserCannotReadIsNamedWithTheReason) {
    MakeSoundInputs(dir.string());
    ASSERT_TRUE(kit::WriteFileText(Path("secret"), "x"));
    ASSERT_EQ(chmod(Path("secret").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "shut");
    ASSERT_TRUE(kit::WriteFileText(Path("shut/x"), "x"));
    ASSERT_EQ(chmod(Path("shut").c_str(), 0600), 0);
    for (const std::string& in : {Path("secret"), Path("shut/x")}) {
        for (const InputCommand& command : InputCommands(dir.string())) {
            std::string args = WithIn(command.args, in);
            SCOPED_TRACE(args);
            EXPECT_EQ(Run(args, user), 1) << Output();
            EXPECT_EQ(Output(), "tessivon-kit: " + command.prefix + "cannot read " + in + ": " +
                                    strerror(EACCES) + "\n");
            EXPECT_TRUE(command.out.empty() || !std::filesystem::exists(command.out));
        }
    }
}

// In a folder the user may write and search but not read, a store cannot be
// locked: reg writes it all the same (a new one, or an update) and says so in
// one line.
TEST_F(AsUserFixture, AStoreWhoseFolderCannotBeLockedIsWrittenAndSaid) {
    std::filesystem::create_directories(dir / "cfg");
    ASSERT_TRUE(kit::WriteFileText(Path("cfg/old.reg"),
                                   "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n"
                                   "\"AutoSkip\"=hex:01,00,00,00\n\n"));
    ASSERT_EQ(chmod(Path("cfg/old.reg").c_str(), 0666), 0);
    ASSERT_EQ(chmod(Path("cfg").c_str(), 0333), 0);
    const std::string line =
        "tessivon-kit: the folder " + Path("cfg") + " cannot be locked: " + strerror(EACCES) + "; ";
    for (const char* name : {"old.reg", "new.reg"}) {
        std::string store = Path("cfg/") + name;
        SCOPED_TRACE(store);
        EXPECT_EQ(Run("reg " + store + " --update --set MsgSpeed=2", user), 0) << Output();
        EXPECT_EQ(Output(), line + store + " was written without the lock\n");
        kit::Bytes text;
        ASSERT_TRUE(kit::ReadFileBytes(store, &text));
        std::string s(text.begin(), text.end());
        EXPECT_NE(s.find("\"MsgSpeed\"=hex:02,00,00,00"), std::string::npos) << s;
        EXPECT_EQ(s.find("\"AutoSkip\"") != std::string::npos, std::string(name) == "old.reg") << s;
    }
}

// A movie killed while it encodes leaves its temporary file in TMPDIR; the
// next movie made there removes it, and keeps one whose maker still runs (its
// lock held, here by the test).
TEST_F(ToolFixture, AKilledMoviesTemporaryFileGoesWithTheNextMovie) {
    std::filesystem::create_directories(dir / "tmp");
    std::string tmp = Path("tmp");
    std::string slow = "exec env TMPDIR=" + tmp + " " + tool + " movie " + Path("big.avi") +
                       " 640x480 colour:ff0000:2000 colour:00ff00:2000";
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", slow.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Killed once its temporary file is there (a guard of a minute).
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (CountTempFiles(dir / "tmp") == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the movie ended before it was killed";
    ASSERT_EQ(CountTempFiles(dir / "tmp"), 1);
    std::filesystem::path killed = std::filesystem::directory_iterator(dir / "tmp")->path();

    const std::string live = Path("tmp/.tessivon-tmp-4243-1-Zz09yx");
    ASSERT_TRUE(kit::WriteFileText(live, "being written"));
    int lock = open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(Run("movie " + Path("o.avi") + " 32x32 colour:00ff00:5", "TMPDIR=" + tmp), 0)
        << Output();
    close(lock);
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_EQ(CountTempFiles(dir / "tmp"), 1);
    EXPECT_TRUE(std::filesystem::exists(Path("o.avi")));
}

// A word a command does not take gets that command's usage, not the answer
// that the command is unknown.
TEST_F(ToolFixture, AStrayWordGivesTheCommandsUsage) {
    EXPECT_EQ(Run("ops extra"), 2);
    std::string out = Output();
    EXPECT_EQ(out.rfind("tessivon-kit: ops takes no arguments: extra\nusage:\n", 0), 0u) << out;
    EXPECT_NE(out.find("\n  tessivon-kit ops\n"), std::string::npos) << out;
}
