// The demo played as a player plays it: whole-program headless runs whose
// input files click, press keys and pick a choice, checked through the
// screen dumps, the save files and the settings store the runs leave.
#include <gtest/gtest.h>

#include "demo_run.h"
#include "kit/cp932.h"
#include "kit/scene_images.h"
#include "kit/demo_art.h"

namespace {

using namespace demorun;

// The top of the screen, where only the background shows while the
// branch's first message is on screen.
constexpr Rect kSky = {0, 0, 800, 150};

struct Branch {
    int item;               // the choice item picked
    bool keys;              // messages answered by Enter instead of clicks
    int bg;                 // the branch's background (BG01 or BG02), seen from x 0
    int takenVar, otherVar; // the global that counts this way and the other one
};
constexpr Branch kBranches[] = {
    {1, false, 1, 1008, 1009}, // the river by day, clicked through
    {2, true, 2, 1009, 1008},  // the town at night, Enter for the messages
};

using DemoPlayTest = DemoRun;

TEST_F(DemoPlayTest, EachChoiceLeadsToItsOwnSceneAndBothEndAtTheTitle) {
    for (int n = 1; n <= 2; n++) {
        const Branch& b = kBranches[n - 1];
        SCOPED_TRACE("item " + std::to_string(b.item));
        Input input;
        input.Story(b.item, b.keys);
        input.Dump(kBranchDumpAt, "branch");
        ASSERT_EQ(Run(n, input), 0) << err_;
        EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
        // The game ended by itself at its title, after one offer of the
        // choice, the way picked and the ending's own quick save and load.
        EXPECT_EQ(SysVar(n, 1006), 1) << "the title was not reached\n" << err_;
        EXPECT_EQ(SysVar(n, 1007), 1);
        EXPECT_EQ(SysVar(n, b.takenVar), 1);
        EXPECT_EQ(SysVar(n, b.otherVar), 0);
        EXPECT_EQ(SysVar(n, 1003), 1);
        // The branch's scene: its own background, from its left edge.
        kit::RgbImage bg = kit::CropQip24(kit::SceneBgImage(b.bg), 0, 0, 800, 600);
        EXPECT_TRUE(Crop(Dump(n, "branch"), kSky) == Crop(bg, kSky))
            << "the branch does not show BG0" << b.bg;
    }
    EXPECT_NE(ReadText(DumpPath(1, "branch")), ReadText(DumpPath(2, "branch")));
}

TEST_F(DemoPlayTest, F1SavesAtTheMessageAndF2GoesBackToIt) {
    // F1 on the third message (Mina's question), then on to the choice, F2
    // there: the game is back at the question, so answering it offers the
    // choice a second time. The run ends before the ending's own quick save.
    const uint32_t f1 = 15800, f2 = 17000, again = 18500;
    Input input;
    for (size_t i = 0; i <= 2; i++) {
        input.Click(kStory[i].at, kFreeX, kFreeY);
    }
    input.Key(f1, "f1");
    input.Dump(f2 - 200, "choice");
    input.Key(f2, "f2");
    input.Dump(f2 + 800, "reloaded");
    input.Click(again, kFreeX, kFreeY);
    input.Line(again + 1000, "end");
    ASSERT_EQ(Run(1, input), 0) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;

    kit::Bytes save;
    ASSERT_EQ(kit::ReadFileBytes(RunDir(1) + "/game/savedata/save99", &save), 1)
        << "F1 wrote no quick save";
    // A thumbnail (its packed planes) and the 485806 bytes of the state.
    ASSERT_GE(save.size(), 32u);
    uint32_t packed = kit::GetU32(save, 28);
    EXPECT_EQ(std::string(save.begin(), save.begin() + 4), "QIPF");
    EXPECT_EQ(save.size(), 32 + size_t(packed) + 485806u);
    // It was taken on the question.
    std::string question = kit::Cp932("どこへ行ってみますか？");
    EXPECT_NE(std::string(save.begin(), save.end()).find(question), std::string::npos);
    // The choice was offered twice: F2 took the game back to the question.
    EXPECT_EQ(SysVar(1, 1007), 2);
    EXPECT_TRUE(ChoicePanelShown(Dump(1, "choice")));
    kit::RgbImage reloaded = Dump(1, "reloaded");
    EXPECT_FALSE(ChoicePanelShown(reloaded)) << "the choice is still on screen";
    EXPECT_TRUE(NamePlateShown(reloaded)) << "Mina's question is not on screen";
}

TEST_F(DemoPlayTest, AClickDuringTheRevealShowsTheWholeMessageAndTheNextOneAdvances) {
    Input input;
    input.Dump(kFirstMessageRevealing - 60, "partial");
    input.Click(kFirstMessageRevealing, kFreeX, kFreeY);
    input.Dump(kFirstMessageRevealing + 90, "whole");
    input.Dump(kFirstMessageDone + 200, "later"); // no click in between
    input.Click(kStory[0].at, kFreeX, kFreeY);
    input.Dump(kStory[0].at + 300, "next");
    input.Line(kStory[0].at + 600, "end");
    ASSERT_EQ(Run(1, input), 0) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;

    kit::RgbImage partial = Dump(1, "partial"), whole = Dump(1, "whole");
    kit::RgbImage later = Dump(1, "later"), next = Dump(1, "next");
    // One character every 90 ms: without the click the text would still be
    // coming in; with it, the whole line stands as it does once revealed.
    EXPECT_TRUE(Crop(partial, kTextLine0) != Crop(later, kTextLine0)) << "no reveal under way";
    EXPECT_TRUE(Crop(whole, kTextLine0) == Crop(later, kTextLine0))
        << "the click did not show the whole message";
    EXPECT_TRUE(NamePlateShown(later));
    // The first click only revealed: the message stayed until the second.
    EXPECT_TRUE(NamePlateShown(whole));
    // The second click went on to the next message, which has no name.
    EXPECT_FALSE(NamePlateShown(next)) << "the message did not advance";
    EXPECT_TRUE(Crop(next, kTextLine0) != Crop(later, kTextLine0));
}

// A number of a setting (element `index` of its values) from the store a
// run left; -1 when it is missing.
int32_t StoredNumber(const std::string& store, const char* name, size_t index = 0) {
    std::vector<kit::RegSection> sections;
    std::string error;
    if (kit::ParseRegText(ReadText(store), &sections, &error) != 1) {
        ADD_FAILURE() << error;
        return -1;
    }
    const kit::RegSection* section = kit::FindRegSection(sections);
    const kit::RegValue* v = section ? kit::FindRegValue(*section, name) : nullptr;
    return v && v->bytes.size() >= 4 * (index + 1) ? int32_t(kit::GetU32(v->bytes, 4 * index)) : -1;
}

// The stored display mode (1 full screen) the run left in its store.
int32_t StoredDisplayMode(const std::string& store) {
    return StoredNumber(store, "DisplayMode");
}

// The save point keeps the game in the first row of the save screen; at the
// title the settings screen changes the voice volume, and the load screen
// loads that row: the story goes on at its last message and comes back to
// the title, whose last row ends the game.
TEST_F(DemoPlayTest, TheTitleLoadsTheSavePointsGameAndKeepsTheSettings) {
    // The save screen's first row, and the voice volume's sixth step on the
    // settings screen.
    const int32_t rowX = 430, rowY = 78;
    // (The demo's settings sheet places the volume rows' steps at
    // (kDemoCfgBarX, kDemoCfgMuteY), 24 pixels a step.)
    const int32_t stepX = int32_t(kit::kDemoCfgBarX) + 24 * 5 + 5;
    const int32_t stepY = int32_t(kit::kDemoCfgMuteY) + 5;

    Input input;
    for (size_t i = 0; i < kSavePointStep; i++) {
        const StoryStep& step = kStory[i];
        if (step.kind == Waits::Region) {
            input.Door(step.at, 1, false);
            continue;
        }
        input.Click(step.at, step.kind == Waits::Choice ? kRowCentreX : kFreeX,
                    step.kind == Waits::Choice ? RowCentreY(0) : kFreeY);
    }
    // Saved into the first row, then the screen closed: every later step
    // comes 600 ms later.
    const uint32_t shift = 600;
    uint32_t t = kStory[kSavePointStep].at;
    input.Click(t, rowX, rowY);
    input.Click(t + shift, kFreeX, kFreeY, "right");
    input.Click(kStory[kSavePointStep + 1].at + shift, kFreeX, kFreeY);
    // The title: the settings screen, one step of the voice volume, closed.
    t = kStory[kTitleMenuStep].at + shift;
    input.Click(t, kRowCentreX, RowCentreY(kTitleSettingsRow));
    input.Click(t + 1000, stepX, stepY);
    input.Dump(t + 1300, "settings");
    input.Click(t + 1600, kFreeX, kFreeY, "right");
    // The title again: the load screen, its first row.
    input.Click(t + 3000, kRowCentreX, RowCentreY(kTitleLoadRow));
    input.Click(t + 4000, rowX, rowY);
    input.Dump(t + 6000, "loaded");
    // Back on the story's last message: answered, then the title ends the game.
    input.Click(t + 6500, kFreeX, kFreeY);
    input.Click(t + 7500, kRowCentreX, RowCentreY(kTitleQuitRow));
    input.Click(t + 9000, kFreeX, kFreeY);
    ASSERT_EQ(Run(1, input), 0) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;

    EXPECT_TRUE(std::filesystem::exists(RunDir(1) + "/game/savedata/save01")) << err_;
    EXPECT_FALSE(std::filesystem::exists(RunDir(1) + "/game/savedata/save02"));
    // The ending asked for an auto save.
    EXPECT_TRUE(std::filesystem::exists(RunDir(1) + "/game/savedata/asave1"));
    // The title was reached twice: before and after the load.
    EXPECT_EQ(SysVar(1, 1006), 2) << err_;
    EXPECT_EQ(SysVar(1, 1008), 1);
    EXPECT_FALSE(ChoicePanelShown(Dump(1, "settings"))) << "the settings screen did not open";
    EXPECT_TRUE(NamePlateShown(Dump(1, "loaded"))) << "the load did not go back to the story";
    EXPECT_EQ(StoredNumber(RunDir(1) + "/store.reg", "Volume", 3), 600) << err_;
    // The game ended by itself: the sound stops long before the run's limit.
    std::string wav = ReadText(RunDir(1) + "/sound.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_LT(double(wav.size() - 44) / (44100.0 * 4), double(t + 9000 + 2000) / 1000);
}

TEST_F(DemoPlayTest, AltEnterTwiceGivesTheSameFrames) {
    // While the opening's scene stands still: a key first, so the game
    // cursor is hidden (keys mode) in every dump, then full screen and back.
    const uint32_t t = kStillFrom + 30;
    Input twice;
    twice.Key(t, "home");
    twice.Dump(t + 150, "before");
    twice.AltEnter(t + 210);
    twice.Dump(t + 450, "between");
    twice.AltEnter(t + 510);
    twice.Dump(t + 750, "after");
    twice.Line(t + 900, "end");
    ASSERT_EQ(Run(1, twice), 0) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    std::string before = ReadText(DumpPath(1, "before"));
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(ReadText(DumpPath(1, "between")) == before) << "full screen shows another frame";
    EXPECT_TRUE(ReadText(DumpPath(1, "after")) == before) << "back in the window, another frame";
    EXPECT_EQ(StoredDisplayMode(RunDir(1) + "/store.reg"), 0);

    // Once: the game stays full screen and the setting follows.
    Input once;
    once.AltEnter(t);
    once.Line(t + 300, "end");
    ASSERT_EQ(Run(2, once), 0) << err_;
    EXPECT_EQ(StoredDisplayMode(RunDir(2) + "/store.reg"), 1);
}

} // namespace
