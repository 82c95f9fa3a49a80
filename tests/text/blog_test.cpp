// The backlog ring: commits and wrap-around, line counting, voices attached
// to the next record, choice records, rewrite, and the replay rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "subsystem_hooks.h"
#include "base/cfg.h"
#include "text/blog.h"
#include "text/msg.h"
#include "text/sel.h"
#include "base/base_blocks.h"
#include "text/text_blocks.h"

namespace {

class BlogTest : public testing::Test {
  protected:
    void SetUp() override {
        testutil::ConnectSubsystemHooks();
        ClearBlog();
        gMsg = {};
        gSel = {};
        gSettings = {};
    }
    static void Message(const std::string& text, const char* name = nullptr) {
        snprintf(gMsg.text, sizeof gMsg.text, "%s", text.c_str());
        gMsg.hasName = name != nullptr;
        if (name != nullptr) {
            snprintf(gMsg.name, sizeof gMsg.name, "%s", name);
        }
        AddBlog(BLOG_MESSAGE, 0, nullptr);
    }
};

TEST_F(BlogTest, RingKeepsTheLast256Records) {
    for (int i = 0; i < 257; i++) {
        Message("m" + std::to_string(i));
    }
    EXPECT_EQ(gBlog.count, 256);
    EXPECT_EQ(gBlog.head, 1);
    EXPECT_EQ(GetNewestBlog(), 0);
    EXPECT_STREQ(gBlog.records[0].text, "m256");
    // The oldest record is at head - count: the second message.
    EXPECT_STREQ(gBlog.records[(gBlog.head - gBlog.count + 256) % 256].text, "m1");
    ClearBlog();
    EXPECT_EQ(GetNewestBlog(), -1);
}

TEST_F(BlogTest, LinesOf48BytesSplitAtLineBreaks) {
    std::string dbcs47 = std::string(47, 'a') + "\x82\xa0"; // a double-byte character at 47
    struct Case {
        std::string text;
        int lines;
    } cases[] = {
        {"", 0},
        {std::string(48, 'a'), 1},
        {std::string(49, 'a'), 2},
        {std::string(100, 'a'), 3},
        {"ab\\n", 1}, // a break at the end adds no line
        {"ab\\ncd", 2},
        {"\\n\\nx", 3},
        {std::string(48, 'a') + "\\nb", 2},
        {dbcs47, 2}, // the character does not split: it starts the next line
        {"a\\b", 1}, // a backslash before another byte is text
        {"\x82", 1}, // a lone lead byte at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountBlogLines(c.text.c_str()), c.lines) << c.text;
    }
}

TEST_F(BlogTest, MessageRecordsAreCutToTheirFields) {
    std::string longText(300, 'x');
    longText[203] = '\x82'; // a double-byte character across the cut
    longText[204] = '\xa0';
    memset(gMsg.colours, 7, sizeof gMsg.colours);
    gMsg.sizeMode = 1;
    gMsg.textColour = 3;
    gMsg.nameColour = 4;
    Message(longText, std::string(60, 'n').c_str());
    const BlogRecord& r = gBlog.records[0];
    EXPECT_EQ(strlen(r.text), 203u); // the character is not split
    EXPECT_EQ(strlen(r.name), 48u);
    EXPECT_EQ(r.hasName, 1);
    EXPECT_EQ(r.sizeMode, 1);
    EXPECT_EQ(r.textColour, 3);
    EXPECT_EQ(r.nameColour, 4);
    EXPECT_EQ(r.colours[152], 7);
    EXPECT_EQ(r.lines, 5);
}

TEST_F(BlogTest, VoiceAttachesToTheNextRecordAndNeverOutlivesAWrap) {
    AddBlog(BLOG_VOICE, 0, "v01.ogg");
    Message("first");
    EXPECT_EQ(gBlog.records[0].hasVoice, 1);
    EXPECT_EQ(gBlog.records[0].voiceClass, 0);
    EXPECT_STREQ(gBlog.records[0].voiceFile, "v01.ogg");
    AddBlog(BLOG_VOICE, 2, "a_very_long_voice_name.ogg");
    EXPECT_EQ(gBlog.records[1].voiceClass, 1);
    EXPECT_EQ(strlen(gBlog.records[1].voiceFile), 12u);
    DropBlogVoice(); // the text instruction when no voice came right before it
    Message("second");
    EXPECT_EQ(gBlog.records[1].hasVoice, 0);
    // Fill the ring round to record 0 again: a choice list committed into it
    // does not keep the voice of the message it replaces.
    for (int i = 2; i < 256; i++) {
        Message("m");
    }
    ASSERT_EQ(gBlog.head, 0);
    gSel.count = 2;
    gSel.items[0].enabled = 1;
    snprintf(gSel.items[0].text, sizeof gSel.items[0].text, "%s", std::string(70, 'c').c_str());
    snprintf(gSel.items[1].text, sizeof gSel.items[1].text, "no");
    AddBlog(BLOG_CHOICES, 1, nullptr);
    const BlogRecord& r = gBlog.records[0];
    EXPECT_EQ(r.isChoice, 1);
    EXPECT_EQ(r.hasVoice, 0);
    EXPECT_STREQ(r.voiceFile, "");
    EXPECT_EQ(r.chosen, 1);
    EXPECT_EQ(r.choiceCount, 2);
    EXPECT_EQ(r.lines, 2);
    EXPECT_EQ(r.enabled[0], 1);
    EXPECT_EQ(r.enabled[1], 0);
    EXPECT_EQ(strlen(BlogChoiceText(&r, 0)), 50u);
    EXPECT_STREQ(BlogChoiceText(&r, 1), "no");
    // A voice right before a choice list stays with it.
    AddBlog(BLOG_VOICE, 0, "v02.ogg");
    AddBlog(BLOG_CHOICES, 0, nullptr);
    EXPECT_EQ(gBlog.records[1].hasVoice, 1);
}

TEST_F(BlogTest, RewriteReplacesTheNewestRecord) {
    AddBlog(BLOG_REWRITE, 0, nullptr); // an empty ring: nothing to rewrite
    EXPECT_EQ(gBlog.count, 0);
    Message("abc");
    snprintf(gMsg.text, sizeof gMsg.text, "%s", (std::string(60, 'y')).c_str());
    gMsg.colours[0] = 9;
    AddBlog(BLOG_REWRITE, 0, nullptr);
    EXPECT_EQ(gBlog.count, 1);
    EXPECT_EQ(gBlog.head, 1);
    EXPECT_EQ(strlen(gBlog.records[0].text), 60u);
    EXPECT_EQ(gBlog.records[0].lines, 2);
    EXPECT_EQ(gBlog.records[0].colours[0], 9);
}

TEST_F(BlogTest, ReplayFollowsTheVoiceMutes) {
    EXPECT_EQ(CanReplayVoice(), 0); // empty
    AddBlog(BLOG_VOICE, 0, "v01.ogg");
    Message("a");
    EXPECT_EQ(CanReplayVoice(), 1);
    struct Case {
        int group, mute2, mute3, can;
    } cases[] = {
        {0, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}, {5, 0, 0, 1}, {5, 1, 0, 0}, {5, 0, 1, 0},
    };
    for (const Case& c : cases) {
        gBlog.records[0].voiceClass = c.group != 0;
        gSettings.Mute[2] = c.mute2;
        gSettings.Mute[3] = c.mute3;
        EXPECT_EQ(CanReplayVoice(), c.can) << c.group << c.mute2 << c.mute3;
        // A backlog line follows the same mute rule.
        EXPECT_EQ(CanReplayBlogLine(0), c.can) << c.group << c.mute2 << c.mute3;
    }
    gSettings.Mute[2] = gSettings.Mute[3] = 0;
    gSel.active = 1;
    EXPECT_EQ(CanReplayVoice(), 0);
    EXPECT_EQ(CanReplayBlogLine(0), 1); // a backlog line replays under a choice list
    EXPECT_EQ(CanReplayBlogLine(-1), 0);
    EXPECT_EQ(CanReplayBlogLine(BLOG_RECORD_COUNT), 0);
    gSel.active = 0;
    gMsg.timed = 1;
    EXPECT_EQ(CanReplayVoice(), 0);
    gMsg.timed = 0;
    Message("no voice");
    EXPECT_EQ(CanReplayVoice(), 0);
    EXPECT_EQ(CanReplayBlogLine(1), 0);
    // A choice record keeps the voice fields of the slot, but replays nothing.
    gBlog.records[1].hasVoice = 1;
    gBlog.records[1].isChoice = 1;
    EXPECT_EQ(CanReplayBlogLine(1), 0);
    gBlog.records[1].isChoice = 0;
    EXPECT_EQ(CanReplayBlogLine(1), 1);
    // Without a sound device nothing starts.
    EXPECT_EQ(PlayBlogVoice(0), 0);
    EXPECT_EQ(PlayBlogVoice(256), 0);
    EXPECT_EQ(PlayBlogVoice(-1), 0);
}

} // namespace
