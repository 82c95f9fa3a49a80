// The set-ups the game tests share: a test folder as a hard-disk install
// holding a kit-made CHIP.ARC on the headless display (OpenInstall), and a
// running game with a sound manager (ScreenTest), the fixture of the
// full-screen pages' and the dialogs' tests.
#pragma once

#include "gfx/display_fixture.h"
#include "subsystem_hooks.h"
#include "test_util.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/cfg.h"
#include "game/game.h"
#include "game/redraw.h"
#include "gfx/slots.h"
#include "kit/arc.h"
#include "kit/blend_ref.h"
#include "kit/screen_images.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "sound/snd_fixture.h"
#include "sound/sndmgr.h"
#include "game/frame_quiet.h"
#include "game/timers.h"
#include "gfx/thumb.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "script/script_blocks.h"
#include "sound/sound_blocks.h"

namespace gametest {

// The install of the subsystems' tests (CloseInstall; OpenInstall below).
using testutil::CloseInstall;

// The cursor animation record as the program starts.
inline const CursorAnim kStartCursorAnim = {6, 0, 0, 0, {{1, {0, 0}}}};

// Puts back the records that the program starts with and the game's set-up
// (InitGame) leaves as they are: a screen's or question's flags, a pause, the
// script's cursor kind, a wait instruction, an auto save request and the
// frame update's last frame that an earlier test in the same process left
// behind.
inline void ResetGameStartBlocks() {
    FreeThumbnail(&gScreens.thumb);
    gScreens = {};
    gPause = {};
    gCursorAnim = kStartCursorAnim;
    gScriptWait = {};
    gAutoSaveRequest = 0;
    gAutoSavePostponed = 0;
    // The frame update's memory of the last frame belongs to the test that
    // drew it: the first frame here is drawn in full.
    BreakQuietCalm();
}

// The install of the subsystems' tests, over the records the program starts
// with (ResetGameStartBlocks): 1, or 0 when the install cannot be written.
inline int OpenInstall(const testutil::TempDir& tmp,
                       const std::vector<kit::ChipEntry>& extra = {}) {
    ResetGameStartBlocks();
    return testutil::OpenInstall(tmp, extra);
}

// A running game on the headless display with a kit-made CHIP.ARC that holds
// the resident pictures and (by default) the backlog and settings sheets,
// sound archives and a sound manager. The virtual steps let a test choose
// its pictures, settings, sounds and scripts.
struct ScreenTest : ::testing::Test {
    testutil::TempDir tmp;
    SndMgr mgr{};

    // The CHIP.ARC entries beside the resident ones (a test may replace or
    // drop the screens' files).
    virtual std::vector<kit::ChipEntry> ScreenEntries() { return kit::ScreenChipEntries(); }

    // The settings beside the install and the full volumes.
    virtual void SetSettings() { gSettings.AutoMsg = 5; }
    // The sound archives: voices, a looping effect and a song.
    virtual void WriteSounds() {
        sndtest::WriteOggArc(tmp / "voice.arc", {{"v01", sndtest::Ogg({"tone:880:2000"})},
                                                 {"v02", sndtest::Ogg({"tone:660:2000"})}});
        sndtest::WriteOggArc(tmp / "se.arc", {{"loop", sndtest::Ogg({"tone:1000:2000"})}});
        sndtest::WriteOggArc(tmp / "bgm.arc", {{"song", sndtest::Ogg({"tone:440:2000"})}});
    }
    // RIO.ARC: the scripts the game starts with.
    virtual void WriteStartScripts() {
        std::string error;
        ASSERT_EQ(kit::WriteScriptArc(tmp / "RIO.ARC", {{"START", kit::kIdleScript}}, &error), 1)
            << error;
    }

    void SetUp() override {
        gfxtest::OpenDisplay(32);
        ResetGameStartBlocks();
        gSettings = {};
        sndtest::SetInstall(tmp.path(), tmp.path(), 2);
        for (int c = 0; c < VOLUME_CLASS_COUNT; c++) {
            gSettings.Volume[c] = 1000;
        }
        SetSettings();
        WriteChip(ScreenEntries());
        WriteSounds();
        WriteStartScripts();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(InitGame({}, "START"), 1);
        CreateSndMgr(&mgr, WND_MAIN, 1);
        ASSERT_EQ(mgr.status, 0);
        gSndMgr = &mgr;
    }
    void TearDown() override {
        DestroySndMgr(&mgr);
        gSndMgr = nullptr;
        ReleaseGame();
        gSettings = {};
        gfxtest::CloseDisplay();
    }
    void WriteChip(const std::vector<kit::ChipEntry>& entries) {
        ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC", entries), 1);
    }

    static kit::RgbImage SlotRgb(int32_t slot) { return gfxtest::SlotRgb(slot); }
    static uint32_t RgbAt(const kit::RgbImage& img, int32_t x, int32_t y) {
        const uint8_t* p = &img.rgb[(size_t(y) * img.width + size_t(x)) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    // The game screen as the screens see it when they open: drawn without text.
    static kit::RgbImage GameScreen() {
        RedrawGameScreen(0, 0);
        return SlotRgb(SLOT_FRAME);
    }
};

} // namespace gametest
