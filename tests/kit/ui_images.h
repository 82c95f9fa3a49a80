// Interface pictures of the message window, drawn by the kit: the window's
// style sheet (base, seven buttons in their states, the name plate) with its
// masks and hit mask, the click-wait icon with its mask, and a face picture;
// and the resident CHIP.ARC that game set-up needs (with the choice rows of
// kit/sel_images.h and the pictures of kit/resident_images.h).
#pragma once
#include "kit/arc.h"
#include "kit/kit.h"
#include "kit/qip.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// Geometry of the kit's style sheet (inside the 616 x 182 window).
constexpr uint32_t kMsgWndW = 616;
constexpr uint32_t kMsgWndH = 182;
constexpr uint32_t kMsgBtnW = 40;
constexpr uint32_t kMsgBtnH = 14;
constexpr uint32_t kMsgBtnY = 162;
constexpr uint32_t kMsgBtnX0 = 300; // button b at kMsgBtnX0 + (b - 1) x kMsgBtnStep
constexpr uint32_t kMsgBtnStep = 44;
constexpr uint32_t kNamePlateW = 200;
constexpr uint32_t kNamePlateH = 40;
constexpr uint32_t kMsgBaseMask = 200; // mask value inside the window's frame
constexpr uint32_t kClkWaitFrames = 6;
constexpr uint32_t kFaceSize = 172;

// The 26 images of a style sheet (24 bits), in their index order: base,
// buttons disabled, normal, hovered, the three lit buttons, the name plate.
std::vector<QipImageSource> MsgWndStyleImages();
// Their masks (one per image, same sizes).
std::vector<QipImageSource> MsgWndStyleMasks();
// The hit mask: 616 x 182 bytes, button id inside each button, else 0.
QipImageSource MsgWndHitMask();
// The click-wait icon: six 20 x 20 frames side by side, and its mask.
QipImageSource ClkWaitImage();
QipImageSource ClkWaitMask();
// A 172 x 172 face picture and its mask (a disc).
QipImageSource FaceImage();
QipImageSource FaceMask();

// The entries of a CHIP.ARC that holds the message window's style 0
// ("WinBase0.qip", "WinBase0.msk", "Winip0.msk"), "clkwait.qip",
// "clkwait.msk", the face "face01" (.qip, .msk) and the choice rows
// ("SelWnd0.qip", "SelWnd0.msk", "SelWnd1.qip", "SelWnd1.msk") and the other
// resident pictures of kit/resident_images.h, and the yes/no dialogs' sheets
// of kit/dialog_images.h, so that game set-up finds every
// image and mask it loads. extra entries
// (name with extension) are added to their types; one with the name of a
// resident entry replaces it.
struct ChipEntry {
    std::string file; // NAME.ext
    Bytes data;
};
std::vector<ChipEntry> ResidentChipEntries();
// Builds an archive of exactly these entries (each grouped by its
// extension). Empty when a name has no extension or an entry no bytes.
Bytes BuildChipArc(const std::vector<ChipEntry>& entries);
// Builds the archive of ResidentChipEntries plus extra. Empty on failure.
Bytes BuildResidentChipArc(const std::vector<ChipEntry>& extra = {});
// Writes it to path. 1 or 0.
int WriteResidentChipArc(const std::string& path, const std::vector<ChipEntry>& extra = {});

} // namespace kit
