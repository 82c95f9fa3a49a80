// The backlog screen in a running game: the lines built from the ring, the
// scroll buttons and keys, voice replay under the mute settings, the voice
// icons, the opening failures and the drawn screen against the kit's model.
#include "game/game_fixture.h"

#include <cstring>

#include "game/blogview.h"
#include "game/screens.h"
#include "game/timers.h"
#include "kit/cp932.h"
#include "kit/draw.h"
#include <functional>
#include "text/blog.h"
#include "text/textdraw.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "gfx/gfx_blocks.h"
#include "scene/scene_blocks.h"
#include "sound/sound_blocks.h"
#include "text/text_blocks.h"

namespace {

using gametest::ScreenTest;

// One backlog record as the tests describe it: a message with an optional name and voice, or a
// choice list when items is non-empty, in which case text, name and voice are ignored.
struct Rec {
    const char* text = "";
    const char* name = nullptr;
    const char* voice = nullptr;
    int32_t voiceClass = 0;
    // A choice list: its items ("" for one not offered) and the chosen one.
    std::vector<std::string> items = {};
    int32_t chosen = -1;
};

// Rebuilds the backlog ring from scratch. Each record is written at the current head, then head
// moves on modulo BLOG_RECORD_COUNT, so the head argument is where the oldest record lands. In the
// "across the ring's end" case the first record goes to slot 255 and the second to slot 0.
void PutRecords(const std::vector<Rec>& recs, int32_t head = 0) {
    ClearBlog();
    gBlog.head = head;
    for (const Rec& r : recs) {
        BlogRecord& b = gBlog.records[gBlog.head];
        // Resets the slot, so flags, names or voices from an earlier test cannot leak into this
        // record.
        b = {};
        if (!r.items.empty()) {
            b.isChoice = 1;
            b.choiceCount = int32_t(r.items.size());
            // A choice record takes one row per item, offered or not.
            b.lines = b.choiceCount;
            b.chosen = r.chosen;
            for (size_t i = 0; i < r.items.size(); i++) {
                // An empty item string marks the item as not offered. Its text is still written,
                // as "".
                b.enabled[i] = !r.items[i].empty();
                // The "%s" form cuts the item to BLOG_CHOICE_SIZE - 1 bytes and always ends it
                // with a terminator.
                snprintf(BlogChoiceText(&b, int32_t(i)), BLOG_CHOICE_SIZE, "%s",
                         r.items[i].c_str());
            }
        } else {
            snprintf(b.text, sizeof b.text, "%s", r.text);
            // The count is taken from the stored text, so it matches what BuildBlogLines splits
            // after the field's cut.
            b.lines = CountBlogLines(b.text);
            if (r.name) {
                b.hasName = 1;
                snprintf(b.name, sizeof b.name, "%s", r.name);
            }
            if (r.voice) {
                b.hasVoice = 1;
                b.voiceClass = r.voiceClass;
                snprintf(b.voiceFile, sizeof b.voiceFile, "%s", r.voice);
            }
        }
        gBlog.head = (gBlog.head + 1) % BLOG_RECORD_COUNT;
        // Count grows by one per record with no cap, so callers must stay within the ring's size.
        gBlog.count++;
    }
}

// A message of n one-character lines.
std::string Lines(int32_t n) {
    // Lines(3) gives the six characters a, backslash, n, b, backslash, n, c. The backslash-n pair
    // is the break the backlog counts, and the letters restart at 'a' after 'z'.
    std::string t;
    for (int32_t i = 0; i < n; i++) {
        if (i) {
            t += "\\n";
        }
        t += char('a' + i % 26);
    }
    return t;
}

// One built row of the view: the record it belongs to (-1 for separators and choice-list rows),
// its colour index and its bytes.
struct Line {
    int32_t record;
    int32_t colour;
    std::string text;
};

// Copies the view's three parallel arrays up to lineCount, so a whole build can be compared with
// one EXPECT_EQ.
std::vector<Line> BuiltLines() {
    std::vector<Line> out;
    for (int32_t i = 0; i < gBlogView.lineCount; i++) {
        out.push_back({gBlogView.lineRecords[i], gBlogView.lineColours[i], gBlogView.lineTexts[i]});
    }
    return out;
}

// These let EXPECT_EQ compare and print vectors of rows.
bool operator==(const Line& a, const Line& b) {
    return a.record == b.record && a.colour == b.colour && a.text == b.text;
}
std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << "{" << l.record << ", " << l.colour << ", \"" << l.text << "\"}";
}

TEST_F(ScreenTest, BlogLinesFromTheRing) {
    // Converted to the game's encoding, so the expected bytes match what the screen writes. Each
    // bracket is a two-byte character.
    const std::string open = kit::Cp932("【"), close = kit::Cp932("】");
    const std::string header = kit::Cp932("【選択肢】") + "  ";
    const std::string star = kit::Cp932("☆"), space = kit::Cp932("　");
    // The sixty x's wrap after 48 bytes, leaving a 12-byte row, and the break then gives "y" its
    // own row.
    const std::string longText = std::string(60, 'x') + "\\ny";
    // Open bracket (2 bytes) plus 46 n's fills the 48-byte row, so the close bracket and the last
    // two n's are dropped.
    std::string name48(48, 'n');
    struct Case {
        const char* name;
        std::vector<Rec> recs;
        int32_t head; // where the oldest record goes
        std::vector<Line> want;
    };
    // Records are separated by an empty row with record -1. A name row comes before the text.
    // Choice rows are all -1, start with the header and skip unoffered items, and the chosen item
    // is starred in colour 10.
    std::vector<Case> cases = {
        {"one message", {{"hello"}}, 0, {{0, 0, "hello"}}},
        {"a named message after another, with a separator",
         {{"hello"}, {"hi", "Aki"}},
         0,
         {{0, 0, "hello"}, {-1, 0, ""}, {1, 0, open + "Aki" + close}, {1, 0, "hi"}}},
        {"line breaks and 48-byte lines",
         {{longText.c_str()}},
         0,
         {{0, 0, std::string(48, 'x')}, {0, 0, std::string(12, 'x')}, {0, 0, "y"}}},
        {"a choice list: the offered items, the chosen one starred in colour 10",
         {{.items = {"go", "", "stay"}, .chosen = 2}},
         0,
         {{-1, 0, header}, {-1, 0, space + "go"}, {-1, 10, star + "stay"}}},
        {"a long name is cut to 48 bytes",
         {{"t", name48.c_str()}},
         0,
         {{0, 0, open + std::string(46, 'n')}, {0, 0, "t"}}},
        {"oldest first across the ring's end",
         {{"old"}, {"new"}},
         255,
         {{255, 0, "old"}, {-1, 0, ""}, {0, 0, "new"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutRecords(c.recs, c.head);
        ASSERT_EQ(BuildBlogLines(), 1);
        EXPECT_EQ(BuiltLines(), c.want);
        // Frees the built arrays before the next case builds again.
        FreeBlogView();
    }
    // Line counts of a damaged ring stay within a text field's lines.
    PutRecords({{"a"}, {"b"}});
    // Both records claim the largest int of rows.
    gBlog.records[0].lines = 0x7FFFFFFF;
    gBlog.records[1].lines = 0x7FFFFFFF;
    ASSERT_EQ(BuildBlogLines(), 1);
    // Each record is clamped to BLOG_TEXT_SIZE rows, plus the one separator between the two
    // records.
    EXPECT_EQ(gBlogView.lineCount, 2 * BLOG_TEXT_SIZE + 1);
    EXPECT_EQ(gBlogView.lineTexts[0], std::string("a"));
    // Row 1 is an empty surplus row of record 0, not record 1's "b".
    EXPECT_EQ(gBlogView.lineTexts[1], std::string(""));
    FreeBlogView();
}

TEST_F(ScreenTest, BlogScrolling) {
    // Ten lines: the view starts at line 0 and no scroll button can act.
    PutRecords({{Lines(10).c_str()}});
    // Opening pauses the game's timers and builds the rows.
    ASSERT_EQ(OpenBlog(1), 1);
    EXPECT_EQ(gBlog.screenOpen, 1);
    EXPECT_EQ(gPause.paused, 1);
    EXPECT_EQ(gBlogView.lineCount, 10);
    EXPECT_EQ(gBlogView.topLine, 0);
    // Ten rows fit on one page, so paging is refused both ways.
    EXPECT_EQ(CanBlogPageUp(), 0);
    EXPECT_EQ(CanBlogPageDown(), 0);
    for (int32_t item :
         {BLOG_ITEM_PAGE_UP, BLOG_ITEM_LINE_UP, BLOG_ITEM_LINE_DOWN, BLOG_ITEM_PAGE_DOWN}) {
        ClickBlogItem(item);
        EXPECT_EQ(gBlogView.topLine, 0) << item;
    }
    EXPECT_EQ(ScrollBlogView(2), 0); // the wheel closes the screen then
    // Closing lifts the pause that opening set.
    CloseBlog();
    EXPECT_EQ(gBlog.screenOpen, 0);
    EXPECT_EQ(gPause.paused, 0);

    // Fifty lines: the view opens at the end (line 31) and pages by 19.
    PutRecords({{Lines(50).c_str()}});
    ASSERT_EQ(OpenBlog(1), 1);
    // Nineteen rows show per page, so 50 - 19 = 31 is the last top line.
    EXPECT_EQ(gBlogView.topLine, 31);
    struct Step {
        const char* name;
        std::function<void()> act;
        int32_t top;
    };
    // Paging moves by 19 and clamps at the ends. From 31 a page up gives 12, then 0. From 1 a page
    // down gives 20, then 39, which is clamped to 31.
    std::vector<Step> steps = {
        {"page up", [] { ClickBlogItem(BLOG_ITEM_PAGE_UP); }, 12},
        {"page up to the top", [] { ClickBlogItem(BLOG_ITEM_PAGE_UP); }, 0},
        {"line up at the top", [] { ClickBlogItem(BLOG_ITEM_LINE_UP); }, 0},
        {"line down", [] { ClickBlogItem(BLOG_ITEM_LINE_DOWN); }, 1},
        {"page down", [] { ClickBlogItem(BLOG_ITEM_PAGE_DOWN); }, 20},
        {"page down stops at the last page", [] { ClickBlogItem(BLOG_ITEM_PAGE_DOWN); }, 31},
        {"line down at the end", [] { ClickBlogItem(BLOG_ITEM_LINE_DOWN); }, 31},
        {"home", [] { ScrollBlogViewToTop(); }, 0},
        {"end", [] { ScrollBlogViewToEnd(); }, 31},
        {"wheel up by two", [] { EXPECT_EQ(ScrollBlogView(-2), 1); }, 29},
        {"wheel down by two", [] { EXPECT_EQ(ScrollBlogView(2), 1); }, 31},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Cleared so that each step's own redraw request can be seen.
        gScreens.screenRedraw = 0;
        int32_t before = gBlogView.topLine;
        s.act();
        EXPECT_EQ(gBlogView.topLine, s.top);
        // A redraw is required only when the top line moved. Otherwise the value is compared with
        // itself, which always passes.
        EXPECT_EQ(gScreens.screenRedraw, before != s.top ? 1 : gScreens.screenRedraw);
        if (before != s.top) {
            EXPECT_EQ(gScreens.fullRedraw, 1);
        }
    }
    // At the last line another wheel step down reports 0, as with the short backlog.
    EXPECT_EQ(ScrollBlogView(1), 0);
    ClickBlogItem(BLOG_ITEM_CLOSE);
    EXPECT_EQ(gBlog.screenOpen, 0);
    EXPECT_EQ(gPause.paused, 0);
    // Closing releases the screen's slot.
    EXPECT_EQ(gSlotInfo[SLOT_SCREEN].used, 0u);
}

TEST_F(ScreenTest, BlogVoiceReplayFollowsTheMutes) {
    struct Case {
        int32_t voiceClass;
        int32_t mute3; // voices of group 0
        int32_t mute2; // voices of the other groups
        int32_t plays;
    };
    // Mute[3] silences both classes here. Mute[2] silences only class 1, so class 0 still plays
    // with it set.
    std::vector<Case> cases = {
        {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 0}, {1, 1, 0, 0},
        {0, 0, 1, 1}, {1, 0, 1, 0}, {1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "class " << c.voiceClass << " mutes " << c.mute3 << c.mute2);
        // Stops the previous case's voice so it cannot count as this case's replay.
        StopAllVoices();
        PutRecords({{"before"}, {"spoken", nullptr, "v01.ogg", c.voiceClass}});
        ASSERT_EQ(OpenBlog(1), 1);
        // The mutes are set after opening, so the replay reads them at click time.
        gSettings.Mute[3] = c.mute3;
        gSettings.Mute[2] = c.mute2;
        // Rows: "before", separator, "spoken".
        HoverBlogViewAt(100, int32_t(kit::kBlogTextY + 2 * kit::kBlogRowH + 5));
        // Hover ids are BLOG_ITEM_FIRST_LINE plus the row, and row 2 belongs to record 1.
        ASSERT_EQ(GetBlogViewHover(), BLOG_ITEM_FIRST_LINE + 2);
        EXPECT_EQ(GetHoveredBlogRecord(), 1);
        ClickBlog();
        // A class-0 voice plays on channel 0, any other class on channel 2.
        int32_t channel = c.voiceClass ? 2 : 0;
        EXPECT_EQ(IsSndPlaying(gSndMgr, channel, SND_VOICE), c.plays);
        // A row without a voice replays nothing.
        StopAllVoices();
        // Row 0, "before", has no voice.
        HoverBlogViewAt(100, int32_t(kit::kBlogTextY + 5));
        ClickBlog();
        EXPECT_EQ(IsSndPlaying(gSndMgr, channel, SND_VOICE), 0);
        CloseBlog();
        // The mutes are reset so the next case starts unmuted.
        gSettings.Mute[3] = gSettings.Mute[2] = 0;
    }
}

TEST_F(ScreenTest, BlogVoiceIconsByGroup) {
    PutRecords({{"plain"}, {"one\\ntwo\\nthree", nullptr, "v01.ogg"}, {"after"}});
    ASSERT_EQ(OpenBlog(1), 1);
    // Rows: 0 plain, 1 separator, 2..4 the voiced message, 5 separator, 6 after.
    auto draw = [](int32_t hover) {
        // The hover is set directly, without going through the pointer.
        gBlogView.hover = hover;
        DrawBlog();
        return ScreenTest::SlotRgb(gScene.backScene);
    };
    kit::RgbImage idle = draw(0);
    const uint32_t icon = 0xF0D020, iconHovered = 0xFF6020;
    // Rows are 26 pixels apart. Row 2's icon point is (83, 101).
    auto iconAt = [](int32_t row) { return std::pair<int, int>(73 + 10, 39 + 26 * row + 10); };
    // Only the first row of a voiced record carries the icon.
    EXPECT_EQ(RgbAt(idle, iconAt(2).first, iconAt(2).second), icon);
    for (int32_t row : {0, 3, 4, 6}) {
        EXPECT_NE(RgbAt(idle, iconAt(row).first, iconAt(row).second), icon) << row;
    }
    // Hovering any of the record's three rows lights the one icon.
    for (int32_t hoverRow : {2, 3, 4}) {
        SCOPED_TRACE(hoverRow);
        kit::RgbImage lit = draw(BLOG_ITEM_FIRST_LINE + hoverRow);
        EXPECT_EQ(RgbAt(lit, iconAt(2).first, iconAt(2).second), iconHovered);
        // The band lies behind the three rows of the group, and no others.
        for (int32_t row = 0; row < 7; row++) {
            // Samples the middle of each row's band. Row 2 gives (600, 100).
            int32_t x = 600, y = 35 + 26 * row + 13;
            bool banded = row >= 2 && row <= 4;
            EXPECT_EQ(RgbAt(lit, x, y) != RgbAt(idle, x, y), banded) << "row " << row;
        }
    }
    // Tab goes through the voiced rows, skipping the selected record's rows.
    gBlogView.hover = 0;
    HoverNextBlogVoiceLine();
    EXPECT_EQ(GetBlogViewHover(), BLOG_ITEM_FIRST_LINE + 2);
    HoverNextBlogVoiceLine();
    // With only one voiced record, the second press finds no other voiced row and the hover stays
    // on row 2.
    EXPECT_EQ(GetBlogViewHover(), BLOG_ITEM_FIRST_LINE + 2);
    CloseBlog();
}

// Each file of the screen missing or damaged: the screen stays closed and the
// timers run again.
TEST_F(ScreenTest, BlogOpeningFailures) {
    // The kit's full screen archive, minus the named file.
    auto without = [](const std::string& file) {
        std::vector<kit::ChipEntry> all;
        for (kit::ChipEntry& e : kit::ScreenChipEntries()) {
            if (e.file != file) {
                all.push_back(e);
            }
        }
        return all;
    };
    // The full archive with the named file's data swapped for the given bytes.
    auto replaced = [&](const std::string& file, kit::Bytes data) {
        std::vector<kit::ChipEntry> all = without(file);
        all.push_back({file, data});
        return all;
    };
    // An all-set mask of 400 by 300, a size other than the screen's.
    kit::Bytes smallHit = kit::BuildMsk({kit::DrawMask(400, 300, [](int, int) { return 1u; })});
    // A sheet holding only the first image.
    kit::Bytes fewImages = kit::BuildQip({kit::BlogSheetImages()[0]}, 24);
    struct Case {
        const char* name;
        std::vector<kit::ChipEntry> entries;
    };
    std::vector<Case> cases = {
        {"no blog.qip", without("blog.qip")},
        {"no blog.msk", without("blog.msk")},
        {"no blogip.msk", without("blogip.msk")},
        {"no vicon.qip", without("vicon.qip")},
        {"no vicon.msk", without("vicon.msk")},
        {"a hit mask of another size", replaced("blogip.msk", smallHit)},
        {"a sheet without its buttons", replaced("blog.qip", fewImages)},
    };
    PutRecords({{"hello"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the archive that the screen's files are read from.
        WriteChip(c.entries);
        EXPECT_EQ(OpenBlog(1), 0);
        EXPECT_EQ(gBlog.screenOpen, 0);
        EXPECT_EQ(gPause.paused, 0);
        EXPECT_EQ(gSlotInfo[SLOT_SCREEN].used, 0u);
        EXPECT_EQ(gSlotInfo[SLOT_TEMP].used, 0u);
        // A failed open leaves no built rows behind.
        EXPECT_EQ(gBlogView.lineRecords, nullptr);
    }
    // The full archive is restored so the screen opens again.
    WriteChip(kit::ScreenChipEntries());
    EXPECT_EQ(OpenBlog(1), 1);
    CloseBlog();
    // An empty backlog opens nothing.
    ClearBlog();
    // With no records, TryOpenBlog neither opens the screen nor pauses.
    TryOpenBlog();
    EXPECT_EQ(gBlog.screenOpen, 0);
    EXPECT_EQ(gPause.paused, 0);
}

// The drawn screen: the sheet composed over the game screen with the buttons
// at their places, against the kit's model (the one record is a blank line).
TEST_F(ScreenTest, BlogScreenMatchesTheKitsComposition) {
    kit::RgbImage game = GameScreen();
    std::vector<kit::QipImageSource> images = kit::BlogSheetImages();
    // One look per sheet image, composed over the game screen with the sheet's masks. looks[0] is
    // the bare sheet.
    std::vector<kit::RgbImage> looks = kit::PrecomposeSheetRef(game, images, kit::BlogSheetMasks());
    struct Case {
        const char* name;
        int32_t lines;
        int32_t hover;
        std::vector<uint32_t> buttonImages; // images (0-based) of buttons 1..5
    };
    // Images 11 to 14 are the disabled scroll buttons. A 30-row backlog opens at its end, so only
    // the up buttons become usable (images 1 and 2). Images 6 and 10 are the hovered page-up and
    // close buttons.
    std::vector<Case> cases = {
        {"short: scroll buttons disabled", 1, 0, {11, 12, 13, 14, 5}},
        {"long, at the end: up buttons normal", 30, 0, {1, 2, 13, 14, 5}},
        {"long, close hovered", 30, BLOG_ITEM_CLOSE, {1, 2, 13, 14, 10}},
        {"long, page up hovered", 30, BLOG_ITEM_PAGE_UP, {6, 2, 13, 14, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string blanks;
        for (int32_t i = 0; i < c.lines; i++) {
            // One space per row, joined by backslash-n breaks.
            blanks += i ? "\\n " : " ";
        }
        PutRecords({{blanks.c_str()}});
        ASSERT_EQ(OpenBlog(1), 1);
        gBlogView.hover = c.hover;
        // Forces the whole sheet to be drawn, not just the changed buttons.
        gScreens.fullRedraw = 1;
        DrawBlog();
        kit::RgbImage want = looks[0];
        for (uint32_t b = 0; b < 5; b++) {
            const kit::QipImageSource& img = images[c.buttonImages[b]];
            // The expected picture is the bare sheet with each button's look pasted at its image's
            // place.
            kit::PasteRgb(&want, looks[c.buttonImages[b]], 0, 0, img.width, img.height,
                          int32_t(img.x), int32_t(img.y));
        }
        EXPECT_EQ(kit::DiffRgb(SlotRgb(gScene.backScene), want), "");
        // A display restore composes the reloaded sheet again.
        ASSERT_EQ(RecreateSlots(), 1);
        RedrawAfterRestore();
        EXPECT_EQ(gScreens.screenRedraw, 1);
        DrawBlog();
        EXPECT_EQ(kit::DiffRgb(SlotRgb(gScene.backScene), want), "");
        CloseBlog();
        // Cleared so no transition carries into the next case's open.
        gTrans.active = 0;
    }
}

} // namespace
