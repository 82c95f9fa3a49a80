// Surface slots and blit lists: creation, uploads, fills, the clipping of
// BltList and StretchBltList, and the refusal of rectangles that leave a
// surface.
#include "display_fixture.h"

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "gfx/blend.h"
#include "gfx/gfx_blocks.h"

using gfxtest::MakeNumberedSlot;
using gfxtest::SlotPixels;

namespace {

constexpr int32_t SRC = 20;
constexpr int32_t DST = 21;

struct Slots : ::testing::Test {
    void SetUp() override { gfxtest::OpenDisplay(16); }
    void TearDown() override { gfxtest::CloseDisplay(); }
};

uint32_t At(int32_t slot, int x, int y) {
    return ReadSurfacePixel(GetSlotSurface(slot), x, y);
}

} // namespace

TEST_F(Slots, CreateKeepsASurfaceOfTheSameSizeAndFreeKeepsTheSize) {
    ASSERT_EQ(CreateSlot(SRC, 8, 4), 1);
    FillSlot(SRC, 0x0000FF);
    SetSlotColorKey(SRC, 0x1234);
    ASSERT_EQ(CreateSlot(SRC, 8, 4), 1);
    EXPECT_EQ(At(SRC, 7, 3), 0xF800u);
    EXPECT_EQ(GetSlotSurface(SRC)->colorKey, 0x1234u);
    ASSERT_EQ(CreateSlot(SRC, 9, 4), 1); // another size: a new black surface, key 0
    EXPECT_EQ(At(SRC, 7, 3), 0u);
    EXPECT_EQ(GetSlotSurface(SRC)->colorKey, 0u);
    strcpy(gSlotSource[SRC].file, "a.qip");
    FreeSlot(SRC);
    EXPECT_EQ(GetSlotSurface(SRC), nullptr);
    EXPECT_EQ(gSlotInfo[SRC].used, 0u);
    EXPECT_EQ(gSlotInfo[SRC].width, 9);
    EXPECT_EQ(gSlotSource[SRC].file[0], 0);
    FreeSlot(SRC); // empty: nothing happens
    int32_t w = 0, h = 0;
    EXPECT_EQ(GetSurfaceSize(SRC, &w, &h), 0);
    EXPECT_EQ(SetSlotColorKey(SRC, 1), 0);
    EXPECT_EQ(CreateSlot(SLOT_COUNT, 4, 4), 0);
    EXPECT_EQ(CreateSlot(-1, 4, 4), 0);
    EXPECT_EQ(CreateSlot(SRC, 0, 4), 0);
}

// The frame image of the back buffer's size is the back buffer itself: it
// starts black like any new slot, a copy of the frame to the back buffer
// moves nothing but still counts as writing it, and freeing or remaking the
// slot leaves the back buffer in place. Another size, or another slot of
// that size, gets a surface of its own.
TEST_F(Slots, TheFrameOfTheBackBuffersSizeIsTheBackBuffer) {
    const Surface* back = PeekBackBuffer();
    ASSERT_NE(back, nullptr);
    FillSlot(SLOT_BACK, 0x0000FF);
    NoteBackBufferPresented();
    ASSERT_EQ(CreateSlot(SLOT_FRAME, back->width, back->height), 1);
    EXPECT_EQ(GetSlotSurface(SLOT_FRAME), back);
    EXPECT_EQ(ReadSurfacePixel(back, 5, 5), 0u);
    EXPECT_EQ(IsBackBufferPresented(), 0);

    FillSlot(SLOT_FRAME, 0x00FF00);
    NoteBackBufferPresented();
    SlotRect all{0, 0, back->width, back->height};
    BltEntry copy[] = {{SLOT_BACK, SLOT_FRAME, all, all, 0}, {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(copy);
    EXPECT_EQ(IsBackBufferPresented(), 0);
    EXPECT_EQ(ReadSurfacePixel(back, back->width - 1, back->height - 1), 0x07E0u);

    ASSERT_EQ(CreateSlot(SLOT_FRAME, 400, 300), 1);
    EXPECT_NE(GetSlotSurface(SLOT_FRAME), back);
    EXPECT_EQ(PeekBackBuffer(), back);
    EXPECT_EQ(ReadSurfacePixel(back, 5, 5), 0x07E0u);
    FreeSlot(SLOT_FRAME);
    ASSERT_EQ(CreateSlot(SLOT_FRAME, back->width, back->height), 1);
    EXPECT_EQ(GetSlotSurface(SLOT_FRAME), back);
    FreeSlot(SLOT_FRAME);
    EXPECT_EQ(PeekBackBuffer(), back);
    FillSlot(SLOT_BACK, 0xFFFFFF); // still there to draw on
    EXPECT_EQ(ReadSurfacePixel(back, 5, 5), 0xFFFFu);

    ASSERT_EQ(CreateSlot(SRC, back->width, back->height), 1);
    EXPECT_NE(GetSlotSurface(SRC), back);
    ASSERT_EQ(CreateSlot(SLOT_FRAME, back->width, back->height), 1);
    // Closing the display releases the shared surface once (the sanitizer
    // build checks).
}

TEST_F(Slots, RowsArePaddedForVectorLoads) {
    for (int w : {1, 3, 7, 800}) {
        ASSERT_EQ(CreateSlot(SRC, w, 3), 1);
        Surface* s = GetSlotSurface(SRC);
        EXPECT_EQ(s->pitch % 16, 0);
        EXPECT_GE(s->pitch, w * 2);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s->pixels) % 16, 0u);
    }
}

TEST_F(Slots, BltListClipsAgainstTheDestination) {
    struct Case {
        const char* name;
        int32_t dst; // DST (40 x 30) or SLOT_BACK (800 x 600)
        SlotRect src, dstRect;
        SlotRect copied; // the source rectangle expected to arrive
        int x, y;        // where it arrives
    };
    const Case cases[] = {
        {"inside", DST, {2, 3, 12, 8}, {5, 6, 15, 11}, {2, 3, 12, 8}, 5, 6},
        {"negative left and top", DST, {0, 0, 40, 30}, {-10, -5, 30, 25}, {10, 5, 40, 30}, 0, 0},
        {"right edge", DST, {0, 0, 20, 10}, {30, 0, 50, 10}, {0, 0, 10, 10}, 30, 0},
        {"bottom edge", DST, {0, 0, 20, 10}, {0, 25, 20, 35}, {0, 0, 20, 5}, 0, 25},
        {"all edges", DST, {0, 0, 40, 30}, {-1, -2, 41, 33}, {1, 2, 39, 27}, 0, 0},
        {"back buffer right", SLOT_BACK, {0, 0, 40, 30}, {790, 0, 830, 30}, {0, 0, 10, 30}, 790, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeNumberedSlot(SRC, 40, 30);
        ASSERT_EQ(CreateSlot(DST, 40, 30), 1);
        FillSlot(DST, 0);
        FillSlot(SLOT_BACK, 0);
        BltEntry list[] = {{c.dst, SRC, c.src, c.dstRect, 0}, {BLT_LIST_END, 0, {}, {}, 0}};
        EXPECT_EQ(BltList(list), 1);
        Surface* d = GetSlotSurface(c.dst);
        int w = c.copied.right - c.copied.left, h = c.copied.bottom - c.copied.top;
        for (int y = 0; y < d->height && y < 40; ++y) {
            for (int x = 0; x < d->width; ++x) {
                bool inside = x >= c.x && x < c.x + w && y >= c.y && y < c.y + h;
                uint32_t want =
                    inside ? uint32_t((c.copied.top + y - c.y) * 40 + c.copied.left + x - c.x + 1)
                           : 0;
                ASSERT_EQ(ReadSurfacePixel(d, x, y), want) << x << "," << y;
            }
        }
    }
}

TEST_F(Slots, BltListRefusesWhatLeavesASurfaceAndSkipsEmptySlots) {
    MakeNumberedSlot(SRC, 40, 30);
    ASSERT_EQ(CreateSlot(DST, 40, 30), 1);
    const BltEntry entries[] = {
        {DST, SRC, {0, 0, 41, 10}, {0, 0, 30, 10}, 0},     // source wider than its slot
        {DST, SRC, {-1, 0, 10, 10}, {0, 0, 10, 10}, 0},    // source left of its slot
        {DST, SRC, {0, 0, 30, 10}, {20, 0, 30, 10}, 0},    // dstRect small: the copy runs off
        {DST, SRC, {0, 0, 40, 30}, {-50, 0, -10, 30}, 0},  // clipped to nothing
        {DST, SRC, {5, 5, 5, 9}, {0, 0, 0, 4}, 0},         // empty
        {DST, 30, {0, 0, 4, 4}, {0, 0, 4, 4}, 0},          // empty source slot
        {31, SRC, {0, 0, 4, 4}, {0, 0, 4, 4}, 0},          // empty destination slot
        {DST, SLOT_COUNT, {0, 0, 4, 4}, {0, 0, 4, 4}, 0},  // no such slot
        {DST, SRC, {0, 0, 4, 4}, {INT32_MIN, 0, 4, 4}, 0}, // a far position must not wrap
        {DST, SRC, {0, 0, 4, 4}, {0, 0, INT32_MAX, 4}, 0},
    };
    for (const BltEntry& e : entries) {
        FillSlot(DST, 0);
        BltEntry list[] = {e, {BLT_LIST_END, 0, {}, {}, 0}};
        BltList(list);
        for (uint32_t p : SlotPixels(DST)) {
            ASSERT_EQ(p, 0u) << e.srcRect.left << " " << e.dstRect.left;
        }
    }
    // A list that starts with the end draws nothing, even with entries behind it.
    BltEntry ended[] = {{BLT_LIST_END, 0, {}, {}, 0}, {DST, SRC, {0, 0, 4, 4}, {0, 0, 4, 4}, 0}};
    EXPECT_EQ(BltList(ended), 1);
    EXPECT_EQ(At(DST, 0, 0), 0u);
}

TEST_F(Slots, KeyedCopiesSkipTheSourceKey) {
    MakeNumberedSlot(SRC, 8, 2);
    SetSlotColorKey(SRC, 3); // pixel (2, 0)
    ASSERT_EQ(CreateSlot(DST, 8, 2), 1);
    FillSlot(DST, 0xFFFFFF);
    BltEntry list[] = {{DST, SRC, {0, 0, 8, 2}, {0, 0, 8, 2}, BLTFAST_SRCCOLORKEY},
                       {BLT_LIST_END, 0, {}, {}, 0}};
    BltList(list);
    EXPECT_EQ(At(DST, 1, 0), 2u);
    EXPECT_EQ(At(DST, 2, 0), 0xFFFFu); // kept
    EXPECT_EQ(At(DST, 3, 0), 4u);
    list[0].flags = 0; // a plain copy takes the key colour too
    BltList(list);
    EXPECT_EQ(At(DST, 2, 0), 3u);
}

TEST_F(Slots, CopiesWithinOneSlotBehaveLikeMemmove) {
    for (uint32_t flags : {0u, BLTFAST_SRCCOLORKEY}) {
        for (int dx : {-3, 3}) {
            MakeNumberedSlot(SRC, 16, 8);
            SetSlotColorKey(SRC, 0xFFFF); // never matches
            std::vector<uint32_t> before = SlotPixels(SRC);
            BltEntry list[] = {{SRC, SRC, {4, 1, 12, 7}, {4 + dx, 2, 12 + dx, 8}, flags},
                               {BLT_LIST_END, 0, {}, {}, 0}};
            BltList(list);
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 16; ++x) {
                    bool moved = x >= 4 + dx && x < 12 + dx && y >= 2 && y < 8;
                    uint32_t want =
                        moved ? before[size_t(y - 1) * 16 + x - dx] : before[size_t(y) * 16 + x];
                    ASSERT_EQ(At(SRC, x, y), want) << flags << " " << dx << " " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(Slots, FillsStayInsideTheirSlot) {
    ASSERT_EQ(CreateSlot(DST, 10, 10), 1);
    SlotRect inside{2, 2, 5, 4}, outside{8, 8, 11, 10}, empty{3, 3, 3, 6};
    FillSlotRect(DST, 0xFFFFFF, &inside);
    FillSlotRect(DST, 0xFFFFFF, &outside);
    FillSlotRect(DST, 0xFFFFFF, &empty);
    FillSlotRect(SLOT_BACK, 0xFFFFFF, &inside); // not for the back buffer
    int filled = 0;
    for (uint32_t p : SlotPixels(DST)) {
        filled += p == 0xFFFF;
    }
    EXPECT_EQ(filled, 6);
    EXPECT_EQ(At(DST, 4, 3), 0xFFFFu);
    EXPECT_EQ(ReadSurfacePixel(gDisplay.back, 2, 2), 0u);
    FillSlot(SLOT_BACK, 0x0000FF);
    EXPECT_EQ(ReadSurfacePixel(gDisplay.back, 799, 599), 0xF800u);
    Surface* dc = nullptr;
    EXPECT_EQ(GetSlotDC(SLOT_BACK, &dc), 1);
    EXPECT_EQ(dc, gDisplay.back);
    ReleaseSlotDC(SLOT_BACK, dc);
    EXPECT_EQ(GetSlotDC(30, &dc), 0);
    EXPECT_EQ(dc, nullptr);
}

TEST_F(Slots, UploadSetsTheKeyAndRecordsTheSource) {
    ASSERT_EQ(CreateSlot(DST, 6, 4), 1);
    auto magenta = gfxtest::MakePlanes(4, 3, [](int x, int) { return x ? 0x123456u : 0xFF00FFu; });
    ASSERT_EQ(UploadPlanarImage(DST, 4, 3, magenta.data(), 7, "CHIP.ARC", "bg.qip"), 1);
    EXPECT_EQ(GetSlotSurface(DST)->colorKey, 0xF81Fu);
    const SlotSource& s = gSlotSource[DST];
    EXPECT_EQ(s.kind, SLOT_SOURCE_IMAGE);
    EXPECT_EQ(s.image, 7u);
    EXPECT_EQ(s.width, 4u);
    EXPECT_EQ(s.height, 3u);
    EXPECT_STREQ(s.archive, "CHIP.ARC");
    EXPECT_STREQ(s.file, "bg.qip");
    EXPECT_EQ(At(DST, 4, 0), 0u); // beyond the image: untouched
    ASSERT_EQ(UploadPlanarImage(DST, 4, 3, magenta.data(), 2, nullptr, "plain.qip"), 1);
    EXPECT_STREQ(gSlotSource[DST].archive, "");
    auto black = gfxtest::MakePlanes(2, 2, [](int, int) { return 0u; });
    ASSERT_EQ(UploadPlanarImage(DST, 2, 2, black.data(), 1, nullptr, "b.qip"), 1);
    EXPECT_EQ(GetSlotSurface(DST)->colorKey, 0u);

    // Refused: larger than the slot, an empty slot, a name that does not fit.
    auto big = gfxtest::MakePlanes(7, 3, [](int, int) { return 0xFFFFFFu; });
    EXPECT_EQ(UploadPlanarImage(DST, 7, 3, big.data(), 3, nullptr, "big.qip"), 0);
    EXPECT_EQ(UploadPlanarImage(30, 2, 2, black.data(), 3, nullptr, "x.qip"), 0);
    std::string longName(SLOT_NAME_SIZE, 'a');
    std::string fits(SLOT_NAME_SIZE - 1, 'b');
    EXPECT_EQ(UploadPlanarImage(DST, 4, 3, magenta.data(), 4, nullptr, longName.c_str()), 0);
    EXPECT_EQ(UploadPlanarImage(DST, 4, 3, magenta.data(), 4, longName.c_str(), "x.qip"), 0);
    EXPECT_STREQ(gSlotSource[DST].file, "b.qip"); // nothing recorded by the refusals
    EXPECT_EQ(At(DST, 0, 0), 0u);
    EXPECT_EQ(UploadPlanarImage(DST, 4, 3, magenta.data(), 4, fits.c_str(), fits.c_str()), 1);
    EXPECT_EQ(gSlotSource[DST].file, fits);
}

TEST_F(Slots, PutPlanarImageKeysGreenAndClipsToTheSlot) {
    auto part = gfxtest::MakePlanes(4, 4, [](int x, int y) {
        return (x + y) % 2 ? 0x00FF00u : 0xFF0000u; // pure green on every other pixel
    });
    for (int keyed : {1, 0}) {
        ASSERT_EQ(CreateSlot(DST, 6, 5), 1);
        FillSlot(DST, 0xFF0000); // blue
        // Placed at (4, -2): only columns 0..1 and rows 2..3 of the part land.
        ASSERT_EQ(PutPlanarImage(part.data(), DST, 4, 4, 4, -2, 0x5, keyed), 1);
        EXPECT_EQ(gSlotSource[DST].kind, SLOT_SOURCE_COMPOSITE);
        EXPECT_EQ(gSlotSource[DST].partMask, 0x5u);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                uint32_t want = 0x001F; // blue
                if (x >= 4 && y < 2) {
                    int px = x - 4, py = y + 2;
                    bool green = (px + py) % 2;
                    want = green ? (keyed ? 0x001Fu : 0x07E0u) : 0xF800u;
                }
                ASSERT_EQ(At(DST, x, y), want) << keyed << " " << x << "," << y;
            }
        }
        // Wholly outside: nothing is drawn, and nothing is written out of bounds.
        EXPECT_EQ(PutPlanarImage(part.data(), DST, 4, 4, INT32_MAX, INT32_MIN, 0, keyed), 1);
        EXPECT_EQ(PutPlanarImage(part.data(), DST, 4, 4, -4, 0, 0, keyed), 1);
        EXPECT_EQ(At(DST, 0, 0), 0x001Fu);
    }
    EXPECT_EQ(PutPlanarImage(part.data(), 30, 4, 4, 0, 0, 1, 0), 0);
}

TEST_F(Slots, StretchBltListScalesAndTrimsWithinTheSource) {
    MakeNumberedSlot(SRC, 8, 4);
    ASSERT_EQ(CreateSlot(DST, 16, 8), 1);
    // 2x enlargement: every source pixel becomes a 2 x 2 block.
    BltEntry list[] = {{DST, SRC, {0, 0, 8, 4}, {0, 0, 16, 8}, 0}, {BLT_LIST_END, 0, {}, {}, 0}};
    StretchBltList(list);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(At(DST, x, y), uint32_t((y / 2) * 8 + x / 2 + 1));
        }
    }
    // Clipped on the left by 4 destination pixels: the source loses 4 pixels
    // too, whatever the scale (here 2 source pixels per destination pixel would
    // be 8), and the rest is stretched into what remains.
    FillSlot(DST, 0);
    list[0] = {DST, SRC, {0, 0, 8, 4}, {-4, 0, 12, 8}, 0};
    StretchBltList(list);
    EXPECT_EQ(At(DST, 0, 0), 5u);  // source (4, 0)
    EXPECT_EQ(At(DST, 11, 0), 8u); // source (7, 0)
    EXPECT_EQ(At(DST, 12, 0), 0u);
    // A trim larger than the source leaves nothing to read: nothing is drawn.
    FillSlot(DST, 0);
    list[0] = {DST, SRC, {0, 0, 2, 2}, {-10, 0, 6, 8}, 0};
    StretchBltList(list);
    list[0] = {DST, SRC, {0, 0, 8, 4}, {0, 0, 40, 8}, 0}; // source right 8 - 24 < left
    StretchBltList(list);
    list[0] = {DST, SRC, {0, 0, 9, 4}, {0, 0, 16, 8}, 0}; // source wider than its slot
    StretchBltList(list);
    for (uint32_t p : SlotPixels(DST)) {
        ASSERT_EQ(p, 0u);
    }
    // A strong reduction averages blocks: 8 x 4 -> 2 x 1 takes 2 x 2 blocks.
    ASSERT_EQ(CreateSlot(DST, 2, 1), 1);
    FillSlot(SRC, 0);
    SlotRect left{0, 0, 4, 4};
    FillSlotRect(SRC, 0x0000FF, &left); // red 31 on the left half
    list[0] = {DST, SRC, {0, 0, 8, 4}, {0, 0, 2, 1}, 0};
    StretchBltList(list);
    EXPECT_EQ(At(DST, 0, 0), 0xF800u);
    EXPECT_EQ(At(DST, 1, 0), 0u);
}

namespace {

// 1 when every pixel of r lies in one of the area's rectangles.
bool AreaCovers(const SlotWriteArea& area, const SlotRect& r) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) {
            bool in = false;
            for (int32_t i = 0; i < area.count && !in; ++i) {
                const SlotRect& a = area.rect[i];
                in = x >= a.left && x < a.right && y >= a.top && y < a.bottom;
            }
            if (!in) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

// The frame slot's written area and the back buffer's written rows follow
// each drawing call into the frame slot (the back buffer itself at its size):
// blits, stretches, fills, blends and scales note their clipped rectangle, a
// copy onto itself in place notes nothing, and a surface handed out counts
// as written whole. A present starts the rows afresh; the slot write counts
// move on for every write.
TEST_F(Slots, DrawingIntoTheFrameNotesWhatItWrote) {
    const Surface* back = PeekBackBuffer();
    ASSERT_EQ(CreateSlot(SLOT_FRAME, back->width, back->height), 1);
    ASSERT_EQ(CreateSlot(SRC, 64, 64), 1);
    FillSlot(SRC, 0x00FF00);
    SlotWriteArea area;
    auto start = [&] {
        TakeFrameWrites(&area);
        NoteBackBufferPresented();
    };
    auto rows = [] {
        int32_t top = 0, bottom = 0;
        GetBackRowsWritten(&top, &bottom);
        return std::make_pair(top, bottom);
    };
    struct Case {
        const char* what;
        std::function<void()> draw;
        SlotRect written; // clipped to the frame; empty: nothing noted
    };
    const Case cases[] = {
        {"a blit",
         [] {
             BltEntry e[] = {{SLOT_FRAME, SRC, {0, 0, 10, 20}, {100, 200, 0, 0}, 0},
                             {BLT_LIST_END, 0, {}, {}, 0}};
             BltList(e);
         },
         {100, 200, 110, 220}},
        {"a blit cut at the frame's edge",
         [] {
             BltEntry e[] = {{SLOT_FRAME, SRC, {0, 0, 30, 30}, {-10, 590, 20, 620}, 0},
                             {BLT_LIST_END, 0, {}, {}, 0}};
             BltList(e);
         },
         {0, 590, 20, 600}},
        {"the frame copied onto itself in place",
         [] {
             SlotRect all{0, 0, 800, 600};
             BltEntry e[] = {{SLOT_BACK, SLOT_FRAME, all, all, 0}, {BLT_LIST_END, 0, {}, {}, 0}};
             BltList(e);
         },
         {0, 0, 0, 0}},
        {"a stretch",
         [] {
             BltEntry e[] = {{SLOT_FRAME, SRC, {0, 0, 8, 8}, {5, 6, 37, 38}, 0},
                             {BLT_LIST_END, 0, {}, {}, 0}};
             StretchBltList(e);
         },
         {5, 6, 37, 38}},
        {"a rectangle filled",
         [] {
             SlotRect r{300, 10, 310, 12};
             FillSlotRect(SLOT_FRAME, 0xFF, &r);
         },
         {300, 10, 310, 12}},
        {"a blend",
         [] {
             BlendSurface({16, 8}, {40, 50}, {0, 0}, SLOT_FRAME, SLOT_FRAME, SRC, {40, 50}, 128,
                          nullptr, 0);
         },
         {40, 50, 56, 58}},
        {"the surface handed out", [] { GetSlotSurface(SLOT_FRAME); }, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        uint32_t count = GetSlotWriteCount(SLOT_FRAME);
        c.draw();
        TakeFrameWrites(&area);
        bool none = c.written.right <= c.written.left;
        if (none) {
            EXPECT_EQ(area.count, 0);
            EXPECT_EQ(rows().first, rows().second);
            continue;
        }
        EXPECT_GT(GetSlotWriteCount(SLOT_FRAME), count);
        EXPECT_TRUE(AreaCovers(area, c.written));
        ASSERT_EQ(area.count, 1);
        EXPECT_EQ(memcmp(&area.rect[0], &c.written, sizeof c.written), 0);
        EXPECT_EQ(rows(), std::make_pair(c.written.top, c.written.bottom));
        EXPECT_EQ(IsBackBufferPresented(), 0);
    }
    // Another slot's drawing is not the frame's.
    start();
    BltEntry e[] = {{DST, SRC, {0, 0, 4, 4}, {0, 0, 0, 0}, 0}, {BLT_LIST_END, 0, {}, {}, 0}};
    ASSERT_EQ(CreateSlot(DST, 8, 8), 1);
    start();
    uint32_t dstCount = GetSlotWriteCount(DST);
    BltList(e);
    TakeFrameWrites(&area);
    EXPECT_EQ(area.count, 0);
    EXPECT_EQ(IsBackBufferPresented(), 1);
    EXPECT_GT(GetSlotWriteCount(DST), dstCount);
}

// More rectangles than the area holds are merged, never dropped: the area
// still covers every one, and a rectangle inside another adds nothing.
TEST_F(Slots, TheFramesWrittenAreaCoversEveryRectangleWhenFull) {
    const Surface* back = PeekBackBuffer();
    ASSERT_EQ(CreateSlot(SLOT_FRAME, back->width, back->height), 1);
    SlotWriteArea area;
    TakeFrameWrites(&area);
    std::vector<SlotRect> drawn;
    for (int32_t i = 0; i < 3 * SLOT_WRITE_RECTS; ++i) {
        SlotRect r{(i * 97) % 760, (i * 53) % 560, (i * 97) % 760 + 7 + i, (i * 53) % 560 + 5};
        FillSlotRect(SLOT_FRAME, 0xFF, &r);
        drawn.push_back(r);
        SlotRect inner{r.left + 1, r.top + 1, r.left + 3, r.top + 3};
        FillSlotRect(SLOT_FRAME, 0xFF, &inner);
    }
    TakeFrameWrites(&area);
    EXPECT_LE(area.count, SLOT_WRITE_RECTS);
    for (const SlotRect& r : drawn) {
        EXPECT_TRUE(AreaCovers(area, r)) << r.left << "," << r.top;
    }
    TakeFrameWrites(&area);
    EXPECT_EQ(area.count, 0);
}
