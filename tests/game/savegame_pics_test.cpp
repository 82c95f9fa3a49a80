// Game saves of the script's screen pictures and effects: a game saved with
// a small screen in the middle of a scroll, a sprite overlay, a gliding
// overlay picture, a wave and a flash loads back to the same pictures, masks
// and records, and saves again to the same blocks; records the engine never
// leaves (windows outside their picture, phases outside their tables, places
// past every coordinate) and pictures that changed since are refused.
#include "game/game_fixture.h"
#include "test_util.h"

#include <cstring>
#include <string>
#include <vector>

#include "game/frame.h"
#include "game/game.h"
#include "game/savegame.h"
#include "kit/arc.h"
#include "kit/kit.h"
#include "kit/pics_images.h"
#include "kit/resident_images.h"
#include "kit/scene_images.h"
#include "kit/script_asm.h"
#include "platform/plat_clock.h"
#include "scene/layers.h"
#include "scene/overlay.h"
#include "scene/screenfx.h"
#include "script/script.h"
#include "base/cfg.h"
#include "scene/scene_blocks.h"

namespace {

// Blocks of the state section (with the effect record).
constexpr size_t kSmall = 352173;
// Offsets count from the start of the save file, whose whole length is SAVE_STATE_SIZE; the sizes
// give how many bytes of each block two saves of the same state must share.
constexpr size_t kSmallSize = 156;
constexpr size_t kOverlay = 483033;
constexpr size_t kOverlaySize = 68;
constexpr size_t kShake = 483129;
constexpr size_t kFlash = 483153;
constexpr size_t kSpriteOverlays = 483221;

// The archive holds the scene's entries followed by the entries of the screen pictures, so one
// CHIP.ARC serves the background, the sprite and all the overlays.
std::vector<kit::ChipEntry> Entries() {
    std::vector<kit::ChipEntry> out = kit::SceneChipEntries();
    for (kit::ChipEntry& e : kit::PicsChipEntries()) {
        out.push_back(std::move(e));
    }
    return out;
}

// Writes v little-endian over four bytes at at, e.g. 0x01020304 becomes 04 03 02 01; at + 4 must
// lie inside b.
void PutU32(kit::Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = uint8_t(v >> (8 * i));
    }
}

struct SavePicsTest : ::testing::Test {
    testutil::TempDir tmp;
    void SetUp() override {
        ASSERT_EQ(gametest::OpenInstall(tmp, Entries()), 1);
        std::string error;
        // The script sets up every picture and effect, then starts a 2000 ms scroll; the lines
        // after it replace or turn all of them off once the scroll no longer holds it.
        ASSERT_EQ(kit::WriteScriptArc(tmp / "RIO.ARC", {{"START", R"(
            OP_BG 40, 0, 0, 0, "BG01"
            OP_SPRITE 0, 60, 200, 3, 0, "CHARA1"
            OP_SPRITE_OVERLAY 0, 10, 20, "BADGE"
            OP_SMALL_SCREEN 50, 60, 0, 0, "SMALL1"
            OP_SMALL_SCREEN_WINDOW 100, 50, 200, 150
            OP_OVERLAY_PIC 0, 300, 200, "CUTIN1"
            OP_OVERLAY_PIC_MOVE 500, 300, 5000
            OP_FLASH 16, 128, 0, 0x00336699
            OP_SHAKE 2, -1, 20
            OP_SMALL_SCREEN_SCROLL 150, 100, 2000
            OP_SMALL_SCREEN 0, 0, 0, 0, "SMALL2"
            OP_OVERLAY_PIC_FREE
            OP_SHAKE_OFF
            OP_FLASH_OFF
            OP_SPRITE_OVERLAY_SHOW 0, 0
        idle:
            OP_NEXT_FRAME
            OP_JUMP idle
        )"}},
                                      &error),
                  1)
            << error;
        ASSERT_EQ(InitGame({}, "START"), 1);
    }
    void TearDown() override {
        ReleaseGame();
        gametest::CloseInstall();
    }
    // Frames of the game loop's script and frame update.
    static void RunFrames(int frames) {
        // Each frame reads the real clock and sleeps 15 ms, so 40 frames take at least 600 ms,
        // which leaves the 2000 ms scroll still running.
        for (int f = 0; f < frames; ++f) {
            uint32_t now = PlatGetTime();
            RunScript({}, INPUT_MODE_MOUSE, now);
            UpdateFrame(15, INPUT_MODE_MOUSE, now);
            PlatSleep(15);
        }
    }
    kit::Bytes Saved(int32_t slot) {
        kit::Bytes b;
        char name[16];
        // Slot 3 gives "savedata/save03"; the 16-byte buffer holds any two-digit slot.
        snprintf(name, sizeof name, "save%02d", slot);
        EXPECT_EQ(kit::ReadFileBytes(tmp / (std::string("savedata/") + name), &b), 1);
        return b;
    }
    // Saves the game in the middle of the scroll into slot 3.
    kit::Bytes SaveMidScroll() {
        // The shake and the scroll must both still be running, so that the save holds an effect
        // and a scroll part-way through.
        RunFrames(40);
        EXPECT_EQ(gSmallScreen.scrolling, 1u);
        EXPECT_EQ(gShake.type, SHAKE_WAVE_ROWS);
        EXPECT_EQ(SaveGame(3, 0), 1);
        return Saved(3);
    }
};

std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) {
    // A null mask becomes an empty vector, so a freed mask only compares equal to another missing
    // mask.
    return p == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(p, p + n);
}

TEST_F(SavePicsTest, LoadGivesBackThePicturesAndTheSameBlocks) {
    kit::Bytes first = SaveMidScroll();
    ASSERT_EQ(first.size(), size_t{SAVE_STATE_SIZE});
    // These are captured before the script replaces the pictures, to compare against after the
    // load.
    std::vector<uint32_t> small = gfxtest::SlotPixels(SLOT_FRAME_OVERLAY);
    std::vector<uint32_t> cutin = gfxtest::SlotPixels(SLOT_CUTIN);
    std::vector<uint32_t> badge = gfxtest::SlotPixels(SLOT_CHAR_OVERLAY);
    std::vector<uint8_t> smallMask = Bytes(gSmallScreen.mask, kit::kSmall1W * kit::kSmall1H);
    std::vector<uint8_t> cutinMask = Bytes(gOverlayPic.mask, kit::kCutinW * kit::kCutinH);
    std::vector<uint8_t> badgeMask = Bytes(gSpriteOverlays[0].mask, 40 * 40);
    ASSERT_EQ(smallMask, kit::Small1Mask().pixels);
    ASSERT_EQ(cutinMask, kit::CutinMask().pixels);
    SmallScreenState ss = gSmallScreen;
    OverlayPic pic = gOverlayPic;
    ShakeState shake = gShake;
    FlashState flash = gFlash;

    // The script replaces and frees them all.
    gSmallScreen.scrolling = 0;
    RunFrames(3);
    ASSERT_STREQ(gSmallScreen.name, "SMALL2");
    ASSERT_EQ(gOverlayPic.shown, 0u);
    ASSERT_EQ(gShake.type, 0);
    ASSERT_EQ(gFlash.on, 0u);
    // The badge slot is painted over so that its comparison after the load can only pass if the
    // load drew the badge again.
    FillSlot(SLOT_CHAR_OVERLAY, 0x00FF00);

    ASSERT_EQ(LoadGame(3, 0), 1);
    EXPECT_EQ(gfxtest::SlotPixels(SLOT_FRAME_OVERLAY), small);
    EXPECT_EQ(gfxtest::SlotPixels(SLOT_CUTIN), cutin);
    EXPECT_EQ(gfxtest::SlotPixels(SLOT_CHAR_OVERLAY), badge);
    EXPECT_EQ(Bytes(gSmallScreen.mask, smallMask.size()), smallMask);
    EXPECT_EQ(gSmallScreen.maskWidth, int32_t(kit::kSmall1W));
    EXPECT_EQ(Bytes(gOverlayPic.mask, cutinMask.size()), cutinMask);
    EXPECT_EQ(Bytes(gSpriteOverlays[0].mask, badgeMask.size()), badgeMask);
    EXPECT_STREQ(gSmallScreen.name, ss.name);
    EXPECT_EQ(gSmallScreen.src.left, ss.src.left);
    EXPECT_EQ(gSmallScreen.scrollStart, ss.scrollStart);
    EXPECT_EQ(gOverlayPic.x, pic.x);
    // The glide of 5000 ms had not finished when the game was saved, so the load resumes it.
    EXPECT_EQ(gOverlayPic.moving, 1u);
    EXPECT_EQ(gShake.phase, shake.phase);
    EXPECT_EQ(gShake.amp, shake.amp);
    EXPECT_EQ(gFlash.alpha, flash.alpha);
    EXPECT_EQ(gFlash.rising, flash.rising);

    // Saved again at once: the same blocks.
    ASSERT_EQ(SaveGame(4, 0), 1);
    kit::Bytes second = Saved(4);
    ASSERT_EQ(second.size(), first.size());
    struct Block {
        const char* what;
        size_t at, size;
    } blocks[] = {{"small screen", kSmall, kSmallSize},
                  {"overlay", kOverlay, kOverlaySize},
                  {"shake", kShake, 20},
                  {"flash", kFlash, 28},
                  {"sprite overlays", kSpriteOverlays, 120}};
    for (const Block& b : blocks) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(kit::Bytes(first.begin() + long(b.at), first.begin() + long(b.at + b.size)),
                  kit::Bytes(second.begin() + long(b.at), second.begin() + long(b.at + b.size)));
    }
    // The scroll goes on from where it stood and ends on its target.
    PlatSleep(2000);
    UpdateViewPan();
    EXPECT_EQ(gSmallScreen.scrolling, 0u);
    EXPECT_EQ(gSmallScreen.src.left, 150);
    EXPECT_EQ(gSmallScreen.src.top, 100);
}

TEST_F(SavePicsTest, RecordsTheEngineNeverLeavesAreRefused) {
    // Each case changes one 32-bit field of a good save and writes the result as slot 5, so only
    // that field can make the load fail.
    kit::Bytes good = SaveMidScroll();
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"window right of the picture", kSmall + 32, 401},
        {"window left of the picture", kSmall + 24, uint32_t(-1)},
        {"screen rectangle of another size", kSmall + 48, 999},
        {"scroll target outside the picture", kSmall + 112, 300},
        {"place past every coordinate", kSmall + 40, 1u << 30},
        {"move past every coordinate", kSmall + 140, 0x7FFFFFFF},
        {"overlay past every coordinate", kOverlay + 16, 0x80000000},
        {"jolt phase outside its table", kShake, 1},
        {"wave louder than its target", kShake + 16, 21},
        {"flash alpha past 255", kFlash + 16, 300},
        {"flash step past 255", kFlash + 20, 256},
        {"sprite overlay offset past 16 bits", kSpriteOverlays + 12, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::Bytes bad = good;
        PutU32(bad, c.at, c.value);
        if (c.at == kShake) {
            PutU32(bad, kShake + 8, 12); // the phase with it
        }
        // The save is rewritten from the good one on every case, so a bad field never carries over
        // into the next case.
        ASSERT_EQ(kit::WriteFileBytes(tmp / "savedata/save05", bad), 1);
        // The small screen's name is kept so that the check can show the refused load changed
        // nothing.
        char before[OVERLAY_NAME_SIZE];
        memcpy(before, gSmallScreen.name, sizeof before);
        // The load's messages on standard error are captured only to keep them out of the test
        // output; they are not checked.
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadGame(5, 0), 0);
        testing::internal::GetCapturedStderr();
        // Refused before anything changed.
        EXPECT_STREQ(gSmallScreen.name, before);
    }
}

TEST_F(SavePicsTest, PicturesThatChangedSinceFailTheLoad) {
    // The return value is not needed: the cases load slot 3 straight from disk.
    SaveMidScroll();
    // A 10 x 10 mask, all opaque: not the size of any mask it replaces.
    kit::QipImageSource otherMask;
    otherMask.width = 10;
    otherMask.height = 10;
    // The ten-by-ten mask has 100 pixels, and 255 in each makes it fully opaque.
    otherMask.pixels = kit::Bytes(100, 255);
    struct Case {
        const char* what;
        const char* file;
        kit::QipImageSource replacement;
        bool mask;
    } cases[] = {
        {"small screen mask of another size", "SMALL1.msk", otherMask, true},
        {"small screen picture of another size", "SMALL1.qip", kit::Small2Image(), false},
        {"overlay mask of another size", "CUTIN1.msk", otherMask, true},
        {"sprite overlay mask of another size", "BADGE.msk", otherMask, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // CHIP.ARC is rebuilt from the full set on every case, so each one differs from the
        // original archive in only its own file.
        std::vector<kit::ChipEntry> entries = Entries();
        for (kit::ChipEntry& e : entries) {
            if (e.file == c.file) {
                // A mask file is built as MSK; a picture is built as QIP with the 24 the kit's
                // builder takes.
                e.data =
                    c.mask ? kit::BuildMsk({c.replacement}) : kit::BuildQip({c.replacement}, 24);
            }
        }
        ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC", entries), 1);
        EXPECT_EQ(LoadGame(3, 0), 0);
    }
    // With the pictures as they were the same save loads.
    ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC", Entries()), 1);
    EXPECT_EQ(LoadGame(3, 0), 1);
}

} // namespace
