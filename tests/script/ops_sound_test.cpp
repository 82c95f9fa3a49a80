// The sound instructions against the sound manager on the headless device:
// the sound-effect table (mute, laughter, skipping, loop, wait), music that
// already plays or is muted, voice channels and lip sync, soft errors,
// malformed operands, and the mixed sound of a script's music and voice.
#include "platform/plat_clock.h"
#include "script/ops.h"
#include "script/ops_sound.h"
#include "script/script_fixture.h"
#include "script/se_entries.h"
#include "base/vars.h"
#include "sound/snd_fixture.h"
#include "sound/sndmgr.h"
#include "text/blog.h"
#include "text/msgwnd.h"
#include "base/base_blocks.h"
#include "script/script_blocks.h"
#include "sound/sound_blocks.h"
#include "text/text_blocks.h"

namespace {

class SoundOpsTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        gScriptVars = {};
        memset(gSeEntries, 0, sizeof gSeEntries);
        gBgm = {};
        ClearBlog();
        gMsgWnd = {};
        sndtest::SetInstall(tmp_.path(), tmp_.path(), 2);
        for (int c = 0; c < 4; c++) {
            gSettings.Volume[c] = 1000;
        }
        sndtest::WriteOggArc(tmp_ / "se.arc", {{"chime", sndtest::Ogg({"tone:1000:400"})},
                                               {"laugh", sndtest::Ogg({"tone:700:400"})}});
        sndtest::WriteOggArc(tmp_ / "voice.arc", {{"v01", sndtest::Ogg({"tone:880:600"})}});
        sndtest::WriteOggArc(tmp_ / "bgm.arc", {{"theme", sndtest::Ogg({"tone:262:800"})},
                                                {"other", sndtest::Ogg({"tone:330:800"})}});
    }
    void TearDown() override {
        CloseSound();
        ScriptTest::TearDown();
    }
    void OpenSound(const std::string& wav = "") {
        if (!wav.empty()) {
            setenv("TESSIVON_AUDIO", wav.c_str(), 1);
        }
        CreateSndMgr(&mgr_, WND_MAIN, 0);
        ASSERT_EQ(mgr_.status, 0);
        gSndMgr = &mgr_;
    }
    void CloseSound() {
        if (gSndMgr != nullptr) {
            DestroySndMgr(&mgr_);
            gSndMgr = nullptr;
        }
        unsetenv("TESSIVON_AUDIO");
    }
    void Load(const std::string& source) {
        WriteArchive({{"START", Asm(source)}});
        ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    }
    SndMgr mgr_{};
};

TEST_F(SoundOpsTest, SoundEffectTable) {
    OpenSound();
    struct Case {
        const char* what;
        int muteSe, disableLaugh, skip, laughter, loop, wait;
        int plays, waits;
    } cases[] = {
        {"plain", 0, 0, 0, 0, 0, 0, 1, 0},
        {"waited", 0, 0, 0, 0, 0, 1, 1, 1},
        {"muted", 1, 0, 0, 0, 0, 1, 0, 0},
        {"laughter allowed", 0, 0, 0, 1, 0, 1, 1, 1},
        {"laughter suppressed", 0, 1, 0, 1, 1, 1, 0, 0},
        {"other effect while laughter is off", 0, 1, 0, 0, 0, 0, 1, 0},
        {"skipping", 0, 0, 1, 0, 0, 1, 0, 0},
        {"skipping, looped", 0, 0, 1, 0, 1, 1, 1, 0},
        {"looped", 0, 0, 0, 0, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        gSettings.Mute[1] = c.muteSe;
        gSettings.DisableLaugh = c.disableLaugh;
        gMsg = {};
        gMsg.skip = c.skip;
        memset(gSeEntries, 0, sizeof gSeEntries);
        StopAllSe();
        char source[160];
        snprintf(source, sizeof source,
                 "OP_SE 2, %d, %d, 0, 0, 5, %d, \"chime\"\nOP_VAR 1, 1, 0, 1\nOP_NEXT_FRAME\n",
                 c.loop, c.wait, c.laughter);
        gScriptVars.v[1] = 0;
        Load(source);
        EXPECT_EQ(RunFrame(), "") << c.what;
        const SeEntry& e = gSeEntries[2];
        EXPECT_EQ(e.inUse, 1) << c.what;
        EXPECT_STREQ(e.name, "chime.ogg") << c.what;
        EXPECT_EQ(e.loop, c.loop) << c.what;
        EXPECT_EQ(e.volume, 5) << c.what;
        EXPECT_EQ(e.laughter, c.laughter) << c.what;
        EXPECT_EQ(IsSndPlaying(gSndMgr, 2, SND_SE), c.plays) << c.what;
        EXPECT_EQ(e.wait, c.waits) << c.what;
        // A wait ends the frame; otherwise the next instruction ran.
        EXPECT_EQ(gScriptVars.v[1], c.waits ? 0 : 1) << c.what;
    }
    // The waited effect holds the script until it has played.
    gSettings.Mute[1] = 0;
    gSettings.DisableLaugh = 0;
    gMsg = {};
    Load("OP_SE 0, 0, 1, 0, 0, 10, 0, \"chime\"\nOP_VAR 1, 1, 0, 7\nOP_NEXT_FRAME\n");
    gScriptVars.v[1] = 0;
    EXPECT_EQ(RunFrame(), "");
    uint32_t start = PlatGetTime();
    while (gScriptVars.v[1] != 7 && PlatGetTime() - start < 2000) {
        PlatSleep(15);
        EXPECT_EQ(RunFrame(), "");
    }
    EXPECT_EQ(gScriptVars.v[1], 7);
    EXPECT_GE(PlatGetTime() - start, 390u);
    EXPECT_EQ(gSeEntries[0].wait, 0);
}

TEST_F(SoundOpsTest, StopVolumeAndFadeOperandsOfEffects) {
    OpenSound();
    Load("OP_SE 1, 1, 0, 1, 0, 10, 0, \"chime.ogg\"\n" // fade-in asked with 0 ms
         "OP_SE_VOLUME 1, 3\n"
         "OP_NEXT_FRAME\n"
         "OP_SE_STOP 1\n"
         "OP_NEXT_FRAME\n");
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(IsSndPlaying(gSndMgr, 1, SND_SE), 1);
    EXPECT_EQ(gSeEntries[1].volume, 3);
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(IsSndPlaying(gSndMgr, 1, SND_SE), 0);
    EXPECT_EQ(gSeEntries[1].inUse, 0);
    EXPECT_EQ(gSeEntries[1].loop, 0);
}

TEST_F(SoundOpsTest, MusicThatPlaysIsNotRestartedAndMutedMusicIsRecorded) {
    OpenSound();
    Load("OP_BGM 0, 0, \"theme\"\nOP_BGM 1, 500, \"THEME.OGG\"\nOP_NEXT_FRAME\n"
         "OP_BGM 0, 0, \"other\"\nOP_NEXT_FRAME\n"
         "OP_BGM_STOP 1, 200\nOP_NEXT_FRAME\n");
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gBgm.playing, 1);
    EXPECT_STREQ(gBgm.name, "theme.ogg");
    EXPECT_EQ(mgr_.bgmToggle, 1); // one start only
    gSettings.Mute[0] = 1;
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gBgm.playing, 1);
    EXPECT_STREQ(gBgm.name, "other.ogg");
    EXPECT_EQ(mgr_.bgmToggle, 1); // nothing played
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gBgm.playing, 0);
}

// The music name is formed in a 256-byte work buffer: 255 bytes with the
// added ".ogg" fit; a name that reaches 256 bytes, as given or with ".ogg",
// is a damaged script and nothing is written past the buffer.
TEST_F(SoundOpsTest, MusicNamesFitTheirWorkBufferOrAreDamagedScripts) {
    gSettings.Mute[0] = 1; // nothing plays: the recorded name tells what was read
    struct Case {
        std::string name;
        int fits;
    } cases[] = {
        {std::string(251, 'm'), 1},          // 255 bytes with ".ogg"
        {std::string(252, 'm'), 0},          // 256 with ".ogg"
        {std::string(255, 'm'), 0},          // 259 with ".ogg"
        {std::string(251, 'm') + ".ogg", 1}, // 255 as given
        {std::string(252, 'm') + ".ogg", 0}, // 256 as given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        ResetQuitState();
        gBgm = {};
        Load("OP_BGM 0, 0, \"" + c.name + "\"\nOP_NEXT_FRAME\n");
        std::string err = RunFrame();
        if (c.fits) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(DrainMessages(), 0);
            EXPECT_EQ(gBgm.playing, 1);
            EXPECT_EQ(strlen(gBgm.name), 255u);
            EXPECT_EQ(std::string(gBgm.name, 251), std::string(251, 'm'));
        } else {
            EXPECT_NE(err.find(kScriptErrorCaption + std::string("[START]")), std::string::npos)
                << err;
            EXPECT_EQ(DrainMessages(), 1);
            EXPECT_EQ(gBgm.playing, 0);
            EXPECT_STREQ(gBgm.name, "");
        }
    }
}

TEST_F(SoundOpsTest, VoiceChannelsLipSyncAndSoftErrors) {
    OpenSound();
    Load("OP_VOICE 0, 1, 2, 3, \"v01\"\nOP_NEXT_FRAME\n"
         "OP_VOICE2 0, \"v01\"\nOP_VOICE2 3, \"v01\"\nOP_NEXT_FRAME\n"
         "OP_VOICE 3, 10, 11, 0, \"v01\"\nOP_NEXT_FRAME\n"
         "OP_VOICE 0, -1, 0, 0, \"nothere\"\nOP_SE 4, 0, 0, 0, 0, 10, 0, \"gone\"\n"
         "OP_BGM 0, 0, \"none\"\nOP_VAR 1, 1, 0, 9\nOP_NEXT_FRAME\n"
         "OP_VOICE_STOP\nOP_NEXT_FRAME\n");
    EXPECT_EQ(RunFrame(), "");
    // Group 3: voice channel 2 (volume class 2); lip sync on layer 1, track 2.
    EXPECT_EQ(IsSndPlaying(gSndMgr, 2, SND_VOICE), 1);
    EXPECT_EQ(IsSndPlaying(gSndMgr, 0, SND_VOICE), 0);
    EXPECT_EQ(gScript.lipSyncOn, 1);
    EXPECT_EQ(gScript.lipSyncLayer, 1);
    EXPECT_EQ(gScript.lipSyncTrack, 2);
    EXPECT_EQ(gScript.voiceStarted, 1);
    EXPECT_EQ(gBlog.records[0].hasVoice, 1);
    EXPECT_EQ(gBlog.records[0].voiceClass, 1);
    // The second voice: channel 1 for group 0, 3 for another group; nothing stops.
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(IsSndPlaying(gSndMgr, 1, SND_VOICE), 1);
    EXPECT_EQ(IsSndPlaying(gSndMgr, 3, SND_VOICE), 1);
    EXPECT_EQ(IsSndPlaying(gSndMgr, 2, SND_VOICE), 1);
    // Layer and track from variables; the voice stops the others first.
    gScriptVars.v[10] = 2;
    gScriptVars.v[11] = 40;
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gScript.lipSyncLayer, 2);
    EXPECT_EQ(gScript.lipSyncTrack, 40);
    EXPECT_EQ(IsSndPlaying(gSndMgr, 0, SND_VOICE), 1);
    EXPECT_EQ(IsSndPlaying(gSndMgr, 2, SND_VOICE), 0);
    // Missing entries: one box each, and the script goes on.
    std::string err = RunFrame();
    EXPECT_NE(err.find("ファイル[nothere.ogg]がオープンできません"), std::string::npos) << err;
    EXPECT_NE(err.find("ファイル[gone.ogg]がオープンできません"), std::string::npos) << err;
    EXPECT_NE(err.find("ファイル[none.ogg]がオープンできません"), std::string::npos) << err;
    EXPECT_EQ(gScriptVars.v[1], 9);
    EXPECT_EQ(gBgm.playing, 0);
    EXPECT_EQ(gScript.lipSyncLayer, 2); // layer -1: no lip sync
    EXPECT_EQ(RunFrame(), "");
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(IsSndPlaying(gSndMgr, c, SND_VOICE), 0) << c;
    }
}

TEST_F(SoundOpsTest, MalformedSoundOperandsAreDamagedScripts) {
    const std::string cases[] = {
        "OP_SE 5, 0, 0, 0, 0, 10, 0, \"chime\"\n",
        "OP_SE -1, 0, 0, 0, 0, 10, 0, \"chime\"\n",
        "OP_SE_STOP 5\n",
        "OP_SE_VOLUME 9, 3\n",
        "OP_SE 0, 0, 0, 0, 0, 10, 0, \"abcdefghijklm\"\n", // 17 bytes with ".ogg"
        "OP_SE 0, 0, 0, 0, 0, 10, 0, \"abcdefghijklmnop.o\"\n",
        "OP_BGM 0, 0, \"" + std::string(256, 'b') + "\"\n",
        "OP_VOICE 0, 4, 0, 0, \"v01\"\n",   // no layer 4
        "OP_VOICE 0, 1, 100, 0, \"v01\"\n", // no track 100
        "OP_VOICE 1, 3000, 0, 0, \"v01\"\n",
        "OP_VOICE2 0, \"" + std::string(300, 'v') + "\"\n",
        "OP_VOICE 0, -1, 0, 0, \"v01\"\n.cut 8\n",
    };
    for (const std::string& source : cases) {
        ResetQuitState();
        memset(gSeEntries, 0, sizeof gSeEntries);
        Load(source);
        std::string err = RunFrame();
        EXPECT_NE(err.find(kScriptErrorCaption + std::string("[START]")), std::string::npos)
            << source.substr(0, 60) << err;
        EXPECT_EQ(DrainMessages(), 1) << source.substr(0, 60);
        for (const SeEntry& e : gSeEntries) {
            EXPECT_EQ(e.inUse, 0);
        }
    }
    // The longest SE name fits its 16-byte field.
    ResetQuitState();
    Load("OP_SE 0, 0, 0, 0, 0, 10, 0, \"abcdefghijk\"\nOP_NEXT_FRAME\n");
    EXPECT_EQ(RunFrame().find("[START]"), std::string::npos);
    EXPECT_STREQ(gSeEntries[0].name, "abcdefghijk.ogg");
}

// A music name of 252 to 255 bytes fits the music record (260 bytes with
// ".ogg" and its NUL) but not the instruction's own 256-byte name buffer: a
// damaged script, never a write past that buffer (the script fuzz target's
// seed of a 255-byte name found it under AddressSanitizer).
TEST_F(SoundOpsTest, AMusicNameLongerThanItsBufferIsADamagedScript) {
    OpenSound();
    for (size_t length : {size_t(252), size_t(255)}) {
        SCOPED_TRACE(length);
        ResetQuitState();
        gBgm = {};
        Load("OP_BGM 0, 0, \"" + std::string(length, 'b') + "\"\nOP_NEXT_FRAME\n");
        std::string err = RunFrame();
        EXPECT_NE(err.find(kScriptErrorCaption + std::string("[START]")), std::string::npos) << err;
        EXPECT_EQ(DrainMessages(), 1);
        EXPECT_EQ(gBgm.playing, 0);
        EXPECT_STREQ(gBgm.name, "");
    }
}

// The mixed sound of a headless run holds the music and the voice the script started.
TEST_F(SoundOpsTest, HeadlessAudioHoldsTheScriptsMusicAndVoice) {
    std::string wav = tmp_ / "out.wav";
    OpenSound(wav);
    gSettings.Volume[0] = 600;
    Load("OP_BGM 0, 0, \"theme\"\nOP_VOICE 0, -1, 0, 0, \"v01\"\nOP_NEXT_FRAME\nOP_NEXT_FRAME\n");
    EXPECT_EQ(RunFrame(), "");
    for (int i = 0; i < 40; i++) {
        PlatSleep(15);
    }
    CloseSound();
    sndtest::Wav w;
    ASSERT_TRUE(sndtest::ReadWav(wav, &w));
    using sndtest::FrameAt;
    EXPECT_GT(sndtest::Tone(w, FrameAt(50), FrameAt(550), 262), 2000);
    EXPECT_GT(sndtest::Tone(w, FrameAt(50), FrameAt(550), 880), 2000);
    EXPECT_LT(sndtest::Tone(w, FrameAt(50), FrameAt(550), 1000), 300);
}

TEST(SeEntryVolume, TenthsOfTheSettingTruncatedAndKeptInRange) {
    struct Case {
        int32_t setting;
        int32_t tenths;
        int32_t volume;
    } cases[] = {
        {1000, 10, 1000},       {1000, 5, 500},      {999, 3, 299},
        {1000, 0, 0},           {1000, -3, 0},       {1000, 127, 1000},
        {INT32_MAX, 127, 1000}, {INT32_MIN, 127, 0}, {-500, -128, 1000},
    };
    for (const Case& c : cases) {
        gSettings = {};
        gSettings.Volume[1] = c.setting;
        EXPECT_EQ(GetSeEntryVolume(c.tenths), c.volume) << c.setting << " x " << c.tenths;
    }
    gSettings = {};
}

} // namespace
