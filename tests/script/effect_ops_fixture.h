// The fixture of the weather, clip mask and effect animation instructions'
// tests: the script test on the headless display with a hard-disk install,
// the scene state and an effect set, and START scripts from source text or
// bytes.
#pragma once

#include <string>

#include "gfx/display_fixture.h"
#include "scene/effect_anim.h"
#include "scene/scene_state.h"
#include "scene/weather.h"
#include "script/script_fixture.h"
#include "base/base_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"

class EffectOpsTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        gfxtest::OpenDisplay(32);
        gSettings.InstallType = 1;
        gScriptVars = {};
        InitSceneState();
        CreateEffectSet();
    }
    void TearDown() override {
        FreeEffectSet();
        FreeFil();
        InitSceneState();
        gfxtest::CloseDisplay();
        ScriptTest::TearDown();
    }
    void Load(const std::string& source) { LoadBytes(Asm(source)); }
    void LoadBytes(const kit::Bytes& plain) {
        WriteArchive({{"START", plain}});
        ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    }
};
