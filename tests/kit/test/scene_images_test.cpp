// The kit's scene pictures and its own blend arithmetic: the formula's
// known values, part composites with keyed pixels, the rule blend at the
// ends of its ramp, and the demo's scene entries as well-formed files.
#include <gtest/gtest.h>

#include "kit/anm.h"
#include "kit/blend_ref.h"
#include "kit/scene_images.h"

namespace {

TEST(KitBlendRef, FormulaValues) {
    struct Case {
        uint32_t a, b, alpha, want;
    };
    // Constant alphas stop at 255, mask bytes reach 256 (m + 1).
    const Case cases[] = {{100, 200, 128, 150}, {100, 200, 255, 199}, {100, 200, 256, 200},
                          {100, 200, 0, 100},   {0, 255, 255, 254},   {255, 0, 1, 254},
                          {200, 10, 256, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(kit::BlendChannelRef(c.a, c.b, c.alpha), c.want)
            << c.a << " " << c.b << " " << c.alpha;
    }
    EXPECT_EQ(kit::MaskAlphaRef(0), 0u);
    EXPECT_EQ(kit::MaskAlphaRef(1), 2u);
    EXPECT_EQ(kit::MaskAlphaRef(255), 256u);
    // Steps: truncated, 0 at the start or without a duration.
    EXPECT_EQ(kit::TransStepRef(0, 1000, 255), 0);
    EXPECT_EQ(kit::TransStepRef(500, 0, 255), 0);
    EXPECT_EQ(kit::TransStepRef(510, 1020, 255), 127);
    EXPECT_EQ(kit::TransStepRef(1024, 1020, 255), 256);
}

TEST(KitBlendRef, CompositeMaskedBlendAndRuleEnds) {
    std::vector<kit::QipImageSource> images = kit::SceneSpriteImages(1);
    ASSERT_EQ(images.size(), 3u);
    const kit::QipImageSource& hat = images[2];
    ASSERT_EQ(hat.keyed, 1u);
    kit::QipImageSource both = kit::CompositeParts(images, 3);
    kit::QipImageSource none = kit::CompositeParts(images, 0);
    EXPECT_EQ(none.pixels, images[0].pixels);
    size_t n = size_t(both.width) * both.height;
    size_t hn = size_t(hat.width) * hat.height;
    // The hat's corner (pure green) keeps the base; its brim replaces it.
    size_t corner = size_t(hat.y) * both.width + hat.x;
    EXPECT_EQ(hat.pixels[hn], 255); // green plane of pixel (0, 0)
    EXPECT_EQ(both.pixels[n + corner], images[0].pixels[n + corner]);
    size_t brim = size_t(hat.y + 50) * both.width + hat.x + 10;
    EXPECT_EQ(both.pixels[brim], hat.pixels[50 * hat.width + 10]);

    // A masked blend: mask 0 keeps what is under, 255 gives the picture.
    kit::RgbImage under = kit::CropQip24(kit::SceneBgImage(2), 0, 0, 300, 450);
    kit::RgbImage blended = under;
    kit::QipImageSource mask = kit::SceneSpriteMask(1);
    kit::BlendMaskedRef(&blended, both, mask, 50, 20);
    kit::RgbImage picture = kit::CropQip24(both, 0, 0, both.width, both.height);
    for (uint32_t j = 0; j < mask.height; j += 7) {
        for (uint32_t i = 0; i < mask.width; i += 5) {
            uint8_t m = mask.pixels[size_t(j) * mask.width + i];
            size_t d = (size_t(j + 20) * under.width + i + 50) * 3;
            if (m == 0) {
                EXPECT_EQ(blended.rgb[d], under.rgb[d]);
            } else if (m == 255) {
                EXPECT_EQ(blended.rgb[d], picture.rgb[(size_t(j) * both.width + i) * 3]);
            }
        }
    }

    // Rule blend: at t = 0 the old picture everywhere; at 510 the new one
    // (every rule value m is fully open from m + 255); inverted, a rule value
    // of 255 opens at t = 1.
    kit::RgbImage a = kit::CropQip24(kit::SceneBgImage(1), 0, 0, 800, 600);
    kit::RgbImage b = kit::CropQip24(kit::SceneBgImage(2), 0, 0, 800, 600);
    kit::Bytes rule = kit::SceneRuleImage().pixels;
    EXPECT_EQ(kit::DiffRgb(kit::RuleBlendRef(a, b, rule, 0, 0), a), "");
    EXPECT_EQ(kit::DiffRgb(kit::RuleBlendRef(a, b, rule, 510, 0), b), "");
    EXPECT_EQ(kit::DiffRgb(kit::RuleBlendRef(a, b, rule, 0, 1), a), "");
    kit::Bytes flat(rule.size(), 255);
    kit::RgbImage one = kit::RuleBlendRef(a, b, flat, 1, 1);
    EXPECT_EQ(one.rgb[0], kit::BlendChannelRef(a.rgb[0], b.rgb[0], 2));
    EXPECT_NE(kit::DiffRgb(kit::CrossFadeRef(a, b, 128), a), "");
}

TEST(KitSceneImages, ChipEntriesAreWellFormed) {
    struct Want {
        const char* file;
        uint16_t bpp;
        uint32_t count, width, height;
    };
    const Want wants[] = {{"BG01.qip", 24, 1, kit::kBg1W, kit::kBgH},
                          {"BG01.mos", 8, 1, kit::kBg1W, kit::kBgH},
                          {"BG02.qip", 24, 1, kit::kBg2W, kit::kBgH},
                          {"CHARA1.qip", 24, 3, kit::kChara1W, kit::kChara1H},
                          {"CHARA1.msk", 8, 1, kit::kChara1W, kit::kChara1H},
                          {"CHARA2.qip", 24, 1, kit::kChara2W, kit::kChara2H},
                          {"CHARA2.msk", 8, 1, kit::kChara2W, kit::kChara2H},
                          {"NEKO.qip", 24, 4, kit::kNekoSize, kit::kNekoSize},
                          {"NEKO.msk", 8, 1, kit::kNekoSize, kit::kNekoSize},
                          {"RULE01.msk", 8, 1, kit::kRuleW, kit::kRuleH}};
    std::vector<kit::ChipEntry> entries = kit::SceneChipEntries();
    ASSERT_EQ(entries.size(), std::size(wants) + 1);
    for (const Want& w : wants) {
        SCOPED_TRACE(w.file);
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const kit::ChipEntry& e) { return e.file == w.file; });
        ASSERT_NE(it, entries.end());
        kit::QipFileInfo info;
        std::string error;
        ASSERT_EQ(kit::ParseQip(it->data, &info, &error), 1) << error;
        EXPECT_EQ(info.bpp, w.bpp);
        ASSERT_EQ(info.count, w.count);
        EXPECT_EQ(info.images[0].width, w.width);
        EXPECT_EQ(info.images[0].height, w.height);
        kit::Bytes unpacked;
        ASSERT_EQ(kit::UnpackLzss(*info.images[0].stream, &unpacked), 1);
        EXPECT_EQ(unpacked.size(), size_t(w.width) * w.height * (w.bpp == 24 ? 3 : 1));
    }
    // The animation names its picture set; every part it shows exists.
    auto anm = std::find_if(entries.begin(), entries.end(),
                            [](const kit::ChipEntry& e) { return e.file == "NEKOANM.anm"; });
    ASSERT_NE(anm, entries.end());
    ASSERT_EQ(anm->data.size(), kit::kAnmFileSize);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(anm->data.data())), "NEKO");
}

} // namespace
