// The demo's PICS chapter (demo/scripts/PICS.tsa) in a whole headless run:
// dumps of each of its steps against the kit's composition of what must be
// seen, built over the still scene the chapter starts from (its first dump):
// the badge on Mina, the small screen's window before and after its scroll,
// the overlay picture before and after its glide, the jolts (each dump one of
// the jolt's twelve offsets), the white flash (each dump one of its alphas),
// the HUD with full gauges and with one empty and one half, and the scene as
// the chapter found it once it returns.
#include <gtest/gtest.h>

#include <set>

#include "demo_run.h"
#include "kit/blend_ref.h"
#include "kit/pics_images.h"

namespace {

using namespace demorun;

// The chapter's steps, in virtual ms after start (it begins after the
// ending's quick load, a little before 36 s): each dump falls inside a
// stretch in which the step's picture stands still.
constexpr uint32_t kStillAt = 36300;    // the creature gone, nothing else yet
constexpr uint32_t kShownAt = 37450;    // badge, small screen, overlay
constexpr uint32_t kScrolledAt = 40000; // after the scroll and the glide
constexpr uint32_t kJoltsFrom = 40300;  // the jolts: 40300, 40400, 40500
constexpr uint32_t kFlashFrom = 40650;  // the flash: every 100 ms to 41750
constexpr uint32_t kHudFullAt = 42300;  // the HUD, gauges full
constexpr uint32_t kHudMixedAt = 43250; // one gauge empty, the other half
constexpr uint32_t kReturnedAt = 44100; // the chapter over, before the save point
constexpr uint32_t kRunMs = 45500;

// Where the chapter puts its pictures (PICS.tsa) and where Mina stands.
constexpr int32_t kBadgeX = 160 + 60, kBadgeY = 200 + 30;
constexpr int32_t kSmallX = 480, kSmallY = 60, kSmallW = 240, kSmallH = 160;
// The creature's place, which it takes again at the end (animated).
constexpr Rect kCreature = {360, 420, 520, 580};
// The game cursor, where the story's clicks left the pointer: drawn after
// the effects, so it is left out where the whole picture is shaken or
// flashed.
constexpr Rect kCursor = {kFreeX - 8, kFreeY - 8, kFreeX + 48, kFreeY + 48};

kit::RgbImage WithPiece(kit::RgbImage img, const kit::QipImageSource& sheet,
                        const kit::QipImageSource& mask, const kit::SheetPiece& p) {
    kit::BlendMaskedRef(
        &img, kit::CropSource(sheet, uint32_t(p.sx), uint32_t(p.sy), uint32_t(p.w), uint32_t(p.h)),
        kit::CropSource(mask, uint32_t(p.sx), uint32_t(p.sy), uint32_t(p.w), uint32_t(p.h)), p.x,
        p.y);
    return img;
}

// The scene with the badge and the small screen's window at (wx, wy).
kit::RgbImage SceneWith(const kit::RgbImage& still, int32_t wx, int32_t wy) {
    kit::RgbImage out = still;
    kit::BlendMaskedRef(&out, kit::BadgeImage(), kit::BadgeMask(), kBadgeX, kBadgeY);
    return WithPiece(out, kit::Small1Image(), kit::Small1Mask(),
                     {kSmallW, kSmallH, wx, wy, kSmallX, kSmallY});
}

kit::RgbImage WithOverlay(kit::RgbImage img, int32_t x, int32_t y) {
    kit::BlendMaskedRef(&img, kit::CutinImage(), kit::CutinMask(), x, y);
    return img;
}

kit::RgbImage WithHud(kit::RgbImage img, const int16_t* v) {
    for (const kit::SheetPiece& p : kit::HudPiecesRef(v)) {
        img = WithPiece(img, kit::HudSheetImage(), kit::HudSheetMask(), p);
    }
    return img;
}

// The jolt of the whole picture at one phase: a window of it stretched over
// the screen (14-bit fixed-point steps, truncated).
kit::RgbImage Jolt(const kit::RgbImage& pic, int32_t phase, int32_t strength) {
    static const int32_t x[12] = {-2, -4, -1, 2, 4, 1, 2, 4, 1, -2, -4, -1};
    static const int32_t y[12] = {-2, -4, -1, 2, 4, 1, -2, -4, -1, 2, 4, 1};
    int32_t ox = x[phase] * (strength + 1), oy = y[phase] * (strength + 1);
    int32_t l = std::max(ox, 0), t = std::max(oy, 0);
    int32_t w = std::min(800 + ox, 800) - l, h = std::min(600 + oy, 600) - t;
    auto index = [](int32_t i, int32_t n, int32_t m) {
        uint64_t step = uint64_t(double(n) / double(m) * 16384.0);
        return int32_t(std::min<uint64_t>((uint64_t(i) * step) >> 14, uint64_t(n - 1)));
    };
    kit::RgbImage out = pic;
    for (int32_t j = 0; j < 600; ++j) {
        for (int32_t i = 0; i < 800; ++i) {
            size_t from = (size_t(t + index(j, h, 600)) * 800 + size_t(l + index(i, w, 800))) * 3;
            size_t to = (size_t(j) * 800 + size_t(i)) * 3;
            std::copy(pic.rgb.begin() + long(from), pic.rgb.begin() + long(from + 3),
                      out.rgb.begin() + long(to));
        }
    }
    return out;
}

// The picture with a rectangle blacked out, for comparisons without it.
kit::RgbImage Without(kit::RgbImage img, const Rect& r) {
    for (int32_t y = r.y0; y < r.y1; ++y) {
        for (int32_t x = r.x0; x < r.x1; ++x) {
            size_t k = (size_t(y) * img.width + size_t(x)) * 3;
            img.rgb[k] = img.rgb[k + 1] = img.rgb[k + 2] = 0;
        }
    }
    return img;
}

using DemoPicsTest = DemoRun;

TEST_F(DemoPicsTest, EachStepShowsTheKitsComposition) {
    Input input;
    for (size_t i = 0; i < kSavePointStep; i++) {
        const StoryStep& step = kStory[i];
        input.Click(step.at, step.kind == Waits::Choice ? kRowCentreX : kFreeX,
                    step.kind == Waits::Choice ? RowCentreY(0) : kFreeY);
    }
    std::vector<uint32_t> jolts = {kJoltsFrom, kJoltsFrom + 100, kJoltsFrom + 200};
    std::vector<uint32_t> flashes;
    for (uint32_t t = kFlashFrom; t <= kFlashFrom + 1100; t += 100) {
        flashes.push_back(t);
    }
    for (uint32_t t : {kStillAt, kShownAt, kScrolledAt, kHudFullAt, kHudMixedAt, kReturnedAt}) {
        input.Dump(t, std::to_string(t));
    }
    for (uint32_t t : jolts) {
        input.Dump(t, std::to_string(t));
    }
    for (uint32_t t : flashes) {
        input.Dump(t, std::to_string(t));
    }
    ASSERT_EQ(Run(1, input, kRunMs), 0) << err_;
    auto dump = [&](uint32_t t) { return Dump(1, std::to_string(t)); };

    const kit::RgbImage still = dump(kStillAt);
    EXPECT_EQ(kit::DiffRgb(dump(kShownAt), WithOverlay(SceneWith(still, 0, 0), 40, 40)), "")
        << "the pictures shown";
    const kit::RgbImage scrolled = SceneWith(still, 160, 140);
    EXPECT_EQ(kit::DiffRgb(dump(kScrolledAt), WithOverlay(scrolled, 40, 380)), "")
        << "scrolled and glided";

    // Each jolt dump shows the scene at one of the jolt's offsets (doubled),
    // the overlay over it unmoved.
    for (uint32_t t : jolts) {
        SCOPED_TRACE(t);
        kit::RgbImage got = Without(dump(t), kCursor);
        int matched = -1;
        for (int32_t phase = 0; phase < 12 && matched < 0; ++phase) {
            kit::RgbImage want = Without(WithOverlay(Jolt(scrolled, phase, 1), 40, 380), kCursor);
            if (kit::DiffRgb(got, want).empty()) {
                matched = phase;
            }
        }
        EXPECT_GE(matched, 0) << "no jolt offset gives the dump at " << t;
    }
    // Each flash dump shows white over the scene at one alpha of its pulse;
    // the pulse goes through several of them.
    std::set<uint32_t> alphas;
    kit::RgbImage white = still;
    std::fill(white.rgb.begin(), white.rgb.end(), 0xFF);
    for (uint32_t t : flashes) {
        SCOPED_TRACE(t);
        kit::RgbImage got = Without(dump(t), kCursor);
        bool found = false;
        for (uint32_t a = 0; a <= 160 && !found; a += 40) {
            kit::RgbImage want =
                Without(WithOverlay(kit::CrossFadeRef(scrolled, white, a), 40, 380), kCursor);
            if (kit::DiffRgb(got, want).empty()) {
                alphas.insert(a);
                found = true;
            }
        }
        EXPECT_TRUE(found) << "no alpha of the flash gives the dump at " << t;
    }
    EXPECT_GE(alphas.size(), 4u);

    // The HUD over the scene, under the overlay: full gauges, then one empty
    // and one half with the switch off.
    const int16_t full[11] = {3, 1, 4, 4, 2, 3, 0, 1, 0, 1, 1};
    const int16_t mixed[11] = {3, 0, 0, 2, 2, 3, 0, 1, 0, 1, 1};
    EXPECT_EQ(kit::DiffRgb(dump(kHudFullAt), WithOverlay(WithHud(scrolled, full), 40, 380)), "")
        << "the HUD, gauges full";
    EXPECT_EQ(kit::DiffRgb(dump(kHudMixedAt), WithOverlay(WithHud(scrolled, mixed), 40, 380)), "")
        << "the HUD, one gauge empty and one half";

    // Back on the scene the chapter found, the creature (animated) aside.
    EXPECT_EQ(kit::DiffRgb(Without(dump(kReturnedAt), kCreature), Without(still, kCreature)), "")
        << "after the chapter";
    EXPECT_NE(Crop(dump(kReturnedAt), kCreature), Crop(still, kCreature)) << "the creature is back";
}

} // namespace
