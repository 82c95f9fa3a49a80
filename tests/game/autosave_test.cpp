// Auto saves in a running game on the headless display: the rotation through
// the three files, the dropped duplicate, the waits for the text and the
// transition, the newest-save rule and the readers of damaged files.
#include "game/game_fixture.h"
#include "test_util.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include <utime.h>

#include "base/cfg.h"
#include "game/autosave.h"
#include "game/game.h"
#include "game/savegame.h"
#include "game/redraw.h"
#include "game/saveload.h"
#include "game/screens.h"
#include "gfx/slots.h"
#include "kit/arc.h"
#include "kit/kit.h"
#include "kit/resident_images.h"
#include "kit/scene_images.h"
#include "kit/script_asm.h"
#include "platform/plat_clock.h"
#include "platform/plat_file.h"
#include "scene/trans.h"
#include "script/script.h"
#include "text/msg.h"
#include "text/sel.h"
#include "game/game_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"

namespace {

struct AutoSaveTest : ::testing::Test {
    testutil::TempDir tmp;
    void SetUp() override {
        ASSERT_EQ(gametest::OpenInstall(tmp, kit::SceneChipEntries()), 1);
        // Every frame moves the script one instruction on.
        std::string source;
        for (int i = 0; i < 40; ++i) {
            source += "OP_NEXT_FRAME\n";
        }
        source += kit::kIdleScript;
        std::string error;
        ASSERT_EQ(kit::WriteScriptArc(tmp / "RIO.ARC", {{"START", source}}, &error), 1) << error;
        ASSERT_EQ(InitGame({}, "START"), 1);
    }
    void TearDown() override {
        ReleaseGame();
        gametest::CloseInstall();
    }
    static void Step() {
        RunScript({}, INPUT_MODE_MOUSE, PlatGetTime());
        PlatSleep(1000); // a new second for the next file
    }
    std::filesystem::path Auto(int n) const { return tmp / ("savedata/asave" + std::to_string(n)); }
    // The program counter stored in auto save n.
    uint32_t StoredPc(int n) {
        uint32_t pc = 0;
        char name[SAVE_POS_NAME_SIZE];
        EXPECT_EQ(ReadAutoSavePos(n, &pc, name), 1);
        EXPECT_STREQ(name, "START");
        return pc;
    }
};

// The first auto save goes to file 1, the next ones to 2, 3, 1, 2: each
// request at a new script position writes the file after the newest one.
TEST_F(AutoSaveTest, RequestsRotateThroughTheThreeFiles) {
    const int order[] = {1, 2, 3, 1, 2};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        Step();
        RequestAutoSave();
        RunAutoSave();
        EXPECT_EQ(gAutoSaveRequest, 0);
        EXPECT_EQ(FindNewestSave(1), order[i]);
        EXPECT_EQ(StoredPc(order[i]), gScript.pc);
    }
    EXPECT_EQ(FindNewestSave(0), -1);
}

// A second request at the same position writes nothing and is cleared; one
// after the script moved on writes the next file.
TEST_F(AutoSaveTest, ARequestAtTheNewestPositionIsDropped) {
    Step();
    RequestAutoSave();
    RunAutoSave();
    ASSERT_TRUE(std::filesystem::exists(Auto(1)));
    PlatSleep(2000);
    RequestAutoSave();
    RunAutoSave();
    EXPECT_EQ(gAutoSaveRequest, 0);
    EXPECT_FALSE(std::filesystem::exists(Auto(2)));
    Step();
    RequestAutoSave();
    RunAutoSave();
    EXPECT_TRUE(std::filesystem::exists(Auto(2)));
}

// The request waits while the text is being revealed, while a transition
// runs, and one frame after a choice panel's fade.
TEST_F(AutoSaveTest, TheRequestWaitsForTextTransitionAndPanelFade) {
    Step();
    RequestAutoSave();
    gMsg.active = 1;
    gMsg.complete = 0;
    RunAutoSave();
    EXPECT_EQ(gAutoSaveRequest, 1);
    gMsg.complete = 1;
    gTrans.active = 1;
    RunAutoSave();
    EXPECT_EQ(gAutoSaveRequest, 1);
    gTrans.active = 0;
    gSel.active = 1;
    gSelWnd.fading = 1;
    RunAutoSave();
    EXPECT_EQ(gAutoSavePostponed, 1);
    gSelWnd.fading = 0;
    RunAutoSave(); // the frame after the fade
    EXPECT_EQ(gAutoSaveRequest, 1);
    EXPECT_FALSE(std::filesystem::exists(Auto(1)));
    RunAutoSave();
    EXPECT_EQ(gAutoSaveRequest, 0);
    EXPECT_TRUE(std::filesystem::exists(Auto(1)));
    gSel.active = 0;
    gMsg.active = 0;
}

// Loading the newest auto save asks for one that is dropped; loading an
// older one writes over the oldest file.
TEST_F(AutoSaveTest, LoadingAnAutoSaveRequestsOneAtItsPosition) {
    for (int i = 0; i < 3; ++i) {
        Step();
        RequestAutoSave();
        RunAutoSave();
    }
    ASSERT_EQ(FindNewestSave(1), 3);
    ASSERT_EQ(LoadGame(3, 1), 1);
    EXPECT_EQ(gAutoSaveRequest, 1);
    gTrans.active = 0;
    RunAutoSave();
    EXPECT_EQ(FindNewestSave(1), 3);
    uint32_t pc1 = StoredPc(1);
    PlatSleep(1000);
    ASSERT_EQ(LoadGame(1, 1), 1);
    gTrans.active = 0;
    RunAutoSave();
    EXPECT_EQ(FindNewestSave(1), 1); // written over file 1, the target after 3
    EXPECT_EQ(StoredPc(1), pc1);
}

// Files of the same second: the greater stored tick is the newest; the
// search covers slots 41..43 and the quick save.
TEST_F(AutoSaveTest, TheNewestSaveBreaksTiesByTheStoredTick) {
    Step();
    ASSERT_EQ(SaveGame(2, 0), 1);
    PlatSleep(400); // same second, later tick
    ASSERT_EQ(SaveGame(1, 0), 1);
    int64_t t1 = 0, t2 = 0;
    ASSERT_EQ(PlatGetFileTime((tmp / "savedata/save01").c_str(), &t1), 1);
    ASSERT_EQ(PlatGetFileTime((tmp / "savedata/save02").c_str(), &t2), 1);
    ASSERT_EQ(t1, t2);
    EXPECT_EQ(FindNewestSave(0), 1);
    PlatSleep(1000);
    ASSERT_EQ(SaveGame(QUICK_SAVE_SLOT, 0), 1);
    EXPECT_EQ(FindNewestSave(0), QUICK_SAVE_SLOT);
    PlatSleep(1000);
    std::filesystem::copy_file(tmp / "savedata/save01", tmp / "savedata/save43");
    std::filesystem::last_write_time(tmp / "savedata/save43",
                                     std::filesystem::last_write_time(tmp / "savedata/save99") +
                                         std::chrono::seconds(5));
    EXPECT_EQ(FindNewestSave(0), 43);
}

// A thumbnail held for a screen's saves is used by the auto save and stays
// the screen's; without one, the auto save's own capture is dropped after it.
TEST_F(AutoSaveTest, AScreensThumbnailStaysWithTheScreen) {
    Step();
    CaptureSceneThumbnail();
    ASSERT_EQ(gScreens.thumbValid, 1);
    ThumbnailPlanes held = gScreens.thumb;
    RequestAutoSave();
    RunAutoSave();
    EXPECT_EQ(gScreens.thumbValid, 1);
    EXPECT_EQ(gScreens.thumb, held);
    kit::Bytes data;
    ASSERT_EQ(kit::ReadFileBytes(Auto(1), &data), 1);
    EXPECT_EQ(kit::GetU32(data, 0), 0x46504951u); // saved with the thumbnail
    gScreens.thumbValid = 0;
    FreeThumbnail(&gScreens.thumb);
    Step();
    RequestAutoSave();
    RunAutoSave();
    EXPECT_EQ(gScreens.thumbValid, 0);
    EXPECT_EQ(gScreens.thumb, nullptr);
    ASSERT_EQ(kit::ReadFileBytes(Auto(2), &data), 1);
    EXPECT_EQ(kit::GetU32(data, 0), 0x46504951u);
}

// A save whose file time is 0 is still found.
TEST_F(AutoSaveTest, AFileOfTimeZeroIsFound) {
    Step();
    ASSERT_EQ(SaveGame(7, 0), 1);
    struct utimbuf zero = {0, 0};
    ASSERT_EQ(utime((tmp / "savedata/save07").c_str(), &zero), 0);
    EXPECT_EQ(FindNewestSave(0), 7);
}

// Short, foreign and lying files: the readers answer 0 and never read past
// what the file holds; the name is always terminated.
TEST_F(AutoSaveTest, ReadersRefuseShortAndForeignFiles) {
    std::filesystem::create_directories(tmp / "savedata");
    kit::Bytes thumbLie;
    kit::PutU32(thumbLie, 0x46504951); // a thumbnail header
    thumbLie.resize(28, 0);
    kit::PutU32(thumbLie, 0xFFFFFFF0u); // whose stream is larger than the file
    thumbLie.resize(40, 0);
    kit::Bytes longName(64, 'A'); // no NUL where the name ends
    struct Case {
        const char* what;
        kit::Bytes bytes;
        int ok;
    } cases[] = {
        {"empty", {}, 0},
        {"shorter than a position", kit::Bytes(20, 1), 0},
        {"thumbnail larger than the file", thumbLie, 0},
        {"unterminated name", longName, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(kit::WriteFileBytes(Auto(1), c.bytes), 1);
        uint32_t pc = 7;
        char name[SAVE_POS_NAME_SIZE + 4];
        memset(name, 'x', sizeof name);
        EXPECT_EQ(ReadAutoSavePos(1, &pc, name), c.ok);
        EXPECT_LT(strlen(name), size_t(SAVE_POS_NAME_SIZE));
        EXPECT_EQ(name[SAVE_POS_NAME_SIZE], 'x');
        uint32_t tick = 7;
        EXPECT_EQ(ReadSaveTick(1, 1, &tick), c.ok);
        if (!c.ok) {
            EXPECT_EQ(tick, 0u);
            EXPECT_EQ(pc, 0u);
        }
        EXPECT_EQ(ParseSavePos(c.bytes.data(), c.bytes.size(), &pc, name), c.ok);
    }
    // A damaged newest auto save does not stop the next one (it is made the
    // newest by its time: the kit wrote it in real time).
    struct utimbuf old = {1000, 1000};
    ASSERT_EQ(utime(Auto(1).c_str(), &old), 0);
    Step();
    RequestAutoSave();
    RunAutoSave();
    ASSERT_EQ(FindNewestSave(1), 2);
    struct utimbuf late = {time_t(PlatGetCalendarTime() + 10), time_t(PlatGetCalendarTime() + 10)};
    ASSERT_EQ(utime(Auto(1).c_str(), &late), 0);
    ASSERT_EQ(kit::WriteFileBytes(Auto(1), kit::Bytes(20, 1)), 1);
    ASSERT_EQ(utime(Auto(1).c_str(), &late), 0);
    ASSERT_EQ(FindNewestSave(1), 1);
    Step();
    RequestAutoSave();
    RunAutoSave();
    EXPECT_EQ(StoredPc(2), gScript.pc); // the target after the unreadable file 1
}

// The auto save runs after the frame was presented: its own capture draws
// the game screen for the thumbnail in the frame image, which is the back
// buffer, the picture the window shows again when exposed. The picture is
// put back, so the presented frame stays as it was.
TEST_F(AutoSaveTest, TheAutoSavesCaptureLeavesThePresentedPicture) {
    Step();
    const Surface* back = PeekBackBuffer();
    ASSERT_EQ(GetSlotSurface(SLOT_FRAME), back);
    FillSlot(SLOT_FRAME, 0x123456); // not what the game screen draws
    NoteBackBufferPresented();
    uint32_t before = ReadSurfacePixel(back, 400, 300);
    RequestAutoSave();
    RunAutoSave();
    ASSERT_TRUE(std::filesystem::exists(Auto(1)));
    for (int32_t y : {0, 300, 599}) {
        for (int32_t x : {0, 400, 799}) {
            EXPECT_EQ(ReadSurfacePixel(back, x, y), before) << x << "," << y;
        }
    }
    EXPECT_EQ(IsBackBufferPresented(), 1);
}

} // namespace
