// The game cursor: its glides, who shows the system pointer, and its cell
// drawn into the picture. The drawn pictures are dumped as the player would
// see them and compared with the kit's own masked blend of the sheet's cell
// (kit/blend_ref.h), which shares no code with the engine's blend.
#include <gtest/gtest.h>

#include <string>

#include "base/cfg.h"
#include "gfx/display_fixture.h"
#include "input/cursor.h"
#include "input/input.h"
#include "kit/blend_ref.h"
#include "kit/png.h"
#include "platform/plat_clock.h"
#include "platform/plat_display.h"
#include "platform/plat_input.h"
#include "input/input_blocks.h"
#include "test_util.h"

namespace {

// ---- Glides ----

struct GlideCase {
    int32_t fromX, fromY, toX, toY;
    uint32_t durationMs, elapsed;
    int32_t wantX, wantY;
    int32_t wantActive;
};

TEST(CursorGlide, PositionsFollowTheElapsedShareTruncatedPerAxis) {
    testutil::UseHeadlessPlatform();
    const GlideCase cases[] = {
        {0, 0, 440, 308, 250, 50, 88, 61, 1},     // 61.6 is cut to 61
        {0, 0, -440, -308, 250, 50, -88, -61, 1}, // towards zero, not down
        {100, 50, 388, 180, 350, 0, 100, 50, 1},
        {100, 50, 388, 180, 350, 349, 387, 179, 1},
        {100, 50, 388, 180, 350, 350, 388, 180, 0}, // the end: the glide stops there
        {100, 50, 388, 180, 350, 5000, 388, 180, 0},
        {10, 20, 30, 40, 0, 0, 30, 40, 0}, // no length: at the end at once
    };
    for (const GlideCase& c : cases) {
        ResetCursor();
        SetGameCursorPos(c.fromX, c.fromY);
        StartCursorMove(c.toX, c.toY, c.durationMs);
        EXPECT_EQ(IsCursorGliding(), 1);
        UpdateCursorMove(gCursor.startMs + c.elapsed, WND_MAIN);
        EXPECT_EQ(gCursor.x, c.wantX) << c.toX << " after " << c.elapsed;
        EXPECT_EQ(gCursor.y, c.wantY) << c.toY << " after " << c.elapsed;
        EXPECT_EQ(IsCursorGliding(), c.wantActive) << c.elapsed;
        // The system pointer goes along in every step.
        int32_t px = 0, py = 0;
        PlatGetPointerPos(&px, &py);
        EXPECT_EQ(px, c.wantX);
        EXPECT_EQ(py, c.wantY);
    }
}

TEST(CursorGlide, AStartBeyondTheClocksWrapStillEnds) {
    testutil::UseHeadlessPlatform();
    ResetCursor();
    StartCursorMove(440, 308, 250);
    gCursor.startMs = 0xFFFFFF00u;     // 256 ms before the wrap
    UpdateCursorMove(0x40u, WND_MAIN); // 320 ms later, past the wrap
    EXPECT_EQ(IsCursorGliding(), 0);
    EXPECT_EQ(gCursor.x, 440);
    EXPECT_EQ(gCursor.y, 308);
}

TEST(CursorGlide, GoingBackReturnsToWhereTheLastGlideStarted) {
    testutil::UseHeadlessPlatform();
    ResetCursor();
    SetGameCursorPos(120, 90);
    StartCursorMove(440, 308, 250);
    UpdateCursorMove(gCursor.startMs + 100, WND_MAIN); // a key stopped it half way
    CancelCursorMove();
    EXPECT_EQ(IsCursorGliding(), 0);
    int32_t stoppedX = gCursor.x, stoppedY = gCursor.y;
    StartCursorMoveBack(250);
    EXPECT_EQ(gCursor.fromX, stoppedX);
    EXPECT_EQ(gCursor.fromY, stoppedY);
    UpdateCursorMove(gCursor.startMs + 250, WND_MAIN);
    EXPECT_EQ(gCursor.x, 120);
    EXPECT_EQ(gCursor.y, 90);
}

// ---- The system pointer ----

TEST(SysCursor, HidingDoesNothingWithSystemDraw) {
    testutil::UseHeadlessPlatform();
    SetSystemDraw(1);
    PlatShowPointer(1);
    ShowSysCursor(0);
    EXPECT_EQ(PlatIsPointerShown(), 1);
    SetSystemDraw(0);
    ShowSysCursor(0);
    EXPECT_EQ(PlatIsPointerShown(), 0);
    ShowSysCursor(0);
    EXPECT_EQ(PlatIsPointerShown(), 0);
    ShowSysCursor(1);
    EXPECT_EQ(PlatIsPointerShown(), 1);
}

// ---- The drawn cell ----

constexpr int kFrames = 2, kKinds = 2; // the test sheet: 2 x 2 cells
constexpr int32_t kHotX = 3, kHotY = 5;
const int32_t kHotspot[2] = {kHotX, kHotY};

int32_t KindOne() {
    return 1;
}
int32_t FrameOne() {
    return 1;
}
const int32_t* TestHotspot() {
    return kHotspot;
}
int32_t gMoviePlays, gBrandRuns;
int32_t MoviePlays() {
    return gMoviePlays;
}
int32_t BrandRuns() {
    return gBrandRuns;
}

// A colour for every pixel of the sheet, of the frame picture, and a mask
// byte for every sheet pixel (all values, 0 and 255 included).
uint32_t SheetRgb(int x, int y) {
    return uint32_t(x * 4 + 1) << 16 | uint32_t(y * 4 + 2) << 8 | uint32_t((x * y) & 0xFF);
}
uint32_t FrameRgb(int x, int y) {
    return uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
}
uint8_t MaskByte(int x, int y) {
    return uint8_t((x * 8 + y * 3) & 0xFF);
}

kit::RgbImage PictureOf(uint32_t (*colour)(int, int), int w, int h) {
    kit::RgbImage out;
    out.width = w;
    out.height = h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t c = colour(x, y);
            out.rgb.push_back(uint8_t(c >> 16));
            out.rgb.push_back(uint8_t(c >> 8));
            out.rgb.push_back(uint8_t(c));
        }
    }
    return out;
}

// Cell (frame, kind) of the sheet and of its mask, as the kit's pictures.
void CellOf(int frame, int kind, kit::QipImageSource* cell, kit::QipImageSource* mask) {
    int n = CURSOR_CELL * CURSOR_CELL;
    cell->width = cell->height = mask->width = mask->height = CURSOR_CELL;
    cell->pixels.assign(size_t(3) * n, 0);
    mask->pixels.assign(n, 0);
    for (int y = 0; y < CURSOR_CELL; ++y) {
        for (int x = 0; x < CURSOR_CELL; ++x) {
            int sx = frame * CURSOR_CELL + x, sy = kind * CURSOR_CELL + y;
            uint32_t c = SheetRgb(sx, sy);
            int i = y * CURSOR_CELL + x;
            cell->pixels[i] = uint8_t(c);
            cell->pixels[n + i] = uint8_t(c >> 8);
            cell->pixels[2 * n + i] = uint8_t(c >> 16);
            mask->pixels[i] = MaskByte(sx, sy);
        }
    }
}

struct DrawCase {
    const char* what;
    int fullScreen;
    int32_t x, y;         // where the cursor is
    int32_t wantX, wantY; // where it is after drawing (clamped in full screen)
    int32_t wantOwned;
};

class CursorDrawTest : public testing::Test {
  protected:
    void SetUp() override {
        gfxtest::OpenDisplay(32);
        gMoviePlays = gBrandRuns = 0;
        SetSystemDraw(0);
        SetInputMode(INPUT_MODE_MOUSE);
        SetCursorHooks({.kind = KindOne,
                        .frame = FrameOne,
                        .hotspot = TestHotspot,
                        .isMoviePlaying = MoviePlays,
                        .isBrandRunning = BrandRuns});
    }
    void TearDown() override {
        SetCursorHooks({});
        FreeCursorMask();
        gfxtest::CloseDisplay();
    }
    // The display in the mode, the sheet, its mask and the frame picture.
    void Prepare(int fullScreen) {
        if (fullScreen) {
            ASSERT_EQ(InitFullscreenDisplay(WND_MAIN, 800, 600, 32, 1, 0), 1);
        }
        const int sw = kFrames * CURSOR_CELL, sh = kKinds * CURSOR_CELL;
        ASSERT_EQ(CreateSlot(SLOT_CURSOR, sw, sh), 1);
        auto sheet = gfxtest::MakePlanes(sw, sh, SheetRgb);
        ASSERT_EQ(UploadPlanarImage(SLOT_CURSOR, sw, sh, sheet.data(), 1, nullptr, ""), 1);
        mask_.resize(size_t(sw) * sh);
        for (int y = 0; y < sh; ++y) {
            for (int x = 0; x < sw; ++x) {
                mask_[size_t(y) * sw + x] = MaskByte(x, y);
            }
        }
        gCursorMask.plane = {mask_.data(), sw, sh};
        ASSERT_EQ(CreateSlot(SLOT_FRAME, 800, 600), 1);
        auto frame = gfxtest::MakePlanes(800, 600, FrameRgb);
        ASSERT_EQ(UploadPlanarImage(SLOT_FRAME, 800, 600, frame.data(), 1, nullptr, ""), 1);
        // The frame update's last step: the frame goes to the back buffer.
        SlotRect all{0, 0, 800, 600};
        BltEntry list[2] = {{SLOT_BACK, SLOT_FRAME, all, all, 0}, {BLT_LIST_END, 0, {}, {}, 0}};
        BltList(list);
    }
    // What the player sees after DrawGameCursor and the present.
    kit::RgbImage DrawAndDump() {
        DrawGameCursor(WND_MAIN);
        EXPECT_EQ(PresentFrame(WND_MAIN), 1);
        std::string path = dir_ / "shown.png";
        EXPECT_EQ(PlatDumpDisplay(path.c_str()), 1);
        kit::PngImage png;
        std::string error;
        EXPECT_EQ(kit::ReadPng(path, &png, &error), 1) << error;
        return kit::RgbFromPng(png);
    }
    kit::RgbImage Expected(int32_t x, int32_t y) {
        kit::RgbImage want = PictureOf(FrameRgb, 800, 600);
        kit::QipImageSource cell, mask;
        CellOf(1, 1, &cell, &mask);
        kit::BlendMaskedRef(&want, cell, mask, x - kHotX, y - kHotY);
        return want;
    }
    testutil::TempDir dir_;
    std::vector<uint8_t> mask_;
};

TEST_F(CursorDrawTest, TheShownCellIsTheSheetsCellBlendedThroughItsMask) {
    const DrawCase cases[] = {
        {"windowed, inside", 0, 200, 150, 200, 150, 1},
        {"windowed, at the right and bottom edges: cut off", 0, 790, 590, 790, 590, 1},
        {"windowed, the hot spot at the corner", 0, 0, 0, 0, 0, 1},
        {"full screen, outside: clamped", 1, -20, 900, 0, 599, 1},
        {"full screen, far right", 1, 5000, 10, 799, 10, 1},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(c.fullScreen);
        ResetCursor();
        SetCursorOwned(1);
        SetGameCursorPos(c.x, c.y);
        kit::RgbImage shown = DrawAndDump();
        EXPECT_EQ(gCursor.x, c.wantX);
        EXPECT_EQ(gCursor.y, c.wantY);
        EXPECT_EQ(gCursor.owned, c.wantOwned);
        EXPECT_EQ(kit::DiffRgb(shown, Expected(c.wantX, c.wantY)), "");
    }
}

TEST_F(CursorDrawTest, LeavingTheWindowHandsTheCursorToTheSystem) {
    Prepare(0);
    ResetCursor();
    SetCursorOwned(1);
    PlatShowPointer(0);
    SetGameCursorPos(850, 100);
    kit::RgbImage shown = DrawAndDump();
    EXPECT_EQ(gCursor.owned, 0);
    EXPECT_EQ(PlatIsPointerShown(), 1);
    int32_t px = 0, py = 0;
    PlatGetPointerPos(&px, &py);
    EXPECT_EQ(px, 850); // the system pointer shows at the same spot
    EXPECT_EQ(py, 100);
    EXPECT_EQ(kit::DiffRgb(shown, PictureOf(FrameRgb, 800, 600)), "");
}

TEST_F(CursorDrawTest, NothingIsDrawnWhileAMovieOrTheBrandPlaysOrWithSystemDraw) {
    const char* what[] = {"movie", "brand", "SystemDraw", "keys drive the interface"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(what[i]);
        Prepare(0);
        gMoviePlays = i == 0;
        gBrandRuns = i == 1;
        SetSystemDraw(i == 2);
        SetInputMode(i == 3 ? INPUT_MODE_KEYS : INPUT_MODE_MOUSE);
        ResetCursor();
        SetCursorOwned(1);
        SetGameCursorPos(300, 200);
        EXPECT_EQ(kit::DiffRgb(DrawAndDump(), PictureOf(FrameRgb, 800, 600)), "");
        EXPECT_EQ(gCursor.owned, 1);
    }
    SetSystemDraw(0);
    SetInputMode(INPUT_MODE_MOUSE);
}

} // namespace
