// The choice panel on the headless display with the kit's row pictures and
// a fake glyph source: rows of enabled items, the highlighted row, read
// choices in colour 10, hover, the fades, and the message under the panel.
#include "base/consts.h"
#include "subsystem_hooks.h"
#include "test_util.h"
#include "text/text_fixture.h"

#include <cstring>

#include "gfx/loaders.h"
#include "kit/draw.h"
#include "kit/sel_images.h"
#include "kit/ui_images.h"
#include "base/vars.h"
#include "base/cfg.h"
#include "text/blog.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "base/base_blocks.h"
#include "text/text_blocks.h"

namespace {

constexpr uint32_t kColour10 = 0xD7EEFF; // gradient top and bottom of code 10
constexpr uint32_t kColour0 = 0xFFFFFF;

struct SelTest : ::testing::Test {
    testutil::TempDir tmp;
    void SetUp() override {
        testutil::ConnectSubsystemHooks();
        ASSERT_EQ(testutil::OpenInstall(tmp), 1);
        for (int32_t slot : {SLOT_FRAME}) {
            ASSERT_EQ(CreateSlot(slot, 800, 600), 1);
        }
        for (int32_t slot : {SLOT_MSGWND, SLOT_MSGTEXT, SLOT_MSGWND_BG}) {
            ASSERT_EQ(CreateSlot(slot, MSG_WND_WIDTH, MSG_WND_HEIGHT), 1);
        }
        for (int32_t slot : {SLOT_SEL_COMPOSE, SLOT_SEL_TEXT}) {
            ASSERT_EQ(CreateSlot(slot, SEL_PANEL_W, SEL_PANEL_H), 1);
        }
        gMsg = {};
        gMsgWnd = {};
        gSel = {};
        ClearBlog();
        gScriptVars = {};
        memset(gReadFlags.bits, 0, sizeof gReadFlags.bits);
        ASSERT_EQ(LoadMsgWnd(0), 1);
        ASSERT_EQ(AllocMsgTextAlpha(), 1);
        ASSERT_EQ(LoadSelWnd(), 1);
        SetTextGlyphSource(&texttest::kFakeSource);
        gAntialiasText = 1;
    }
    void TearDown() override {
        SetTextGlyphSource(nullptr);
        FreeSelWnd();
        FreeMsgWnd();
        FreeMsgTextAlpha();
        gMsg = {};
        gSel = {};
        ClearBlog();
        testutil::CloseInstall();
    }
    // Three items: 0 enabled and read, 1 disabled, 2 enabled and unread.
    static void ShowList() {
        gMsg.scriptNo = 1;
        MarkMsgRead(5);
        gSel.active = 1;
        gSel.count = 3;
        gSel.enabledCount = 2;
        gSel.panelRedraw = 1;
        gSel.msgRedraw = 1;
        const char* texts[] = {"AB", "XYZ", "CD"};
        for (int i = 0; i < 3; i++) {
            SelItem& item = gSel.items[i];
            item.enabled = i != 1;
            item.msgId = uint16_t(5 + i);
            snprintf(item.text, sizeof item.text, "%s", texts[i]);
        }
    }
    static uint32_t Frame(int x, int y) { return gfxtest::PixelRgb(SLOT_FRAME, x, y); }
    // A pixel inside the glyph box of the first character of row k's text.
    static uint32_t RowText(int k) {
        return gfxtest::PixelRgb(SLOT_SEL_TEXT, GetSelTextX(2) + 3,
                                 SEL_ROW_PITCH * k + SEL_TEXT_DY + 3);
    }
};

TEST_F(SelTest, PanelShowsEnabledRowsWithReadChoicesInColour10) {
    ShowList();
    gSel.items[2].hovered = 1;
    DrawSelWnd(1, 1, 1);
    EXPECT_EQ(gSel.panelRedraw, 0);
    // Row 0: item 0 in the normal picture; row 1: item 2, highlighted.
    EXPECT_EQ(Frame(SEL_PANEL_X + 5, SEL_PANEL_Y + 3), kit::kSelNormalFill);
    EXPECT_EQ(Frame(SEL_PANEL_X, SEL_PANEL_Y + 20), kit::kSelEdge);
    EXPECT_EQ(Frame(SEL_PANEL_X + 5, SEL_PANEL_Y + SEL_ROW_PITCH + 3), kit::kSelHighFill);
    // The gap between the rows and the space below them keep the scene.
    EXPECT_EQ(Frame(SEL_PANEL_X + 5, SEL_PANEL_Y + 45), 0u);
    EXPECT_EQ(Frame(SEL_PANEL_X + 5, SEL_PANEL_Y + 2 * SEL_ROW_PITCH + 3), 0u);
    // The mask's corner pixels leave the scene too.
    EXPECT_EQ(Frame(SEL_PANEL_X, SEL_PANEL_Y), 0u);
    // Texts centred on x 176 of the panel: read in colour 10, unread in colour 0.
    EXPECT_EQ(GetSelTextX(2), 165);
    EXPECT_EQ(RowText(0), kColour10);
    EXPECT_EQ(RowText(1), kColour0);
    // The text shows on the row over its fill, and nothing of the disabled item is drawn.
    EXPECT_NE(Frame(SEL_PANEL_X + 165 + 3, SEL_PANEL_Y + 13), kit::kSelNormalFill);
    EXPECT_EQ(GetSelPanelHeight(), 94);

    // Variable 995: every choice counts as unread.
    gScriptVars.v[VAR_NO_READ_SKIP] = 1;
    gSel.panelRedraw = 1;
    DrawSelWnd(1, 1, 1);
    EXPECT_EQ(RowText(0), kColour0);
}

TEST_F(SelTest, HoverHighlightsAfterTheNextRebuild) {
    ShowList();
    DrawSelWnd(1, 1, 1);
    EXPECT_EQ(HoverSelRow(SEL_PANEL_X + 10, SEL_PANEL_Y + 10), 1);
    EXPECT_EQ(gSel.items[0].hovered, 1);
    EXPECT_EQ(gSel.panelRedraw, 1);
    EXPECT_EQ(HoverSelRow(SEL_PANEL_X + 20, SEL_PANEL_Y + 12), 0); // same row: no change
    DrawSelWnd(1, 0, 0);
    EXPECT_EQ(Frame(SEL_PANEL_X + 5, SEL_PANEL_Y + 3), kit::kSelHighFill);
    // The texts were not drawn again, and are still there.
    EXPECT_EQ(RowText(0), kColour10);
    // Off every row: no item hovered.
    EXPECT_EQ(HoverSelRow(SEL_PANEL_X + 10, SEL_PANEL_Y + 45), 1);
    EXPECT_EQ(gSel.items[0].hovered, 0);
    EXPECT_EQ(gSel.items[2].hovered, 0);
}

// The keyboard's highlight walks the enabled items only, without wrapping
// round, and only a move asks for a redraw.
TEST_F(SelTest, KeyboardHighlightSkipsDisabledItemsAndStopsAtTheEnds) {
    ShowList();
    gSel.panelRedraw = 0;
    EXPECT_EQ(GetHighlightedSelItem(), -1);
    struct Step {
        int32_t down; // 1 next, 0 previous
        int32_t moved;
        int32_t item;
    } steps[] = {
        {0, 1, 0}, // none highlighted: the first enabled item
        {0, 0, 0}, // at the top: no wrap
        {1, 1, 2}, // over the disabled item 1
        {1, 0, 2}, // at the bottom: no wrap
        {0, 1, 0},
    };
    for (const Step& s : steps) {
        gSel.panelRedraw = 0;
        EXPECT_EQ(s.down ? HighlightNextSelItem() : HighlightPrevSelItem(), s.moved);
        EXPECT_EQ(GetHighlightedSelItem(), s.item);
        EXPECT_EQ(gSel.panelRedraw, s.moved);
        EXPECT_EQ(gSel.items[0].hovered + gSel.items[1].hovered + gSel.items[2].hovered, 1);
    }
    // A pointer hover on two rows (left over) gives way to one keyboard item.
    gSel.items[2].hovered = 1;
    EXPECT_EQ(HighlightNextSelItem(), 1);
    EXPECT_EQ(GetHighlightedSelItem(), 2);
    EXPECT_EQ(gSel.items[0].hovered, 0);
    gSel = {};
    EXPECT_EQ(HighlightNextSelItem(), 0);
    EXPECT_EQ(GetHighlightedSelItem(), -1);
}

TEST_F(SelTest, FadesRunUnlessSkippedAndHideThePanel) {
    ShowList();
    gMsg.skip = 1;
    StartSelFadeIn();
    EXPECT_EQ(gSelWnd.fading, 0); // skipping: no fade-in
    gMsg.skip = 0;
    gSettings.EffectSkip = 1;
    StartSelFadeIn();
    StartSelFadeOut();
    EXPECT_EQ(gSelWnd.fading, 0);
    gSettings.EffectSkip = 0;
    gMsg.skip = 1;
    StartSelFadeOut(); // skipping does not stop the fade-out
    EXPECT_EQ(gSelWnd.fading, 1);
    EXPECT_EQ(gSelWnd.fadeDir, 0);
    gMsg.skip = 0;

    StartSelFadeIn();
    DrawSelWnd(5, 1, 1); // step 1: rows at a tenth, no panel, no text
    EXPECT_EQ(gSelWnd.fadeStep, 6);
    EXPECT_EQ(gSel.panelRedraw, 1);
    uint32_t faint = Frame(SEL_PANEL_X + 5, SEL_PANEL_Y + 3);
    EXPECT_NE(faint, 0u);
    EXPECT_NE(faint, kit::kSelNormalFill);
    DrawSelWnd(5, 1, 1);
    EXPECT_EQ(gSelWnd.fading, 0);
    DrawSelWnd(1, 1, 1); // the panel itself
    EXPECT_EQ(gSel.panelRedraw, 0);
    EXPECT_EQ(RowText(0), kColour10);
}

TEST_F(SelTest, MessageUnderThePanelOnlyForAMessageRecord) {
    ShowList();
    snprintf(gMsg.text, sizeof gMsg.text, "hello");
    AddBlog(BLOG_MESSAGE, 0, nullptr);
    FillSlot(SLOT_FRAME, 0);
    DrawSelWnd(1, 1, 1);
    EXPECT_EQ(gSel.msgRedraw, 0);
    // The window is drawn at its position (0, 0) with the record's text.
    EXPECT_NE(Frame(20, 100), 0u);
    bool ink = false;
    for (int x = 12; x < 12 + 5 * 11 && !ink; ++x) {
        ink = gfxtest::PixelRgb(SLOT_MSGTEXT, x, 64) != 0;
    }
    EXPECT_TRUE(ink);

    // The newest record is a choice list: nothing of the window.
    AddBlog(BLOG_CHOICES, 0, nullptr);
    FillSlot(SLOT_FRAME, 0);
    gSel.msgRedraw = 1;
    gSel.panelRedraw = 1;
    DrawSelWnd(1, 1, 1);
    EXPECT_EQ(Frame(20, 100), 0u);
    EXPECT_EQ(gSel.msgRedraw, 1);
}

TEST_F(SelTest, NothingWithoutAListOrWithTheWindowHidden) {
    ShowList();
    gSel.active = 0;
    DrawSelWnd(1, 1, 1);
    EXPECT_EQ(Frame(SEL_PANEL_X + 5, SEL_PANEL_Y + 3), 0u);
    gSel.active = 1;
    gMsg.hidden = 1;
    DrawSelWnd(1, 1, 1);
    EXPECT_EQ(Frame(SEL_PANEL_X + 5, SEL_PANEL_Y + 3), 0u);
    EXPECT_EQ(gSel.panelRedraw, 1);
}

// The window base and the name plate are blended over their images' whole
// size, in the message window and in the message under the panel: a style
// mask of another size than its image, or a hit mask of another size than the
// base, fails the load, and the drawing that follows reads no mask.
TEST_F(SelTest, StyleMasksOfAnotherSizeThanTheirImagesFailTheLoad) {
    struct Case {
        const char* what;
        int32_t index; // style image, or -1 for the hit mask
        uint32_t w, h;
    } cases[] = {
        {"base, half height", MSGWND_PART_BASE, MSG_WND_WIDTH, MSG_WND_HEIGHT / 2},
        {"base, one row more", MSGWND_PART_BASE, MSG_WND_WIDTH, MSG_WND_HEIGHT + 1},
        {"name plate, half height", MSGWND_PART_NAMEPLATE, kit::kNamePlateW, kit::kNamePlateH / 2},
        {"name plate, one column fewer", MSGWND_PART_NAMEPLATE, kit::kNamePlateW - 1,
         kit::kNamePlateH},
        {"hit mask, half height", -1, MSG_WND_WIDTH, MSG_WND_HEIGHT / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::QipImageSource odd = kit::DrawMask(c.w, c.h, [](uint32_t, uint32_t) { return 200u; });
        std::vector<kit::QipImageSource> masks = kit::MsgWndStyleMasks();
        kit::ChipEntry entry{"Winip0.msk", kit::BuildMsk({odd})};
        if (c.index >= 0) {
            masks[size_t(c.index)] = odd;
            entry = {"WinBase0.msk", kit::BuildMsk(masks)};
        }
        ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC", {entry}), 1);
        FreeMsgWnd();
        EXPECT_EQ(LoadMsgWnd(0), 0);
        if (c.index >= 0) {
            EXPECT_EQ(gMsgWnd.masks[c.index], nullptr);
            EXPECT_EQ(GetMsgWndPartMask(c.index), nullptr);
        }
        EXPECT_EQ(gMsgWnd.hitMask, nullptr);

        // A named message in the window, then under a choice list.
        gMsg = {};
        gMsg.active = 1;
        gMsg.hasName = 1;
        gMsg.redraw = 1;
        snprintf(gMsg.name, sizeof gMsg.name, "Name");
        snprintf(gMsg.text, sizeof gMsg.text, "text");
        DrawMsgText(1, 1);
        ClearBlog();
        AddBlog(BLOG_MESSAGE, 0, nullptr);
        ShowList();
        DrawSelWnd(1, 1, 1);
        EXPECT_EQ(gSel.msgRedraw, 0);
        gSel = {};
    }
}

TEST_F(SelTest, RowMasksSmallerThanARowAreRefused) {
    kit::QipImageSource small = kit::SelWndMask();
    small.width = 40;
    small.pixels.resize(40 * kit::kSelRowH);
    // The damaged mask replaces the resident one of the same name.
    ASSERT_EQ(
        kit::WriteResidentChipArc(tmp / "CHIP.ARC", {{"SelWnd0.msk", kit::BuildMsk({small})}}), 1);
    EXPECT_EQ(LoadSelWnd(), 0);
    EXPECT_EQ(gSelWnd.mask0, nullptr);
    EXPECT_EQ(gSelWnd.alpha, nullptr);
    // Drawing without the masks draws no rows and does not fault.
    ShowList();
    DrawSelWnd(1, 1, 1);
    StartSelFadeIn();
    EXPECT_EQ(StepSelFade(1), 0);
}

} // namespace
