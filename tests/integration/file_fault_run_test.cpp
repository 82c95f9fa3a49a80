// Whole headless runs that meet a file fault in play: each fault prints one
// line on standard error naming the archive (or loose file), the entry and
// why, once, while the boxes and the exit status stay as they were; damage a
// sound meets partway through is told the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "game_run.h"
#include "kit/fx_images.h"
#include "kit/ogg.h"
#include "kit/qip.h"
#include "kit/saveload_images.h"
#include "kit/screen_images.h"

namespace {

using gamerun::Key;
using gamerun::LinesStartingWith;

constexpr const char* kIdle = "OP_TEXT 1, 0, \"x\"\n"
                              "idle: OP_NEXT_FRAME\n"
                              "OP_JUMP idle\n";

// The first run loads a region table (the global v1000 marks it done);
// later runs go straight to the same idle loop.
const std::map<std::string, std::string> kRegionScripts = {
    {"START", std::string("OP_IF 3, 1000, 0, later\n"
                          "OP_VAR 1, 1000, 0, 1\n"
                          "OP_REGION_TABLE \"DOORS\"\n"
                          "later: ") +
                  kIdle}};

class FileFaultRunTest : public gamerun::GameRunTest {
  protected:
    // The game's folder as the program names it.
    std::string Game() { return tmp_ / "game"; }
    // A first run whose script SCENE quick-saves, so that the save names
    // SCENE; save01 is a copy of that quick save.
    void WriteSaveNamingScene() {
        WriteGame(
            {{"START", "OP_GOTO_SCRIPT \"SCENE\"\n"}, {"SCENE", "OP_QUICK_SAVE\nOP_END_GAME\n"}});
        ASSERT_EQ(Run("3000 end\n"), 0) << err_;
        std::filesystem::copy_file(tmp_ / "game/savedata/save99", tmp_ / "game/savedata/save01",
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

// Each kind of file fault met in play: the one line (after "tessivon: "),
// printed once, with the box and the exit status the fault had before.
TEST_F(FileFaultRunTest, EachFaultMetInPlayIsNamedInOneLine) {
    const std::string game = Game();
    std::vector<kit::ChipEntry> screens = kit::SaveLoadChipEntries();
    for (kit::ChipEntry& e : kit::ScreenChipEntries()) {
        if (e.file == "cfgbg.qip") {
            e.data = kit::BuildQip({}, 24); // a sheet of no images
        }
        screens.push_back(e);
    }
    struct Case {
        const char* name;
        std::function<void()> prepare; // the game folder's fault
        std::map<std::string, std::string> scripts;
        std::string input;
        std::string line; // after "tessivon: "
        int status;
        int boxes;
    } cases[] = {
        {"a bgm.arc that is a dangling link",
         [&] { std::filesystem::create_symlink(game + "/nowhere.arc", game + "/bgm.arc"); },
         {{"START", std::string("OP_BGM 0, 0, \"theme\"\n") + kIdle}},
         "",
         "cannot play theme.ogg: " + game + "/bgm.arc is missing",
         0,
         1},
        {"a music entry that is no Ogg Vorbis stream",
         [&] {
             ASSERT_EQ(
                 kit::WriteFileBytes(game + "/bgm.arc",
                                     kit::BuildArc({{"ogg", {{"theme", kit::Bytes(200, 0x41)}}}})),
                 1);
         },
         {{"START", std::string("OP_BGM 0, 0, \"theme\"\n") + kIdle}},
         "",
         "cannot play theme.ogg: theme.ogg in " + game +
             "/bgm.arc is damaged: it holds no Ogg Vorbis stream the game can play",
         0,
         0},
        {"an effect.arc that is damaged",
         [&] {
             ASSERT_EQ(kit::WriteFileBytes(game + "/effect.arc", kit::Bytes{'n', 'o'}), 1);
         },
         {{"START", "OP_EFFECT_LOAD 0, 0, \"FX\"\n"}},
         "",
         "cannot open FX: " + game + "/effect.arc is damaged: its tables do not fit the file",
         1,
         1},
        {"a picture the archive lacks",
         [] {},
         {{"START", "OP_BG 0, 0, 0, 0, \"NOBG\"\n"}},
         "",
         "cannot open NOBG.qip: " + game + "/CHIP.ARC has no entry NOBG.qip",
         1,
         1},
        {"a settings sheet of no images",
         [] {},
         {{"START", std::string("OP_CFG_SCREEN\n") + kIdle}},
         "",
         "cannot open the settings screen: cfgbg.qip in " + game +
             "/CHIP.ARC is damaged: it holds no image",
         0,
         0},
        {"a save that names a missing script, by quick load",
         [&] { WriteSaveNamingScene(); },
         {{"START", kIdle}},
         Key(1500, "f2"),
         "cannot load the save: " + game + "/RIO.ARC has no entry SCENE.qsc",
         0,
         1},
        {"a save that names a missing script, from the load screen",
         [&] { WriteSaveNamingScene(); },
         {{"START", std::string("OP_LOAD_SCREEN\n") + kIdle}},
         Key(1000, "down") + Key(1500, "return"),
         "cannot load the save: " + game + "/RIO.ARC has no entry SCENE.qsc",
         0,
         1},
        {"a save cut short, from the load screen",
         [&] {
             WriteSaveNamingScene();
             std::filesystem::resize_file(tmp_ / "game/savedata/save01", 4000);
         },
         {{"START", std::string("OP_LOAD_SCREEN\n") + kIdle}},
         Key(1000, "down") + Key(1500, "return"),
         "cannot load the save: " + game +
             "/savedata/save01 is damaged: it fails the checks of a save",
         0,
         1},
        {"a save whose region table the archive no longer holds, by quick load",
         [&] {
             // The first run loads the doors' regions and F1 quick-saves;
             // the second idles until F2 loads that save from a CHIP.ARC
             // without the table.
             std::vector<kit::ChipEntry> withDoors = screens;
             for (kit::ChipEntry& e : kit::FxChipEntries()) {
                 withDoors.push_back(std::move(e));
             }
             WriteChip(withDoors);
             WriteGame(kRegionScripts);
             ASSERT_EQ(Run(Key(1500, "f1") + "3000 end\n"), 0) << err_;
             WriteChip(screens);
         },
         kRegionScripts, Key(1500, "f2"),
         "cannot load the region table DOORS.tbl: " + game + "/CHIP.ARC has no entry DOORS.tbl", 0,
         0},
        {"a movie named with a backslash and another case",
         [&] {
             std::filesystem::create_directories(game + "/movies");
             ASSERT_EQ(kit::WriteFileBytes(game + "/movies/op.avi", kit::Bytes(300, 0x5a)), 1);
         },
         {{"START", std::string("OP_MOVIE 1, \"Movies\\\\OP.avi\"\n") + kIdle}},
         "",
         "cannot play the movie: " + game + "/movies/op.avi is damaged: not a movie file",
         0,
         1},
        {"a movie path that is a link loop",
         [&] {
             std::filesystem::create_directories(game + "/movies");
             std::filesystem::create_symlink(game + "/movies/op.avi", game + "/movies/op.avi");
         },
         {{"START", std::string("OP_MOVIE 1, \"movies/op.avi\"\n") + kIdle}},
         "",
         "cannot play the movie: " + game +
             "/movies/op.avi cannot be read (Too many levels of symbolic links)",
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(tmp_ / "game");
        std::filesystem::create_directories(tmp_ / "game");
        WriteStore({});
        WriteChip(screens);
        c.prepare();
        WriteGame(c.scripts);
        EXPECT_EQ(Run(c.input + "4000 end\n"), c.status) << err_;
        EXPECT_EQ(LinesStartingWith(err_, "tessivon: "),
                  std::vector<std::string>{"tessivon: " + c.line})
            << err_;
        EXPECT_EQ(LinesStartingWith(err_, "messagebox: ").size(), size_t(c.boxes)) << err_;
    }
}

// A fault met again and again is told once: the same missing picture asked
// for by a loop of non-fatal overlay instructions.
TEST_F(FileFaultRunTest, AFaultMetEveryFrameIsToldOnce) {
    WriteStore({});
    WriteChip();
    WriteGame({{"START", "again: OP_OVERLAY_PIC 0, 0, 0, \"NOPIC\"\n"
                         "OP_NEXT_FRAME\n"
                         "OP_JUMP again\n"}});
    EXPECT_EQ(Run("1000 end\n"), 0) << err_;
    EXPECT_EQ(LinesStartingWith(err_, "tessivon: "),
              std::vector<std::string>{"tessivon: cannot open NOPIC: " + Game() +
                                       "/CHIP.ARC has no entry NOPIC.qip"})
        << err_;
    EXPECT_GT(LinesStartingWith(err_, "messagebox: ").size(), 1u) << err_;
}

// Sound entries damaged partway, after the headers that started them: the
// music (looping, so that it meets its damage again and again), an effect
// played twice and a voice. Each damage is told in one line, once, and what
// plays goes on past it: the music is still heard at the end of the run.
TEST_F(FileFaultRunTest, DamageMetPartwayThroughASoundIsToldOnce) {
    const std::string game = Game();
    kit::RegSection section;
    ASSERT_EQ(kit::SetSettingNumbers(section, "Volume", {1000, 1000, 1000, 1000}), 1);
    WriteStore(section);
    WriteChip();
    const struct {
        const char* archive;
        const char* entry;
        const char* tone;
        kit::OggDamage damage;
    } entries[] = {
        {"bgm.arc", "theme", "tone:440:6000:0.5", kit::OggDamage::GarbledPage},
        {"se.arc", "chime", "tone:1000:3000:0.5", kit::OggDamage::MissingPage},
        {"voice.arc", "hello", "tone:660:3000:0.5", kit::OggDamage::BadPacket},
    };
    for (const auto& e : entries) {
        kit::Bytes whole, bad;
        std::string error;
        ASSERT_EQ(kit::BuildOggFromParts({e.tone}, 1, 44100, 0.4f, &whole, &error), 1) << error;
        ASSERT_EQ(kit::DamageOggPartway(whole, e.damage, &bad, &error), 1) << error;
        ASSERT_EQ(
            kit::WriteFileBytes(game + "/" + e.archive, kit::BuildArc({{"ogg", {{e.entry, bad}}}})),
            1);
    }
    WriteGame({{"START", std::string("OP_BGM 0, 0, \"theme\"\n"
                                     "OP_SE 0, 0, 1, 0, 0, 10, 0, \"chime\"\n"
                                     "OP_SE 0, 0, 1, 0, 0, 10, 0, \"chime\"\n"
                                     "OP_VOICE2 0, \"hello\"\n") +
                             kIdle}});
    setenv("TESSIVON_AUDIO", (tmp_ / "a.wav").c_str(), 1);
    int status = Run("16000 end\n");
    unsetenv("TESSIVON_AUDIO");
    EXPECT_EQ(status, 0) << err_;
    std::vector<std::string> lines = LinesStartingWith(err_, "tessivon: ");
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "tessivon: cannot play chime.ogg: chime.ogg in " + game +
                             "/se.arc is damaged: a page is missing",
                         "tessivon: cannot play hello.ogg: hello.ogg in " + game +
                             "/voice.arc is damaged: a packet does not decode",
                         "tessivon: cannot play theme.ogg: theme.ogg in " + game +
                             "/bgm.arc is damaged: a stretch that holds no page was skipped",
                     }))
        << err_;
    EXPECT_EQ(LinesStartingWith(err_, "messagebox: ").size(), 0u) << err_;
    // The music's tone in the last second before the end: its third time round.
    kit::Bytes wav;
    ASSERT_EQ(kit::ReadFileBytes(tmp_ / "a.wav", &wav), 1);
    ASSERT_GT(wav.size(), 44u + 4u * 44100 * 15);
    double k = 2 * std::cos(2 * M_PI * 440 / 44100), s1 = 0, s2 = 0;
    const size_t from = 44100 * 14, to = 44100 * 15;
    for (size_t i = from; i < to; ++i) {
        double v = double(int16_t(kit::GetU16(wav, 44 + 4 * i))) + k * s1 - s2;
        s2 = s1;
        s1 = v;
    }
    double amplitude =
        2 * std::sqrt(std::max(s1 * s1 + s2 * s2 - k * s1 * s2, 0.0)) / double(to - from);
    EXPECT_GT(amplitude, 2000);
}

} // namespace
