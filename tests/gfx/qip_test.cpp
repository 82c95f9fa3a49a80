// Image files, masks and bit masks read from loose files and archive entries,
// and damaged files that must make every reader fail cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "base/filefault.h"
#include "base/lzss.h"
#include "gfx/qip.h"
#include "kit/arc.h"
#include "kit/qip.h"
#include "base/cfg.h"
#include "base/base_blocks.h"
#include "test_util.h"

namespace {

using kit::Bytes;
using kit::LzssPacking;
using kit::QipImageSource;
using testutil::TempDir;

// Filled past the end of each caller buffer; finding these bytes unchanged after a read shows
// nothing was written beyond the size passed in.
constexpr uint8_t kGuard = 0xEE;

// An image of known, position-dependent pixels: 8-bit indices, or the three
// planes of a 24-bit image.
QipImageSource MakeImage(uint32_t width, uint32_t height, int bpp, uint32_t seed) {
    // x, y and keyed come from the seed, so each image of a file has its own directory values;
    // keyed is 1 for odd seeds and 0 for even ones.
    QipImageSource image;
    image.width = width;
    image.height = height;
    image.x = seed * 10;
    image.y = seed * 10 + 1;
    image.keyed = seed % 2;
    size_t pixels = size_t{width} * height;
    // At 8 bits there is one index byte per pixel, at 24 bits three bytes per pixel laid out as
    // whole planes. (i / 7) * seed gives runs of seven equal bytes and the i added at every fifth
    // byte breaks them: for seed 1 the first bytes are 0, 0, 0, 0, 0, 5, 0, 1.
    for (size_t i = 0; i < pixels * (bpp == 8 ? 1 : 3); i++) {
        // Runs and noise, so that both pairs and literals occur.
        image.pixels.push_back(static_cast<uint8_t>((i / 7) * seed + (i % 5 == 0 ? i : 0)));
    }
    if (bpp == 8) {
        // 256 palette entries of four bytes each, 1024 bytes in all.
        for (uint32_t v = 0; v < 256; v++) {
            // blue, green, red, and a reserved byte the reader must ignore
            for (uint8_t b : {uint8_t(v ^ seed), uint8_t(255 - v), uint8_t(v * 3), uint8_t(0x99)}) {
                image.palette.push_back(b);
            }
        }
    }
    return image;
}

// The planes an image must decode to: a 24-bit image's own, an 8-bit one's
// through its palette.
Bytes ExpectedPlanes(const QipImageSource& image, int bpp) {
    // A 24-bit image's pixels are already laid out as planes, so they are returned unchanged.
    if (bpp != 8) {
        return image.pixels;
    }
    // Plane c of pixel i is byte c of that pixel's palette entry, blue plane first, and the fourth
    // byte is never read. For seed 1, index 2 gives blue 3, green 253 and red 6 at positions i,
    // pixels + i and 2 * pixels + i.
    size_t pixels = image.pixels.size();
    Bytes planes(3 * pixels);
    for (size_t i = 0; i < pixels; i++) {
        for (int c = 0; c < 3; c++) {
            planes[c * pixels + i] = image.palette[image.pixels[i] * 4 + c];
        }
    }
    return planes;
}

class QipTest : public testing::Test {
  protected:
    // Every test starts from zeroed settings with InstallType 1, an install directory tmp/dir and
    // an install source tmp/src, both created empty; the tests below find archives under dir with
    // type 1 and under src with type 0.
    void SetUp() override {
        testutil::UseHeadlessPlatform();
        gSettings = {};
        gSettings.InstallType = 1;
        snprintf(gSettings.InstallDir, sizeof gSettings.InstallDir, "%s/dir", tmp_.path().c_str());
        snprintf(gSettings.InstallSrc, sizeof gSettings.InstallSrc, "%s/src", tmp_.path().c_str());
        std::filesystem::create_directories(tmp_ / "dir");
        std::filesystem::create_directories(tmp_ / "src");
    }

    // Where a file is read from: loose (archive NULL) or the entry named file
    // of CHIP.ARC, placed after another entry and filler so its offset is not 0.
    struct Place {
        const char* archive;
        std::string file;
    };
    // Written at the temporary root and returned by full path, with no archive.
    Place PutLoose(const std::string& name, const Bytes& data) {
        EXPECT_EQ(kit::WriteFileBytes(tmp_ / name, data), 1);
        return {nullptr, tmp_ / name};
    }
    // next: the bytes of the entry stored right after this one.
    Place PutInArc(const std::string& name, const Bytes& data, const Bytes& next = Bytes(64, 0),
                   const std::string& dir = "dir") {
        size_t dot = name.find('.');
        kit::ArcOptions options;
        options.layout = kit::ArcLayout::DataFirst;
        kit::Bytes arc;
        std::string error;
        EXPECT_EQ(kit::BuildArc(
                      {{name.substr(dot + 1),
                        {{"AAAA", Bytes(333, 0x5A)}, {name.substr(0, dot), data}, {"ZZZZ", next}}}},
                      options, &arc, &error),
                  1)
            << error;
        EXPECT_EQ(kit::WriteFileBytes(tmp_ / (dir + "/CHIP.ARC"), arc), 1);
        arcFile_ = name;
        return {"CHIP.ARC", arcFile_};
    }
    // Loose first and archive second, holding the same bytes, so each loop over the result runs
    // its checks both ways.
    std::vector<Place> PutBoth(const std::string& name, const Bytes& data) {
        return {PutLoose(name, data), PutInArc(name, data)};
    }

    TempDir tmp_;
    std::string arcFile_;
};

std::string Describe(const char* archive) {
    return archive != nullptr ? "in the archive" : "loose";
}

TEST_F(QipTest, DecodesEveryImageOfBothDepthsExactly) {
    for (int bpp : {8, 24}) {
        // Engine and Literal packings of the same pixels must decode to the same result.
        for (LzssPacking packing : {LzssPacking::Engine, LzssPacking::Literal}) {
            // Three images of different sizes, so that reaching image 3
            // skips two streams (and, at 8 bits, two palettes).
            std::vector<QipImageSource> images = {
                MakeImage(13, 7, bpp, 1), MakeImage(64, 65, bpp, 2), MakeImage(5, 3, bpp, 3)};
            Bytes file = kit::BuildQip(images, static_cast<uint16_t>(bpp), packing);
            ASSERT_FALSE(file.empty());
            for (const Place& at : PutBoth("pic.qip", file)) {
                SCOPED_TRACE(std::to_string(bpp) + " bits, " + Describe(at.archive) +
                             (packing == LzssPacking::Literal ? ", literal stream" : ""));
                const char* name = at.file.c_str();
                EXPECT_EQ(GetQipImageCount(at.archive, name), 3);
                for (uint32_t n = 1; n <= 3; n++) {
                    const QipImageSource& want = images[n - 1];
                    QipEntry entry;
                    // depth starts at 0xFFFFFFFF so that a reader which leaves it unset fails the
                    // check below.
                    uint32_t depth = 0xFFFFFFFF;
                    ASSERT_EQ(ReadQipEntry(at.archive, name, n, &entry, &depth), 1);
                    EXPECT_EQ(depth, static_cast<uint32_t>(bpp));
                    EXPECT_EQ(entry.width, want.width);
                    EXPECT_EQ(entry.height, want.height);
                    EXPECT_EQ(entry.x, want.x);
                    EXPECT_EQ(entry.y, want.y);
                    EXPECT_EQ(entry.keyed, want.keyed);

                    size_t pixels = size_t{want.width} * want.height;
                    // The loader gets exactly 3 * pixels bytes, and the 16 guard bytes after them
                    // must come back unchanged.
                    Bytes planes(3 * pixels + 16, kGuard);
                    QipEntry loaded = {};
                    ASSERT_EQ(LoadQipImage(name, at.archive, &loaded, planes.data(), 3 * pixels, n),
                              1)
                        << "image " << n;
                    // The entry the loader fills must match the directory entry read above, byte
                    // for byte.
                    EXPECT_EQ(memcmp(&loaded, &entry, sizeof entry), 0);
                    EXPECT_EQ(Bytes(planes.begin(), planes.begin() + 3 * pixels),
                              ExpectedPlanes(want, bpp))
                        << "image " << n;
                    EXPECT_EQ(Bytes(planes.begin() + 3 * pixels, planes.end()), Bytes(16, kGuard));

                    // The 8-bit loader returns raw indices, not palette colours, and refuses a
                    // 24-bit file with 0.
                    Bytes raw(pixels + 16, kGuard);
                    int loaded8 = LoadQipImage8(name, at.archive, &loaded, raw.data(), pixels, n);
                    if (bpp == 8) {
                        ASSERT_EQ(loaded8, 1);
                        EXPECT_EQ(Bytes(raw.begin(), raw.begin() + pixels), want.pixels);
                        EXPECT_EQ(raw[pixels], kGuard);
                    } else {
                        EXPECT_EQ(loaded8, 0) << "8-bit loader on a 24-bit file";
                    }
                }
            }
        }
    }
}

// Image numbers start at 1. The numbers 0, 3 (one past the count of 2) and the largest 32-bit
// value must each be refused by all three readers.
TEST_F(QipTest, RefusesImageNumbersOutsideTheFile) {
    Bytes file = kit::BuildQip({MakeImage(4, 4, 8, 1), MakeImage(4, 4, 8, 2)}, 8);
    for (const Place& at : PutBoth("pic.qip", file)) {
        SCOPED_TRACE(Describe(at.archive));
        for (uint32_t n : {0u, 3u, 0xFFFFFFFFu}) {
            QipEntry entry;
            uint32_t bpp;
            Bytes buffer(64, 0);
            EXPECT_EQ(ReadQipEntry(at.archive, at.file.c_str(), n, &entry, &bpp), 0) << n;
            EXPECT_EQ(LoadQipImage(at.file.c_str(), at.archive, &entry, buffer.data(), 64, n), 0);
            EXPECT_EQ(LoadQipImage8(at.file.c_str(), at.archive, &entry, buffer.data(), 64, n), 0);
        }
    }
}

// With the magic "QIPX" the count and directory readers both return 0, yet LoadQipImage still
// decodes image 1: 6 x 2 pixels at 24 bits give 36 plane bytes.
TEST_F(QipTest, OnlyTheDirectoryReadersCheckTheMagic) {
    QipImageSource image = MakeImage(6, 2, 24, 5);
    kit::QipOptions options;
    options.magic = "QIPX";
    Bytes file;
    std::string error;
    ASSERT_EQ(kit::BuildQip({image}, options, &file, &error), 1) << error;
    for (const Place& at : PutBoth("pic.qip", file)) {
        SCOPED_TRACE(Describe(at.archive));
        QipEntry entry;
        uint32_t bpp;
        EXPECT_EQ(GetQipImageCount(at.archive, at.file.c_str()), 0);
        EXPECT_EQ(ReadQipEntry(at.archive, at.file.c_str(), 1, &entry, &bpp), 0);
        Bytes planes(36);
        ASSERT_EQ(LoadQipImage(at.file.c_str(), at.archive, &entry, planes.data(), 36, 1), 1);
        EXPECT_EQ(planes, image.pixels);
    }
}

// The archive goes under src only. With InstallType 1 nothing is found; with 0 the same archive is
// found, even by the upper-case name PIC.QIP. A missing entry, or an empty archive name with a
// missing file, counts 0.
TEST_F(QipTest, InstallTypeZeroReadsTheInstallSource) {
    Bytes file = kit::BuildQip({MakeImage(3, 3, 24, 1)}, 24);
    PutInArc("pic.qip", file, Bytes(8, 0), "src");
    EXPECT_EQ(GetQipImageCount("CHIP.ARC", "pic.qip"), 0); // nothing under InstallDir
    gSettings.InstallType = 0;
    EXPECT_EQ(GetQipImageCount("CHIP.ARC", "PIC.QIP"), 1);
    EXPECT_EQ(GetQipImageCount("", "missing.qip"), 0);
    EXPECT_EQ(GetQipImageCount("CHIP.ARC", "missing.qip"), 0);
}

// A reader that fails on the file notes it, naming the loose file or the
// entry and the archive it was looked up in (InstallSrc with InstallType 0).
TEST_F(QipTest, AFailedReadNotesTheFileAndWhy) {
    Bytes two = kit::BuildQip({MakeImage(4, 4, 8, 1), MakeImage(4, 4, 8, 2)}, 8);
    Bytes planes(64 * 3);
    QipEntry entry;
    uint32_t bpp = 0;
    // Runs once per install type: each round writes the archive into the directory that type
    // reads, and expects that archive's full path in the note.
    for (int installType : {1, 0}) {
        SCOPED_TRACE(installType);
        gSettings.InstallType = installType;
        std::string dir = installType != 0 ? "dir" : "src";
        PutInArc("pic.qip", two, Bytes(8, 0), dir);
        std::string arc = tmp_ / (dir + "/CHIP.ARC");
        ClearFileFault();
        // Asking for image 3 of a two-image file counts as a damaged file, and the note gives both
        // numbers.
        EXPECT_EQ(ReadQipEntry("CHIP.ARC", "pic.qip", 3, &entry, &bpp), 0);
        EXPECT_EQ(std::string(view::gFileFault.text),
                  "pic.qip in " + arc + " is damaged: it has no image 3 (it holds 2)");
        // A buffer too small for a whole image is the caller's fault: no note.
        ClearFileFault();
        // Two bytes hold no 4 x 4 image. Both loaders refuse it, and because the note was cleared
        // just before, the kind staying FILE_FAULT_NONE shows neither call wrote a note.
        EXPECT_EQ(LoadQipImage8("pic.qip", "CHIP.ARC", &entry, planes.data(), 2, 1), 0);
        EXPECT_EQ(LoadQipImage("pic.qip", "CHIP.ARC", &entry, planes.data(), 2, 1), 0);
        EXPECT_EQ(view::gFileFault.kind, FILE_FAULT_NONE);
        EXPECT_EQ(GetQipImageCount("CHIP.ARC", "none.qip"), 0);
        EXPECT_EQ(std::string(view::gFileFault.text), arc + " has no entry none.qip");
        // Removed so that no archive from this round is left for the next one.
        std::filesystem::remove(arc);
    }
    // A loose file of only two bytes gets the "not a picture file" note, and a loose file that
    // does not exist gets FILE_FAULT_MISSING.
    std::string loose = PutLoose("pic.qip", Bytes{'Q', 'I'}).file;
    ClearFileFault();
    EXPECT_EQ(GetQipImageCount(nullptr, loose.c_str()), 0);
    EXPECT_EQ(std::string(view::gFileFault.text), loose + " is damaged: it is not a picture file");
    EXPECT_EQ(GetQipImageCount(nullptr, (tmp_ / "none.qip").c_str()), 0);
    EXPECT_EQ(view::gFileFault.kind, FILE_FAULT_MISSING);
    EXPECT_EQ(std::string(view::gFileFault.text), (tmp_ / "none.qip") + " is missing");
}

TEST_F(QipTest, MasksKeepTheirValuesAndIgnoreThePalette) {
    QipImageSource mask;
    mask.width = 17;
    mask.height = 9;
    // The mask is image 2 of the file: 0 for its first 100 pixels, then the low byte of the
    // pixel's index (100 to 152). Its palette is all 0x11, so a loader that mapped values through
    // it would give 0x11 everywhere.
    for (uint32_t i = 0; i < 17 * 9; i++) {
        mask.pixels.push_back(static_cast<uint8_t>(i < 100 ? 0 : i));
    }
    mask.palette.assign(1024, 0x11); // not a grey ramp: the raw values must not go through it
    Bytes file = kit::BuildMsk({MakeImage(2, 2, 8, 1), mask});
    for (const Place& at : PutBoth("hit.msk", file)) {
        SCOPED_TRACE(Describe(at.archive));
        QipEntry entry;
        Bytes values(17 * 9);
        ASSERT_EQ(
            LoadQipImage8(at.file.c_str(), at.archive, &entry, values.data(), values.size(), 2), 1);
        EXPECT_EQ(values, mask.pixels);
        EXPECT_EQ(entry.width, 17u);
    }
}

TEST_F(QipTest, BitMasksUnpackTheirRows) {
    // Width 9: two bytes a row; pixel 8 of a row is bit 7 of its second byte.
    Bytes on(9 * 3, 0);
    on[8] = 1;         // row 0, pixel 8
    on[9] = 1;         // row 1, pixel 0
    on[2 * 9 + 3] = 1; // row 2, pixel 3
    Bytes rows = kit::PackFilBits(9, 3, on);
    ASSERT_EQ(rows, (Bytes{0x00, 0x80, 0x80, 0x00, 0x10, 0x00}));
    for (LzssPacking packing : {LzssPacking::Engine, LzssPacking::Literal}) {
        kit::FilOptions options;
        options.packing = packing;
        Bytes file;
        std::string error;
        ASSERT_EQ(kit::BuildFil(9, 3, rows, options, &file, &error), 1) << error;
        for (const Place& at : PutBoth("rain.fil", file)) {
            SCOPED_TRACE(Describe(at.archive));
            FilHeader header;
            ASSERT_EQ(ReadFilHeader(at.file.c_str(), at.archive, &header), 1);
            EXPECT_EQ(header.width, 9u);
            EXPECT_EQ(header.height, 3u);
            // The file holds 12 bytes before the stream, so the packed size is the file size less
            // 12.
            EXPECT_EQ(header.packedSize, file.size() - 12);
            Bytes out(6 + 4, kGuard);
            // ReadFilBitmap gets exactly the 6 row bytes, and the four guard bytes after them must
            // stay unchanged.
            ASSERT_EQ(ReadFilBitmap(at.file.c_str(), at.archive, out.data(), 6), 1);
            EXPECT_EQ(out,
                      (Bytes{0x00, 0x80, 0x80, 0x00, 0x10, 0x00, kGuard, kGuard, kGuard, kGuard}));
        }
    }
}

TEST_F(QipTest, WritesTheThumbnailHeaderAndRewritesItInPlace) {
    std::string path = tmp_ / "thumb.qip";
    FILE* fp = fopen(path.c_str(), "w+b");
    ASSERT_NE(fp, nullptr);
    // Six fields; the last is the packed size, left at 0 until the stream has been written.
    QipEntry entry = {128, 96, 0, 0, 0, 0};
    QipHeader header = {QIP_MAGIC, 1, 24, &entry};
    // The header takes 32 bytes, 8 for magic, count and depth and 24 for the one entry, and the
    // stream is written right after it.
    WriteQipHeader(fp, &header);
    ASSERT_EQ(ftell(fp), 32);
    Bytes planes(3 * 128 * 96);
    for (size_t i = 0; i < planes.size(); i++) {
        planes[i] = static_cast<uint8_t>(i / 128 + i % 3);
    }
    int32_t packed = CompressLzss(planes.data(), fp, static_cast<int32_t>(planes.size()));
    ASSERT_GT(packed, 0);
    entry.packedSize += static_cast<uint32_t>(packed);
    // This second write happens with the file position at the stream's end. The file still holding
    // exactly 32 + packed bytes shows the header was rewritten at the start, not appended.
    WriteQipHeader(fp, &header);
    fclose(fp);

    Bytes file;
    ASSERT_EQ(kit::ReadFileBytes(path, &file), 1);
    ASSERT_EQ(file.size(), 32u + static_cast<uint32_t>(packed));
    Bytes expected = kit::ToBytes("QIPF");
    // 0x00180001 holds the count 1 in its low 16 bits and the depth 24 in its high 16 bits.
    for (uint32_t v : {0x00180001u, 128u, 96u, 0u, 0u, 0u, static_cast<uint32_t>(packed)}) {
        kit::PutU32(expected, v);
    }
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 32), expected);
    Bytes back(planes.size());
    QipEntry loaded;
    ASSERT_EQ(LoadQipImage(path.c_str(), nullptr, &loaded, back.data(), back.size(), 1), 1);
    EXPECT_EQ(back, planes);
}

// A damaged image: how its file is built, and which image is loaded.
struct DamageCase {
    const char* what;
    int bpp;
    std::vector<QipImageSource> images;
    // The 1-based number of the image to load; options carry file-wide changes such as the count
    // or a cut length.
    uint32_t image;
    kit::QipOptions options;
};

QipImageSource WithStream(QipImageSource image, Bytes stream) {
    image.stream = std::move(stream);
    return image;
}

std::vector<DamageCase> MakeDamageCases() {
    std::vector<DamageCase> cases;
    auto add = [&](const char* what, int bpp, std::vector<QipImageSource> images, uint32_t image,
                   kit::QipOptions options = {}) {
        // Every case's options take the case's depth, so no call has to set it.
        options.bpp = static_cast<uint16_t>(bpp);
        cases.push_back({what, bpp, std::move(images), image, options});
    };
    // For each depth, one good 16 x 16 image with seed 3 (256 or 768 unpacked bytes) and its
    // Engine-packed stream are changed in one way per case.
    for (int bpp : {8, 24}) {
        QipImageSource image = MakeImage(16, 16, bpp, 3);
        uint32_t unpacked = 16 * 16 * (bpp == 8 ? 1 : 3);
        Bytes stream = kit::PackLzssEngine(image.pixels);
        QipImageSource wider = image;
        wider.widthOverride = 17;
        add("width larger than the stream gives", bpp, {wider}, 1);
        QipImageSource shorter = image;
        shorter.heightOverride = 15;
        add("height smaller than the stream gives", bpp, {shorter}, 1);
        QipImageSource lying = image;
        lying.packedSizeOverride = static_cast<uint32_t>(stream.size()) + 40;
        add("packed size past the end of the file", bpp, {lying}, 1);
        add("stream cut before its end marker", bpp,
            {WithStream(image, Bytes(stream.begin(), stream.end() - 2))}, 1);
        QipImageSource huge = image;
        huge.widthOverride = 0x10000;
        huge.heightOverride = 0x10000;
        // 0x10000 x 0x10000 is 2^32 pixels, which is 0 in 32-bit arithmetic.
        add("width x height of 2^32", bpp, {huge}, 1);
        huge.widthOverride = 0x8000;
        huge.packedSizeOverride = 0xFFFFFFFF;
        // 0x8000 x 0x10000 gives 2^31 pixels.
        add("2^31 pixels behind a packed size of 4 GiB", bpp, {huge}, 1);
        huge.packedSizeOverride = std::nullopt;
        huge.widthOverride = 0xFFFFFFFF;
        huge.heightOverride = 0xFFFFFFFF;
        // (2^32 - 1)^2 is just under 2^64, and three times that, at 24 bits, is past 2^64.
        add("width x height near 2^64", bpp, {huge}, 1);
        QipImageSource skipped = image;
        skipped.packedSizeOverride = 0xFFFFFFF0;
        // Image 2 is good, but reaching it means skipping image 1's stream by a packed size far
        // past the end of the file.
        add("an earlier image's packed size past the end", bpp, {skipped, image}, 2);
        kit::QipOptions many;
        many.countOverride = 0xFFFF;
        // 0xFFFF entries of 24 bytes need far more directory than the file holds.
        add("a count whose directory runs past the end", bpp, {image}, 1, many);
        kit::QipOptions cut;
        // 8 header bytes, one 24-byte entry, the 1024-byte palette at 8 bits, then 5 bytes into
        // the stream.
        cut.truncateTo = 8 + 24 + (bpp == 8 ? 1024 : 0) + 5;
        add("file cut inside the stream", bpp, {image}, 1, cut);
        // A pair that copies past the image's last byte.
        Bytes overrun = kit::PackLzssLiteral(Bytes(unpacked - 3, 0x42));
        overrun.erase(overrun.end() - 2, overrun.end()); // the end pair's slot: a real pair
        Bytes tail = {0x00, 0x1F, 0x00, 0x00};
        overrun.insert(overrun.end(), tail.begin(), tail.end());
        add("a pair that overruns the image", bpp, {WithStream(image, overrun)}, 1);
    }
    return cases;
}

TEST_F(QipTest, DamagedImagesFailCleanly) {
    // A good 16 x 16 image needs 768 bytes at most, so no failure here comes from a small buffer.
    constexpr size_t kRoom = 4096; // the caller's buffer, larger than any good image here
    for (const DamageCase& c : MakeDamageCases()) {
        Bytes file;
        std::string error;
        ASSERT_EQ(kit::BuildQip(c.images, c.options, &file, &error), 1) << error;
        for (const Place& at : PutBoth("bad.qip", file)) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.bpp) + " bits, " +
                         Describe(at.archive));
            // The 64 guard bytes after the room must stay untouched however far a failing read
            // got.
            Bytes planes(kRoom + 64, kGuard);
            QipEntry entry;
            EXPECT_EQ(
                LoadQipImage(at.file.c_str(), at.archive, &entry, planes.data(), kRoom, c.image),
                0);
            EXPECT_EQ(Bytes(planes.begin() + kRoom, planes.end()), Bytes(64, kGuard));
            // Only 8-bit files go to the 8-bit loader as well, since it refuses a 24-bit file in
            // any case.
            if (c.bpp == 8) {
                EXPECT_EQ(LoadQipImage8(at.file.c_str(), at.archive, &entry, planes.data(), kRoom,
                                        c.image),
                          0);
                EXPECT_EQ(Bytes(planes.begin() + kRoom, planes.end()), Bytes(64, kGuard));
            }
        }
    }
}

TEST_F(QipTest, EveryCutOfAFileFails) {
    for (int bpp : {8, 24}) {
        Bytes file = kit::BuildQip({MakeImage(9, 5, bpp, 1), MakeImage(7, 3, bpp, 2)},
                                   static_cast<uint16_t>(bpp));
        // Every cut inside the header, directory and the last image's stream;
        // a sample of the cuts in between (palettes and the first stream).
        std::vector<size_t> lengths;
        for (size_t length = 0; length < file.size(); length++) {
            if (length < 64 || length + 64 > file.size() || length % 29 == 0) {
                lengths.push_back(length);
            }
        }
        for (size_t length : lengths) {
            SCOPED_TRACE(std::to_string(bpp) + " bits cut to " + std::to_string(length));
            Bytes cut(file.begin(), file.begin() + length);
            // In the archive the cut entry is followed by what a reader that
            // ignored the entry's size would take as the rest of the file.
            Bytes rest(file.begin() + length, file.end());
            std::vector<Place> places = {PutLoose("cut.qip", cut), PutInArc("cut.qip", cut, rest)};
            for (const Place& at : places) {
                Bytes planes(3 * 9 * 5);
                QipEntry entry;
                // Image 2, the one whose stream ends the file, must fail to load at every cut. 135
                // bytes is more than its 63.
                EXPECT_EQ(LoadQipImage(at.file.c_str(), at.archive, &entry, planes.data(),
                                       planes.size(), 2),
                          0)
                    << Describe(at.archive);
            }
        }
    }
}

TEST_F(QipTest, CallerBuffersTooSmallAreRefused) {
    QipImageSource image = MakeImage(10, 10, 8, 4);
    Bytes file = kit::BuildQip({image}, 8);
    Place at = PutLoose("pic.qip", file);
    Bytes buffer(400, kGuard);
    QipEntry entry;
    // A 10 x 10 8-bit image needs 300 plane bytes and 100 index bytes; one byte less each is
    // refused before anything is written, as the untouched guard shows.
    EXPECT_EQ(LoadQipImage(at.file.c_str(), nullptr, &entry, buffer.data(), 299, 1), 0);
    EXPECT_EQ(LoadQipImage8(at.file.c_str(), nullptr, &entry, buffer.data(), 99, 1), 0);
    EXPECT_EQ(buffer, Bytes(400, kGuard));
    // A buffer of 0 bytes is refused by the bit-mask reader too.
    EXPECT_EQ(ReadFilBitmap(at.file.c_str(), nullptr, buffer.data(), 0), 0);
}

TEST_F(QipTest, DamagedBitMasksFailCleanly) {
    // 20 pixels a row take 3 bytes, so 4 rows give 12 bytes, with every pixel set.
    Bytes rows = kit::PackFilBits(20, 4, Bytes(80, 1));
    Bytes stream = kit::PackLzssEngine(rows);
    struct Case {
        const char* what;
        uint32_t width;
        uint32_t height;
        // The options are given in order: packing, a packed-size override and a replacement
        // stream.
        kit::FilOptions options;
    } cases[] = {
        {"taller than the stream gives", 20, 5, {}},
        {"narrower than the stream gives", 16, 4, {}},
        {"packed size past the end", 20, 4, {LzssPacking::Engine, 1000, std::nullopt}},
        {"stream cut before its end marker",
         20,
         4,
         {LzssPacking::Engine, std::nullopt, Bytes(stream.begin(), stream.end() - 2)}},
        {"rows near 2^64 bytes",
         0xFFFFFFFF,
         0xFFFFFFFF,
         {LzssPacking::Engine, std::nullopt, stream}},
    };
    for (const Case& c : cases) {
        kit::FilOptions options = c.options;
        // Cases without a stream of their own use the good one, so only the header fields differ
        // from a good file.
        if (!options.stream) {
            options.stream = stream;
        }
        Bytes file;
        std::string error;
        ASSERT_EQ(kit::BuildFil(c.width, c.height, rows, options, &file, &error), 1) << error;
        for (const Place& at : PutBoth("bad.fil", file)) {
            SCOPED_TRACE(std::string(c.what) + ", " + Describe(at.archive));
            Bytes out(64 + 8, kGuard);
            // 64 bytes is room for the good 12-byte bitmap, and the 8 guard bytes after it must
            // stay unchanged.
            EXPECT_EQ(ReadFilBitmap(at.file.c_str(), at.archive, out.data(), 64), 0);
            EXPECT_EQ(Bytes(out.begin() + 64, out.end()), Bytes(8, kGuard));
        }
    }
}

TEST_F(QipTest, RandomlyDamagedFilesNeverReadOutsideTheirBuffers) {
    // Run under the sanitizers this shows any stray read or write.
    std::mt19937 rng(77);
    for (int bpp : {8, 24}) {
        Bytes good = kit::BuildQip(
            {MakeImage(12, 12, bpp, 1), MakeImage(20, 6, bpp, 2), MakeImage(3, 30, bpp, 3)},
            static_cast<uint16_t>(bpp));
        // 300 rounds per depth, each changing 1 to 6 random bytes of a good three-image file; the
        // fixed seed makes every run damage the same bytes.
        for (int round = 0; round < 300; round++) {
            Bytes file = good;
            int flips = 1 + static_cast<int>(rng() % 6);
            for (int f = 0; f < flips; f++) {
                file[rng() % file.size()] = static_cast<uint8_t>(rng());
            }
            Place at = PutLoose("fuzz.qip", file);
            for (uint32_t n = 1; n <= 3; n++) {
                // 1200 bytes covers the largest good image, 12 x 12 x 3 = 432. Return values are
                // not checked: only reads and writes outside the buffers count here.
                Bytes planes(3 * 400);
                QipEntry entry;
                LoadQipImage(at.file.c_str(), nullptr, &entry, planes.data(), planes.size(), n);
                LoadQipImage8(at.file.c_str(), nullptr, &entry, planes.data(), planes.size(), n);
            }
        }
    }
}

} // namespace
