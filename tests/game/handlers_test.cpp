// The input handlers in a running game on the headless display with a
// kit-made CHIP.ARC and voice.arc: tables of state x input -> effect for the
// keys and pad, the pointer and its buttons, and the precedence of what is
// open over the game screen.
#include "game/game_fixture.h"

#include "gfx/display_fixture.h"
#include "test_util.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/cfg.h"
#include "base/vars.h"
#include "game/game.h"
#include "game/handlers.h"
#include "game/region.h"
#include "game/saveload.h"
#include "game/savegame.h"
#include "game/screens.h"
#include "game/sysmenu.h"
#include "game/timers.h"
#include "game/yesno.h"
#include "kit/arc.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"
#include "scene/effects.h"
#include "scene/screenfx.h"
#include "scene/movie.h"
#include "scene/trans.h"
#include "script/script.h"
#include "script/script_timer.h"
#include "script/se_entries.h"
#include "sound/snd_fixture.h"
#include "sound/sndmgr.h"
#include "text/blog.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"
#include "sound/sound_blocks.h"
#include "text/text_blocks.h"

namespace {

// The single time stamp handed to OnKeyInput for every key frame; the auto mode case expects
// gAuto.armedSince to equal it, so the handler records the time it is given.
constexpr uint32_t kNow = 50000;
constexpr int32_t kChoiceVar = 10; // choice item i sets it to 100 + i
constexpr int32_t kMarkVar = 20;   // tells a loaded quick save from the game before
constexpr int32_t kVoiceMute = 3;  // the mute setting of voice group 0

// Each test builds a headless display, writes the archives into a fresh temporary directory,
// starts the game on START and publishes its own sound manager as gSndMgr; TearDown undoes this in
// reverse order. A new fixture, and so a new directory, is made for each test, so a quick save
// written in one test is never seen by another.
struct HandlersTest : ::testing::Test {
    // Both install paths point here, so CHIP.ARC, voice.arc, se.arc, RIO.ARC and the quick save
    // file under savedata are all read from and written to this directory.
    testutil::TempDir tmp;
    // Owned by the fixture; gSndMgr points at it only between the end of SetUp and the start of
    // TearDown.
    SndMgr mgr{};

    void SetUp() override {
        // The display comes first, since the sound manager below is created on WND_MAIN.
        gfxtest::OpenDisplay(32);
        gametest::ResetGameStartBlocks();
        // Cleared before the install paths and volumes are set, so nothing from an earlier test
        // carries over.
        gSettings = {};
        sndtest::SetInstall(tmp.path(), tmp.path(), 2);
        for (int c = 0; c < VOLUME_CLASS_COUNT; c++) {
            gSettings.Volume[c] = 1000;
        }
        // The right button mode most cases assume: TAB and a right click hide the window, SPACE
        // shows a hidden one. RunCases sets it again before each case.
        gSettings.RButtonMode = 1;
        // The writer returns 1 on success; ASSERT_EQ in SetUp stops the test before InitGame if
        // the archive could not be written.
        ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC"), 1);
        // The only voice entry, v01, which ShowVoicedMsg plays as v01.ogg.
        sndtest::WriteOggArc(tmp / "voice.arc", {{"v01", sndtest::Ogg({"tone:880:2000"})}});
        // The chime entry is played on sound effect channels 1 and 2 by the case that tests waited
        // sound effects.
        sndtest::WriteOggArc(tmp / "se.arc", {{"chime", sndtest::Ogg({"tone:1000:2000"})}});
        std::string error;
        // START and title both run the same idle script, so the game sits on its screen and only
        // the handlers change state. On failure the writer fills error, which is streamed into the
        // assertion message.
        ASSERT_EQ(kit::WriteScriptArc(tmp / "RIO.ARC",
                                      {{"START", kit::kIdleScript}, {"title", kit::kIdleScript}},
                                      &error),
                  1)
            << error;
        // Must follow the archive writes, because the game reads them when it starts.
        ASSERT_EQ(InitGame({}, "START"), 1);
        // A status of 0 is checked before the manager is published as gSndMgr, so no case runs
        // against a manager that failed to start.
        CreateSndMgr(&mgr, WND_MAIN, 1);
        ASSERT_EQ(mgr.status, 0);
        gSndMgr = &mgr;
        // The window must be visible for its handlers to act; RunCases sets this again before each
        // case.
        gMsgWnd.visible = 1;
    }
    void TearDown() override {
        // The manager is destroyed before the global pointer is cleared and the game released; the
        // display is closed last, after everything created on it.
        DestroySndMgr(&mgr);
        gSndMgr = nullptr;
        ReleaseGame();
        gSettings = {};
        gfxtest::CloseDisplay();
    }

    // A message with the voice v01 playing: complete or still being revealed.
    static void ShowVoicedMsg(int32_t complete) {
        AddBlog(BLOG_VOICE, 0, "v01.ogg");
        StartMsg(nullptr, 0, 0, "hello");
        AddBlog(BLOG_MESSAGE, 0, nullptr);
        gMsg.complete = complete;
        gMsg.isRead = 1;
        ASSERT_EQ(PlayBlogVoice(GetNewestBlog()), 1);
    }
    // Three choices; item 0 disabled, so items 1 and 2 take rows 0 and 1.
    static void ShowChoices() {
        // The list is filled in locally and handed to ShowSel; enabledCount must agree with the
        // two items whose enabled flag is set.
        SelState list{};
        list.active = 1;
        list.count = 3;
        list.enabledCount = 2;
        for (int32_t i = 0; i < 3; i++) {
            SelItem& item = list.items[i];
            // With item 0 disabled, row 0 shows item 1 and row 1 shows item 2, so a click at
            // RowY(1) or a RETURN on item 2 sets kChoiceVar to 102.
            item.enabled = i != 0;
            // SEL_ACTION_VAR with subOp 1 stores value in variable var when the item is chosen,
            // which is how the cases tell which item was taken.
            item.action = SEL_ACTION_VAR;
            item.subOp = 1; // variable = value
            item.var = kChoiceVar;
            item.value = static_cast<int16_t>(100 + i);
            // snprintf truncates to the size of the item's text buffer.
            snprintf(item.text, sizeof item.text, "choice %d", i);
        }
        ASSERT_EQ(ShowSel(list), 1);
        // Cleared so the choices take input at once; one case sets it back to 1 to show that a
        // fading panel lets nothing be chosen.
        gSelWnd.fading = 0;
    }
    // Checks only voice channel 0, the channel the voice started by ShowVoicedMsg is expected on.
    static int32_t VoicePlays() { return IsSndPlaying(gSndMgr, 0, SND_VOICE); }
    std::string QuickSavePath() const { return tmp / "savedata/save99"; }
    // IsSaveExist reports 1 when the quick save slot holds a save.
    static bool QuickSaveExists() { return IsSaveExist(QUICK_SAVE_SLOT, 0) == 1; }
};

// A key or pad button newly pressed (and so held) in this frame.
struct Input {
    uint32_t keysPressed = 0;
    uint32_t keysHeld = 0;
    uint32_t keysReleased = 0;
    uint32_t padPressed = 0;
};
// Each helper below sets one bit in one field; tests that need several keys in one frame build an
// Input directly.
Input Key(int bit) {
    return {1u << bit, 0, 0, 0};
}
Input Held(int bit) {
    return {0, 1u << bit, 0, 0};
}
Input Released(int bit) {
    return {0, 0, 1u << bit, 0};
}
Input Pad(int bit) {
    return {0, 0, 0, 1u << bit};
}

void PressKeys(const Input& in) {
    // The first snapshot field is held, so a newly pressed key is also reported as held; pad
    // buttons are given as pressed and held with no release.
    InputSnapshot keys{in.keysPressed | in.keysHeld, in.keysPressed, in.keysReleased};
    InputSnapshot pad{in.padPressed, in.padPressed, 0};
    OnKeyInput(WND_MAIN, kNow, &keys, &pad);
}

// The centre of message window button b with the window at (0, 0).
int32_t BtnX(int32_t b) {
    return int32_t(kit::kMsgBtnX0 + uint32_t(b - 1) * kit::kMsgBtnStep + kit::kMsgBtnW / 2);
}
// The vertical centre of the button row, shared by every button.
constexpr int32_t kBtnY = int32_t(kit::kMsgBtnY + kit::kMsgBtnH / 2);
// A point of the message window away from every button, and a point of the
// screen outside the window and the choice rows.
constexpr int32_t kTextX = 100;
constexpr int32_t kTextY = 60;
// Choice row r on the screen.
constexpr int32_t kRowX = 300;
// RowY(0) is 180, RowY(1) is 233 and RowY(3) is 339; with two enabled choices only rows 0 and 1
// are shown, so RowY(3) serves as a point beside the rows.
int32_t RowY(int32_t r) {
    return 160 + 53 * r + 20;
}

// One table row: what labels the case in failure output, setup arranges state after RunCases'
// reset, act sends the input and check asserts the result. setup and check receive the fixture so
// they can reach its helpers, such as QuickSavePath.
struct Case {
    const char* what;
    std::function<void(HandlersTest&)> setup;
    std::function<void()> act;
    std::function<void(HandlersTest&)> check;
};

// All cases of a table share one fixture and run in table order. Globals the cases touch are reset
// here, but files are not, so a quick save written by one case is still there for the cases after
// it; the load cases depend on this order.
void RunCases(HandlersTest& t, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Every failure in this case is reported under its label.
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh game screen with no message.
        ASSERT_EQ(ResetGame(), 1);
        InitTimers(); // no direction latched by an earlier case
        // Message, movie, shake, script wait and sound effect state are cleared, since any case
        // may have left them set.
        gMsg = {};
        gSettings.RButtonMode = 1;
        gSettings.SkipType = 0;
        // Voices are unmuted again after the case that mutes them.
        gSettings.Mute[kVoiceMute] = 0;
        gMovie = {};
        gShake = {};
        gScriptWait = {};
        memset(gSeEntries, 0, sizeof gSeEntries);
        gMsgWnd.visible = 1;
        gMsgWnd.fading = 0;
        gSelWnd.fading = 0;
        gTrans.active = 0;
        // The yes/no dialog is closed before its state is zeroed, and the quit, title and
        // overwrite questions and the popup menu are shut as well, so none of them takes the keys
        // in the next case.
        CloseYesno();
        gYesno = {};
        gScreens.askQuit = gScreens.askTitle = gScreens.askOverwrite = 0;
        gSysmenu.open = gSysmenu.fading = gSysmenu.hover = 0;
        // Timers are resumed and the marker variables zeroed, so a variable check sees only what
        // this case's input did.
        ResumeTimers(0);
        gScriptVars.v[kChoiceVar] = 0;
        gScriptVars.v[kMarkVar] = 0;
        // Stopped so VoicePlays reports only a voice the current case started or replayed.
        StopAllVoices();
        // setup, act and check always run in this order, so check sees the state after the input.
        c.setup(t);
        c.act();
        c.check(t);
    }
}

// A setup that keeps the reset state: the game screen with no message, choice or dialog.
auto kNothing = [](HandlersTest&) {};

TEST_F(HandlersTest, KeysOnTheGameScreen) {
    std::vector<Case> cases = {
        {"RETURN reveals an incomplete message whole", [](HandlersTest&) { ShowVoicedMsg(0); },
         [] { PressKeys(Key(KEY_RETURN)); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.showAll, 1);
             EXPECT_EQ(gMsg.active, 1);
             EXPECT_EQ(VoicePlays(), 1);
         }},
        {"RETURN on timed text does nothing to it",
         [](HandlersTest&) {
             ShowVoicedMsg(0);
             // Timed text ignores the confirm, so showAll stays 0 although the message is
             // incomplete.
             gMsg.timed = 1;
         },
         [] { PressKeys(Key(KEY_RETURN)); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.showAll, 0);
             EXPECT_EQ(gMsg.active, 1);
         }},
        {"RETURN dismisses a complete message and stops the voice",
         [](HandlersTest&) { ShowVoicedMsg(1); }, [] { PressKeys(Key(KEY_RETURN)); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.active, 0);
             EXPECT_EQ(gMsg.waiting, 0);
             EXPECT_EQ(VoicePlays(), 0);
         }},
        {"pad button 0 confirms as RETURN does", [](HandlersTest&) { ShowVoicedMsg(1); },
         [] { PressKeys(Pad(PAD_BUTTON0)); }, [](HandlersTest&) { EXPECT_EQ(gMsg.active, 0); }},
        {"RETURN during skip only stops the skip",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             // With skip on, RETURN ends the skip and sets skipStopped instead of dismissing the
             // message.
             gMsg.skip = 1;
         },
         [] { PressKeys(Key(KEY_RETURN)); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.skip, 0);
             EXPECT_EQ(gMsg.skipStopped, 1);
             EXPECT_EQ(gMsg.active, 1);
         }},
        {"RETURN during skip chooses the highlighted choice",
         [](HandlersTest&) {
             ShowChoices();
             // Under skip, RETURN with a highlighted choice both ends the skip and chooses item 2,
             // unlike the plain message case above.
             gSel.items[2].hovered = 1;
             gMsg.skip = 1;
         },
         [] { PressKeys(Key(KEY_RETURN)); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.skip, 0);
             EXPECT_EQ(gSel.active, 0);
             EXPECT_EQ(gScriptVars.v[kChoiceVar], 102);
         }},
        {"RETURN chooses the highlighted choice and records it",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             ShowChoices();
             // Both a message and a choice list are shown; choosing closes both and adds a choice
             // record whose chosen field holds the item index, 1.
             gSel.items[1].hovered = 1;
         },
         [] { PressKeys(Key(KEY_RETURN)); },
         [](HandlersTest&) {
             EXPECT_EQ(gSel.active, 0);
             EXPECT_EQ(gMsg.active, 0);
             EXPECT_EQ(gScriptVars.v[kChoiceVar], 101);
             const BlogRecord& r = gBlog.records[GetNewestBlog()];
             EXPECT_EQ(r.isChoice, 1);
             EXPECT_EQ(r.chosen, 1);
         }},
        {"RETURN with no choice highlighted chooses nothing", [](HandlersTest&) { ShowChoices(); },
         [] { PressKeys(Key(KEY_RETURN)); },
         [](HandlersTest&) {
             EXPECT_EQ(gSel.active, 1);
             EXPECT_EQ(gScriptVars.v[kChoiceVar], 0);
         }},
        {"RETURN chooses nothing while the panel fades",
         [](HandlersTest&) {
             ShowChoices();
             gSel.items[1].hovered = 1;
             // The highlight is set but the fading panel makes RETURN choose nothing.
             gSelWnd.fading = 1;
         },
         [] { PressKeys(Key(KEY_RETURN)); }, [](HandlersTest&) { EXPECT_EQ(gSel.active, 1); }},
        {"DOWN highlights the first enabled choice", [](HandlersTest&) { ShowChoices(); },
         [] { PressKeys(Key(KEY_DOWN)); },
         [](HandlersTest&) {
             // From no highlight, DOWN passes over disabled item 0 and highlights item 1, asking
             // for a panel redraw.
             EXPECT_EQ(GetHighlightedSelItem(), 1);
             EXPECT_EQ(gSel.panelRedraw, 1);
         }},
        {"the choices move while the window fades, nothing else acts",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             ShowChoices();
             gSel.items[1].hovered = 1;
             gMsgWnd.fading = 1;
         },
         [] {
             // DOWN and RETURN arrive in the same frame: DOWN moves the highlight from item 1 to
             // item 2 while the fading window holds back RETURN, so the list stays open.
             PressKeys({(1u << KEY_DOWN) | (1u << KEY_RETURN), 0, 0, 0});
         },
         [](HandlersTest&) {
             EXPECT_EQ(GetHighlightedSelItem(), 2);
             EXPECT_EQ(gSel.active, 1);
         }},
        {"RIGHT switches auto mode on and times a complete message",
         [](HandlersTest&) { ShowVoicedMsg(1); }, [] { PressKeys(Key(KEY_RIGHT)); },
         [](HandlersTest&) {
             EXPECT_EQ(gAuto.on, 1);
             EXPECT_EQ(gAuto.armed, 1);
             // Auto mode is armed at once because the message is already complete, with the time
             // taken from kNow.
             EXPECT_EQ(gAuto.armedSince, kNow);
         }},
        {"NUMPAD6 switches auto mode off again",
         [](HandlersTest&) {
             ShowVoicedMsg(0);
             // Auto mode is already on, so the same key switches it off and disarms it, here with
             // an incomplete message.
             gAuto.on = 1;
         },
         [] { PressKeys(Key(KEY_NUMPAD6)); },
         [](HandlersTest&) {
             EXPECT_EQ(gAuto.on, 0);
             EXPECT_EQ(gAuto.armed, 0);
         }},
        {"RIGHT does nothing while the window is hidden",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             gMsg.hidden = 1;
         },
         [] { PressKeys(Key(KEY_RIGHT)); }, [](HandlersTest&) { EXPECT_EQ(gAuto.on, 0); }},
        {"RIGHT does nothing while a transition runs",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             gTrans.active = 1;
         },
         [] { PressKeys(Key(KEY_RIGHT)); }, [](HandlersTest&) { EXPECT_EQ(gAuto.on, 0); }},
        {"F4 replays the newest voice",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             // The voice is stopped after the message starts it, so a playing voice afterwards can
             // only come from F4.
             StopAllVoices();
         },
         [] { PressKeys(Key(KEY_F4)); }, [](HandlersTest&) { EXPECT_EQ(VoicePlays(), 1); }},
        {"F4 replays nothing with the voices muted",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             StopAllVoices();
             gSettings.Mute[kVoiceMute] = 1;
         },
         [] { PressKeys(Key(KEY_F4)); }, [](HandlersTest&) { EXPECT_EQ(VoicePlays(), 0); }},
        {"held control starts skipping a read message and stops the voice",
         [](HandlersTest&) { ShowVoicedMsg(1); }, [] { PressKeys(Key(KEY_LCONTROL)); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.skip, 1);
             EXPECT_EQ(VoicePlays(), 0);
         }},
        {"held control does not skip unread text with SkipType 1",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             // Unread text with SkipType 1 refuses the skip; the next case shows SkipType 0
             // allowing it on the same text.
             gMsg.isRead = 0;
             gSettings.SkipType = 1;
         },
         [] { PressKeys(Held(KEY_RCONTROL)); }, [](HandlersTest&) { EXPECT_EQ(gMsg.skip, 0); }},
        {"held NUMPAD5 skips unread text with SkipType 0",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             gMsg.isRead = 0;
         },
         [] { PressKeys(Held(KEY_NUMPAD5)); }, [](HandlersTest&) { EXPECT_EQ(gMsg.skip, 1); }},
        {"held control does not skip while a choice list is shown",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             ShowChoices();
         },
         [] { PressKeys(Held(KEY_LCONTROL)); }, [](HandlersTest&) { EXPECT_EQ(gMsg.skip, 0); }},
        {"F3 starts a skip", [](HandlersTest&) { ShowVoicedMsg(1); },
         [] { PressKeys(Key(KEY_F3)); }, [](HandlersTest&) { EXPECT_EQ(gMsg.skip, 1); }},
        {"releasing control stops the skip",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             gMsg.skip = 1;
         },
         [] { PressKeys(Released(KEY_LCONTROL)); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.skip, 0);
             EXPECT_EQ(gMsg.skipStopped, 1);
         }},
        {"TAB hides the window with RButtonMode 1", [](HandlersTest&) { ShowVoicedMsg(1); },
         [] { PressKeys(Key(KEY_TAB)); }, [](HandlersTest&) { EXPECT_EQ(gMsg.hidden, 1); }},
        {"TAB opens the popup menu with RButtonMode 0, the window stays",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             // Mode 0 swaps the roles: TAB opens the popup menu, checked by IsSysmenuOpen, and
             // SPACE hides the window.
             gSettings.RButtonMode = 0;
         },
         [] { PressKeys(Key(KEY_TAB)); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.hidden, 0);
             EXPECT_EQ(IsSysmenuOpen(), 1);
         }},
        {"TAB does nothing during timed text",
         [](HandlersTest&) {
             ShowVoicedMsg(0);
             gMsg.timed = 1;
         },
         [] { PressKeys(Key(KEY_TAB)); }, [](HandlersTest&) { EXPECT_EQ(gMsg.hidden, 0); }},
        {"SPACE hides the window with RButtonMode 0",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             gSettings.RButtonMode = 0;
         },
         [] { PressKeys(Key(KEY_SPACE)); }, [](HandlersTest&) { EXPECT_EQ(gMsg.hidden, 1); }},
        {"SPACE shows a hidden window with RButtonMode 1",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             gMsg.hidden = 1;
         },
         [] { PressKeys(Key(KEY_SPACE)); }, [](HandlersTest&) { EXPECT_EQ(gMsg.hidden, 0); }},
        {"SPACE on a shown window with RButtonMode 1 opens the popup menu, the window stays",
         [](HandlersTest&) { ShowVoicedMsg(1); }, [] { PressKeys(Key(KEY_SPACE)); },
         [](HandlersTest&) { EXPECT_EQ(gMsg.hidden, 0); }},
        {"SPACE does nothing without a message", kNothing, [] { PressKeys(Key(KEY_SPACE)); },
         [](HandlersTest&) { EXPECT_EQ(gMsg.hidden, 0); }},
        {"RETURN stops a movie the script waits for",
         [](HandlersTest&) {
             // The movie modes stand as they are; only a movie with a non-zero wait is stopped,
             // which clears both its mode and its wait.
             gMovie.mode = 2;
             gMovie.wait = 1;
         },
         [] { PressKeys(Key(KEY_RETURN)); },
         [](HandlersTest&) {
             EXPECT_EQ(gMovie.mode, 0);
             EXPECT_EQ(gMovie.wait, 0);
         }},
        {"pad button 2 stops a waited movie too",
         [](HandlersTest&) {
             gMovie.mode = 3;
             gMovie.wait = 2;
         },
         [] { PressKeys(Pad(PAD_BUTTON0 + 2)); }, [](HandlersTest&) { EXPECT_EQ(gMovie.mode, 0); }},
        {"a movie the script does not wait for plays on",
         [](HandlersTest&) {
             gMovie.mode = 1;
             gMovie.wait = 0;
         },
         [] { PressKeys(Key(KEY_RETURN)); }, [](HandlersTest&) { EXPECT_EQ(gMovie.mode, 1); }},
        {"RETURN ends a shake, asks for the window again and advances nothing",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             // A shake with count 0 is ended by RETURN, which asks for a window redraw and does
             // not also dismiss the message.
             gShake.type = 1;
             gShake.count = 0;
             gMsg.redraw = 0;
         },
         [] { PressKeys(Key(KEY_RETURN)); },
         [](HandlersTest&) {
             EXPECT_EQ(gShake.type, 0);
             EXPECT_EQ(gMsg.redraw, 1);
             EXPECT_EQ(gMsg.active, 1);
         }},
        {"RETURN leaves a shake without a count (endless) alone and advances",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             // A count of -1 keeps the shake running through RETURN, and the press goes on to
             // dismiss the message.
             gShake.type = 2;
             gShake.count = -1;
         },
         [] { PressKeys(Key(KEY_RETURN)); },
         [](HandlersTest&) {
             EXPECT_EQ(gShake.type, 2);
             EXPECT_EQ(gMsg.active, 0);
         }},
    };
    RunCases(*this, cases);
}

// The quick save and quick load keys against the files they write and read.
TEST_F(HandlersTest, QuickSaveAndLoadKeys) {
    std::vector<Case> cases = {
        {"F1 while saving is locked writes nothing",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             // The lock is not reset by RunCases, so the check releases it before the next case.
             SetSaveLock(1);
         },
         [] { PressKeys(Key(KEY_F1)); },
         [](HandlersTest&) {
             EXPECT_FALSE(QuickSaveExists());
             SetSaveLock(0);
         }},
        {"F1 during timed text writes nothing",
         [](HandlersTest&) {
             ShowVoicedMsg(0);
             gMsg.timed = 1;
         },
         [] { PressKeys(Key(KEY_F1)); }, [](HandlersTest&) { EXPECT_FALSE(QuickSaveExists()); }},
        {"F1 without a message or choice writes nothing", kNothing, [] { PressKeys(Key(KEY_F1)); },
         [](HandlersTest&) { EXPECT_FALSE(QuickSaveExists()); }},
        {"F2 without a quick save loads nothing",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             // The marker is set after the message is shown; it keeps its value unless a load
             // replaces the script variables.
             gScriptVars.v[kMarkVar] = 7;
         },
         [] { PressKeys(Key(KEY_F2)); },
         [](HandlersTest&) { EXPECT_EQ(gScriptVars.v[kMarkVar], 7); }},
        {"NUMPAD9 saves with a thumbnail",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             // Value 5 is written into the quick save here; the NUMPAD0 and pad button 5 cases
             // later in this table expect it back, so this case must come before them.
             gScriptVars.v[kMarkVar] = 5;
         },
         [] { PressKeys(Key(KEY_NUMPAD9)); },
         [](HandlersTest& t) {
             ASSERT_TRUE(QuickSaveExists());
             kit::Bytes file;
             ASSERT_EQ(kit::ReadFileBytes(t.QuickSavePath(), &file), 1);
             // The file written for the quick save slot must begin with the four bytes QIPF.
             EXPECT_EQ(memcmp(file.data(), "QIPF", 4), 0);
             // Once the save is written, the thumbnail is released: the valid flag is cleared and
             // the pointer set to null.
             EXPECT_EQ(gScreens.thumbValid, 0);
             EXPECT_EQ(gScreens.thumb, nullptr);
         }},
        {"F2 during timed text loads nothing",
         [](HandlersTest&) {
             ShowVoicedMsg(0);
             gMsg.timed = 1;
             gScriptVars.v[kMarkVar] = 8;
         },
         [] { PressKeys(Key(KEY_F2)); },
         [](HandlersTest&) { EXPECT_EQ(gScriptVars.v[kMarkVar], 8); }},
        {"F2 while saving is locked loads nothing",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             SetSaveLock(1);
             gScriptVars.v[kMarkVar] = 8;
         },
         [] { PressKeys(Key(KEY_F2)); },
         [](HandlersTest&) {
             EXPECT_EQ(gScriptVars.v[kMarkVar], 8);
             SetSaveLock(0);
         }},
        {"NUMPAD0 on the game screen loads the quick save",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             // The marker is 9 before the load and becomes 5, the value stored by the NUMPAD9
             // case.
             gScriptVars.v[kMarkVar] = 9;
         },
         [] { PressKeys(Key(KEY_NUMPAD0)); },
         [](HandlersTest&) { EXPECT_EQ(gScriptVars.v[kMarkVar], 5); }},
        {"pad button 5 loads it too",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             gScriptVars.v[kMarkVar] = 9;
         },
         [] { PressKeys(Pad(PAD_BUTTON0 + 5)); },
         [](HandlersTest&) { EXPECT_EQ(gScriptVars.v[kMarkVar], 5); }},
    };
    RunCases(*this, cases);
}

// What is open over the game screen takes the keys first.
TEST_F(HandlersTest, OpenDialogTakesTheKeysFirst) {
    std::vector<Case> cases = {
        {"ESCAPE on the yes/no dialog answers no",
         [](HandlersTest&) {
             gYesno.open = 1;
             // Answer 0 is yes, 1 is no and -1 is no button selected; ESCAPE moves to no.
             gYesno.answer = 0;
         },
         [] { PressKeys(Key(KEY_ESCAPE)); }, [](HandlersTest&) { EXPECT_EQ(gYesno.answer, 1); }},
        {"the yes/no dialog holds back the game screen's keys",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             gYesno.open = 1;
             gYesno.answer = -1;
         },
         [] {
             // RETURN, F1 and TAB all arrive in one frame, and none of them reaches the message,
             // the window or the quick save.
             PressKeys({(1u << KEY_RETURN) | (1u << KEY_F1) | (1u << KEY_TAB), 0, 0, 0});
         },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.active, 1);
             EXPECT_EQ(gMsg.hidden, 0);
             EXPECT_FALSE(QuickSaveExists());
         }},
        {"NUMPAD0 on the yes/no dialog answers no and loads nothing",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             // A quick save is written directly so NUMPAD0 would have something to load; it stores
             // the marker as 0 before it is set to 3, so the marker staying 3 shows that no load
             // happened.
             ASSERT_EQ(SaveGame(QUICK_SAVE_SLOT, 0), 1);
             gScriptVars.v[kMarkVar] = 3;
             gYesno.open = 1;
             gYesno.answer = 0;
         },
         [] { PressKeys(Key(KEY_NUMPAD0)); },
         [](HandlersTest&) {
             EXPECT_EQ(gYesno.answer, 1);
             EXPECT_EQ(gScriptVars.v[kMarkVar], 3);
         }},
        {"RIGHT on the yes/no dialog moves from yes to no",
         [](HandlersTest&) {
             gYesno.open = 1;
             gYesno.answer = 0;
         },
         [] { PressKeys(Key(KEY_RIGHT)); },
         [](HandlersTest&) {
             // Moving from yes to no asks for a redraw of the dialog.
             EXPECT_EQ(gYesno.answer, 1);
             EXPECT_EQ(gYesno.redraw, 1);
         }},
        {"held NUMPAD2 stays on no without a redraw",
         [](HandlersTest&) {
             gYesno.open = 1;
             gYesno.answer = 1;
         },
         [] { PressKeys(Held(KEY_NUMPAD2)); },
         [](HandlersTest&) {
             EXPECT_EQ(gYesno.answer, 1);
             EXPECT_EQ(gYesno.redraw, 0);
         }},
        {"DOWN with no button selected selects yes",
         [](HandlersTest&) {
             gYesno.open = 1;
             // From no selection, DOWN selects yes.
             gYesno.answer = -1;
         },
         [] { PressKeys(Key(KEY_DOWN)); }, [](HandlersTest&) { EXPECT_EQ(gYesno.answer, 0); }},
        {"LEFT on the yes/no dialog moves from no to yes",
         [](HandlersTest&) {
             gYesno.open = 1;
             gYesno.answer = 1;
         },
         [] { PressKeys(Key(KEY_LEFT)); }, [](HandlersTest&) { EXPECT_EQ(gYesno.answer, 0); }},
    };
    RunCases(*this, cases);
}

TEST_F(HandlersTest, PointerOnTheGameScreen) {
    std::vector<Case> cases = {
        {"a click reveals an incomplete message whole", [](HandlersTest&) { ShowVoicedMsg(0); },
         [] { OnLeftClick(WND_MAIN, kTextX, kTextY); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.showAll, 1);
             EXPECT_EQ(gMsg.active, 1);
         }},
        {"a click dismisses a complete message, stops the voice and clears the reveal",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             // showAll is set beforehand to show that dismissing the message also clears it.
             gMsg.showAll = 1;
         },
         [] { OnLeftClick(WND_MAIN, kTextX, kTextY); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.active, 0);
             EXPECT_EQ(gMsg.showAll, 0);
             EXPECT_EQ(VoicePlays(), 0);
         }},
        {"a click during skip only stops the skip",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             gMsg.skip = 1;
         },
         [] { OnLeftClick(WND_MAIN, kTextX, kTextY); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.skip, 0);
             EXPECT_EQ(gMsg.active, 1);
         }},
        {"a click on a hidden window shows it and advances nothing",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             gMsg.hidden = 1;
         },
         [] { OnLeftClick(WND_MAIN, kTextX, kTextY); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.hidden, 0);
             EXPECT_EQ(gMsg.active, 1);
         }},
        {"a click on a choice row chooses that row's item",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             // Row 1 holds item 2 because item 0 is disabled, so the click sets kChoiceVar to 102
             // and closes both the list and the message under it.
             ShowChoices();
         },
         [] { OnLeftClick(WND_MAIN, kRowX, RowY(1)); },
         [](HandlersTest&) {
             EXPECT_EQ(gScriptVars.v[kChoiceVar], 102);
             EXPECT_EQ(gSel.active, 0);
             EXPECT_EQ(gMsg.active, 0);
         }},
        {"a click beside the rows chooses nothing and does not advance under them",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             ShowChoices();
         },
         [] { OnLeftClick(WND_MAIN, kRowX, RowY(3)); },
         [](HandlersTest&) {
             EXPECT_EQ(gSel.active, 1);
             EXPECT_EQ(gMsg.active, 1);
         }},
        {"the skip button skips", [](HandlersTest&) { ShowVoicedMsg(1); },
         [] { OnLeftClick(WND_MAIN, BtnX(MSGWND_BTN_SKIP), kBtnY); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.skip, 1);
             EXPECT_EQ(gMsg.active, 1);
             EXPECT_EQ(VoicePlays(), 0);
         }},
        {"the skip button does nothing while a choice list is shown",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             ShowChoices();
         },
         [] { OnLeftClick(WND_MAIN, BtnX(MSGWND_BTN_SKIP), kBtnY); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.skip, 0);
             EXPECT_EQ(gMsg.active, 1);
             EXPECT_EQ(gSel.active, 1);
         }},
        {"the auto button switches auto mode", [](HandlersTest&) { ShowVoicedMsg(0); },
         [] { OnLeftClick(WND_MAIN, BtnX(MSGWND_BTN_AUTO), kBtnY); },
         [](HandlersTest&) {
             EXPECT_EQ(gAuto.on, 1);
             EXPECT_EQ(gAuto.armed, 0);
             EXPECT_EQ(gMsg.showAll, 0);
         }},
        {"the hide button hides the window", [](HandlersTest&) { ShowVoicedMsg(1); },
         [] { OnLeftClick(WND_MAIN, BtnX(MSGWND_BTN_HIDE), kBtnY); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.hidden, 1);
             EXPECT_EQ(gMsg.active, 1);
         }},
        {"the hide button refuses during timed text and advances nothing",
         [](HandlersTest&) {
             ShowVoicedMsg(0);
             // During timed text the hide button neither hides the window nor lets the click
             // reveal the message.
             gMsg.timed = 1;
         },
         [] { OnLeftClick(WND_MAIN, BtnX(MSGWND_BTN_HIDE), kBtnY); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.hidden, 0);
             EXPECT_EQ(gMsg.showAll, 0);
         }},
        {"the voice button replays the voice",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             StopAllVoices();
         },
         [] { OnLeftClick(WND_MAIN, BtnX(MSGWND_BTN_VOICE), kBtnY); },
         [](HandlersTest&) {
             EXPECT_EQ(VoicePlays(), 1);
             EXPECT_EQ(gMsg.active, 1);
         }},
        {"the quick save button saves", [](HandlersTest&) { ShowVoicedMsg(1); },
         [] { OnLeftClick(WND_MAIN, BtnX(MSGWND_BTN_QSAVE), kBtnY); },
         [](HandlersTest&) {
             EXPECT_TRUE(QuickSaveExists());
             // A quick save from the button also lights the quick save indicator.
             EXPECT_EQ(gSaveLoad.quickSaveLit, 1);
         }},
        {"a click ends the wait instruction's wait and a shake",
         [](HandlersTest&) {
             // No message is shown; the click ends the script wait and the shake, whose count is
             // 2, and asks for the window again.
             gScriptWait.active = 1;
             gShake.type = 1;
             gShake.count = 2;
             gMsg.redraw = 0;
         },
         [] { OnLeftClick(WND_MAIN, kTextX, kTextY); },
         [](HandlersTest&) {
             EXPECT_EQ(gScriptWait.active, 0);
             EXPECT_EQ(gShake.type, 0);
             EXPECT_EQ(gMsg.redraw, 1);
         }},
        {"a click stops the waited sound effects, not the others, and the voices of a wait",
         [](HandlersTest&) {
             // Both channels play the chime and are marked in use, but only channel 1 is waited
             // on, so the click must stop channel 1 and leave channel 2 playing.
             for (int32_t ch : {1, 2}) {
                 ASSERT_EQ(PlaySnd(gSndMgr, ch, "chime.ogg", SND_SE, 1000, 0, 0, 0), 1);
                 gSeEntries[ch].inUse = 1;
             }
             gSeEntries[1].wait = 1;
             ShowVoicedMsg(1);
             // The message is made inactive and not waiting, so the click acts on the script wait
             // and not on the message; the voice it started must still be stopped.
             gMsg.active = 0;
             gMsg.waiting = 0;
             gScriptWait.active = 1;
         },
         [] { OnLeftClick(WND_MAIN, kTextX, kTextY); },
         [](HandlersTest&) {
             EXPECT_EQ(IsSndPlaying(gSndMgr, 1, SND_SE), 0);
             EXPECT_EQ(gSeEntries[1].wait, 0);
             EXPECT_EQ(IsSndPlaying(gSndMgr, 2, SND_SE), 1);
             EXPECT_EQ(VoicePlays(), 0);
             EXPECT_EQ(gScriptWait.active, 0);
             // RunCases clears gSeEntries but stops no sound effects, so the channel still playing
             // is stopped here.
             StopAllSe();
         }},
        {"a click stops a waited movie",
         [](HandlersTest&) {
             gMovie.mode = 2;
             gMovie.wait = 1;
         },
         [] { OnLeftClick(WND_MAIN, kTextX, kTextY); },
         [](HandlersTest&) { EXPECT_EQ(gMovie.mode, 0); }},
        {"a click on the yes/no dialog advances nothing",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             gYesno.open = 1;
             // With the dialog open and no button selected, the click reaches neither the message
             // nor the game screen.
             gYesno.answer = -1;
         },
         [] { OnLeftClick(WND_MAIN, kTextX, kTextY); },
         [](HandlersTest&) { EXPECT_EQ(gMsg.active, 1); }},
        {"a right click on a hidden window only shows it",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             gMsg.hidden = 1;
             // With mode 0 a right click would hide a shown window; on a hidden one it only shows
             // it again.
             gSettings.RButtonMode = 0;
         },
         [] { OnRightClick(); }, [](HandlersTest&) { EXPECT_EQ(gMsg.hidden, 0); }},
        {"a right click hides the window with RButtonMode 0",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             gSettings.RButtonMode = 0;
         },
         [] { OnRightClick(); }, [](HandlersTest&) { EXPECT_EQ(gMsg.hidden, 1); }},
        {"a right click with RButtonMode 1 opens the popup menu, the window stays",
         [](HandlersTest&) { ShowVoicedMsg(1); }, [] { OnRightClick(); },
         [](HandlersTest&) { EXPECT_EQ(gMsg.hidden, 0); }},
        {"a right click does nothing during skip",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             gSettings.RButtonMode = 0;
             // Skip blocks the right click: the window stays shown and the skip keeps running.
             gMsg.skip = 1;
         },
         [] { OnRightClick(); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsg.hidden, 0);
             EXPECT_EQ(gMsg.skip, 1);
         }},
        {"a right click on the yes/no dialog does nothing",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             gSettings.RButtonMode = 0;
             gYesno.open = 1;
         },
         [] { OnRightClick(); }, [](HandlersTest&) { EXPECT_EQ(gMsg.hidden, 0); }},
        {"a wheel step down advances", [](HandlersTest&) { ShowVoicedMsg(1); },
         [] { OnMouseMove(kTextX, kTextY, -120); },
         [](HandlersTest&) { EXPECT_EQ(gMsg.active, 0); }},
        {"a wheel step down advances also while skipping",
         [](HandlersTest&) {
             ShowVoicedMsg(0);
             // The message is incomplete and skip is on; the wheel step still acts and reveals the
             // text whole.
             gMsg.skip = 1;
         },
         [] { OnMouseMove(kTextX, kTextY, -120); },
         [](HandlersTest&) { EXPECT_EQ(gMsg.showAll, 1); }},
        {"a wheel step does nothing while the window is hidden",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             gMsg.hidden = 1;
         },
         [] { OnMouseMove(kTextX, kTextY, -120); },
         [](HandlersTest&) { EXPECT_EQ(gMsg.active, 1); }},
        {"the pointer hovers a button and a choice row",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             ShowChoices();
         },
         [] {
             // The first move hovers the auto button and is checked at once; the second move to
             // row 0 must clear that hover and highlight item 1, the item shown on row 0.
             OnMouseMove(BtnX(MSGWND_BTN_AUTO), kBtnY, 0);
             EXPECT_EQ(gMsgWnd.hoveredBtn, MSGWND_BTN_AUTO);
             OnMouseMove(kRowX, RowY(0), 0);
         },
         [](HandlersTest&) {
             EXPECT_EQ(gMsgWnd.hoveredBtn, 0);
             EXPECT_EQ(GetHighlightedSelItem(), 1);
             EXPECT_EQ(gSel.panelRedraw, 1);
         }},
        {"over the yes/no dialog no button of the window stays hovered",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             // The window's auto button is hovered beforehand; with the dialog open, moving over
             // it clears that hover, and the pointer there is over neither dialog button, so the
             // answer becomes -1 with a redraw.
             SetMsgWndHover(MSGWND_BTN_AUTO);
             gYesno.open = 1;
             gYesno.answer = 0;
         },
         [] { OnMouseMove(BtnX(MSGWND_BTN_AUTO), kBtnY, 0); },
         [](HandlersTest&) {
             EXPECT_EQ(gMsgWnd.hoveredBtn, 0);
             EXPECT_EQ(gYesno.answer, -1);
             EXPECT_EQ(gYesno.redraw, 1);
         }},
        {"a middle click replays the voice",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             StopAllVoices();
         },
         [] { OnMiddleClick(); }, [](HandlersTest&) { EXPECT_EQ(VoicePlays(), 1); }},
        {"a middle click replays nothing while a choice list is shown",
         [](HandlersTest&) {
             ShowVoicedMsg(1);
             StopAllVoices();
             // With the choice list shown the middle click replays nothing, while the same click
             // on a message alone does.
             ShowChoices();
         },
         [] { OnMiddleClick(); }, [](HandlersTest&) { EXPECT_EQ(VoicePlays(), 0); }},
    };
    RunCases(*this, cases);
}

// The clickable regions take the keys' confirm and cancel and the buttons'
// clicks; the game screen's other actions still run.
TEST_F(HandlersTest, RegionsTakeConfirmCancelAndClicks) {
    std::vector<Case> cases = {
        {"RETURN confirms", [](HandlersTest&) { gRegion.active = 1; },
         [] { PressKeys(Key(KEY_RETURN)); }, [](HandlersTest&) { EXPECT_EQ(gRegion.clicked, 1); }},
        {"SPACE cancels", [](HandlersTest&) { gRegion.active = 1; },
         [] { PressKeys(Key(KEY_SPACE)); }, [](HandlersTest&) { EXPECT_EQ(gRegion.clicked, -1); }},
        {"another key clears the click",
         [](HandlersTest&) {
             gRegion.active = 1;
             // A click left from before is cleared by any key that neither confirms nor cancels.
             gRegion.clicked = 1;
         },
         [] { PressKeys(Key(KEY_F3)); }, [](HandlersTest&) { EXPECT_EQ(gRegion.clicked, 0); }},
        {"a left click confirms and still ends the wait",
         [](HandlersTest&) {
             gRegion.active = 1;
             // The region takes the click, yet the click still ends the script wait on the game
             // screen.
             gScriptWait.active = 1;
         },
         [] { OnLeftClick(WND_MAIN, kTextX, kTextY); },
         [](HandlersTest&) {
             EXPECT_EQ(gRegion.clicked, 1);
             EXPECT_EQ(gScriptWait.active, 0);
         }},
        {"a left click during skip stops it and still confirms",
         [](HandlersTest&) {
             gRegion.active = 1;
             gMsg.skip = 1;
         },
         [] { OnLeftClick(WND_MAIN, kTextX, kTextY); },
         [](HandlersTest&) {
             EXPECT_EQ(gRegion.clicked, 1);
             EXPECT_EQ(gMsg.skip, 0);
         }},
        {"a right click cancels", [](HandlersTest&) { gRegion.active = 1; }, [] { OnRightClick(); },
         [](HandlersTest&) { EXPECT_EQ(gRegion.clicked, -1); }},
        {"no button clears the click",
         [](HandlersTest&) {
             gRegion.active = 1;
             // A frame with no button pressed clears the cancel left from before.
             gRegion.clicked = -1;
         },
         [] { OnNoButton(); }, [](HandlersTest&) { EXPECT_EQ(gRegion.clicked, 0); }},
    };
    RunCases(*this, cases);
    // The region table is freed here once every case has run, since neither RunCases nor TearDown
    // frees it.
    FreeRegionTbl();
}

} // namespace
