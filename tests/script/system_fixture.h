// The fixture of the script's system instructions' tests: the script test
// with the variables, the script timer and wait, the read flags, full-text
// mode and the choice list cleared, and a START script from source text.
#pragma once

#include <cstring>
#include <string>

#include "base/vars.h"
#include "script/script_fixture.h"
#include "script/script_timer.h"
#include "text/fulltext.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "base/base_blocks.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"

class SystemTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        gScriptVars = {};
        gScriptTimer = {};
        gScriptWait = {};
        gFullText = {};
        gSel = {};
        memset(gReadFlags.bits, 0, sizeof gReadFlags.bits);
    }
    // Puts the script assembled from source into RIO.ARC as START and loads it.
    void Load(const std::string& source) {
        WriteArchive({{"START", Asm(source)}});
        ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    }
};
