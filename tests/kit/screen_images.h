// The full-screen pages' sheets drawn by the kit: the backlog screen
// ("blog.qip", "blog.msk", the hit mask "blogip.msk", the voice icons
// "vicon.qip", "vicon.msk") and the settings screen ("cfgbg.qip",
// "cfgbg.msk", the hit mask "cfg_p1m.msk"), with their parts at the places
// the screens draw them, and the kit's own model of a sheet's precomposition.
#pragma once
#include "kit/blend_ref.h"
#include "kit/qip.h"
#include "kit/ui_images.h"

#include <cstdint>
#include <vector>

namespace kit {

// The backlog sheet: 15 images (the screen, five buttons normal, the same
// hovered, four disabled). Button b (1..5) is kBlogBtnW x kBlogBtnH at
// (kBlogBtnX, BlogButtonY(b)).
constexpr uint32_t kBlogImages = 15;
constexpr uint32_t kBlogBtnX = 700;
constexpr uint32_t kBlogBtnW = 60;
constexpr uint32_t kBlogBtnH = 30;
uint32_t BlogButtonY(uint32_t b);
// The text area and its rows (row k: kBlogRowH high from kBlogTextY + 26k).
constexpr uint32_t kBlogTextX = 68, kBlogTextY = 35, kBlogTextR = 676, kBlogTextB = 543;
constexpr uint32_t kBlogRowH = 26;
constexpr uint32_t kBlogRows = 19;
// The background's mask inside the text area (the game shows through).
constexpr uint32_t kBlogScreenMask = 96;
std::vector<QipImageSource> BlogSheetImages();
std::vector<QipImageSource> BlogSheetMasks();
// 800 x 600: button b inside button b, 6 + k on text row k, else 0.
QipImageSource BlogHitMask();
// The voice-icon sheet (568 x 52: icon, hovered icon, band, top and bottom
// edges) and its mask.
QipImageSource VoiceIconImage();
QipImageSource VoiceIconMask();

// The settings sheet: 30 images in the roles of the settings screen.
constexpr uint32_t kCfgImages = 30;
// Where the kit places the images: labels (images 1, 2), two-choice buttons
// (13..18), the close button (3, 4), mute buttons (5..12), font buttons
// (19..22), the auto-mode delay bar (23..25) and the volume bars (26..29).
constexpr uint32_t kCfgLabelX = 50, kCfgLabelY = 60, kCfgLabelW = 700, kCfgLabelH = 480;
constexpr uint32_t kCfgChoiceX = 60, kCfgChoiceY = 70, kCfgChoiceW = 540, kCfgChoiceH = 440;
constexpr uint32_t kCfgCloseX = 680, kCfgCloseY = 556, kCfgCloseW = 80, kCfgCloseH = 24;
constexpr uint32_t kCfgMuteX = 60, kCfgMuteY = 400, kCfgMuteW = 20, kCfgMuteH = 104;
constexpr uint32_t kCfgFontX = 690, kCfgFontY = 92, kCfgFontW = 52, kCfgFontH = 24;
constexpr uint32_t kCfgDelayX = 470, kCfgDelayY = 130, kCfgDelayW = 240, kCfgDelayH = 24;
constexpr uint32_t kCfgBarX = 84, kCfgBarY = 400, kCfgBarW = 240, kCfgBarH = 104;
// The background's mask in the middle of the screen.
constexpr uint32_t kCfgScreenMask = 128;
std::vector<QipImageSource> CfgSheetImages();
std::vector<QipImageSource> CfgSheetMasks();
// Where each settings item lies: its rectangle {l, t, r, b} in the
// coordinates of the sheet image (0-based) whose position places it.
struct CfgItemPlace {
    uint32_t item;
    uint32_t image;
    uint32_t l, t, r, b;
};
std::vector<CfgItemPlace> CfgItemPlaces();
// The twelve item groups (first and last item) with their label rectangles
// in images 1 and 2.
struct CfgGroupPlace {
    uint32_t first, last;
    uint32_t l, t, r, b;
};
std::vector<CfgGroupPlace> CfgGroupPlaces();
// 800 x 600: the settings item under each pixel (the items' rectangles moved
// to where their images lie), else 0.
QipImageSource CfgHitMask();

// The files of both screens, for CHIP.ARC (ChipEntry of kit/ui_images.h).
std::vector<ChipEntry> ScreenChipEntries();

// The kit's model of a sheet's precomposition over a game screen (800 x
// 600): look 0 is the background blended over the game screen through mask
// 0; look k is image k blended through mask k over that new background at
// image k's position. Images without a mask keep their own pixels.
std::vector<RgbImage> PrecomposeSheetRef(const RgbImage& game,
                                         const std::vector<QipImageSource>& images,
                                         const std::vector<QipImageSource>& masks);
// The w x h window at (x, y) of a picture (black outside it).
RgbImage CropRgb(const RgbImage& image, int32_t x, int32_t y, uint32_t w, uint32_t h);
// Copies the window src of image to (x, y) of dst, clipped to dst.
void PasteRgb(RgbImage* dst, const RgbImage& image, int32_t sx, int32_t sy, uint32_t w, uint32_t h,
              int32_t x, int32_t y);

// The settings the screen shows, for the kit's model of it.
struct CfgValues {
    int32_t msgSpeed = 0, skipType = 0, autoSkip = 0, autoMsg = 0, displayMode = 0;
    int32_t effectSkip = 0, systemDraw = 0, tvFrame = 0, disableLaugh = 0, deactiveSnd = 0;
    int32_t volume[4] = {}; // by volume class: music, effects, other voices, voices
    int32_t mute[4] = {};
};
// The kit's model of the drawn settings screen from the precomposed looks
// (PrecomposeSheetRef of the settings sheet), the hovered item and the
// settings: the background, close button, group labels, two-choice and font
// buttons, the delay bar and the sound rows at the places of kit's sheet (the
// font-name box's text is not modelled).
RgbImage CfgScreenRef(const std::vector<RgbImage>& looks, int32_t hover, const CfgValues& values);

} // namespace kit
