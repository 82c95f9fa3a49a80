// The popup menu's and the yes/no dialogs' sheets, drawn by the kit: pictures,
// masks and hit masks as the game's CHIP.ARC holds them, and the kit's own
// model of how the game composes them over the screen (for frame dumps).
#pragma once
#include "kit/blend_ref.h"
#include "kit/qip.h"
#include "kit/ui_images.h"

#include <cstdint>
#include <vector>

namespace kit {

// The yes/no dialog: the base's top-left corner on the screen, its size and
// the two buttons' rectangles inside it.
constexpr int32_t kYesnoX = 227;
constexpr int32_t kYesnoY = 222;
constexpr uint32_t kYesnoW = 346;
constexpr uint32_t kYesnoH = 156;
constexpr uint32_t kYesnoBtnW = 130;
constexpr uint32_t kYesnoBtnH = 40;
constexpr uint32_t kYesnoBtnY = 100;
constexpr uint32_t kYesnoYesX = 30;
constexpr uint32_t kYesnoNoX = 186;
constexpr uint32_t kYesnoBaseMask = 230; // the base's mask inside its frame

// Sheet of question kind (1..3): base, yes, no, yes selected, no selected.
// The base shows a bar whose length is the kind, the buttons a tick or a
// cross; the selected ones are brighter.
std::vector<QipImageSource> YesnoSheet(uint32_t kind);
// Their masks: the base with cut corners (0) and kYesnoBaseMask inside a
// 255 frame; the buttons opaque but for cut corners.
std::vector<QipImageSource> YesnoMasks(uint32_t kind);
// "yesnoip.msk": 1 over the yes button, 2 over the no button, else 0.
QipImageSource YesnoHitMask();
// "yesno1..3.qip", "yesno1..3.msk" and "yesnoip.msk".
std::vector<ChipEntry> YesnoChipEntries();

// The popup menu at (265, 198): picture 0 the base, 1..6 the items, 7..12 the
// items highlighted, 13 and 14 save and load locked.
constexpr int32_t kSysmenuX = 265;
constexpr int32_t kSysmenuY = 198;
constexpr uint32_t kSysmenuW = 270;
constexpr uint32_t kSysmenuH = 204;
constexpr uint32_t kSysmenuItemX = 20;
constexpr uint32_t kSysmenuItemY0 = 14; // item i at kSysmenuItemY0 + (i - 1) x kSysmenuItemStep
constexpr uint32_t kSysmenuItemStep = 30;
constexpr uint32_t kSysmenuItemW = 230;
constexpr uint32_t kSysmenuItemH = 28;
constexpr uint32_t kSysmenuBaseMask = 200;
std::vector<QipImageSource> SysmenuSheet();
std::vector<QipImageSource> SysmenuMasks();
// "sysmnip.msk": item i (1..6) over item i's picture, else 0.
QipImageSource SysmenuHitMask();
// The centre of item i (1..6) of the menu on the game screen.
inline void SysmenuItemCentre(int i, int* x, int* y) {
    *x = kSysmenuX + int(kSysmenuItemX + kSysmenuItemW / 2);
    *y = kSysmenuY + int(kSysmenuItemY0 + kSysmenuItemH / 2) + (i - 1) * int(kSysmenuItemStep);
}

// The dialog of kind with answer (-1, 0, 1) blended over under as the game
// draws it, every mask weakened to trunc(m x f) (f 1.0 when not fading).
void ComposeYesnoRef(RgbImage* under, uint32_t kind, int32_t answer, double f);
// The menu with hover (0..6) and the save lock, the same way.
void ComposeSysmenuRef(RgbImage* under, int32_t hover, int saveLock, double f);

} // namespace kit
