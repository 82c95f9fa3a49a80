// What tessivon-kit refuses to write, and how it says so: paths it cannot look
// at, read-only files, folders that take no temporary file, a full temporary
// folder; two updates of one store at once; the leftovers of killed writes.
// Where permissions matter the tool runs as an ordinary user.
#include "kit/kit.h"
#include "kit/png.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "full_disk.h"
#include "tool_fixture.h"

namespace {

using kittool::AsUserFixture;
using kittool::CountTempFiles;
using kittool::ToolFixture;

const std::string kStore = "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n"
                           "\"AutoSkip\"=hex:01,00,00,00\n\n";

std::string ReadText(const std::string& path) {
    kit::Bytes bytes;
    if (!kit::ReadFileBytes(path, &bytes)) {
        return "<unreadable>";
    }
    return std::string(bytes.begin(), bytes.end());
}

// A flat picture of the given size.
kit::PngImage FlatPicture(uint32_t width, uint32_t height) {
    kit::PngImage png;
    png.width = width;
    png.height = height;
    png.rgba.assign(size_t{width} * height * 4, 200);
    return png;
}

// A command's arguments with OUT standing for its output file.
std::string WithOut(std::string args, const std::string& out) {
    size_t at = args.find("OUT");
    return args.replace(at, 3, out);
}

// A link loop as the output, or an output in a folder the user cannot search:
// every command ends with its one line and status 1, none on an uncaught
// exception (an abort, status 134).
TEST_F(AsUserFixture, NoCommandAbortsOnAPathItCannotLookAt) {
    std::filesystem::create_symlink("loop", dir / "loop");
    std::filesystem::create_directories(dir / "shut/cfg");
    ASSERT_TRUE(kit::WriteFileText(Path("shut/s.reg"), kStore));
    ASSERT_EQ(chmod(Path("shut").c_str(), 0600), 0);
    const std::string loopLine = Path("loop") + ": " + strerror(ELOOP);
    const std::string shutLine =
        "cannot make a temporary file in " + Path("shut") + ": " + strerror(EACCES);
    struct Case {
        std::string args;
        std::string out;
        std::string line; // after "tessivon-kit: "
    } cases[] = {
        {"reg OUT --update --set MsgSpeed=2", Path("loop"), "cannot read " + loopLine},
        {"reg OUT --update --set MsgSpeed=2", Path("shut/s.reg"),
         "cannot read " + Path("shut/s.reg") + ": " + strerror(EACCES)},
        {"reg OUT", Path("loop"), "the file was not written: " + loopLine},
        {"reg OUT", Path("shut/s.reg"), "the file was not written: " + shutLine},
        // A store's folder that is there, out of sight, is not said to be
        // made: what fails is the read or the write.
        {"reg OUT --update --set MsgSpeed=2", Path("shut/cfg/s.reg"),
         "cannot read " + Path("shut/cfg/s.reg") + ": " + strerror(EACCES)},
        {"reg OUT", Path("shut/cfg/s.reg"),
         "the file was not written: cannot make a temporary file in " + Path("shut/cfg") + ": " +
             strerror(EACCES)},
        {"asm " + Path("A.tsa") + " OUT", Path("loop"), "the file was not written: " + loopLine},
        {"asm " + Path("A.tsa") + " OUT", Path("shut/x.qsc"),
         "the file was not written: " + shutLine},
        {"arc OUT " + Path("A.qsc"), Path("shut/RIO.ARC"), "the file was not written: " + shutLine},
    };
    for (const Case& c : cases) {
        std::string args = WithOut(c.args, c.out);
        SCOPED_TRACE(args);
        EXPECT_EQ(Run(args, user), 1) << Output();
        EXPECT_EQ(Output(), "tessivon-kit: " + c.line + "\n");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "loop"));
    ASSERT_EQ(chmod(Path("shut").c_str(), 0755), 0);
    EXPECT_EQ(ReadText(Path("shut/s.reg")), kStore);
    EXPECT_EQ(CountTempFiles(dir / "shut"), 0);
}

// An output the user may not write (no write permission for anyone, or the
// file is another user's) is refused by every command that writes one, in
// one line, and stays byte for byte with its permissions.
TEST_F(AsUserFixture, AReadOnlyOutputIsKeptByteForByte) {
    // The inputs, and a folder anyone may write: only the file refuses.
    std::string error;
    ASSERT_EQ(kit::WritePng(Path("pic.png"), FlatPicture(4, 4), &error), 1) << error;
    ASSERT_EQ(kit::WritePng(Path("old.png"), FlatPicture(800, 600), &error), 1) << error;
    ASSERT_EQ(Run("arc " + Path("IN.ARC") + " " + Path("A.qsc")), 0) << Output();
    ASSERT_EQ(Run("qip " + Path("pic.qip") + " " + Path("pic.png")), 0) << Output();
    std::filesystem::create_directories(dir / "out");
    ASSERT_EQ(chmod(Path("out").c_str(), 0777), 0);
    const std::string commands[] = {
        "asm " + Path("A.tsa") + " OUT",
        "arc OUT " + Path("A.qsc"),
        "reg OUT",
        "reg OUT --update --set MsgSpeed=2",
        "qip OUT " + Path("pic.png"),
        "msk OUT " + Path("pic.png"),
        "fil OUT " + Path("pic.png"),
        "effect OUT spark=" + Path("pic.png"),
        "tbl OUT map",
        "extract " + Path("IN.ARC") + " A.qsc OUT",
        "png " + Path("pic.qip") + " OUT",
        "ogg OUT tone:440:50",
        "movie OUT 16x16 colour:ff0000:2",
        "fxarc OUT",
        "trans 1 0 " + Path("old.png") + " " + Path("old.png") + " OUT",
    };
    struct Kind {
        const char* name;
        mode_t mode;
        bool rootOnly; // another user's file: made only by the super user
    } kinds[] = {{"nobody-writes", 0444, false}, {"not-the-users", 0644, true}};
    for (const Kind& k : kinds) {
        if (k.rootOnly && geteuid() != 0) {
            continue; // no other user's file can be made
        }
        for (const std::string& command : commands) {
            std::string out = Path(std::string("out/") + k.name);
            std::filesystem::remove(out);
            ASSERT_TRUE(kit::WriteFileText(out, kStore));
            ASSERT_EQ(chmod(out.c_str(), k.mode), 0);
            std::string args = WithOut(command, out);
            SCOPED_TRACE(std::string(k.name) + ": " + args);
            EXPECT_EQ(Run(args, user), 1) << Output();
            EXPECT_EQ(Output(),
                      "tessivon-kit: the file was not written: " + out + " is read-only\n");
            EXPECT_EQ(ReadText(out), kStore);
            struct stat st;
            ASSERT_EQ(stat(out.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, k.mode);
        }
    }
    EXPECT_EQ(CountTempFiles(dir / "out"), 0);
}

// In a folder where the user may make no file, the line names the folder,
// not the file in it, which the user may write; the file stays.
TEST_F(AsUserFixture, AFolderThatTakesNoTemporaryFileIsNamed) {
    std::filesystem::create_directories(dir / "shut");
    for (const char* name : {"s.reg", "A.qsc", "RIO.ARC"}) {
        ASSERT_TRUE(kit::WriteFileText(Path("shut/") + name, kStore));
        ASSERT_EQ(chmod((Path("shut/") + name).c_str(), 0666), 0);
    }
    ASSERT_EQ(chmod(Path("shut").c_str(), 0555), 0);
    const std::string args[] = {
        "reg " + Path("shut/s.reg") + " --update --set MsgSpeed=2",
        "reg " + Path("shut/s.reg"),
        "asm " + Path("A.tsa") + " " + Path("shut/A.qsc"),
        "arc " + Path("shut/RIO.ARC") + " " + Path("A.qsc"),
    };
    for (const std::string& a : args) {
        SCOPED_TRACE(a);
        EXPECT_EQ(Run(a, user), 1) << Output();
        EXPECT_EQ(Output(),
                  "tessivon-kit: the file was not written: cannot make a temporary file in " +
                      Path("shut") + ": " + strerror(EACCES) + "\n");
    }
    for (const char* name : {"s.reg", "A.qsc", "RIO.ARC"}) {
        EXPECT_EQ(ReadText(Path("shut/") + name), kStore) << name;
    }
    EXPECT_EQ(CountTempFiles(dir / "shut"), 0);
}

// The kit's own temporary files go to TMPDIR. Packing an image needs none,
// so a temporary folder that is missing or full changes nothing for the
// image commands; a movie, encoded through a temporary file, fails in one
// line that names that file (or the folder it could not be made in) with
// the system's reason.
TEST_F(ToolFixture, TheKitsTemporaryFilesGoToTmpdirAndAFailureIsNamedOnce) {
    std::string error;
    ASSERT_EQ(kit::WritePng(Path("pic.png"), FlatPicture(64, 48), &error), 1) << error;
    const std::string images[] = {
        "qip " + Path("o.qip") + " " + Path("pic.png"),
        "msk " + Path("o.msk") + " " + Path("pic.png"),
        "effect " + Path("o.ARC") + " spark=" + Path("pic.png"),
        "fxarc " + Path("fx.ARC"),
    };
    const std::string movie = "movie " + Path("o.avi") + " 32x32 colour:00ff00:5 tone:440:0:200";
    std::string missing = Path("no-such-folder");
    for (const std::string& a : images) {
        EXPECT_EQ(Run(a, "TMPDIR=" + missing), 0) << a << "\n" << Output();
        EXPECT_EQ(Output(), "") << a;
    }
    EXPECT_EQ(Run(movie, "TMPDIR=" + missing), 1);
    EXPECT_EQ(Output(), "tessivon-kit: cannot make a temporary file in " + missing + ": " +
                            strerror(ENOENT) + "\n");
    EXPECT_FALSE(std::filesystem::exists(Path("o.avi")));

    if (!fulldisk::CanMount(Path("probe"))) {
        GTEST_SKIP() << "no small file system can be mounted here for a full TMPDIR";
    }
    std::filesystem::create_directories(dir / "seed");
    std::string full = Path("full");
    std::string launcher =
        "TMPDIR=" + full + " " +
        fulldisk::MountedLauncher(full, Path("seed"), Path("after"), Path("full-disk.sh"));
    for (const std::string& a : images) {
        EXPECT_EQ(Run(a, launcher), 0) << a << "\n" << Output();
    }
    EXPECT_EQ(Run("chip " + Path("CHIP.ARC"), launcher), 0) << Output();
    EXPECT_EQ(Run(movie, launcher), 1);
    std::string out = Output();
    std::string head = "tessivon-kit: cannot write " + full + "/.tessivon-tmp-";
    std::string tail = std::string(": ") + strerror(ENOSPC) + "\n";
    EXPECT_EQ(out.rfind(head, 0), 0u) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    EXPECT_FALSE(std::filesystem::exists(Path("o.avi")));
    // The temporary file went with the failure.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "after")) << "a file stayed in the full TMPDIR";
}

// Two updates of one store at once both land, whichever runs first, on an
// existing store and on none; no lock file or temporary file stays beside
// the store.
TEST_F(ToolFixture, TwoUpdatesAtOnceBothLand) {
    std::filesystem::create_directories(dir / "cfg");
    std::string store = Path("cfg/tessivon.reg");
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove(store);
        if (round % 2 == 0) {
            ASSERT_TRUE(kit::WriteFileText(store, kStore));
        }
        char one[16], two[16];
        std::snprintf(one, sizeof one, "%08x", round + 1);
        std::snprintf(two, sizeof two, "%08x", round + 101);
        std::string update = tool + " reg " + store + " --update --set ";
        std::string both = "(" + update + "One=dword:" + one + " & a=$!; " + update +
                           "Two=dword:" + two + " & b=$!; wait $a; ra=$?; wait $b; rb=$?; " +
                           "exit $((ra + rb)))";
        int status = std::system((both + " >" + Path("out.txt") + " 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output();
        std::string text = ReadText(store);
        EXPECT_NE(text.find(std::string("\"One\"=dword:") + one), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("\"Two\"=dword:") + two), std::string::npos) << text;
        if (round % 2 == 0) {
            EXPECT_NE(text.find("\"AutoSkip\"=hex:01,00,00,00"), std::string::npos) << text;
        }
        int entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir / "cfg")) {
            EXPECT_EQ(e.path(), store);
            ++entries;
        }
        EXPECT_EQ(entries, 1);
    }
}

// A killed write's temporary file (no process holds its lock) in the output's
// folder, or in the folder of the file a link names, is removed by the next
// write there; one whose writer still runs (its lock held), and files that
// only look alike, stay.
TEST_F(ToolFixture, AStaleTemporaryFileIsRemovedAndALiveOneKept) {
    ASSERT_TRUE(kit::WriteFileText(Path("A.tsa"), "OP_END_OF_FILE\n"));
    std::filesystem::create_directories(dir / "game");
    std::filesystem::create_directories(dir / "dotfiles");
    ASSERT_TRUE(kit::WriteFileText(Path("dotfiles/tessivon.reg"), kStore));
    std::filesystem::create_symlink("dotfiles/tessivon.reg", dir / "store.reg");
    const std::string stale = ".tessivon-tmp-4242-0-aB3dE9";
    const std::string live = ".tessivon-tmp-4243-1-Zz09yx";
    const std::string alike = ".tessivon-tmp-notes";
    for (const char* folder : {"game", "dotfiles"}) {
        for (const std::string& name : {stale, live, alike}) {
            ASSERT_TRUE(kit::WriteFileText(Path(folder) + "/" + name, "left"));
        }
    }
    // The live ones: their writer (this test) holds their locks.
    int locks[2];
    int n = 0;
    for (const char* folder : {"game", "dotfiles"}) {
        locks[n] = open((Path(folder) + "/" + live).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(locks[n], 0);
        ASSERT_EQ(flock(locks[n], LOCK_EX | LOCK_NB), 0);
        ++n;
    }
    ASSERT_EQ(Run("asm " + Path("A.tsa") + " " + Path("game/A.qsc")), 0) << Output();
    ASSERT_EQ(Run("reg " + Path("store.reg") + " --update --set MsgSpeed=2"), 0) << Output();
    for (const char* folder : {"game", "dotfiles"}) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(std::filesystem::exists(Path(folder) + "/" + stale));
        EXPECT_EQ(ReadText(Path(folder) + "/" + live), "left");
        EXPECT_EQ(ReadText(Path(folder) + "/" + alike), "left");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "store.reg"));
    EXPECT_NE(ReadText(Path("dotfiles/tessivon.reg")).find("\"MsgSpeed\"=hex:02,00,00,00"),
              std::string::npos);
    close(locks[0]);
    close(locks[1]);
}

} // namespace
