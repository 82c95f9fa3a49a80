// The kit's image, mask and bit mask writers, its literal-only LZSS stream,
// PNG conversion and its archive listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "kit/kit.h"
#include "kit/png.h"

namespace {

using kit::Bytes;

// Copies the characters with no terminating NUL, so Text("QIPF") is exactly the four magic bytes.
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

Bytes U32s(std::initializer_list<uint32_t> values) {
    Bytes out;
    for (uint32_t v : values) {
        kit::PutU32(out, v);
    }
    return out;
}

TEST(KitLzssTest, LiteralStreamsHaveTheirExactBytes) {
    // As the cases show, a flag byte comes first, then up to eight literals, with one set bit per
    // literal from bit 0 up ("abc" gives 0x07). The stream ends in a two-byte zero token under a
    // clear flag bit. After a full group of eight, a fresh flag byte 0x00 opens just to carry that
    // token, so empty input is 00 00 00.
    struct Case {
        Bytes input;
        Bytes stream;
    } cases[] = {
        {{}, {0x00, 0x00, 0x00}},
        {Text("abc"), {0x07, 'a', 'b', 'c', 0x00, 0x00}},
        {Text("abcdefgh"), {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x00, 0x00, 0x00}},
        {Text("abcdefghi"), {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x01, 'i', 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kit::PackLzssLiteral(c.input), c.stream);
        Bytes back;
        ASSERT_EQ(kit::UnpackLzss(c.stream, &back), 1);
        EXPECT_EQ(back, c.input);
    }
    // 10000 bytes make 1250 full groups of eight. The cast keeps the low byte of i * 7 + i / 300,
    // which changes from byte to byte, so a dropped or shifted literal shows in the comparison.
    Bytes big(10000);
    for (size_t i = 0; i < big.size(); i++) {
        big[i] = static_cast<uint8_t>(i * 7 + i / 300);
    }
    Bytes back;
    ASSERT_EQ(kit::UnpackLzss(kit::PackLzssLiteral(big), &back), 1);
    EXPECT_EQ(back, big);
    // The kit's decoder refuses a stream without its end marker.
    Bytes cut = kit::PackLzssLiteral(Text("abc"));
    // The "abc" stream loses the last zero of its end token and is left with five bytes, so
    // UnpackLzss returns 0.
    cut.pop_back();
    EXPECT_EQ(kit::UnpackLzss(cut, &back), 0);
}

TEST(KitQipTest, WritesHeaderDirectoryPalettesAndStreams) {
    kit::QipImageSource a;
    a.width = 2;
    a.height = 1;
    a.x = 5;
    a.y = 6;
    a.keyed = 1;
    a.pixels = {1, 2};
    kit::QipImageSource b;
    b.width = 1;
    b.height = 1;
    b.pixels = {9};
    b.palette.assign(1024, 0x33);
    // The expected file is the magic, then the image count 2 and bpp 8 in two bytes each. Next
    // come six 32-bit fields per image: width, height, x, y, keyed and packed size. Last comes
    // each image's 1024-byte palette followed by its stream. The packed sizes 5 and 4 are the
    // lengths of the two literal streams.
    Bytes file = kit::BuildQip({a, b}, 8, kit::LzssPacking::Literal);
    Bytes grey;
    // Image a gave no palette, so this 256-entry grey ramp of four-byte entries is written in its
    // place.
    for (uint32_t v = 0; v < 256; v++) {
        grey.insert(grey.end(), {uint8_t(v), uint8_t(v), uint8_t(v), 0});
    }
    Bytes expected = Concat({Text("QIPF"),
                             {2, 0, 8, 0},
                             U32s({2, 1, 5, 6, 1, 5}),
                             U32s({1, 1, 0, 0, 0, 4}),
                             grey,
                             {0x03, 1, 2, 0, 0},
                             Bytes(1024, 0x33),
                             {0x01, 9, 0, 0}});
    EXPECT_EQ(file, expected);

    // 24 bits: no palettes; the pixels are the three planes.
    kit::QipImageSource c;
    c.width = 1;
    c.height = 1;
    // One pixel at 24 bits is three bytes, one per plane, with packed size 6 and no palette at
    // all.
    c.pixels = {10, 20, 30};
    EXPECT_EQ(
        kit::BuildQip({c}, 24, kit::LzssPacking::Literal),
        Concat({Text("QIPF"), {1, 0, 24, 0}, U32s({1, 1, 0, 0, 0, 6}), {0x07, 10, 20, 30, 0, 0}}));

    // The kit reads back what it wrote.
    kit::QipFileInfo info;
    std::string error;
    ASSERT_EQ(kit::ParseQip(file, &info, &error), 1) << error;
    EXPECT_EQ(info.magic, "QIPF");
    ASSERT_EQ(info.images.size(), 2u);
    EXPECT_EQ(info.images[0].x, 5u);
    EXPECT_EQ(*info.images[1].stream, (Bytes{0x01, 9, 0, 0}));
    EXPECT_EQ(info.images[1].palette, Bytes(1024, 0x33));
    // The file now ends one byte short of the 4-byte stream its last directory entry states, and
    // ParseQip returns 0.
    file.pop_back();
    EXPECT_EQ(kit::ParseQip(file, &info, &error), 0);
}

TEST(KitQipTest, DamageKnobsAndRefusals) {
    kit::QipImageSource image;
    image.width = 2;
    image.height = 2;
    image.pixels = {1, 2, 3, 4};
    image.widthOverride = 7;
    image.packedSizeOverride = 99;
    kit::QipOptions options;
    options.bpp = 8;
    options.magic = "XXXX";
    options.countOverride = 5;
    // truncateTo keeps 20 bytes: 4 for the magic, 4 for the header and 12 for width, height and x.
    // So the packed size override of 99 never reaches the file.
    options.truncateTo = 20;
    Bytes file;
    std::string error;
    ASSERT_EQ(kit::BuildQip({image}, options, &file, &error), 1) << error;
    EXPECT_EQ(file, Concat({Text("XXXX"), {5, 0, 8, 0}, U32s({7, 2, 0})}));

    struct Refusal {
        const char* what;
        kit::QipImageSource image;
        uint16_t bpp;
        std::string magic;
    };
    // Three pixel bytes where a 2x2 image needs four. At 24 bits the same four bytes also fall
    // short of the twelve needed.
    kit::QipImageSource shortPixels = image;
    shortPixels.pixels.pop_back();
    kit::QipImageSource badPalette = image;
    // A palette is 1024 bytes, 256 entries of four bytes, so 1000 is refused.
    badPalette.palette.assign(1000, 0);
    for (const Refusal& r :
         {Refusal{"pixels", shortPixels, 8, "QIPF"},
          Refusal{"24-bit needs three planes", image, 24, "QIPF"},
          Refusal{"palette", badPalette, 8, "QIPF"}, Refusal{"magic", image, 8, "QIP"}}) {
        kit::QipOptions o;
        o.bpp = r.bpp;
        o.magic = r.magic;
        error.clear();
        EXPECT_EQ(kit::BuildQip({r.image}, o, &file, &error), 0) << r.what;
        EXPECT_FALSE(error.empty()) << r.what;
    }
}

TEST(KitQipTest, BitMasksPackRowsLeftmostBitFirst) {
    // Width 9: two bytes a row, pixel 8 in bit 7 of the second byte.
    Bytes pixels(18, 0);
    pixels[0] = 1;
    pixels[8] = 1;
    pixels[9 + 7] = 1;
    // Each row takes (9 + 7) / 8 = 2 bytes. Pixels 0 and 8 of row 0 give 0x80, 0x80, and column 7
    // of row 1 (index 16) gives 0x01.
    Bytes rows = kit::PackFilBits(9, 2, pixels);
    EXPECT_EQ(rows, (Bytes{0x80, 0x80, 0x01, 0x00}));
    kit::FilOptions options;
    options.packing = kit::LzssPacking::Literal;
    Bytes file;
    std::string error;
    ASSERT_EQ(kit::BuildFil(9, 2, rows, options, &file, &error), 1) << error;
    // The header holds width, height and packed size 7, and the flag 0x0F marks four literals.
    EXPECT_EQ(file, Concat({U32s({9, 2, 7}), {0x0F, 0x80, 0x80, 0x01, 0x00, 0, 0}}));
    // Three rows need 6 bytes and only 4 are given.
    EXPECT_EQ(kit::BuildFil(9, 3, rows, options, &file, &error), 0);
}

class KitPngTest : public testing::Test {
  protected:
    void SetUp() override {
        // The directory is named by process and test, so concurrent runs do not share one, and
        // TearDown removes it with its contents.
        dir_ = std::filesystem::temp_directory_path() /
               ("kit_png_" + std::to_string(getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const std::string& name) { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(KitPngTest, PicturesBecomeImagesMasksAndBitMasks) {
    kit::PngImage png;
    png.width = 3;
    png.height = 1;
    png.hasAlpha = true;
    png.rgba = {255, 0, 0, 0, 0, 255, 0, 200, 255, 0, 0, 128};
    std::string error;
    ASSERT_EQ(kit::WritePng(Path("a.png"), png, &error), 1) << error;
    kit::PngImage back;
    ASSERT_EQ(kit::ReadPng(Path("a.png"), &back, &error), 1) << error;
    EXPECT_TRUE(back.hasAlpha);
    EXPECT_EQ(back.rgba, png.rgba);

    // The planes come out blue, green, red, and alpha plays no part: the fully transparent first
    // pixel still gives red 255.
    EXPECT_EQ(kit::MakeQip24FromPng(back).pixels, (Bytes{0, 0, 0, 0, 255, 0, 255, 0, 255}));
    kit::QipImageSource eight;
    ASSERT_EQ(kit::MakeQip8FromPng(back, &eight, &error), 1) << error;
    EXPECT_EQ(eight.pixels, (Bytes{0, 1, 0})); // colours in order of first appearance
    // Palette entries are blue, green, red, 0, in order of first appearance: red first, then
    // green.
    EXPECT_EQ(Bytes(eight.palette.begin(), eight.palette.begin() + 8),
              (Bytes{0, 0, 255, 0, 0, 255, 0, 0}));
    EXPECT_EQ(kit::MakeMskFromPng(back).pixels, (Bytes{0, 200, 128}));
    // A bit is set where alpha is non-zero: alphas 0, 200 and 128 give 0, 1, 1 in bits 7 to 5,
    // which is the byte 0x60.
    EXPECT_EQ(kit::MakeFilRowsFromPng(back), (Bytes{0x60}));

    // Without alpha the grey level counts.
    png.hasAlpha = false;
    ASSERT_EQ(kit::WritePng(Path("b.png"), png, &error), 1) << error;
    ASSERT_EQ(kit::ReadPng(Path("b.png"), &back, &error), 1) << error;
    EXPECT_FALSE(back.hasAlpha);
    // 76 and 150 are about 0.299 and 0.587 of 255, the grey levels of pure red and pure green.
    EXPECT_EQ(kit::GetPngMaskValues(back), (Bytes{76, 150, 76}));

    // More than 256 colours do not fit a palette.
    kit::PngImage many;
    many.width = 257;
    many.height = 1;
    // Red takes the low byte of i and green the high byte, so all 257 colours differ.
    for (uint32_t i = 0; i < 257; i++) {
        many.rgba.insert(many.rgba.end(), {uint8_t(i), uint8_t(i >> 8), 0, 255});
    }
    EXPECT_EQ(kit::MakeQip8FromPng(many, &eight, &error), 0);
    EXPECT_EQ(kit::ReadPng(Path("missing.png"), &back, &error), 0);
}

TEST(KitArcListTest, ListsAndFindsEntriesAndRefusesDamage) {
    kit::ArcOptions options;
    options.gap = 3;
    Bytes arc;
    std::string error;
    ASSERT_EQ(kit::BuildArc(
                  {{"qip", {{"b", Text("bb")}, {"a", Text("a")}}}, {"msk", {{"m", Text("mask")}}}},
                  options, &arc, &error),
              1)
        << error;
    std::vector<kit::ArcListing> entries;
    ASSERT_EQ(kit::ListArc(arc, &entries, &error), 1) << error;
    ASSERT_EQ(entries.size(), 3u);
    // Groups keep the order they were given in. Within a group, "a" lists before "b" even though
    // "b" was given first.
    EXPECT_EQ(entries[0].FullName(), "a.qip");
    EXPECT_EQ(entries[1].FullName(), "b.qip");
    EXPECT_EQ(entries[2].FullName(), "m.msk");
    kit::ArcListing found;
    // The search ignores case, and offset and size locate the entry's data inside the archive
    // bytes.
    ASSERT_EQ(kit::FindArcListing(entries, "M.MSK", &found), 1);
    EXPECT_EQ(Bytes(arc.begin() + found.offset, arc.begin() + found.offset + found.size),
              Text("mask"));
    EXPECT_EQ(kit::FindArcListing(entries, "m.qip", &found), 0);
    // An empty archive, one cut after 10 bytes and one a single byte short are each refused.
    for (size_t cut : {size_t{0}, size_t{10}, arc.size() - 1}) {
        EXPECT_EQ(kit::ListArc(Bytes(arc.begin(), arc.begin() + cut), &entries, &error), 0) << cut;
    }
}

} // namespace
