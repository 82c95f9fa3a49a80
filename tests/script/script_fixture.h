// A fixture for the script engine's tests: a private install directory with
// RIO.ARC, loose scripts in the current directory, and the message boxes the
// interpreter shows.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "subsystem_hooks.h"
#include "kit/arc.h"
#include "kit/script_asm.h"
#include "platform/plat_window.h"
#include "script/opcodes.h"
#include "script/script.h"
#include "base/cfg.h"
#include "base/errtext.h"
#include "test_util.h"
#include "text/fulltext.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "base/base_blocks.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"

class ScriptTest : public testing::Test {
  protected:
    void SetUp() override {
        testutil::UseHeadlessPlatform();
        testutil::ConnectSubsystemHooks();
        DrainMessages();
        ResetQuitState();
        gSettings = {};
        snprintf(gSettings.InstallDir, sizeof gSettings.InstallDir, "%s", tmp_.path().c_str());
        gScript = {};
        gCallStack = {};
        gMsg = {};
        // A test may leave the window shown, a mode switch's fade pending or
        // a choice list open; each holds the next test's script (all start
        // empty in the game).
        gMsgWnd = {};
        gFullText = {};
        gSel = {};
        gSelWnd = {};
        memcpy(savedHandlers_, gOpHandlers, sizeof savedHandlers_);
    }
    void TearDown() override {
        FreeScript();
        memcpy(gOpHandlers, savedHandlers_, sizeof savedHandlers_);
        DrainMessages();
    }

    // Assembles source text into the decoded script bytes.
    static kit::Bytes Asm(const std::string& source) {
        kit::Bytes plain;
        std::string error;
        EXPECT_EQ(kit::AssembleScriptText(source, &plain, &error), 1) << error;
        return plain;
    }
    // Puts scripts (name -> decoded bytes) into RIO.ARC, stored rotated.
    void WriteArchive(const std::map<std::string, kit::Bytes>& scripts) {
        kit::ArcTypeSource type{"qsc", {}};
        for (const auto& [name, plain] : scripts) {
            type.entries.push_back({name, kit::RotateScript(plain)});
        }
        ASSERT_EQ(kit::WriteFileBytes(tmp_ / "RIO.ARC", kit::BuildArc({type})), 1);
    }
    void WriteLoose(const std::string& name, const kit::Bytes& plain) {
        ASSERT_EQ(kit::WriteFileBytes(tmp_ / (name + ".qsc"), kit::RotateScript(plain)), 1);
    }
    // Runs one frame and returns what the message boxes printed.
    std::string RunFrame(int* result = nullptr) {
        testing::internal::CaptureStderr();
        int r = RunScript(WND_MAIN, INPUT_MODE_MOUSE, 1000);
        if (result != nullptr) {
            *result = r;
        }
        return testing::internal::GetCapturedStderr();
    }
    // 1 when a close request is waiting in the queue (QuitGame posts one).
    static int DrainMessages() {
        int closes = 0;
        PlatMsg msg;
        while (PlatPeekMessage(&msg)) {
            closes += msg.type == PMSG_CLOSE;
        }
        return closes;
    }

    testutil::TempDir tmp_;
    OpHandler savedHandlers_[256];
};

// Ends a stand-in instruction: a damaged operand is the fatal error, else
// the program counter moves past what was read.
inline OpResult FinishStandIn(const OperandReader& r, ScriptCtx& ctx, OpResult result) {
    if (!FinishOperands(r, ctx)) {
        return OP_FAIL;
    }
    gScript.pc = r.pos;
    return result;
}

// The script error boxes as the platform prints them.
inline const char* kScriptErrorCaption = "messagebox: スクリプト実行エラー: ";
