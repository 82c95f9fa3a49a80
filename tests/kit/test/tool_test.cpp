// The tessivon-kit command and the demo game it builds, run from the build tree.
#include "kit/arc.h"
#include "kit/kit.h"
#include "kit/png.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <unistd.h>

#include "full_disk.h"
#include "tool_fixture.h"

namespace {

using kittool::CountTempFiles;
using kittool::kBuildDir;
using kittool::ToolFixture;

// Finds an entry's bytes by walking the archive (name compared exactly).
bool FindEntry(const kit::Bytes& arc, const std::string& ext, const std::string& name,
               kit::Bytes* out) {
    if (arc.size() < 4) {
        return false;
    }
    uint32_t types = kit::GetU32(arc, 0);
    for (uint32_t t = 0; t < types && 4 + 12 * (t + 1) <= arc.size(); t++) {
        size_t record = 4 + 12 * t;
        if (std::string(reinterpret_cast<const char*>(&arc[record])) != ext) {
            continue;
        }
        uint32_t count = kit::GetU32(arc, record + 4);
        uint32_t table = kit::GetU32(arc, record + 8);
        for (uint32_t e = 0; e < count && table + 17 * (e + 1) <= arc.size(); e++) {
            size_t row = table + 17 * e;
            if (std::string(reinterpret_cast<const char*>(&arc[row])) == name) {
                uint32_t size = kit::GetU32(arc, row + 9);
                uint32_t offset = kit::GetU32(arc, row + 13);
                if (uint64_t{offset} + size > arc.size()) {
                    return false;
                }
                out->assign(arc.begin() + offset, arc.begin() + offset + size);
                return true;
            }
        }
    }
    return false;
}

TEST_F(ToolFixture, AssemblesAndPacksScripts) {
    ASSERT_TRUE(kit::WriteFileText(Path("START.tsa"), "top: OP_TEXT 1, 0, \"あ\"\nOP_JUMP top\n"));
    ASSERT_TRUE(kit::WriteFileText(Path("title.tsa"), "OP_END_OF_FILE\n"));
    ASSERT_EQ(Run("asm " + Path("START.tsa") + " " + Path("START.qsc")), 0) << Output();
    ASSERT_EQ(Run("asm " + Path("title.tsa") + " " + Path("title.qsc") + " --plain"), 0);
    ASSERT_EQ(Run("arc " + Path("RIO.ARC") + " --layout data-first " + Path("title.qsc") + " " +
                  Path("START.qsc")),
              0)
        << Output();
    kit::Bytes arc, start, title;
    ASSERT_TRUE(kit::ReadFileBytes(Path("RIO.ARC"), &arc));
    ASSERT_TRUE(FindEntry(arc, "qsc", "START", &start));
    ASSERT_TRUE(FindEntry(arc, "qsc", "title", &title));
    kit::Bytes expected = {0x41, 1, 0, 0, 0x82, 0xa0, 0, 0x06, 0, 0, 0, 0};
    EXPECT_EQ(start, kit::RotateScript(expected));
    EXPECT_EQ(title, kit::Bytes{0xff});
}

TEST_F(ToolFixture, ReportsSourceErrorsWithFileAndLine) {
    ASSERT_TRUE(kit::WriteFileText(Path("BAD.tsa"), "OP_NOP2\nOP_NOPE\n"));
    EXPECT_EQ(Run("asm " + Path("BAD.tsa") + " " + Path("BAD.qsc")), 1);
    EXPECT_NE(Output().find("BAD.tsa: line 2: unknown instruction"), std::string::npos) << Output();
    EXPECT_FALSE(std::filesystem::exists(Path("BAD.qsc")));
}

// A string the game would draw with a box in it (a tab, typed or as \t, or
// another control byte) is refused with the file, the line and what to
// write instead; nothing is written.
TEST_F(ToolFixture, RefusesControlCharactersInStringsWithFileAndLine) {
    const struct {
        const char* file;
        const char* source;
        const char* said;
    } cases[] = {
        {"RAW.tsa", "OP_SCRIPT_NO 1\n; a stray byte\nOP_TEXT 1, 0, \"川\x01町\"\n",
         "RAW.tsa: line 3: control character 0x01 in a string is drawn as a box in the game: "
         "write \\n for a line break, or \\x01 for the byte itself"},
        {"ESC.tsa", "OP_NOP2\nOP_TEXT 1, 0, \"a\\tb\"\n",
         "ESC.tsa: line 2: a tab in a string is drawn as a box in the game: write spaces, or "
         "\\x09 for the byte itself"},
        {"TAB.tsa", "OP_NAMED_TEXT 1, 0, 0, \"ミナ\", \"a\tb\"\n",
         "TAB.tsa: line 1: a tab in a string is drawn as a box"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(kit::WriteFileText(Path(c.file), c.source));
        EXPECT_EQ(Run("asm " + Path(c.file) + " " + Path("OUT.qsc")), 1) << c.file;
        EXPECT_NE(Output().find(c.said), std::string::npos) << Output();
        EXPECT_FALSE(std::filesystem::exists(Path("OUT.qsc"))) << c.file;
    }
}

TEST_F(ToolFixture, WritesSettingsFile) {
    ASSERT_EQ(Run("reg " + Path("s.reg") +
                  " --install-type 2 --install-dir /g --install-src /s"
                  " --set Volume=1000,900,800,700 --set MsgPos=10,-20 --set FontName=IPAGothic"
                  " --set Extra=dword:0000002a"),
              0)
        << Output();
    kit::Bytes text;
    ASSERT_TRUE(kit::ReadFileBytes(Path("s.reg"), &text));
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n"
              "\"InstallType\"=hex:02,00,00,00\n"
              "\"InstallDir\"=\"/g\"\n"
              "\"InstallSrc\"=\"/s\"\n"
              "\"Volume\"=hex:e8,03,00,00,84,03,00,00,20,03,00,00,bc,02,00,00\n"
              "\"MsgPos\"=hex:0a,00,00,00,ec,ff,ff,ff\n"
              "\"FontName\"=\"IPAGothic\"\n"
              "\"Extra\"=dword:0000002a\n"
              "\"MsgSpeed\"=hex:01,00,00,00\n"
              "\"EnableJoyPad\"=hex:01,00,00,00\n"
              "\"AutoMsg\"=hex:08,00,00,00\n\n");
}

// A new store gets what an installer writes (full volumes, the message window
// at the bottom, a brisk text speed, the pad, a readable auto pace, the face
// the engine falls back to) where no --set gives the value; --no-defaults
// writes the given values alone.
TEST_F(ToolFixture, ANewSettingsFileGetsTheInstallersValues) {
    const std::string installed = "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n"
                                  "\"InstallType\"=hex:02,00,00,00\n"
                                  "\"InstallDir\"=\"/g\"\n"
                                  "\"InstallSrc\"=\"/g\"\n";
    const std::string defaults = "\"Volume\"=hex:e8,03,00,00,e8,03,00,00,e8,03,00,00,e8,03,00,00\n"
                                 "\"MsgPos\"=hex:5c,00,00,00,9a,01,00,00\n"
                                 "\"MsgSpeed\"=hex:01,00,00,00\n"
                                 "\"EnableJoyPad\"=hex:01,00,00,00\n"
                                 "\"AutoMsg\"=hex:08,00,00,00\n"
                                 "\"FontName\"=\"IPAGothic\"\n";
    struct Case {
        const char* args;
        std::string want;
    } cases[] = {
        {"", installed + defaults + "\n"},
        // --update of a file that is not there makes a new store too.
        {" --update", installed + defaults + "\n"},
        {" --set RButtonMode=1 --set MsgSpeed=3 --set fontname=Other",
         installed + "\"RButtonMode\"=hex:01,00,00,00\n"
                     "\"MsgSpeed\"=hex:03,00,00,00\n"
                     "\"FontName\"=\"Other\"\n"
                     "\"Volume\"=hex:e8,03,00,00,e8,03,00,00,e8,03,00,00,e8,03,00,00\n"
                     "\"MsgPos\"=hex:5c,00,00,00,9a,01,00,00\n"
                     "\"EnableJoyPad\"=hex:01,00,00,00\n"
                     "\"AutoMsg\"=hex:08,00,00,00\n\n"},
        {" --no-defaults", installed + "\n"},
        {" --set MsgSpeed=2 --update --no-defaults",
         installed + "\"MsgSpeed\"=hex:02,00,00,00\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::filesystem::remove(Path("n.reg"));
        ASSERT_EQ(Run("reg " + Path("n.reg") +
                      " --install-type 2 --install-dir /g --install-src /g" + c.args),
                  0)
            << Output();
        kit::Bytes text;
        ASSERT_TRUE(kit::ReadFileBytes(Path("n.reg"), &text));
        EXPECT_EQ(std::string(text.begin(), text.end()), c.want);
    }
}

// The store's folder is made when it is missing, as on a first install.
TEST_F(ToolFixture, WritesASettingsFileInANewFolder) {
    std::string store = Path("config/Vorn/tessivon.reg");
    ASSERT_EQ(Run("reg " + store + " --install-type 2 --install-dir /g --install-src /g"), 0)
        << Output();
    kit::Bytes text;
    ASSERT_TRUE(kit::ReadFileBytes(store, &text));
    EXPECT_NE(std::string(text.begin(), text.end()).find("\"InstallDir\"=\"/g\""),
              std::string::npos);
}

// --update keeps what an existing file holds (the engine's saved settings,
// other sections) and sets the given values over it, adding none of a new
// store's installer values; a file the kit cannot read is refused and left as
// it is.
TEST_F(ToolFixture, UpdatesASettingsFileInPlace) {
    ASSERT_TRUE(kit::WriteFileText(Path("s.reg"),
                                   "REGEDIT4\r\n"
                                   "[HKEY_CURRENT_USER\\software\\Other]\r\n"
                                   "\"X\"=dword:00000001\r\n"
                                   "[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\r\n"
                                   "\"InstallDir\"=\"/old/clone\"\r\n"
                                   "\"AutoSkip\"=hex:01,00,00,00\r\n"));
    ASSERT_EQ(Run("reg " + Path("s.reg") + " --update --install-type 2 --install-dir /new"), 0)
        << Output();
    kit::Bytes text;
    ASSERT_TRUE(kit::ReadFileBytes(Path("s.reg"), &text));
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\Other]\n"
              "\"X\"=dword:00000001\n\n"
              "[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n"
              "\"InstallDir\"=\"/new\"\n"
              "\"AutoSkip\"=hex:01,00,00,00\n"
              "\"InstallType\"=hex:02,00,00,00\n\n");
    // Without a file --update writes a new store: the values and the
    // installer's others.
    ASSERT_EQ(Run("reg " + Path("t.reg") + " --update --set MsgSpeed=2"), 0) << Output();
    ASSERT_TRUE(kit::ReadFileBytes(Path("t.reg"), &text));
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n"
              "\"MsgSpeed\"=hex:02,00,00,00\n"
              "\"Volume\"=hex:e8,03,00,00,e8,03,00,00,e8,03,00,00,e8,03,00,00\n"
              "\"MsgPos\"=hex:5c,00,00,00,9a,01,00,00\n"
              "\"EnableJoyPad\"=hex:01,00,00,00\n"
              "\"AutoMsg\"=hex:08,00,00,00\n"
              "\"FontName\"=\"IPAGothic\"\n\n");
    ASSERT_TRUE(kit::WriteFileText(Path("bad.reg"), "not a store\n"));
    EXPECT_EQ(Run("reg " + Path("bad.reg") + " --update --set MsgSpeed=2"), 1);
    EXPECT_NE(Output().find("bad.reg: line 1"), std::string::npos) << Output();
    ASSERT_TRUE(kit::ReadFileBytes(Path("bad.reg"), &text));
    EXPECT_EQ(std::string(text.begin(), text.end()), "not a store\n");
}

// The files the tool writes replace a maker's files as the engine replaces
// a player's: a write that a full disk stops (a small file system filled to
// the brim, or where none can be mounted, a file-size limit below the new
// file) leaves the old file byte for byte and no temporary file, and says so
// in one line with a non-zero status.
TEST_F(ToolFixture, AWriteOnAFullDiskLeavesTheOldFile) {
    ASSERT_TRUE(kit::WriteFileText(Path("LONG.tsa"), "OP_TEXT 1, 0, \"" + std::string(30000, 'a') +
                                                         "\"\nOP_END_GAME\n"));
    ASSERT_TRUE(kit::WriteFileBytes(Path("BIG.qsc"), kit::Bytes(30000, 0x3c)));
    struct Case {
        const char* file;
        std::string args; // after the command's output file
        std::string old;
    } cases[] = {
        // A --set larger than the file-size limit, so that the new store is.
        {"s.reg", " --update --set 'Long=\"" + std::string(30000, 'x') + "\"'",
         "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n\"AutoSkip\"=dword:"
         "00000001\n\n"},
        {"RIO.ARC", " " + Path("BIG.qsc"), std::string(3000, 'o')},
        {"LONG.qsc", "", std::string(2000, 'q')},
    };
    bool mounted = fulldisk::CanMount(Path("probe"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(dir / "seed");
        std::filesystem::remove_all(dir / "after");
        std::filesystem::create_directories(dir / "seed");
        ASSERT_TRUE(kit::WriteFileText(Path("seed/") + c.file, c.old));
        std::string launcher = fulldisk::SizeLimitLauncher(20000);
        std::string folder = Path("seed"); // where the file is written and read after
        std::string after = folder;
        int err = EFBIG;
        if (mounted) {
            launcher = fulldisk::MountedLauncher(Path("full"), Path("seed"), Path("after"),
                                                 Path("full-disk.sh"));
            folder = Path("full");
            after = Path("after");
            err = ENOSPC;
        }
        std::string out = folder + "/" + c.file;
        std::string command = std::string(c.file) == "s.reg" ? "reg " + out
                              : std::string(c.file) == "RIO.ARC"
                                  ? "arc " + out
                                  : "asm " + Path("LONG.tsa") + " " + out;
        EXPECT_EQ(Run(command + c.args, launcher), 1) << Output();
        EXPECT_EQ(Output(),
                  "tessivon-kit: the file was not written: " + out + ": " + strerror(err) + "\n");
        kit::Bytes now;
        ASSERT_TRUE(kit::ReadFileBytes(after + "/" + c.file, &now));
        EXPECT_EQ(std::string(now.begin(), now.end()), c.old);
        EXPECT_EQ(CountTempFiles(after), 0);
    }
}

// Something other than a regular file at the output path (a named pipe, a
// folder, a device, a link to one) is refused at once in one line, before
// anything reads or writes it, and stays as it is. The tool runs under a
// guard that ends it long after any refusal: an open that waited would fail
// the test, not hang it.
TEST_F(ToolFixture, AnOutputThatIsNotARegularFileIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
    std::filesystem::create_symlink("pipe", dir / "to-pipe");
    std::filesystem::create_directories(dir / "folder");
    std::filesystem::create_symlink("/dev/null", dir / "to-null");
    ASSERT_TRUE(kit::WriteFileText(Path("A.qsc"), "a"));
    struct Case {
        const char* at;
        const char* what;
    } cases[] = {
        {"pipe", "a named pipe, not a regular file"},
        {"to-pipe", "a named pipe, not a regular file"},
        {"folder", "a folder, not a regular file"},
        {"to-null", "a device, not a regular file"},
    };
    const std::string guard = "timeout -s KILL 60";
    for (const Case& c : cases) {
        for (const std::string& command :
             {"reg " + Path(c.at), "reg " + Path(c.at) + " --update --set MsgSpeed=2",
              "arc " + Path(c.at) + " " + Path("A.qsc")}) {
            SCOPED_TRACE(command);
            EXPECT_EQ(Run(command, guard), 1) << Output();
            std::string out = Output();
            std::string prefix = "tessivon-kit: the file was not written: ";
            std::string suffix = std::string(" is ") + c.what + "\n";
            EXPECT_EQ(out.rfind(prefix, 0), 0u) << out;
            EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
            ASSERT_GE(out.size(), suffix.size());
            EXPECT_EQ(out.substr(out.size() - suffix.size()), suffix) << out;
        }
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "to-pipe"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
    EXPECT_EQ(std::filesystem::read_symlink(dir / "to-null"), "/dev/null");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A store that is a link (a dotfile manager's) is updated in the file it
// names, and the link stays a link; no temporary file stays in either folder.
TEST_F(ToolFixture, AnOutputThatIsALinkIsWrittenThroughIt) {
    std::filesystem::create_directories(dir / "dotfiles");
    ASSERT_TRUE(kit::WriteFileText(Path("dotfiles/tessivon.reg"),
                                   "REGEDIT4\n[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n"
                                   "\"AutoSkip\"=hex:01,00,00,00\n"));
    ASSERT_EQ(chmod(Path("dotfiles/tessivon.reg").c_str(), 0600), 0);
    std::filesystem::create_symlink("dotfiles/tessivon.reg", dir / "store.reg");
    ASSERT_EQ(Run("reg " + Path("store.reg") + " --update --set MsgSpeed=2"), 0) << Output();
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "store.reg"));
    EXPECT_EQ(std::filesystem::read_symlink(dir / "store.reg"), "dotfiles/tessivon.reg");
    kit::Bytes text;
    ASSERT_TRUE(kit::ReadFileBytes(Path("dotfiles/tessivon.reg"), &text));
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n"
              "\"AutoSkip\"=hex:01,00,00,00\n"
              "\"MsgSpeed\"=hex:02,00,00,00\n\n");
    struct stat st;
    ASSERT_EQ(stat(Path("dotfiles/tessivon.reg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(CountTempFiles(dir), 0);
    EXPECT_EQ(CountTempFiles(dir / "dotfiles"), 0);
}

// `ops` prints every instruction of the assembler's table with its operands
// and its line of what it does, and what follows a choice.
TEST_F(ToolFixture, OpsListsEveryInstructionWithWhatItDoes) {
    ASSERT_EQ(Run("ops"), 0) << Output();
    std::string out = Output();
    for (const kit::AsmOpInfo& info : kit::ListAsmOps()) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02x ", info.opcode);
        size_t at = out.find("\n" + std::string(code) + info.name + " ");
        ASSERT_NE(at, std::string::npos) << info.name;
        size_t lineEnd = out.find('\n', ++at);
        ASSERT_NE(lineEnd, std::string::npos);
        for (const kit::AsmOperand& operand : info.operands) {
            EXPECT_NE(out.substr(at, lineEnd - at).find(operand.name), std::string::npos)
                << info.name << " " << operand.name;
        }
        EXPECT_EQ(out.substr(lineEnd + 1, info.does.size() + 6), "     " + info.does + "\n")
            << info.name;
    }
    EXPECT_NE(out.find("After OP_CHOICE count come count lines .item id"), std::string::npos);
}

TEST_F(ToolFixture, BadArgumentsPrintUsage) {
    const char* cases[] = {
        "",
        "frobnicate",
        "asm only-one",
        "arc ",
        "reg",
        "reg x.reg --set Volume=1,2",
        "reg x.reg --set Unknown=1",
        "arc x.ARC --layout sideways y.qsc",
    };
    for (const char* args : cases) {
        EXPECT_EQ(Run(args), 2) << args;
        EXPECT_NE(Output().find("usage:"), std::string::npos) << args;
    }
    EXPECT_EQ(Run("arc " + Path("x.ARC") + " " + Path("TOOLONGNAME.qsc")), 1);
}

// The demo's scripts are in its archive, and START begins with its script number.
TEST_F(ToolFixture, DemoArchiveHoldsItsScripts) {
    std::string rio = kBuildDir + "/demo/game/RIO.ARC";
    if (!std::filesystem::exists(rio)) {
        GTEST_SKIP() << "the demo game is not built";
    }
    kit::Bytes arc, start, count;
    ASSERT_TRUE(kit::ReadFileBytes(rio, &arc));
    ASSERT_TRUE(FindEntry(arc, "qsc", "START", &start));
    ASSERT_TRUE(FindEntry(arc, "qsc", "COUNT", &count));
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(kit::UnrotateScript(start)[0], 0x8c);
}

// Pictures in, image files, masks and bit masks packed into an archive, and
// the same pictures back out through the engine's readers.
TEST_F(ToolFixture, BuildsImagesAndDecodesThemBackThroughTheEngine) {
    kit::PngImage picture;
    picture.width = 5;
    picture.height = 3;
    for (uint32_t i = 0; i < 15; i++) {
        picture.rgba.insert(picture.rgba.end(),
                            {uint8_t(i * 17), uint8_t(i % 3 * 100), uint8_t(255 - i), 255});
    }
    kit::PngImage mask = picture;
    mask.hasAlpha = true;
    for (uint32_t i = 0; i < 15; i++) {
        mask.rgba[i * 4 + 3] = static_cast<uint8_t>(i * 18);
    }
    std::string error;
    ASSERT_EQ(kit::WritePng(Path("pic.png"), picture, &error), 1) << error;
    ASSERT_EQ(kit::WritePng(Path("mask.png"), mask, &error), 1) << error;
    ASSERT_EQ(
        Run("qip " + Path("pic.qip") + " " + Path("pic.png") + " " + Path("pic.png") + "@7,9"), 0)
        << Output();
    ASSERT_EQ(Run("qip " + Path("pal.qip") + " --bpp 8 --literal --keyed " + Path("pic.png")), 0)
        << Output();
    ASSERT_EQ(Run("msk " + Path("hit.msk") + " " + Path("mask.png")), 0) << Output();
    ASSERT_EQ(Run("fil " + Path("rain.fil") + " --literal " + Path("mask.png")), 0) << Output();
    std::string arc = Path("CHIP.ARC");
    ASSERT_EQ(Run("arc " + arc + " --gap 7 " + Path("pic.qip") + " " + Path("pal.qip") + " " +
                  Path("hit.msk") + " " + Path("rain.fil")),
              0)
        << Output();

    ASSERT_EQ(Run("list " + arc), 0) << Output();
    for (const char* name : {"pic.qip", "pal.qip", "hit.msk", "rain.fil"}) {
        EXPECT_NE(Output().find(name), std::string::npos) << name << "\n" << Output();
    }
    ASSERT_EQ(Run("info --arc " + arc + " PIC.QIP"), 0) << Output();
    EXPECT_EQ(Output().rfind("2 images, 24 bits\n1: 5x3 at 0,0 keyed 0 packed ", 0), 0u)
        << Output();
    EXPECT_NE(Output().find("2: 5x3 at 7,9 keyed 0"), std::string::npos) << Output();
    ASSERT_EQ(Run("info --arc " + arc + " pal.qip"), 0) << Output();
    EXPECT_NE(Output().find("1 images, 8 bits\n1: 5x3 at 0,0 keyed 1"), std::string::npos)
        << Output();

    // Every picture comes back as it went in (opaque; the mask as grey).
    kit::Bytes maskValues = kit::GetPngMaskValues(mask);
    kit::Bytes greyMask;
    kit::Bytes bitMask;
    for (uint8_t v : maskValues) {
        greyMask.insert(greyMask.end(), {v, v, v, 255});
        uint8_t bit = v >= 128 ? 255 : 0;
        bitMask.insert(bitMask.end(), {bit, bit, bit, 255});
    }
    struct Decode {
        std::string args;
        kit::Bytes rgba;
    } decodes[] = {
        {"--arc " + arc + " pic.qip --image 2", picture.rgba},
        {"--arc " + arc + " pal.qip", picture.rgba},
        {"--arc " + arc + " hit.msk --mask", greyMask},
        {"--arc " + arc + " rain.fil", bitMask},
        {Path("pic.qip"), picture.rgba},
    };
    for (const Decode& d : decodes) {
        std::string out = Path("out.png");
        std::filesystem::remove(out);
        ASSERT_EQ(Run("png " + d.args + " " + out), 0) << d.args << "\n" << Output();
        kit::PngImage back;
        ASSERT_EQ(kit::ReadPng(out, &back, &error), 1) << error;
        EXPECT_EQ(back.width, 5u);
        EXPECT_EQ(back.height, 3u);
        EXPECT_EQ(back.rgba, d.rgba) << d.args;
    }

    ASSERT_EQ(Run("extract " + arc + " HIT.MSK " + Path("x.msk")), 0) << Output();
    kit::Bytes original;
    kit::Bytes extracted;
    ASSERT_EQ(kit::ReadFileBytes(Path("hit.msk"), &original), 1);
    ASSERT_EQ(kit::ReadFileBytes(Path("x.msk"), &extracted), 1);
    EXPECT_EQ(extracted, original);
}

TEST_F(ToolFixture, InspectionRefusesMissingAndDamagedData) {
    kit::PngImage picture;
    picture.width = 4;
    picture.height = 4;
    picture.rgba.assign(64, 90);
    std::string error;
    ASSERT_EQ(kit::WritePng(Path("pic.png"), picture, &error), 1) << error;
    ASSERT_EQ(Run("qip " + Path("pic.qip") + " " + Path("pic.png")), 0) << Output();
    kit::Bytes file;
    ASSERT_EQ(kit::ReadFileBytes(Path("pic.qip"), &file), 1);
    file.resize(file.size() - 1);
    ASSERT_EQ(kit::WriteFileBytes(Path("cut.qip"), file), 1);
    ASSERT_EQ(Run("arc " + Path("CHIP.ARC") + " " + Path("pic.qip")), 0) << Output();
    struct Case {
        std::string args;
        int status;
    } cases[] = {
        {"png " + Path("cut.qip") + " " + Path("o.png"), 1},
        {"png " + Path("pic.qip") + " " + Path("o.png") + " --image 2", 1},
        {"png " + Path("pic.qip") + " " + Path("o.png") + " --mask", 1},
        {"png --arc " + Path("CHIP.ARC") + " nothere.qip " + Path("o.png"), 1},
        {"extract " + Path("CHIP.ARC") + " nothere.qip " + Path("o.qip"), 1},
        {"list " + Path("pic.qip"), 1},
        {"info " + Path("pic.png"), 1},
        {"qip " + Path("o.qip") + " --bpp 16 " + Path("pic.png"), 2},
        {"qip " + Path("o.qip"), 2},
        {"png " + Path("pic.qip"), 2},
        {"fil " + Path("o.fil") + " " + Path("pic.png") + " " + Path("pic.png"), 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), c.status) << c.args << "\n" << Output();
    }
    EXPECT_FALSE(std::filesystem::exists(Path("o.png")));
}

} // namespace

namespace {

// An effect archive and a region table made by the tool, read back by the
// engine's own loaders through info.
TEST_F(ToolFixture, BuildsEffectArchivesAndRegionTables) {
    kit::PngImage frame;
    frame.width = 4;
    frame.height = 2;
    frame.hasAlpha = true;
    for (uint32_t i = 0; i < 8; i++) {
        frame.rgba.insert(frame.rgba.end(), {uint8_t(i * 30), 10, 20, uint8_t(i * 31)});
    }
    std::string error;
    ASSERT_EQ(kit::WritePng(Path("f.png"), frame, &error), 1) << error;
    ASSERT_EQ(Run("effect " + Path("effect.arc") + " spark=" + Path("f.png") + "+" + Path("f.png") +
                  "@3,4 rain=" + Path("f.png")),
              0)
        << Output();
    ASSERT_EQ(Run("info --arc " + Path("effect.arc") + " spark.qip"), 0) << Output();
    EXPECT_NE(Output().find("2: 4x2 at 3,4"), std::string::npos) << Output();
    ASSERT_EQ(Run("info --arc " + Path("effect.arc") + " SPARK.MSK"), 0) << Output();
    EXPECT_NE(Output().find("2 images, 8 bits"), std::string::npos) << Output();
    EXPECT_EQ(Run("effect " + Path("x.arc") + " NINECHARS=" + Path("f.png")), 2);
    EXPECT_EQ(Run("effect " + Path("x.arc") + " a=" + Path("f.png") + "@3"), 2);

    // The table and its map (the picture's alpha as region ids) in CHIP.ARC.
    ASSERT_EQ(Run("tbl " + Path("ROOM.tbl") + " roommap --value 9 --var 1=30 --var 31=2999 " +
                  "--cell 17,15=31 --cell 0,0=1"),
              0)
        << Output();
    ASSERT_EQ(Run("msk " + Path("roommap.msk") + " " + Path("f.png")), 0) << Output();
    ASSERT_EQ(Run("arc " + Path("CHIP.ARC") + " " + Path("ROOM.tbl") + " " + Path("roommap.msk")),
              0)
        << Output();
    ASSERT_EQ(Run("info --arc " + Path("CHIP.ARC") + " room.tbl"), 0) << Output();
    std::string out = Output();
    EXPECT_NE(out.find("table value 9, map \"roommap\""), std::string::npos) << out;
    EXPECT_NE(out.find("id 31: variable 2999"), std::string::npos) << out;
    EXPECT_NE(out.find("cell 17,15: id 31"), std::string::npos) << out;
    EXPECT_NE(out.find("engine: loads, map 4x2"), std::string::npos) << out;
    // A variable past the variables: the engine refuses the table.
    ASSERT_EQ(Run("tbl " + Path("ROOM.tbl") + " roommap --var 2=3000"), 0);
    ASSERT_EQ(Run("arc " + Path("CHIP.ARC") + " " + Path("ROOM.tbl") + " " + Path("roommap.msk")),
              0);
    ASSERT_EQ(Run("info --arc " + Path("CHIP.ARC") + " ROOM.tbl"), 0) << Output();
    EXPECT_NE(Output().find("engine: refused"), std::string::npos) << Output();
    EXPECT_EQ(Run("tbl " + Path("x.tbl") + " roommap --cell 18,0=1"), 2);
    EXPECT_EQ(Run("tbl " + Path("x.tbl") + " ninechars"), 2);
}

} // namespace

// chip --art: the designed sheets of a description take the place of the
// kit's pattern sheets (chip --patterns) of the same names, each name once
// in the archive; a description the kit cannot read is refused with its
// line.
TEST_F(ToolFixture, ChipDrawsTheDescribedSheetsOverThePatternSheets) {
    std::string art = std::string(TESSIVON_SOURCE_DIR) + "/demo/art/interface.txt";
    ASSERT_EQ(Run("chip " + Path("plain.ARC") + " --patterns"), 0) << Output();
    ASSERT_EQ(Run("chip " + Path("art.ARC") + " --art " + art), 0) << Output();
    kit::Bytes plain, designed;
    ASSERT_TRUE(kit::ReadFileBytes(Path("plain.ARC"), &plain));
    ASSERT_TRUE(kit::ReadFileBytes(Path("art.ARC"), &designed));
    std::vector<kit::ArcListing> entries;
    std::string error;
    ASSERT_EQ(kit::ListArc(designed, &entries, &error), 1) << error;
    // The sheets the description draws: resident ones and the screens' ones.
    const char* sheets[][2] = {{"qip", "WinBase0"}, {"msk", "Winip0"}, {"qip", "sysmenu"},
                               {"qip", "yesno2"},   {"qip", "save"},   {"msk", "saveip"},
                               {"qip", "load"},     {"qip", "blog"},   {"qip", "cfgbg"},
                               {"msk", "cfg_p1m"},  {"qip", "new"},    {"qip", "SelWnd0"},
                               {"qip", "SelWnd1"}};
    for (const auto& [ext, name] : sheets) {
        size_t n = 0;
        for (const kit::ArcListing& e : entries) {
            n += e.ext == ext && e.name == name;
        }
        EXPECT_EQ(n, 1u) << name << "." << ext;
        kit::Bytes a, b;
        ASSERT_TRUE(FindEntry(plain, ext, name, &a)) << name;
        ASSERT_TRUE(FindEntry(designed, ext, name, &b)) << name;
        EXPECT_NE(a, b) << name << "." << ext << " is still the pattern sheet";
    }
    // What the description leaves alone stays the kit's, the choice rows'
    // mask among them.
    for (const auto& [ext, name] : {std::pair{"qip", "clkwait"}, std::pair{"msk", "SelWnd0"}}) {
        kit::Bytes a, b;
        ASSERT_TRUE(FindEntry(plain, ext, name, &a)) << name;
        ASSERT_TRUE(FindEntry(designed, ext, name, &b)) << name;
        EXPECT_EQ(a, b) << name << "." << ext;
    }

    ASSERT_TRUE(kit::WriteFileText(Path("bad.txt"), "colour.panel = 102030\nno equals sign\n"));
    EXPECT_EQ(Run("chip " + Path("bad.ARC") + " --art " + Path("bad.txt")), 1);
    EXPECT_NE(Output().find("line 2"), std::string::npos) << Output();
    EXPECT_EQ(Run("chip " + Path("bad.ARC") + " --art"), 2);
}

// chip with no option draws the kit's own description (built in: the same
// archive as with --art naming its source file); a game's description is
// read over it, so one line changes one word and nothing else; the game's
// own files still replace the kit's entries; a word too wide for its button
// is refused, named, and --art with --patterns is a usage error.
TEST_F(ToolFixture, ChipLabelsTheInterfaceWithTheKitsDescriptionByDefault) {
    std::string kitArt = std::string(TESSIVON_SOURCE_DIR) + "/tests/kit/interface.txt";
    ASSERT_EQ(Run("chip " + Path("default.ARC")), 0) << Output();
    ASSERT_EQ(Run("chip " + Path("kit.ARC") + " --art " + kitArt), 0) << Output();
    ASSERT_TRUE(kit::WriteFileText(Path("menu.txt"), "# one word\nmenu.4 = タイトル\n"));
    ASSERT_TRUE(kit::WriteFileText(Path("new.qip"), "not a picture, but the game's own"));
    ASSERT_EQ(
        Run("chip " + Path("game.ARC") + " " + Path("new.qip") + " --art " + Path("menu.txt")), 0)
        << Output();
    kit::Bytes byDefault, byKitArt, game;
    ASSERT_TRUE(kit::ReadFileBytes(Path("default.ARC"), &byDefault));
    ASSERT_TRUE(kit::ReadFileBytes(Path("kit.ARC"), &byKitArt));
    ASSERT_TRUE(kit::ReadFileBytes(Path("game.ARC"), &game));
    EXPECT_TRUE(byDefault == byKitArt) << "the built-in description is not interface.txt";
    const struct {
        const char* ext;
        const char* name;
        bool changed;
    } entries[] = {{"qip", "sysmenu", true},
                   {"msk", "sysmenu", false},
                   {"qip", "cfgbg", false},
                   {"qip", "yesno3", false},
                   {"qip", "WinBase0", false}};
    for (const auto& e : entries) {
        kit::Bytes a, b;
        ASSERT_TRUE(FindEntry(byDefault, e.ext, e.name, &a)) << e.name;
        ASSERT_TRUE(FindEntry(game, e.ext, e.name, &b)) << e.name;
        EXPECT_EQ(a != b, e.changed) << e.name << "." << e.ext;
    }
    kit::Bytes mark;
    ASSERT_TRUE(FindEntry(game, "qip", "new", &mark));
    EXPECT_EQ(std::string(mark.begin(), mark.end()), "not a picture, but the game's own");

    ASSERT_TRUE(
        kit::WriteFileText(Path("wide.txt"), "menu.1 = とても長い言葉のセーブボタンです\n"));
    EXPECT_EQ(Run("chip " + Path("wide.ARC") + " --art " + Path("wide.txt")), 1);
    EXPECT_NE(Output().find("とても長い言葉のセーブボタンです\" is 320 pixels wide, its room 230"),
              std::string::npos)
        << Output();
    EXPECT_EQ(Run("chip " + Path("x.ARC") + " --art " + Path("menu.txt") + " --patterns"), 2);
}
