// The whole program in this process, headless: start-up, the frame loop with
// its pacing and activation handling, and the orderly way out.
#include <gtest/gtest.h>

#include <vector>

#include "kit/arc.h"
#include "kit/reg.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"
#include "platform/plat.h"
#include "platform/plat_clock.h"
#include "script/opcodes.h"
#include "script/script.h"
#include "base/cfg.h"
#include "game/screens.h"
#include "game/yesno.h"
#include "input/input.h"
#include "shell/shell.h"
#include "game/game_blocks.h"
#include "input/input_blocks.h"
#include "script/script_blocks.h"
#include "base/base_blocks.h"
#include "test_util.h"

namespace {

using testutil::TempDir;

constexpr uint32_t kClockStart = 10000000;

// What a stand-in instruction saw in each frame it ran.
struct FrameRecord {
    uint32_t now;
    uint32_t platTime;
};
std::vector<FrameRecord> gFrames;
uint32_t gSlowFrameMs = 0; // virtual time one frame takes, when set

// Records the frame and ends it; the next frame runs it again.
OpResult RecordFrameOp(ScriptCtx& ctx) {
    gFrames.push_back({ctx.now, PlatGetTime()});
    // Two keys and a pad button are down in every active frame.
    gKeyInput = {0x5, 0, 0};
    gPadInput = {0x3, 0, 0};
    if (gFrames.size() == 3 && gSlowFrameMs != 0) {
        PlatSleep(gSlowFrameMs); // this frame's work takes long
    }
    return OP_END_FRAME;
}

class FrameLoopTest : public testing::Test {
  protected:
    void SetUp() override {
        gFrames.clear();
        gSlowFrameMs = 0;
        // The settings as the program starts: the store below fills in only
        // what it holds, so a display mode an earlier test set would stay.
        gSettings = {};
        memcpy(saved_, gOpHandlers, sizeof saved_);
        gOpHandlers[0x41] = RecordFrameOp;
        kit::ArcTypeSource type{"qsc", {{"START", kit::RotateScript({0x41, 0xFF})}}};
        ASSERT_EQ(kit::WriteFileBytes(tmp_ / "RIO.ARC", kit::BuildArc({type})), 1);
        // The interface pictures game set-up loads.
        ASSERT_EQ(kit::WriteResidentChipArc(tmp_ / "CHIP.ARC"), 1);
        kit::RegSection section;
        kit::SetInstallValues(section, 2, tmp_.path(), tmp_.path());
        ASSERT_EQ(kit::WriteRegFile(tmp_ / "store.reg", section), 1);
        setenv("TESSIVON_REGISTRY", (tmp_ / "store.reg").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", tmp_.path().c_str(), 1);
        setenv("TESSIVON_PLATFORM", "headless", 1);
    }
    void TearDown() override {
        memcpy(gOpHandlers, saved_, sizeof saved_);
        PlatShutdown();
        unsetenv("TESSIVON_INPUT");
        unsetenv("TESSIVON_RUN_MS");
    }
    // Runs WinMain with these input events and run time; returns its exit code.
    int Run(const std::string& input, uint32_t runMs) {
        EXPECT_EQ(kit::WriteFileText(tmp_ / "input.txt", input), 1);
        setenv("TESSIVON_INPUT", (tmp_ / "input.txt").c_str(), 1);
        setenv("TESSIVON_RUN_MS", std::to_string(runMs).c_str(), 1);
        PlatShutdown();
        EXPECT_EQ(PlatInit(), 1);
        testing::internal::CaptureStderr();
        int code = WinMain("", 1);
        stderr_ = testing::internal::GetCapturedStderr();
        return code;
    }
    TempDir tmp_;
    OpHandler saved_[256];
    std::string stderr_;
};

TEST_F(FrameLoopTest, FramesStartEveryFifteenMilliseconds) {
    EXPECT_EQ(Run("", 150), 0);
    ASSERT_GE(gFrames.size(), 9u);
    EXPECT_EQ(gFrames[0].now, kClockStart);
    for (size_t i = 1; i < gFrames.size(); i++) {
        EXPECT_EQ(gFrames[i].now - gFrames[i - 1].now, 15u) << i;
    }
    // The first script is the loose-or-archive START, and nothing was reported.
    EXPECT_EQ(stderr_.find("messagebox"), std::string::npos) << stderr_;
}

TEST_F(FrameLoopTest, ALongFrameIsFollowedAtOnce) {
    gSlowFrameMs = 40;
    EXPECT_EQ(Run("", 150), 0);
    ASSERT_GE(gFrames.size(), 5u);
    EXPECT_EQ(gFrames[2].now - gFrames[1].now, 15u);
    EXPECT_EQ(gFrames[3].now - gFrames[2].now, 40u); // no sleep after the slow frame
    EXPECT_EQ(gFrames[4].now - gFrames[3].now, 15u);
}

TEST_F(FrameLoopTest, AnInactiveWindowRunsNoGameCode) {
    // Active for frames at 0..45, inactive from 50 until 200.
    EXPECT_EQ(Run("50 deactivate\n200 activate\n", 300), 0);
    bool gap = false;
    for (size_t i = 1; i < gFrames.size(); i++) {
        uint32_t step = gFrames[i].now - gFrames[i - 1].now;
        if (step != 15) {
            EXPECT_FALSE(gap);
            gap = true;
            EXPECT_GE(gFrames[i - 1].now - kClockStart, 45u);
            EXPECT_LE(gFrames[i - 1].now - kClockStart, 60u);
            EXPECT_GE(gFrames[i].now - kClockStart, 200u);
            EXPECT_LE(gFrames[i].now - kClockStart, 215u);
        }
    }
    EXPECT_TRUE(gap);
    EXPECT_GE(gFrames.back().now - kClockStart, 285u);
}

// The window's close asks the quit question, which holds the script; nobody
// answers, and the host's end request (the run time used up) still ends the
// game through the orderly path.
TEST_F(FrameLoopTest, CloseRequestAsksAndTheHostsEndEndsTheGameThroughTheOrderlyPath) {
    EXPECT_EQ(Run("100 close\n", 1000), 0);
    ASSERT_FALSE(gFrames.empty());
    EXPECT_LE(gFrames.back().now - kClockStart, 130u);
    EXPECT_EQ(gYesno.open, 1);
    EXPECT_EQ(gScreens.askQuit, 1);
    // The way out wrote the settings back.
    kit::Bytes bytes;
    ASSERT_EQ(kit::ReadFileBytes(tmp_ / "store.reg", &bytes), 1);
    std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("\"MsgSpeed\""), std::string::npos) << text;
}

TEST_F(FrameLoopTest, ClosingAMinimisedWindowQuitsAtOnce) {
    EXPECT_EQ(Run("100 minimise\n200 close\n", 60000), 0);
    ASSERT_FALSE(gFrames.empty());
    EXPECT_LE(gFrames.back().now - kClockStart, 105u);
}

TEST_F(FrameLoopTest, KeysHeldWhenTheWindowGoesAreReleasedOnce) {
    // The first inactive frame reports what was down as released; the later
    // ones report nothing at all.
    EXPECT_EQ(Run("50 deactivate\n", 100), 0);
    EXPECT_EQ(gKeyInput.cur, 0u);
    EXPECT_EQ(gKeyInput.released, 0u);
    EXPECT_EQ(gPadInput.cur, 0u);
    EXPECT_EQ(gPadInput.released, 0u);
    EXPECT_EQ(Run("50 deactivate\n", 70), 0); // ends in the first inactive frame
    EXPECT_EQ(gKeyInput.cur, 0u);
    EXPECT_EQ(gKeyInput.released, 0x5u);
    EXPECT_EQ(gPadInput.released, 0x3u);
}

} // namespace
