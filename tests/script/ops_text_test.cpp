// The text and choice instructions: the message state they fill, the
// backlog record, read-skip and read marks, keyword colours, timed text,
// appending, the choice list with its actions and disabled items, and
// malformed instructions.
#include "kit/cp932.h"
#include "platform/plat_clock.h"
#include "script/hooks.h"
#include "script/ops.h"
#include "script/script_error.h"
#include "script/script_fixture.h"
#include "base/vars.h"
#include "sound/sndmgr.h"
#include "text/blog.h"
#include "text/fulltext.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "text/txtcolor.h"
#include "base/base_blocks.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"

namespace {

// The byte length the last message told auto mode to wait for
// (disarmAutoMode), or -1: the text instructions' call of the game's hook.
int32_t gAutoLengthUnits = -1;

class TextOpsTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        gScriptVars = {};
        memset(gReadFlags.bits, 0, sizeof gReadFlags.bits);
        ScriptHooks hooks = view::gScriptHooks;
        hooks.disarmAutoMode = [](int32_t lengthUnits) { gAutoLengthUnits = lengthUnits; };
        SetScriptHooks(hooks);
        gAutoLengthUnits = -1;
        gFullText = {};
        gMsgWnd = {};
        gSel = {};
        gSelWnd = {};
        ClearBlog();
        ParseTxtColorDef("", 0);
        // Voices muted: no sound manager runs in these tests.
        gSettings.Mute[2] = gSettings.Mute[3] = 1;
        gMsg.scriptNo = 1;
    }
    void TearDown() override {
        ScriptTest::TearDown();
        testutil::ConnectSubsystemHooks(); // the game's auto mode again
    }
    void Load(const std::string& source) {
        WriteArchive({{"START", Asm(source)}});
        ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    }
    // A message on screen is dismissed as a click does.
    static void Dismiss() {
        gMsg.waiting = 0;
        gMsg.active = 0;
    }
    const BlogRecord& Newest() { return gBlog.records[GetNewestBlog()]; }
};

TEST_F(TextOpsTest, TextFillsTheMessageAndItsBacklogRecord) {
    std::string table = "3 \x90\xec"; // 川
    ParseTxtColorDef(table.data(), table.size());
    Load("OP_TEXT 7, 2, \"あの川\"\n"
         "OP_NAMED_TEXT 8, 4, 5, \"桜\", \"川と\\\\n海\"\n"
         "OP_NEXT_FRAME\n");
    int result = 0;
    EXPECT_EQ(RunFrame(&result), "");
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(gMsg.text, "\x82\xa0\x82\xcc\x90\xec");
    EXPECT_EQ(gMsg.hasName, 0);
    EXPECT_EQ(gMsg.textColour, 2);
    EXPECT_EQ(gMsg.waiting, 1);
    EXPECT_EQ(gMsg.active, 1);
    EXPECT_EQ(gMsg.complete, 0);
    EXPECT_EQ(gMsg.shownBytes, 0);
    EXPECT_EQ(gMsgWnd.visible, 1);
    EXPECT_EQ(gAutoLengthUnits, 6);
    const uint8_t colours[] = {2, 2, 2, 2, 3, 3};
    EXPECT_EQ(memcmp(gMsg.colours, colours, sizeof colours), 0);
    EXPECT_EQ(gScript.lastOpcode, OP_TEXT);
    EXPECT_EQ(IsMsgRead(1, 7), 1);
    EXPECT_EQ(gMsg.isRead, 0);
    ASSERT_EQ(gBlog.count, 1);
    EXPECT_STREQ(Newest().text, gMsg.text);
    EXPECT_EQ(Newest().lines, 1);

    // The gate holds the script until the message is dismissed.
    EXPECT_EQ(RunFrame(), "");
    EXPECT_STREQ(gMsg.text, "\x82\xa0\x82\xcc\x90\xec");
    Dismiss();
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gMsg.hasName, 1);
    EXPECT_STREQ(gMsg.name, "\x8d\xf7");
    EXPECT_EQ(gMsg.nameColour, 4);
    EXPECT_EQ(gMsg.textColour, 5);
    EXPECT_STREQ(gMsg.text, "\x90\xec\x82\xc6\\n\x8a\x43");
    const uint8_t named[] = {3, 3, 5, 5, 5, 5, 5, 5};
    EXPECT_EQ(memcmp(gMsg.colours, named, sizeof named), 0);
    ASSERT_EQ(gBlog.count, 2);
    EXPECT_EQ(Newest().hasName, 1);
    EXPECT_STREQ(Newest().name, "\x8d\xf7");
    EXPECT_EQ(Newest().lines, 2);
}

TEST_F(TextOpsTest, ReadSkipAndTheStopAtUnreadText) {
    Load("again: OP_TEXT 1, 0, \"a\"\nOP_JUMP again\n");
    gSettings.AutoSkip = 1;
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gMsg.readSkip, 0); // not read before
    Dismiss();
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gMsg.isRead, 1);
    EXPECT_EQ(gMsg.readSkip, 1);
    // The player stopped skipping: read-skip stays off for this message only.
    Dismiss();
    gMsg.skipStopped = 1;
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gMsg.readSkip, 0);
    EXPECT_EQ(gMsg.skipStopped, 0);
    // Variable 995: read messages count as unread for read-skip.
    Dismiss();
    gScriptVars.v[VAR_NO_READ_SKIP] = 1;
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gMsg.readSkip, 0);
    EXPECT_EQ(gMsg.isRead, 1);

    // SkipType: skipping stops at unread text only.
    Load("OP_TEXT 1, 0, \"a\"\nOP_TEXT 2, 0, \"b\"\n");
    gScriptVars.v[VAR_NO_READ_SKIP] = 0;
    gSettings.AutoSkip = 0;
    gSettings.SkipType = 1;
    gMsg.skip = 1;
    Dismiss();
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gMsg.skip, 1);
    Dismiss();
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gMsg.skip, 0);
}

TEST_F(TextOpsTest, VoiceBelongsToTheMessageRightAfterIt) {
    struct Case {
        const char* between;
        int hasVoice;
    } cases[] = {
        {"", 1},
        {"OP_VOICE2 0, \"v2\"\n", 1}, // the second voice is not a last instruction
        {"OP_VAR 1, 1, 0, 1\n", 0},
    };
    for (const Case& c : cases) {
        ClearBlog();
        Dismiss();
        Load(std::string("OP_VOICE 0, -1, 0, 3, \"v01\"\n") + c.between + "OP_TEXT 1, 0, \"a\"\n");
        gScript.lastOpcode = 0;
        EXPECT_EQ(RunFrame(), "");
        ASSERT_EQ(gBlog.count, 1) << c.between;
        EXPECT_EQ(Newest().hasVoice, c.hasVoice) << c.between;
        if (c.hasVoice) {
            EXPECT_STREQ(Newest().voiceFile, "v01.ogg");
            EXPECT_EQ(Newest().voiceClass, 1); // group 3
        }
    }
}

TEST_F(TextOpsTest, TimedTextTakesItsDurationFromVariable993) {
    Load("OP_TEXT 1, 0, \"a\"\nOP_TEXT 2, 0, \"b\"\n");
    gScriptVars.v[VAR_TIMED_TEXT] = 3000;
    uint32_t now = PlatGetTime();
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gMsg.timed, 1);
    EXPECT_EQ(gMsg.timedDur, 3000);
    EXPECT_EQ(gMsg.timedStart, now);
    // Skipping dismissed it before it ended: the next, untimed, message keeps no timing.
    Dismiss();
    gScriptVars.v[VAR_TIMED_TEXT] = 0;
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gMsg.timed, 0);
}

TEST_F(TextOpsTest, AppendAddsToTheShownMessageOrShowsTheNotice) {
    std::string big(1000, 'x');
    Load("OP_APPEND_TEXT 1, \"early\"\n"
         "OP_TEXT 2, 0, \"" +
         std::string(100, 'a') +
         "\"\n"
         "OP_APPEND_TEXT 3, \"bc\"\n"
         "OP_APPEND_TEXT 4, \"" +
         big +
         "\"\n"
         "OP_APPEND_TEXT 5, \"" +
         big +
         "\"\n"
         "OP_NEXT_FRAME\n");
    // Nothing shown yet: the notice, nothing appended, the frame ends.
    std::string err = RunFrame();
    EXPECT_NE(err.find(kScriptErrorCaption + std::string("テキストを追加できません[early]")),
              std::string::npos)
        << err;
    EXPECT_EQ(gMsg.active, 0);
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gBlog.count, 1);
    gMsg.shownBytes = 100; // the reveal went on
    gMsg.complete = 1;
    Dismiss();
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(strlen(gMsg.text), 102u);
    EXPECT_EQ(gMsg.complete, 0);
    EXPECT_EQ(gMsg.waiting, 1);
    EXPECT_EQ(gAutoLengthUnits, 2);
    EXPECT_EQ(IsMsgRead(1, 3), 1);
    // The newest record is rewritten, none is added.
    EXPECT_EQ(gBlog.count, 1);
    EXPECT_EQ(strlen(Newest().text), 102u);
    EXPECT_EQ(Newest().lines, 3);

    // A text longer than the room left: what fits is appended, the rest cut.
    Dismiss();
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(strlen(gMsg.text), 1023u);
    EXPECT_EQ(gMsg.text[1022], 'x');
    EXPECT_EQ(gAutoLengthUnits, 921);
    EXPECT_EQ(gMsg.waiting, 1);
    EXPECT_EQ(IsMsgRead(1, 4), 1);
    EXPECT_EQ(gBlog.count, 1);

    // Full-text mode: the notice, its text cut to 200 bytes, nothing appended.
    Dismiss();
    gFullText.on = 1;
    err = RunFrame();
    EXPECT_NE(err.find("テキストを追加できません[" + std::string(200, 'x') + "]"),
              std::string::npos)
        << err;
    EXPECT_EQ(strlen(gMsg.text), 1023u);
    EXPECT_EQ(IsMsgRead(1, 5), 0);
}

// A message text, a speaker name or a choice text longer than its 1023 bytes
// is cut where it is stored, never in the middle of a double-byte character,
// and the script goes on; appended text is cut at the room the message has.
TEST_F(TextOpsTest, LongTextsNamesAndChoicesAreCutAtACharacter) {
    const std::string a = "\xe3\x81\x82"; // あ: 0x82 0xa0 in the script
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; i++) {
            out += s;
        }
        return out;
    };
    struct Case {
        const char* what;
        std::string given; // UTF-8 source text
        size_t kept;       // bytes stored
    } cases[] = {
        {"at the field size", std::string(1023, 't'), 1023},
        {"one byte more", std::string(1024, 't'), 1023},
        {"far more", std::string(5000, 't'), 1023},
        {"a double-byte character ending at the limit", std::string(1021, 't') + a + "t", 1023},
        {"a double-byte character across the limit", std::string(1022, 't') + a + "t", 1022},
        {"double-byte characters only", repeat(a, 600), 1022},
    };
    enum Field { TEXT, NAMED_TEXT, NAME, CHOICE, APPENDED };
    for (const Case& c : cases) {
        for (Field f : {TEXT, NAMED_TEXT, NAME, CHOICE, APPENDED}) {
            SCOPED_TRACE(testing::Message() << c.what << ", field " << int(f));
            FreeScript();
            SetUp();
            ResetQuitState();
            std::string q = "\"" + c.given + "\"";
            switch (f) {
            case TEXT:
                Load("OP_TEXT 1, 0, " + q + "\nOP_NEXT_FRAME\n");
                break;
            case NAMED_TEXT:
                Load("OP_NAMED_TEXT 1, 0, 0, \"n\", " + q + "\nOP_NEXT_FRAME\n");
                break;
            case NAME:
                Load("OP_NAMED_TEXT 1, 0, 0, " + q + ", \"t\"\nOP_NEXT_FRAME\n");
                break;
            case CHOICE:
                Load("OP_CHOICE 1\n.item 1, " + q + ", 0, 1, 9\nOP_NEXT_FRAME\n");
                break;
            case APPENDED: {
                // The shown message holds the first character, the rest is appended.
                size_t first = c.given[0] == 't' ? 1 : a.size();
                Load("OP_TEXT 1, 0, \"" + c.given.substr(0, first) + "\"\nOP_APPEND_TEXT 2, \"" +
                     c.given.substr(first) + "\"\nOP_NEXT_FRAME\n");
                EXPECT_EQ(RunFrame(), "");
                gMsg.shownBytes = 1;
                Dismiss();
                break;
            }
            }
            EXPECT_EQ(RunFrame(), "");
            EXPECT_EQ(DrainMessages(), 0);
            const char* stored = f == NAME     ? gMsg.name
                                 : f == CHOICE ? gSel.items[0].text
                                               : gMsg.text;
            std::string want, error;
            ASSERT_EQ(kit::ConvertUtf8ToCp932(c.given, &want, &error), 1) << error;
            want.resize(c.kept);
            EXPECT_EQ(strlen(stored), c.kept);
            EXPECT_EQ(std::string(stored), want);
            if (f == CHOICE) {
                EXPECT_EQ(gSel.active, 1);
            } else {
                EXPECT_EQ(gMsg.waiting, 1);
                EXPECT_EQ(gBlog.count, 1);
            }
        }
    }
}

TEST_F(TextOpsTest, ChoiceListWithItsActionsAndDisabledItems) {
    gScriptVars.v[20] = 1; // enables item 3
    gScriptVars.v[21] = 0; // disables item 2
    gScriptVars.v[30] = -7;
    MarkMsgRead(12);
    Load("top: OP_CHOICE 4\n"
         ".item 11, \"はい\", 0, 1, 3, 2, 40, 1, 30\n"
         ".item 12, \"いいえ\", 0, 0, 6, top\n"
         ".item 13, \"戻る\", 1, 21, 7, \"title\"\n"
         ".item 14, \"他\", 1, 20, 9\n"
         "OP_NEXT_FRAME\n");
    gMsg.skip = 1;
    gMsg.readSkip = 1;
    gMsgWnd.fading = 1;
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gSel.active, 1);
    EXPECT_EQ(gSel.count, 4);
    EXPECT_EQ(gSel.enabledCount, 2);
    EXPECT_EQ(gSel.panelRedraw, 1);
    EXPECT_EQ(gSel.msgRedraw, 1);
    const SelItem& a = gSel.items[0];
    EXPECT_EQ(a.enabled, 1);
    EXPECT_EQ(a.action, SEL_ACTION_VAR);
    EXPECT_EQ(a.subOp, 2);
    EXPECT_EQ(a.var, 40);
    EXPECT_EQ(a.value, -7); // resolved from variable 30 now
    EXPECT_EQ(a.msgId, 11);
    EXPECT_STREQ(a.text, "\x82\xcd\x82\xa2");
    const SelItem& b = gSel.items[1];
    EXPECT_EQ(b.enabled, 0);
    EXPECT_EQ(b.action, SEL_ACTION_JUMP);
    EXPECT_EQ(b.jumpOffset, 0u);
    const SelItem& c = gSel.items[2];
    EXPECT_EQ(c.enabled, 0);
    EXPECT_STREQ(c.scriptName, "title");
    const SelItem& d = gSel.items[3];
    EXPECT_EQ(d.enabled, 1);
    EXPECT_EQ(d.action, 9); // no operands
    // The frame ended after the list, past every item.
    EXPECT_EQ(gScript.buffer[gScript.pc], 0x8d);
    EXPECT_EQ(gMsg.skip, 0);
    EXPECT_EQ(gMsg.readSkip, 0);
    EXPECT_EQ(gMsgWnd.fading, 0);
    EXPECT_EQ(gSelWnd.fading, 1);
    EXPECT_EQ(gSelWnd.fadeDir, 1);
    // Rows and colours: items 0 and 3 take rows 0 and 1.
    EXPECT_EQ(GetSelPanelHeight(), 94);
    EXPECT_EQ(HitTestSelRow(212, 160), 0);
    EXPECT_EQ(HitTestSelRow(651, 213), 3);
    EXPECT_EQ(HitTestSelRow(652, 213), -1);
    EXPECT_EQ(HitTestSelRow(300, 201), -1);
    EXPECT_EQ(GetSelItemColour(0), SEL_COLOUR_NEW);
    EXPECT_EQ(GetSelItemColour(1), SEL_COLOUR_READ);

    // The chosen item's action runs through ExecSelAction.
    EXPECT_EQ(ExecSelAction(0, WND_MAIN), 1);
    EXPECT_EQ(gScriptVars.v[40], -7);
    EXPECT_EQ(IsMsgRead(1, 11), 1);
}

TEST_F(TextOpsTest, ChoiceWithEveryItemDisabledGoesOn) {
    Load("OP_CHOICE 2\n"
         ".item 1, \"a\", 0, 0, 9\n"
         ".item 2, \"b\", 1, 5, 9\n"
         "OP_VAR 1, 1, 0, 5\n"
         "OP_NEXT_FRAME\n");
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gSel.active, 0);
    EXPECT_EQ(gScriptVars.v[1], 5); // ran on in the same frame
    EXPECT_EQ(gSelWnd.fading, 0);
}

TEST_F(TextOpsTest, ChoiceInFullTextModeShowsTheNoticeAndWorks) {
    gFullText.on = 1;
    Load("OP_CHOICE 1\n.item 1, \"a\", 0, 1, 9\nOP_NEXT_FRAME\n");
    std::string err = RunFrame();
    EXPECT_NE(err.find(kScriptErrorCaption + std::string("全画面テキストモード")),
              std::string::npos)
        << err;
    EXPECT_EQ(gSel.active, 1);
}

TEST_F(TextOpsTest, MalformedInstructionsAreDamagedScripts) {
    std::string fits(1023, 'a');
    const std::string cases[] = {
        "OP_CHOICE 5\n" + std::string(5 * 1, ' ') + "\n",
        "OP_CHOICE -1\n",
        "OP_CHOICE 1\n.item 1, \"a\", 0, 1, 7, \"" + std::string(262, 's') + "\"\n",
        "OP_CHOICE 1\n.item 1, \"a\", 1, 3000, 9\n",           // enabled from no variable
        "OP_CHOICE 1\n.item 1, \"a\", 0, 1, 3, 1, -1, 0, 0\n", // operation on no variable
        "OP_CHOICE 1\n.item 1, \"a\", 0, 1, 3, 1, 5, 1, 4000\n",
        "OP_CHOICE 1\n.item 1, \"a\", 0, 1, 6, 5000\n", // a jump outside the script
        "OP_CHOICE 2\n.item 1, \"a\", 0, 1, 9\n",       // the second item is missing
        "OP_CHOICE 1\n.item 1, \"a\", 0, 1, 3, 1, 5, 0, 0\n.cut 12\n",
        "OP_TEXT 1, 0, \"abc\"\n.cut 5\n",
        "OP_APPEND_TEXT 1, \"abc\"\n.cut 4\n",
    };
    for (const std::string& source : cases) {
        FreeScript();
        SetUp();
        ResetQuitState();
        Load(source);
        SelState before = gSel;
        std::string err = RunFrame();
        EXPECT_NE(err.find(kScriptErrorCaption + std::string("[START]")), std::string::npos)
            << source.substr(0, 60) << err;
        EXPECT_EQ(DrainMessages(), 1) << source.substr(0, 60);
        EXPECT_EQ(memcmp(&gSel, &before, sizeof gSel), 0);
        EXPECT_EQ(gMsg.waiting, 0);
        EXPECT_EQ(gBlog.count, 0);
    }
    // The longest fields fit.
    FreeScript();
    SetUp();
    ResetQuitState();
    Load("OP_NAMED_TEXT 1, 0, 0, \"" + fits + "\", \"" + fits + "\"\n");
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(strlen(gMsg.text), 1023u);
    EXPECT_EQ(strlen(gMsg.name), 1023u);
}

} // namespace
