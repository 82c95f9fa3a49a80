// The demo's effects chapter (demo/scripts/FX.tsa) played whole: the sparkle
// over the room of doors against the kit's own blend of its frames, the rain
// and the snow over it, the doors alone once the weather stops, and each
// door picked (by the pointer, by the keys) leading the story on along it.
#include <gtest/gtest.h>

#include "demo_run.h"
#include "kit/demo_art.h"
#include "kit/fx_images.h"

namespace {

using namespace demorun;

using DemoFxTest = DemoRun;

uint32_t PixelAt(const kit::RgbImage& img, uint32_t x, uint32_t y) {
    size_t k = (size_t(y) * img.width + x) * 3;
    return uint32_t(img.rgb[k]) << 16 | uint32_t(img.rgb[k + 1]) << 8 | img.rgb[k + 2];
}

// The game cursor stands where the pointer was left: (kFreeX, kFreeY) after
// the messages' clicks, or on a choice row when the keys answered them.
bool UnderCursor(uint32_t x, uint32_t y) {
    const int32_t spots[][2] = {
        {kFreeX, kFreeY}, {kRowCentreX, RowCentreY(0)}, {kRowCentreX, RowCentreY(1)}};
    for (const auto& s : spots) {
        if (int32_t(x) >= s[0] && int32_t(x) < s[0] + 40 && int32_t(y) >= s[1] &&
            int32_t(y) < s[1] + 40) {
            return true;
        }
    }
    return false;
}

// The sparkle's frame f over the room at (i, j) of its 80 x 80 square.
uint32_t SparkleOverDoors(uint32_t f, uint32_t i, uint32_t j, uint32_t x, uint32_t y) {
    uint32_t a = kit::DoorsPixel(x, y);
    uint32_t b = kit::SparklePixel(f, i, j);
    uint32_t w = kit::MaskAlphaRef(kit::SparkleMask(f, i, j));
    uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        out |= uint32_t(kit::BlendChannelRef((a >> sh) & 0xFF, (b >> sh) & 0xFF, w)) << sh;
    }
    return out;
}

constexpr uint32_t kSparkleX = 360;
constexpr uint32_t kSparkleY = 20;

bool InSparkle(uint32_t x, uint32_t y) {
    return x >= kSparkleX && x < kSparkleX + kit::kSparkleSize && y >= kSparkleY &&
           y < kSparkleY + kit::kSparkleSize;
}

// Pixels (away from the cursor and the sparkle) that are not the room's.
int CountOffRoom(const kit::RgbImage& img, bool additive, int* notBrighter) {
    int n = 0;
    *notBrighter = 0;
    for (uint32_t y = 0; y < 600; y++) {
        for (uint32_t x = 0; x < 800; x++) {
            if (UnderCursor(x, y) || InSparkle(x, y)) {
                continue;
            }
            uint32_t want = kit::DoorsPixel(x, y), got = PixelAt(img, x, y);
            if (got == want) {
                continue;
            }
            n++;
            for (int sh = 0; sh < 24 && additive; sh += 8) {
                if (((got >> sh) & 0xFF) < ((want >> sh) & 0xFF)) {
                    ++*notBrighter;
                    break;
                }
            }
        }
    }
    return n;
}

TEST_F(DemoFxTest, SparkleRainSnowAndTheDoorPickedLeadOn) {
    const uint32_t sparkleAt = kFxFrom + 450, rainAt = kFxRainFrom + 600;
    const uint32_t snowAt = kFxSnowFrom + 600, doorsAt = kFxDoorsFrom + 600;
    const uint32_t lineAt = kStory[kRegionStep + 1].at - 200;
    for (int door = 1; door <= 2; door++) {
        SCOPED_TRACE("door " + std::to_string(door));
        Input input;
        input.Story(door, door == 2); // door 2 by the keys
        input.Dump(sparkleAt, "sparkle");
        input.Dump(rainAt, "rain");
        input.Dump(snowAt, "snow");
        input.Dump(doorsAt, "doors");
        input.Dump(lineAt, "line");
        ASSERT_EQ(Run(door, input), 0) << err_;
        EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
        // The door picked, and the story went on to its title.
        EXPECT_EQ(SysVar(door, 1020), door);
        EXPECT_EQ(SysVar(door, 1006), 1) << "the title was not reached\n" << err_;

        // The sparkle alone: the room, and in its square one of its frames.
        kit::RgbImage sparkle = Dump(door, "sparkle");
        int frameShown = -1;
        for (uint32_t f = 0; f < kit::kSparkleFrames && frameShown < 0; f++) {
            bool same = true;
            for (uint32_t j = 0; j < kit::kSparkleSize && same; j++) {
                for (uint32_t i = 0; i < kit::kSparkleSize && same; i++) {
                    uint32_t x = kSparkleX + i, y = kSparkleY + j;
                    same = UnderCursor(x, y) ||
                           PixelAt(sparkle, x, y) == SparkleOverDoors(f, i, j, x, y);
                }
            }
            if (same) {
                frameShown = int(f);
            }
        }
        EXPECT_GE(frameShown, 0) << "the sparkle shows none of its frames";
        int dummy = 0;
        EXPECT_EQ(CountOffRoom(sparkle, false, &dummy), 0) << "more than the room and the sparkle";

        // Rain, then snow (added to the picture: never darker) over the room.
        int notBrighter = 0;
        EXPECT_GT(CountOffRoom(Dump(door, "rain"), false, &dummy), 500) << "no rain";
        EXPECT_GT(CountOffRoom(Dump(door, "snow"), true, &notBrighter), 500) << "no snow";
        EXPECT_EQ(notBrighter, 0) << "snow darkened the room";
        // The weather and the sparkle gone: the doors wait alone.
        kit::RgbImage doors = Dump(door, "doors");
        EXPECT_EQ(CountOffRoom(doors, false, &dummy), 0);
        for (uint32_t y = kSparkleY; y < kSparkleY + kit::kSparkleSize; y++) {
            for (uint32_t x = kSparkleX; x < kSparkleX + kit::kSparkleSize; x++) {
                if (!UnderCursor(x, y)) {
                    ASSERT_EQ(PixelAt(doors, x, y), kit::DoorsPixel(x, y)) << x << "," << y;
                }
            }
        }
    }
    // Each door's own line follows its pick.
    EXPECT_TRUE(Crop(Dump(1, "line"), kTextLine0) != Crop(Dump(2, "line"), kTextLine0))
        << "both doors lead to the same line";
}

// The first Left or Right at the doors rings the door on that side when the
// pointer rests in the room (a region of its own, in no cell of the keyboard
// grid), and Enter opens it. With nothing hovered (the keys drove the game
// since the choice) there is no selection to move from: the first arrow key
// selects the grid's first door, the left one.
TEST_F(DemoFxTest, TheFirstLeftOrRightRingsTheDoorOnThatSide) {
    const struct {
        bool keys;
        const char* key;
        int door;
    } cases[] = {{false, "right", 2}, {false, "left", 1}, {true, "right", 1}, {true, "left", 1}};
    const uint32_t pick = kStory[kRegionStep].at;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys ? "keys, " : "pointer in the room, ") + c.key);
        Input in;
        in.Story(1, c.keys, 0, 0, kRegionStep);
        in.Key(pick - 300, c.key);
        in.Key(pick, "return");
        in.Story(1, c.keys, kRegionStep + 1);
        ASSERT_EQ(Run(++n, in), 0) << err_;
        EXPECT_EQ(SysVar(n, 1020), c.door);
        EXPECT_EQ(SysVar(n, 1006), 1) << "the title was not reached\n" << err_;
    }
}

// Once a door is picked its question leaves the floor: with the message
// window hidden over the door's line the room shows with its floor bare.
TEST_F(DemoFxTest, TheDoorsPromptGoesWithTheQuestion) {
    const uint32_t lineAt = kStory[kRegionStep + 1].at;
    Input in;
    in.Story(2, false, 0, 0, kRegionStep + 1);
    // The window's last button (隠す) hides it; the pointer then rests high
    // on the wall.
    const int32_t hideX =
        kWndX + int32_t(kit::kDemoMsgBtnX0 + 6 * kit::kDemoMsgBtnStep + kit::kDemoMsgBtnW / 2);
    const int32_t hideY = kWndY + int32_t(kit::kDemoMsgBtnY + kit::kDemoMsgBtnH / 2);
    in.Click(lineAt, hideX, hideY);
    const uint32_t restX = 40, restY = 20;
    in.Line(lineAt + 300, "move " + std::to_string(restX) + " " + std::to_string(restY));
    in.Dump(lineAt + 600, "hidden");
    ASSERT_EQ(Run(1, in, lineAt + 700), 0) << err_;
    kit::RgbImage img = Dump(1, "hidden");
    ASSERT_EQ(img.width, 800);
    int prompt = 0, differ = 0;
    for (uint32_t y = 0; y < 600; y++) {
        for (uint32_t x = 0; x < 800; x++) {
            prompt += kit::DoorsPixel(x, y) != kit::DoorsBarePixel(x, y);
            bool cursor = x >= restX && x < restX + 32 && y >= restY && y < restY + 32;
            differ += !cursor && PixelAt(img, x, y) != kit::DoorsBarePixel(x, y);
        }
    }
    ASSERT_GT(prompt, 1000) << "the prompt is not on DOORS";
    EXPECT_EQ(differ, 0) << "pixels that are not the bare room, the prompt's among them";
}

} // namespace
