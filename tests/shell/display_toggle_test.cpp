// The display-mode switch, seen through the whole program in this process,
// headless: a scene with a sprite, a message waiting for its click and the
// game cursor, dumped before Alt+Enter,
// in full screen and after Alt+Enter again, gives the same picture each time,
// byte for byte, at every depth; and the switches leave the DisplayMode
// setting and the window in step.
#include <gtest/gtest.h>

#include <cstring>

#include "base/cfg.h"
#include "input/cursor.h"
#include "kit/arc.h"
#include "kit/png.h"
#include "kit/reg.h"
#include "kit/scene_images.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"
#include "platform/plat.h"
#include "platform/plat_clock.h"
#include "platform/plat_window.h"
#include "script/opcodes.h"
#include "script/script.h"
#include "game/timers.h"
#include "shell/shell.h"
#include "script/script_blocks.h"
#include "shell/shell_blocks.h"
#include "base/base_blocks.h"
#include "test_util.h"

namespace {

using testutil::TempDir;

constexpr uint8_t kToggleOp = 0x30; // a free opcode: the test's own instruction
constexpr uint32_t kClockStart = 10000000;

// Virtual ms after start: the scene has settled by kBefore; Alt+Enter at
// kFirstSwitch and kSecondSwitch; the dumps in between. The click-wait icon
// turns one frame every 210 ms (the first 15 ms frame past 200 ms) through its
// six frames, so dumps 1260 ms apart show the same frame of it.
constexpr uint32_t kClickWaitCycle = 6 * 210;
constexpr uint32_t kBefore = 2000;
constexpr uint32_t kFirstSwitch = 2200;
constexpr uint32_t kFullScreen = kBefore + kClickWaitCycle;
constexpr uint32_t kSecondSwitch = kFullScreen + 400;
constexpr uint32_t kAfter = kBefore + 2 * kClickWaitCycle;
constexpr uint32_t kRunMs = kAfter + 200;

int32_t gSwitchesPosted;
// When set, CHIP.ARC is moved away right before the first switch, so its
// pictures cannot be reloaded.
std::string gChipToTakeAway;
int32_t gFullScreenSeen; // the shell's mode between the two switches
int32_t gDisplayModeSeen;

// The cursor's kind is asked once in every frame the cursor is drawn, also
// while the script waits for a click: the test's answer posts the Alt+Enter
// command at the two times, as the window's accelerator sends it.
int32_t KindAndSwitch() {
    uint32_t t = PlatGetTime() - kClockStart;
    if ((gSwitchesPosted == 0 && t >= kFirstSwitch) ||
        (gSwitchesPosted == 1 && t >= kSecondSwitch)) {
        if (!gChipToTakeAway.empty()) {
            rename(gChipToTakeAway.c_str(), (gChipToTakeAway + ".gone").c_str());
            gChipToTakeAway.clear();
        }
        PlatPostMessage(PMSG_COMMAND, int32_t(PLAT_CMD_TOGGLE_DISPLAY));
        ++gSwitchesPosted;
    }
    if (gSwitchesPosted == 1 && t >= kFullScreen) {
        gFullScreenSeen = gShell.fullScreen;
        gDisplayModeSeen = GetDisplayMode();
    }
    return GetCursorKind();
}

// The script's first instruction: the pointer rests at the middle of the
// screen (where a switch puts it as well), and the kind hook above goes in.
OpResult StartToggles(ScriptCtx& ctx) {
    MoveCursorTo(CURSOR_HOME_X, CURSOR_HOME_Y);
    SetCursorHooks({.kind = KindAndSwitch, .frame = GetCursorFrame, .hotspot = GetCursorHotspot});
    return CompleteOp(BeginOperands(), ctx, OP_CONTINUE);
}

class DisplayToggleTest : public testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        gSwitchesPosted = 0;
        gChipToTakeAway.clear();
        gFullScreenSeen = -1;
        gDisplayModeSeen = -1;
        // The settings as the program starts: the store below fills in only
        // what it holds, so a display mode an earlier test set would stay.
        gSettings = {};
        memcpy(saved_, gOpHandlers, sizeof saved_);
        gOpHandlers[kToggleOp] = StartToggles;
        kit::Bytes plain = {kToggleOp};
        kit::Bytes body;
        std::string error;
        ASSERT_EQ(kit::AssembleScriptText("OP_BG 0, 0, 0, 0, \"BG01\"\n"
                                          "OP_SPRITE 0, 160, 200, 3, 0, \"CHARA1\"\n"
                                          "OP_TRANS 0, 0\n"
                                          "OP_NAMED_TEXT 1, 0, 0, \"ミナ\", \"川辺の町へ。\"\n",
                                          &body, &error),
                  1)
            << error;
        plain.insert(plain.end(), body.begin(), body.end());
        plain.push_back(0xFF);
        kit::ArcTypeSource type{"qsc", {{"START", kit::RotateScript(plain)}}};
        ASSERT_EQ(kit::WriteFileBytes(tmp_ / "RIO.ARC", kit::BuildArc({type})), 1);
        ASSERT_EQ(kit::WriteResidentChipArc(tmp_ / "CHIP.ARC", kit::SceneChipEntries()), 1);
        kit::RegSection section;
        kit::SetInstallValues(section, 2, tmp_.path(), tmp_.path());
        ASSERT_EQ(kit::WriteRegFile(tmp_ / "store.reg", section), 1);
        setenv("TESSIVON_REGISTRY", (tmp_ / "store.reg").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", tmp_.path().c_str(), 1);
        setenv("TESSIVON_PLATFORM", "headless", 1);
        setenv("TESSIVON_DEPTH", std::to_string(GetParam()).c_str(), 1);
    }
    void TearDown() override {
        memcpy(gOpHandlers, saved_, sizeof saved_);
        PlatShutdown();
        unsetenv("TESSIVON_INPUT");
        unsetenv("TESSIVON_RUN_MS");
        unsetenv("TESSIVON_DEPTH");
    }
    int Run() {
        std::string input;
        for (uint32_t t : {kBefore, kFullScreen, kAfter}) {
            input += std::to_string(t) + " dump " + Png(t) + "\n";
        }
        EXPECT_EQ(kit::WriteFileText(tmp_ / "input.txt", input), 1);
        setenv("TESSIVON_INPUT", (tmp_ / "input.txt").c_str(), 1);
        setenv("TESSIVON_RUN_MS", std::to_string(kRunMs).c_str(), 1);
        PlatShutdown();
        EXPECT_EQ(PlatInit(), 1);
        testing::internal::CaptureStderr();
        int code = WinMain("", 1);
        err_ = testing::internal::GetCapturedStderr();
        return code;
    }
    std::string Png(uint32_t t) { return tmp_ / (std::to_string(t) + ".png"); }
    kit::Bytes Pixels(uint32_t t) {
        kit::PngImage png;
        std::string error;
        EXPECT_EQ(kit::ReadPng(Png(t), &png, &error), 1) << error;
        return png.rgba;
    }
    std::string StoreText() {
        kit::Bytes bytes;
        EXPECT_EQ(kit::ReadFileBytes(tmp_ / "store.reg", &bytes), 1);
        return std::string(bytes.begin(), bytes.end());
    }
    TempDir tmp_;
    OpHandler saved_[256];
    std::string err_;
};

TEST_P(DisplayToggleTest, AltEnterTwiceGivesTheSamePicture) {
    ASSERT_EQ(Run(), 0) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    EXPECT_EQ(gSwitchesPosted, 2);
    // Full screen in between, with the setting following the mode; windowed
    // again at the end.
    EXPECT_EQ(gFullScreenSeen, 1);
    EXPECT_EQ(gDisplayModeSeen, 1);
    EXPECT_EQ(gShell.fullScreen, 0);
    EXPECT_EQ(GetDisplayMode(), 0);
    kit::Bytes before = Pixels(kBefore);
    ASSERT_FALSE(before.empty());
    // Every slot was made again and reloaded, and the work surfaces drawn
    // again: the picture is the same to the byte.
    EXPECT_TRUE(Pixels(kFullScreen) == before) << "full screen";
    EXPECT_TRUE(Pixels(kAfter) == before) << "windowed again";
}

// An archive gone since its pictures were read: the switch cannot reload
// them, the archive is named in one line, and the game asks whether to quit
// (a question it cannot show without its sheets either) and plays on.
TEST_P(DisplayToggleTest, APictureThatCannotBeReloadedIsNamed) {
    gChipToTakeAway = tmp_ / "CHIP.ARC";
    ASSERT_EQ(Run(), 0) << err_;
    EXPECT_NE(err_.find("tessivon: cannot reload the pictures after the display changed: " +
                        (tmp_ / "CHIP.ARC") + " is missing\n"),
              std::string::npos)
        << err_;
}

INSTANTIATE_TEST_SUITE_P(Depths, DisplayToggleTest, testing::Values(16, 24, 32));

} // namespace
