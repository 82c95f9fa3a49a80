// Scene pictures drawn by the kit for the demo and the scene tests: two
// backgrounds (one wider than the screen, so it can scroll), two character
// sprites with their masks (the first with a face part and a keyed hat part),
// an animated creature (base picture, blinking eyes and a mouth, its mask and
// its .anm file), a thumbnail white-out mask (.mos) and a rule image for the
// rule transitions. Every picture is a plain function of its pixel position
// in integer arithmetic, so a test can draw the same pixels again to build
// its expected pictures.
#pragma once
#include "kit/qip.h"
#include "kit/ui_images.h"

#include <cstdint>
#include <vector>

namespace kit {

// Backgrounds: BG01 is 960 x 600 (a day view that can scroll 160 pixels),
// BG02 800 x 600 (a night view).
constexpr uint32_t kBg1W = 960;
constexpr uint32_t kBg2W = 800;
constexpr uint32_t kBgH = 600;

// CHARA1: 200 x 400 base, part 1 (image 2) a smile at (70, 96), part 2
// (image 3) a hat at (40, 0) whose pure green pixels are keyed out.
constexpr uint32_t kChara1W = 200;
constexpr uint32_t kChara1H = 400;
// CHARA2: 180 x 380, no parts.
constexpr uint32_t kChara2W = 180;
constexpr uint32_t kChara2H = 380;
// NEKO: 160 x 160 base; part 1 open eyes, part 2 closed eyes, part 3 an
// open mouth. NEKOANM.anm: track 0 blinks (open 1200 ms, closed 150 ms,
// looping), track 1 talks (mouth 250 ms, none 250 ms, looping).
constexpr uint32_t kNekoSize = 160;
// RULE01.msk: 800 x 600 rule values.
constexpr uint32_t kRuleW = 800;
constexpr uint32_t kRuleH = 600;

// Background 1 or 2 (24 bits).
QipImageSource SceneBgImage(int which);
// The images of a sprite's picture file in file order (base first, then its
// parts with their positions and keyed flags): which = 1 CHARA1, 2 CHARA2,
// 3 NEKO.
std::vector<QipImageSource> SceneSpriteImages(int which);
// The sprite's mask (the size of its base picture).
QipImageSource SceneSpriteMask(int which);
// The animation file of NEKO (base name "NEKO").
Bytes SceneNekoAnm();
// The thumbnail white-out mask of BG01 (960 x 600).
QipImageSource SceneBg1Mos();
// The rule image: 800 x 600 values rising from the top-left corner to the
// bottom-right one, in bands.
QipImageSource SceneRuleImage();

// "BG01.qip", "BG01.mos", "BG02.qip", "CHARA1.qip", "CHARA1.msk",
// "CHARA2.qip", "CHARA2.msk", "NEKO.qip", "NEKO.msk", "NEKOANM.anm" and
// "RULE01.msk" for a CHIP.ARC.
std::vector<ChipEntry> SceneChipEntries();

} // namespace kit
