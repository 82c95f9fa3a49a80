// The effects chapter's pictures drawn by the kit for the demo and its
// tests: a room with two doors (background DOORS, 800 x 600, with a prompt on
// its floor; DOORS2, the same room with the floor bare, for once a door is
// picked), its region map and table (doormap.msk, DOORS.tbl: door 1 enabled
// by variable 40, door 2 by 41, the room around them, region 3, by 45), and
// the effect animation "sparkle" of effect.arc (four 80 x 80 frames with
// their masks). Every picture is a plain function of its pixel position (the
// room's prompt text rendered once with FreeType), so a test can draw the
// same pixels again.
#pragma once
#include "kit/fx.h"
#include "kit/qip.h"
#include "kit/ui_images.h"

#include <cstdint>
#include <vector>

namespace kit {

constexpr uint32_t kDoorsWall = 0x404850;
constexpr uint32_t kDoorLeft = 0xA04030;
constexpr uint32_t kDoorRight = 0x3050A0;
// The doors: [x0, x1) x [y0, y1).
constexpr uint32_t kDoorY0 = 120;
constexpr uint32_t kDoorY1 = 520;
constexpr uint32_t kDoorLeftX0 = 120;
constexpr uint32_t kDoorLeftX1 = 320;
constexpr uint32_t kDoorRightX0 = 480;
constexpr uint32_t kDoorRightX1 = 680;
// The floor below the doors and the prompt written on it: a question and
// how to answer it, centred from kDoorsPromptY down.
constexpr uint32_t kDoorsFloor = 0x2A2E36;
constexpr uint32_t kDoorsPromptInk = 0xEEF2FA;
constexpr uint32_t kDoorsPromptY = 536;
constexpr const char* kDoorsPrompt = "どちらの扉を開けますか？";
constexpr const char* kDoorsHowTo = "扉をクリック、または矢印キーで選んで Enter で開けます";
// The selected door's ring (DOORSEL.qip, .msk): kDoorSelW x kDoorSelH at
// kDoorSelInset pixels up and left of the door's corner, kDoorSelRing wide.
constexpr uint32_t kDoorSelInset = 8;
constexpr uint32_t kDoorSelW = kDoorLeftX1 - kDoorLeftX0 + 2 * kDoorSelInset;
constexpr uint32_t kDoorSelH = kDoorY1 - kDoorY0 + 2 * kDoorSelInset;
constexpr uint32_t kDoorSelRing = 7;
constexpr uint32_t kDoorSelRgb = 0xF0D8A0;
uint8_t DoorSelMask(uint32_t i, uint32_t j);
constexpr uint32_t kSparkleFrames = 4;
constexpr uint32_t kSparkleSize = 80;

// The room's pixel at (x, y) as 0xRRGGBB with the prompt (DOORS) and with
// the floor bare (DOORS2), and the door at (x, y) (0 none, 1 or 2).
uint32_t DoorsPixel(uint32_t x, uint32_t y);
uint32_t DoorsBarePixel(uint32_t x, uint32_t y);
uint8_t DoorsRegionAt(uint32_t x, uint32_t y);
// The region map: the door's id, elsewhere kDoorsRoomRegion. The room's
// region lies in no cell of the keyboard grid: a pointer resting on it leaves
// a region hovered, so the first Left or Right moves from the grid's corner
// (the selection's start) to the door on that side, where with nothing
// hovered the first arrow key takes the grid's first door (the left one).
constexpr uint8_t kDoorsRoomRegion = 3;
uint8_t DoorsMapAt(uint32_t x, uint32_t y);
// Frame f of "sparkle": its colour at (i, j) and its mask value.
uint32_t SparklePixel(uint32_t f, uint32_t i, uint32_t j);
uint8_t SparkleMask(uint32_t f, uint32_t i, uint32_t j);

// "DOORS.qip", "DOORS2.qip", "doormap.msk", "DOORS.tbl" and the ring's
// "DOORSEL.qip" and ".msk" for a CHIP.ARC.
std::vector<ChipEntry> FxChipEntries();
// effect.arc with "sparkle".
Bytes BuildFxEffectArc();

} // namespace kit
