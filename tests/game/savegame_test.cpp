/*
 * Tests the save writer and loader together. SaveGame writes the engine's global state blocks at
 * fixed offsets, optionally after an LZSS-packed thumbnail section and optionally with the effect
 * record, and LoadGame reads them back. The fixture loads a 64-byte script named SAVETEST and
 * zeroes the saved globals. FillState then puts telling values into them, so tests can check raw
 * offsets in the file as well as the restored globals. Damage tests patch or cut a good file and
 * require the load to fail with the running state untouched. Other tests cover the tick nudge, the
 * lip-sync track and a write that fails midway.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/consts.h"
#include "../script/script_fixture.h"
#include "game/region.h"
#include "game/savegame.h"
#include "game/screens.h"
#include "base/lzss.h"
#include "kit/kit.h"
#include "platform/plat_clock.h"
#include "scene/anm.h"
#include "scene/effects.h"
#include "scene/screenfx.h"
#include "scene/layers.h"
#include "scene/overlay.h"
#include "scene/trans.h"
#include "scene/weather.h"
#include "script/ops_sound.h"
#include "script/se_entries.h"
#include "base/vars.h"
#include "text/blog.h"
#include "text/face.h"
#include "text/fulltext.h"
#include "text/sel.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"

namespace {

// The record is 435 bytes: the state section is 485806 bytes with it and 485371 without, which the
// size checks below trace.
constexpr uint32_t kNoEffect = SAVE_EFFECT_SIZE; // blocks after the effect record move up

class SaveGameTest : public ScriptTest {
  protected:
    // The savedata directory must exist before any SaveGame. The loose script is 64 zero bytes, so
    // any program counter above 64 lies past its end.
    void SetUp() override {
        ScriptTest::SetUp();
        std::filesystem::create_directories(tmp_ / "savedata");
        WriteLoose("SAVETEST", kit::Bytes(64, 0));
        ASSERT_EQ(LoadScript(SCRIPT_ARCHIVE, "SAVETEST"), 1);
        ClearState();
    }
    // Zeroes every global the game save holds, so a restored value can only come from the file.
    // gScript and gCallStack are not touched here, which is why tests set the program counter by
    // hand.
    static void ClearState() {
        gMsg = {};
        gSel = {};
        gBgm = {};
        for (int32_t L = 0; L < LAYER_COUNT; ++L) {
            gLayers[L] = {};
            gAnms[L] = {};
        }
        gSmallScreen = {};
        memset(gSeEntries, 0, sizeof gSeEntries);
        gRuleMask = {};
        gWeather = {};
        gBlog = {};
        gRegion = {};
        gOverlayPic = {};
        gFace = {};
        gShake = {};
        gFlash = {};
        gFullText = {};
        memset(gSpriteOverlays, 0, sizeof gSpriteOverlays);
        gScreens = {};
        memset(&gScriptVars, 0, sizeof gScriptVars);
        memset(gChapterTitle, 0, sizeof gChapterTitle);
    }
    // Puts a recognisable value into every block.
    static void FillState() {
        // The values differ per block and per layer, so a block read from the wrong offset shows
        // up as a wrong number rather than a zero.
        gScript.pc = 17;
        gCallStack.depth = 2;
        gMsg.scriptNo = 0x01020304;
        gSel.active = 1;
        gSel.items[1].value = -3;
        gBgm.playing = 0; // no music restarts in the round trip
        snprintf(gBgm.name, sizeof gBgm.name, "M01.ogg");
        for (int32_t L = 0; L < LAYER_COUNT; ++L) {
            gLayers[L].partMask = 0x100u + static_cast<uint32_t>(L);
            gLayers[L].dy = static_cast<int16_t>(-L - 1);
            gLayers[L].zoom = 1.5 + L;
            gLayers[L].zoomMs = 900u + static_cast<uint32_t>(L);
            gAnms[L].originY = 40 + L;
            gAnms[L].state[ANM_TRACK_COUNT - 1].startMs = 0xABCD0000u + static_cast<uint32_t>(L);
        }
        gSmallScreen.moveStart = 0x55;
        gSeEntries[4].volume = 7;
        snprintf(gSeEntries[4].name, sizeof gSeEntries[4].name, "se4");
        gWeather.kind = 2;
        gWeather.particles[2][99].y = -77;
        gScene.transAnmPending[3] = 1;
        gBlog.count = 3;
        gBlog.head = 3;
        gBlog.records[255].textColour = 9;
        gRegion.hover = 12;
        gRegion.grid[17][15] = 200;
        gOverlayPic.start = 0x66;
        gFace.composed = 1;
        gShake.amp = 5;
        gScene.zoomAnchor = 1;
        gFlash.peak = 200;
        gFlash.colour = 0x00FF8040;
        gScene.spriteZoomCentre = {11, 12};
        gScene.bgZoomCentre = {13, 14};
        gScene.bgZoomTarget = {15, 16};
        gFullText.pageMsgs = 4;
        snprintf(gSpriteOverlays[2].name, sizeof gSpriteOverlays[2].name, "%s", "");
        gSpriteOverlays[2].dy = -9;
        gScreens.saveLock = 1;
        // The variables are saved as 1000 16-bit values (2000 bytes), so index 999 is the last one
        // stored and lands at offset 1998 of that block.
        gScriptVars.v[999] = -2;
        gScriptVars.v[1000] = 99; // a global: not in the game save
        // Copies one byte short of the field, and no NUL is written. The save keeps 26 characters,
        // which the checks below expect.
        memcpy(gChapterTitle, "Chapter one: the long title", CHAPTER_TITLE_SIZE - 1);
    }
    // The file that QUICK_SAVE_SLOT writes to under the temporary install.
    std::string QuickPath() { return tmp_ / "savedata/save99"; }
};

// Each block's first or a telling field, read back from the bytes at the
// block's offset in a save written without a thumbnail and without the
// effect record (blocks after it move up by its size).
TEST_F(SaveGameTest, BlocksLieAtTheirOffsets) {
    FillState();
    // The second argument is 0 in every quick save here, and gEffectSet is null, so neither the
    // thumbnail nor the effect record is written and the offsets below are those of the state
    // section alone.
    ASSERT_EQ(SaveGame(QUICK_SAVE_SLOT, 0), 1);
    kit::Bytes f;
    ASSERT_EQ(kit::ReadFileBytes(QuickPath(), &f), 1);
    // Without a thumbnail the file is just the state section: a 4-byte tick, then the script name
    // at offset 4.
    ASSERT_EQ(f.size(), size_t{SAVE_STATE_SIZE - kNoEffect});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[4])), "SAVETEST");
    struct Case {
        const char* block;
        size_t offset;
        uint32_t value;
        int width;
    };
    // Worked layout: the name field is 13 bytes (4..16), then the program counter at 17 and the
    // call depth at 21. Each layer takes 85816 bytes from 8909: 192 bytes of layer state, then its
    // anm block, whose last 4 bytes sit at 192 + 85620. Sound entries are 36 bytes from 352329,
    // and backlog records are 476 bytes. Offsets after the effect record are shifted down by
    // kNoEffect.
    const Case cases[] = {
        {"program counter", 17, 17, 4},
        {"call stack depth", 21, 2, 4},
        {"message scriptNo", 217, 0x01020304, 4},
        {"choice active", 3377, 1, 4},
        {"choice item 1 value", 3377 + 20 + 1312 + 24, 0xFFFD, 2},
        {"layer 0 partMask", 8909 + 12, 0x100, 4},
        {"layer 3 partMask", 8909 + 3 * 85816 + 12, 0x103, 4},
        {"layer 2 dy", 8909 + 2 * 85816 + 78, 0xFFFD, 2},
        {"layer 1 zoomMs", 8909 + 85816 + 184, 901, 4},
        {"anm 1 originY", 8909 + 85816 + 192 + 80420, 41, 4},
        {"anm 3 last track start", 8909 + 3 * 85816 + 192 + 85620, 0xABCD0003, 4},
        {"small screen moveStart", 352173 + 152, 0x55, 4},
        {"se 4 volume", 352329 + 4 * 36 + 16, 7, 4},
        {"weather kind", 352533 + 4, 2, 4},
        {"weather last particle y", 352533 + 7256 - 8, static_cast<uint32_t>(-77), 4},
        {"trans part flag 3", 359789 + 12, 1, 4},
        {"blog count", 359805 + 4, 3, 4},
        {"blog last textColour", 359805 + 12 + 255 * 476 + 52, 9, 4},
        {"region hover", 481673 + 20, 12, 2},
        {"region last grid cell", 481673 + 1359, 200, 1},
        {"overlay start", 483033 + 64, 0x66, 4},
        {"face composed", 483101 + 4, 1, 4},
        {"shake amp", 483129 + 16, 5, 4},
        {"zoom anchor", 483149, 1, 4},
        {"flash peak", 483153 + 8, 200, 1},
        {"flash colour", 483153 + 24, 0x00FF8040, 4},
        {"sprite zoom centre y", 483181 + 4, 12, 4},
        {"bg zoom centre x", 483189, 13, 4},
        {"bg zoom target y", 483197 + 4, 16, 4},
        {"full text pageMsgs", 483205 + 12, 4, 4},
        {"sprite overlay 2 dy", 483221 + 80 + 16, static_cast<uint32_t>(-9), 4},
        {"save lock", 483776 - kNoEffect, 1, 4},
        {"variable 999", 483780 - kNoEffect + 1998, 0xFFFE, 2},
    };
    for (const Case& c : cases) {
        // Width 2 reads only the low half of a negative value, so -3 and -2 show as 0xFFFD and
        // 0xFFFE.
        uint32_t got = c.width == 4   ? kit::GetU32(f, c.offset)
                       : c.width == 2 ? kit::GetU16(f, c.offset)
                                      : f[c.offset];
        EXPECT_EQ(got, c.value) << c.block << " at " << c.offset;
    }
    double zoom;
    // Layer 2's zoom is 1.5 + 2, stored as a raw double at offset 104 of its layer state.
    memcpy(&zoom, &f[8909 + 2 * 85816 + 104], sizeof zoom);
    EXPECT_EQ(zoom, 3.5);
    // The title closes the file and holds 26 characters, so the 27th character of the source
    // string is lost.
    EXPECT_EQ(memcmp(&f[f.size() - 26], "Chapter one: the long titl", 26), 0);
}

TEST_F(SaveGameTest, ThumbnailSectionHoldsThePackedPlanes) {
    // Three planes of thumbnail size. The i * 7 / 5 pattern, truncated to a byte, keeps
    // neighbouring bytes unequal, which a wrong plane order or a wrong unpacking would disturb.
    std::vector<uint8_t> planes(3 * SAVE_THUMB_W * SAVE_THUMB_H);
    for (size_t i = 0; i < planes.size(); ++i) {
        planes[i] = static_cast<uint8_t>(i * 7 / 5);
    }
    gScreens.thumb = planes.data();
    gScreens.thumbValid = 1;
    ASSERT_EQ(SaveGame(QUICK_SAVE_SLOT, 0), 1);
    // The planes are a local vector, so the pointer is dropped before the test leaves its scope.
    gScreens.thumb = nullptr;
    gScreens.thumbValid = 0;
    kit::Bytes f;
    ASSERT_EQ(kit::ReadFileBytes(QuickPath(), &f), 1);
    ASSERT_GT(f.size(), 32u);
    // The thumbnail header is 32 bytes: magic, an image count of 1 at 4, 24 bits per pixel at 6,
    // width 128 at 8, height 96 at 12, and the packed length at 28. The packed planes follow at
    // 32.
    EXPECT_EQ(memcmp(f.data(), "QIPF", 4), 0);
    EXPECT_EQ(kit::GetU16(f, 4), 1);
    EXPECT_EQ(kit::GetU16(f, 6), 24);
    EXPECT_EQ(kit::GetU32(f, 8), 128u);
    EXPECT_EQ(kit::GetU32(f, 12), 96u);
    uint32_t packed = kit::GetU32(f, 28);
    ASSERT_EQ(f.size(), 32 + packed + SAVE_STATE_SIZE - kNoEffect);
    std::vector<uint8_t> out(planes.size());
    size_t written = 0;
    ASSERT_EQ(DecodeLzss(&f[32], packed, out.data(), out.size(), &written), 1);
    EXPECT_EQ(written, planes.size());
    EXPECT_EQ(out, planes);
    // The state section follows: the script name after the tick.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[32 + packed + 4])), "SAVETEST");
    // A file with a thumbnail section still loads: the loader finds the state section after the
    // packed data.
    EXPECT_EQ(LoadGame(QUICK_SAVE_SLOT, 0), 1);
}

TEST_F(SaveGameTest, RoundTripRestoresTheBlocks) {
    FillState();
    ASSERT_EQ(SaveGame(QUICK_SAVE_SLOT, 0), 1);
    ClearState();
    gScript.pc = 0;
    ASSERT_EQ(LoadGame(QUICK_SAVE_SLOT, 0), 1);
    EXPECT_EQ(gScript.pc, 17u);
    EXPECT_STREQ(gScript.name, "SAVETEST");
    EXPECT_EQ(gCallStack.depth, 2u);
    EXPECT_EQ(gMsg.scriptNo, 0x01020304);
    EXPECT_EQ(gSel.items[1].value, -3);
    EXPECT_STREQ(gBgm.name, "M01.ogg");
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        EXPECT_EQ(gLayers[L].partMask, 0x100u + static_cast<uint32_t>(L));
        EXPECT_EQ(gLayers[L].zoom, 1.5 + L);
        EXPECT_EQ(gAnms[L].originY, 40 + L);
        // The layer offsets are zeroed on load rather than restored, unlike the zoom and part mask
        // above.
        EXPECT_EQ(gLayers[L].dy, 0); // move fields do not survive a load
    }
    EXPECT_EQ(gSmallScreen.moveStart, 0x55u);
    EXPECT_STREQ(gSeEntries[4].name, "se4");
    EXPECT_EQ(gWeather.particles[2][99].y, -77);
    EXPECT_EQ(gScene.transAnmPending[3], 1u);
    EXPECT_EQ(gBlog.records[255].textColour, 9);
    EXPECT_EQ(gRegion.grid[17][15], 200);
    EXPECT_EQ(gOverlayPic.start, 0x66u);
    EXPECT_EQ(gShake.amp, 5);
    EXPECT_EQ(gFlash.peak, 200);
    EXPECT_EQ(gScene.bgZoomTarget.y, 16);
    EXPECT_EQ(gFullText.pageMsgs, 4);
    EXPECT_EQ(gSpriteOverlays[2].dy, -9);
    EXPECT_EQ(gScreens.saveLock, 1);
    EXPECT_EQ(gScriptVars.v[999], -2);
    // Index 1000 lies past the 1000 saved values, so it keeps the zero ClearState left.
    EXPECT_EQ(gScriptVars.v[1000], 0);
    EXPECT_STREQ(gChapterTitle, "Chapter one: the long titl");
}

// A damaged file is refused before anything changes.
TEST_F(SaveGameTest, DamagedFilesChangeNothing) {
    FillState();
    ASSERT_EQ(SaveGame(QUICK_SAVE_SLOT, 0), 1);
    kit::Bytes good;
    ASSERT_EQ(kit::ReadFileBytes(QuickPath(), &good), 1);
    struct Damage {
        const char* what;
        // SIZE_MAX leaves the bytes alone, and only resize applies. Some names below are handled
        // by special branches in the loop rather than by value.
        size_t offset; // byte to overwrite, or SIZE_MAX
        uint8_t value;
        long resize; // bytes added (or removed)
    };
    // Each case breaks one rule the loader checks. For example, the region variable index writes
    // 0x0C into the second byte, making the 16-bit index 0x0C00 = 3072. The backlog messages case
    // writes 2 into the second byte of pageMsgs = 4, giving 516.
    const Damage cases[] = {
        {"truncated", SIZE_MAX, 0, -1},
        {"one byte too long", SIZE_MAX, 0, 1},
        {"empty", SIZE_MAX, 0, -static_cast<long>(good.size())},
        {"script name without NUL", 16, 'X', 0},
        {"empty script name", 4, 0, 0},
        {"call stack too deep", 21, 9, 0},
        {"choice count", 3377 + 12, 5, 0},
        {"blog head", 359805 + 8, 0, 0}, // set below to 256
        {"region row", 481673 + 40, 18, 0},
        {"region variable index 3072", 481673 + 44 + 4 * 3 + 1, 0x0C, 0},
        {"weather density", 352533 + 8, 2, 0},
        {"full text page lines below 0", 483205 + 8 + 3, 0x80, 0},
        {"full text page lines past the page", 483205 + 8, 22, 0},
        {"full text page messages past the backlog", 483205 + 12 + 1, 2, 0},
        {"layer name without NUL", 8909 + 56 + 11, 'A', 0},
        {"thumbnail magic with a wrong size", 0, 'Q', 0},
    };
    for (const Damage& d : cases) {
        kit::Bytes bad = good;
        if (d.offset != SIZE_MAX) {
            if (std::string(d.what) == "blog head") {
                // Only the high byte of the 16-bit head is set, which makes head at least 256,
                // past the 256 records indexed 0..255.
                bad[d.offset + 1] = 1; // 256
            } else if (d.offset == 0) {
                // Turns the opening tick into the thumbnail magic, so the loader reads a header
                // this file does not hold.
                memcpy(bad.data(), "QIPF", 4);
            } else if (std::string(d.what) == "script name without NUL") {
                memset(&bad[4], 'X', 13);
            } else if (std::string(d.what) == "layer name without NUL") {
                memset(&bad[8909 + 56], 'A', 12);
            } else {
                bad[d.offset] = d.value;
            }
        }
        // Resize goes through long so that negative deltas work. The empty case shrinks the file
        // to zero bytes.
        bad.resize(static_cast<size_t>(static_cast<long>(bad.size()) + d.resize));
        ASSERT_EQ(kit::WriteFileBytes(QuickPath(), bad), 1);
        ClearState();
        // Markers that a refused load must leave as they are, showing nothing was copied before
        // the check failed.
        gMsg.scriptNo = 5;
        gScript.pc = 3;
        EXPECT_EQ(LoadGame(QUICK_SAVE_SLOT, 0), 0) << d.what;
        EXPECT_EQ(gMsg.scriptNo, 5) << d.what;
        EXPECT_EQ(gScript.pc, 3u) << d.what;
        EXPECT_EQ(gScreens.saveLock, 0) << d.what;
    }
    // A slot with no file fails the same way.
    EXPECT_EQ(LoadGame(42, 0), 0); // missing
}

// The script keeps any weather kind, so a save holds any: each loads as it
// stands (a kind without particles draws nothing).
TEST_F(SaveGameTest, SavesOfAnyWeatherKindLoad) {
    // Values far outside the kinds that have particles, including both int32 extremes, to show the
    // loader does not range-check the kind.
    for (int32_t kind : {6, -1, 127, -128, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(kind);
        ClearState();
        FillState();
        gWeather.active = 1;
        gWeather.kind = kind;
        gWeather.density = 1;
        ASSERT_EQ(SaveGame(QUICK_SAVE_SLOT, 0), 1);
        ClearState();
        EXPECT_EQ(LoadGame(QUICK_SAVE_SLOT, 0), 1);
        EXPECT_EQ(gWeather.active, 1u);
        EXPECT_EQ(gWeather.kind, kind);
        EXPECT_EQ(gWeather.density, 1);
        EXPECT_EQ(gScript.pc, 17u);
    }
}

// Damaged saves, made from a good one with and without the effect record:
// each is refused with a notice before anything of the running game changes
// (the running script stays, even when the save names another one), and the
// file on disk is left as it was.
TEST_F(SaveGameTest, DamagedSavesAreRefusedWithANotice) {
    WriteLoose("OTHER", kit::Bytes(8, 0));
    FillState();
    kit::Bytes good[2];
    // A non-null gEffectSet makes SaveGame include the 435-byte record, so good[1] is the full
    // state size and good[0] is shorter.
    auto effects = std::make_unique<EffectSet>();
    for (int withEffect = 0; withEffect < 2; ++withEffect) {
        gEffectSet = withEffect ? effects.get() : nullptr;
        ASSERT_EQ(SaveGame(QUICK_SAVE_SLOT, 0), 1);
        ASSERT_EQ(kit::ReadFileBytes(QuickPath(), &good[withEffect]), 1);
    }
    gEffectSet = nullptr;
    ASSERT_EQ(good[1].size(), size_t{SAVE_STATE_SIZE});
    constexpr size_t kKeep = SIZE_MAX;
    // The record begins at 483341, and its instances, each 24 bytes, start 51 bytes in. Instance
    // 15 is at 483341 + 51 + 360 = 483752, the last 24 bytes of the record.
    constexpr size_t kInst15 = 483341 + 51 + 15 * 24; // the last effect instance
    struct Damage {
        const char* what;
        int withEffect;
        size_t size; // the file cut to this length, or kKeep
        size_t offset;
        std::vector<uint8_t> bytes; // written at offset
    };
    // Cases name the good file they start from. The volume -129 bytes read little-endian as
    // 0xFFFFFF7F, and the far program counter {0, 0, 1, 0} is 65536.
    const Damage cases[] = {
        {"truncated at 0", 1, 0, 0, {}},
        {"truncated at 31", 1, 31, 0, {}},
        {"truncated at 1000", 1, 1000, 0, {}},
        {"truncated at 485805", 1, SAVE_STATE_SIZE - 1, 0, {}},
        {"truncated at 485370", 0, SAVE_STATE_SIZE - kNoEffect - 1, 0, {}},
        {"program counter past the script's end", 0, kKeep, 17, {65, 0, 0, 0}},
        {"program counter far past the script", 1, kKeep, 17, {0, 0, 1, 0}},
        {"program counter past another script", 0, kKeep, 4, {'O', 'T', 'H', 'E', 'R', 0}},
        {"script that does not exist", 0, kKeep, 4, {'N', 'O', 'N', 'E', 0}},
        {"call stack depth 9", 0, kKeep, 21, {9, 0, 0, 0}},
        {"choice count 200", 0, kKeep, 3377 + 12, {200, 0, 0, 0}},
        {"backlog head 300", 0, kKeep, 359805 + 8, {0x2C, 0x01, 0, 0}},
        {"backlog count 257", 0, kKeep, 359805 + 4, {0x01, 0x01, 0, 0}},
        {"region column 16", 0, kKeep, 481673 + 36, {16, 0, 0, 0}},
        {"script name without NUL", 0, kKeep, 4, std::vector<uint8_t>(13, 'X')},
        {"layer 1 name without NUL", 1, kKeep, 8909 + 85816 + 56, std::vector<uint8_t>(12, 'A')},
        {"sound-effect volume 128", 0, kKeep, 352329 + 2 * 36 + 16, {128, 0, 0, 0}},
        {"sound-effect volume -129", 0, kKeep, 352329 + 16, {0x7F, 0xFF, 0xFF, 0xFF}},
        {"running effect on slot 3", 1, kKeep, kInst15, {3, 0, 0, 0, 1, 0, 0, 0, 1,   0, 0, 0,
                                                         0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0}},
        {"running effect of no duration",
         1,
         kKeep,
         kInst15 + 8,
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        // The same check runs against both layouts, so a rule applied only when the effect record
        // is present, or only when it is absent, fails here.
        kit::Bytes bad = good[d.withEffect];
        const std::vector<uint8_t>& bytes = d.bytes;
        if (d.size != kKeep) {
            bad.resize(d.size);
        } else {
            ASSERT_LE(d.offset + bytes.size(), bad.size());
            memcpy(&bad[d.offset], bytes.data(), bytes.size());
        }
        ASSERT_EQ(kit::WriteFileBytes(QuickPath(), bad), 1);
        ClearState();
        // Reloading the script gives a known buffer, whose pointer and 64-byte size must survive
        // the refused load unchanged.
        ASSERT_EQ(LoadScript(SCRIPT_ARCHIVE, "SAVETEST"), 1);
        const uint8_t* buffer = gScript.buffer;
        gMsg.scriptNo = 5;
        gScript.pc = 3;
        gScriptVars.v[999] = 11;
        // The notice is printed to stderr with a messagebox prefix, so capturing stderr is how the
        // test sees it.
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadGame(QUICK_SAVE_SLOT, 0), 0);
        std::string notice = testing::internal::GetCapturedStderr();
        EXPECT_NE(notice.find("messagebox: "), std::string::npos);
        EXPECT_NE(notice.find("\u30BB\u30FC\u30D6\u30C7\u30FC\u30BF\u304C\u58CA\u308C"),
                  std::string::npos)
            << notice;
        EXPECT_EQ(gMsg.scriptNo, 5);
        EXPECT_EQ(gScript.pc, 3u);
        EXPECT_STREQ(gScript.name, "SAVETEST");
        EXPECT_EQ(gScript.buffer, buffer);
        EXPECT_EQ(gScript.size, 64u);
        EXPECT_EQ(gScriptVars.v[999], 11);
        EXPECT_EQ(gScreens.saveLock, 0);
        // ClearState emptied the music name, and a refused load must not put the saved one back.
        EXPECT_STREQ(gBgm.name, "");
        kit::Bytes after;
        ASSERT_EQ(kit::ReadFileBytes(QuickPath(), &after), 1);
        // The loader must not rewrite or delete a file it refuses.
        EXPECT_EQ(after, bad);
    }
    // The undamaged saves still load, and a missing file has no notice.
    for (const kit::Bytes& g : good) {
        ASSERT_EQ(kit::WriteFileBytes(QuickPath(), g), 1);
        EXPECT_EQ(LoadGame(QUICK_SAVE_SLOT, 0), 1);
        EXPECT_EQ(gScript.pc, 17u);
    }
    testing::internal::CaptureStderr();
    // A missing file fails quietly, with nothing printed.
    EXPECT_EQ(LoadGame(41, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Values the engine itself writes load back: every sound-effect volume the
// sound instructions keep (any signed byte), and a program counter at the
// very end of the script (its last instruction waits).
TEST_F(SaveGameTest, SavesOfValuesTheEngineWritesLoad) {
    struct Case {
        const char* what;
        int32_t seVolume;
        uint32_t pc;
    };
    // The last case puts the program counter at 64, exactly the script's size, which must load
    // while 65 is refused.
    const Case cases[] = {
        {"volume -128", -128, 17}, {"volume -1", -1, 17},   {"volume 0", 0, 17},
        {"volume 11", 11, 17},     {"volume 127", 127, 17}, {"program counter at the end", 7, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FillState();
        gScript.pc = c.pc;
        for (SeEntry& e : gSeEntries) {
            e.volume = c.seVolume;
        }
        // Looping entry 1 is restarted by the load, and the empty stderr check shows the restart
        // gives no notice.
        gSeEntries[1].inUse = 1; // a looping effect plays again on the load
        gSeEntries[1].loop = 1;
        snprintf(gSeEntries[1].name, sizeof gSeEntries[1].name, "loop");
        ASSERT_EQ(SaveGame(QUICK_SAVE_SLOT, 0), 1);
        ClearState();
        gScript.pc = 3;
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadGame(QUICK_SAVE_SLOT, 0), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(gScript.pc, c.pc);
        for (const SeEntry& e : gSeEntries) {
            EXPECT_EQ(e.volume, c.seVolume);
        }
        EXPECT_EQ(gMsg.scriptNo, 0x01020304);
    }
    // A stopped effect instance keeps the slot it showed last; nothing uses it.
    auto effects = std::make_unique<EffectSet>();
    // Instance 3 is not running, yet its slot 7 must round-trip exactly, even though the damage
    // test refuses a running instance on slot 3.
    effects->inst[3].slot = 7;
    gEffectSet = effects.get();
    ASSERT_EQ(SaveGame(QUICK_SAVE_SLOT, 0), 1);
    effects->inst[3].slot = 0;
    EXPECT_EQ(LoadGame(QUICK_SAVE_SLOT, 0), 1);
    EXPECT_EQ(effects->inst[3].slot, 7);
    gEffectSet = nullptr;
}

// Without a thumbnail the file opens with the tick: a tick that reads as the
// thumbnail's magic is nudged by one, so the save still loads.
TEST_F(SaveGameTest, ATickReadingAsTheThumbnailMagicIsNudged) {
    FillState();
    struct Case {
        uint32_t tick;
        uint32_t stored;
    };
    // A tick equal to the first value is stored as it is. The second value is what a file with a
    // thumbnail opens with, so it is stored one higher.
    const Case cases[] = {{0x46504950u, 0x46504950u}, {0x46504951u, 0x46504952u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        // Sleeps until the clock reads exactly the wanted tick, which the next assert requires.
        PlatSleep(c.tick - PlatGetTime());
        ASSERT_EQ(PlatGetTime(), c.tick);
        ASSERT_EQ(SaveGame(QUICK_SAVE_SLOT, 0), 1);
        kit::Bytes f;
        ASSERT_EQ(kit::ReadFileBytes(QuickPath(), &f), 1);
        ASSERT_EQ(f.size(), size_t{SAVE_STATE_SIZE - kNoEffect});
        EXPECT_EQ(kit::GetU32(f, 0), c.stored);
        gScript.pc = 0;
        EXPECT_EQ(LoadGame(QUICK_SAVE_SLOT, 0), 1);
        EXPECT_EQ(gScript.pc, 17u);
    }
}

// A save made while a lip-synced voice plays stores the lip-sync track
// stopped, and the track runs again after the save whether or not the file
// could be written. A track that had already stopped (its voice ended, the
// lip-sync fields still set) stays stopped: the save does not start it.
TEST_F(SaveGameTest, LipSyncTrackIsStoppedInTheSaveAndRunsAfterIt) {
    FillState();
    struct Case {
        const char* what;
        int writable;
        uint32_t running; // the lip-sync track before the save
    };
    const Case cases[] = {
        {"written", 1, 1}, {"write fails", 0, 1}, {"track already stopped", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh save directory. In the failing case a plain file takes its
        // path, so the save cannot be written.
        std::filesystem::remove_all(tmp_ / "savedata");
        if (c.writable) {
            std::filesystem::create_directories(tmp_ / "savedata");
        } else { // a plain file where the save directory belongs
            ASSERT_EQ(kit::WriteFileBytes(tmp_ / "savedata", kit::Bytes(1, 0)), 1);
        }
        gScript.lipSyncOn = 1;
        gScript.voiceStarted = 1;
        gScript.lipSyncLayer = 2;
        gScript.lipSyncTrack = 3;
        // Track 3 is the lip-sync track of layer 2. Track 4 stays running to show the save touches
        // only the lip-sync track.
        gAnms[2].state[3].running = c.running;
        gAnms[2].state[4].running = 1;
        EXPECT_EQ(SaveGame(QUICK_SAVE_SLOT, 0), c.writable);
        // After SaveGame returns, the track is back as it was, whether the write worked or not.
        EXPECT_EQ(gAnms[2].state[3].running, c.running);
        EXPECT_EQ(gAnms[2].state[4].running, 1u);
        if (c.writable) {
            ASSERT_EQ(LoadGame(QUICK_SAVE_SLOT, 0), 1);
            // The stored copy has the lip-sync track stopped, so the load restores it stopped,
            // while track 4 keeps running.
            EXPECT_EQ(gAnms[2].state[3].running, 0u);
            EXPECT_EQ(gAnms[2].state[4].running, 1u);
        }
    }
    // Leaves a usable save directory for the tests that follow.
    std::filesystem::remove_all(tmp_ / "savedata");
    std::filesystem::create_directories(tmp_ / "savedata");
}

// The state section is as long with and without the effect record as the
// load expects, and the chapter title closes it either way.
TEST_F(SaveGameTest, StateSectionSizeFollowsTheEffectSet) {
    FillState();
    auto effects = std::make_unique<EffectSet>();
    effects->inst[15].x = 321;
    effects->inst[15].durationMs = 0xBEEF;
    struct Case {
        EffectSet* set;
        size_t size;
    };
    // 485806 is SAVE_STATE_SIZE, and the record is 435 bytes.
    const Case cases[] = {{nullptr, 485806 - 435}, {effects.get(), 485806}};
    for (const Case& c : cases) {
        gEffectSet = c.set;
        ASSERT_EQ(SaveGame(QUICK_SAVE_SLOT, 0), 1);
        gEffectSet = nullptr;
        kit::Bytes f;
        ASSERT_EQ(kit::ReadFileBytes(QuickPath(), &f), 1);
        ASSERT_EQ(f.size(), c.size);
        EXPECT_EQ(memcmp(&f[f.size() - 26], "Chapter one: the long titl", 26), 0) << c.size;
        // The 2000 bytes of variables end just before the 26-byte title, so variable 999 sits 2
        // bytes before the title.
        EXPECT_EQ(kit::GetU16(f, f.size() - 26 - 2000 + 1998), 0xFFFEu) << c.size; // variable 999
        if (c.set != nullptr) { // the packed record: the last instance at 51 + 24 * 15
            // Instance 15 starts 411 bytes into the record. x is at +12 and durationMs at +20.
            EXPECT_EQ(kit::GetU32(f, 483341 + 411 + 12), 321u);
            EXPECT_EQ(kit::GetU32(f, 483341 + 411 + 20), 0xBEEFu);
        }
    }
}

TEST_F(SaveGameTest, AFailedWriteLeavesTheOldSaveWhole) {
    FillState();
    ASSERT_EQ(SaveGame(QUICK_SAVE_SLOT, 0), 1);
    kit::Bytes before;
    ASSERT_EQ(kit::ReadFileBytes(QuickPath(), &before), 1);

    // The disk fills midway: a child that may write only 300 000 bytes of a
    // save that needs more.
    gScript.pc = 40;
    gScriptVars.v[999] = 5;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the size limit fails with an error instead of killing
        // the child, so SaveGame gets to report the failure.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{300000, 300000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child exits 0 only when SaveGame reported failure.
        _exit(SaveGame(QUICK_SAVE_SLOT, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as success";

    kit::Bytes after;
    ASSERT_EQ(kit::ReadFileBytes(QuickPath(), &after), 1);
    EXPECT_EQ(after, before);
    // Every entry left in the directory must begin with "save", so no half-written temporary file
    // may remain.
    for (const auto& entry : std::filesystem::directory_iterator(tmp_ / "savedata")) {
        EXPECT_EQ(entry.path().filename().string().rfind("save", 0), 0u) << entry.path();
    }
    // The old save still loads, with its program counter of 17 and variable value of -2, not the
    // child's 40 and 5.
    ASSERT_EQ(LoadGame(QUICK_SAVE_SLOT, 0), 1);
    EXPECT_EQ(gScript.pc, 17u);
    EXPECT_EQ(gScriptVars.v[999], -2);
}

} // namespace
