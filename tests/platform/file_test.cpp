#include "platform/plat_file.h"
#include "plat_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

int CountEntries(const std::string& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        (void)e;
        ++n;
    }
    return n;
}

} // namespace

TEST(PlatFile, ResolvesBackslashesAndCaseComponentByComponent) {
    TempDir t;
    std::filesystem::create_directories(t / "Data/SubDir");
    WriteFile(t / "Data/SubDir/File.TXT", "hello");
    EXPECT_EQ(PlatResolvePath((t.path + "\\data\\subdir\\file.txt").c_str()),
              t / "Data/SubDir/File.TXT");
    EXPECT_EQ(PlatResolvePath((t / "DATA/subDIR/FILE.txt").c_str()), t / "Data/SubDir/File.TXT");
    // An exact path is used as it stands.
    EXPECT_EQ(PlatResolvePath((t / "Data/SubDir/File.TXT").c_str()), t / "Data/SubDir/File.TXT");
    // What does not exist keeps the case it was given, below what does.
    EXPECT_EQ(PlatResolvePath((t.path + "\\data\\Missing\\x.bin").c_str()),
              t / "Data/Missing/x.bin");
}

TEST(PlatFile, CaseLookupIgnoresAsciiCaseOnly) {
    TempDir t;
    WriteFile(t / "\xc3\x89t\xc3\xa9.txt", "x"); // "Été.txt" in UTF-8
    EXPECT_EQ(PlatResolvePath((t / "\xc3\x89T\xc3\xa9.TXT").c_str()), t / "\xc3\x89t\xc3\xa9.txt");
    // Non-ASCII letters of another case do not match.
    EXPECT_EQ(PlatResolvePath((t / "\xc3\xa9t\xc3\xa9.txt").c_str()), t / "\xc3\xa9t\xc3\xa9.txt");
}

TEST(PlatFile, SeveralCaseMatchesPickTheSmallestName) {
    TempDir t;
    WriteFile(t / "save.dat", "lower");
    WriteFile(t / "SAVE.dat", "upper");
    EXPECT_EQ(PlatResolvePath((t / "Save.DAT").c_str()), t / "SAVE.dat");
}

TEST(PlatFile, RelativePathsResolveAgainstTheCurrentDirectory) {
    TempDir t;
    std::filesystem::create_directories(t / "Game");
    WriteFile(t / "Game/START.txt", "s");
    std::string old = PlatGetCurrentDir();
    ASSERT_EQ(chdir(t.path.c_str()), 0);
    EXPECT_EQ(PlatGetCurrentDir(), std::filesystem::canonical(t.path).string());
    EXPECT_EQ(PlatResolvePath("game\\start.TXT"), "Game/START.txt");
    FILE* f = PlatOpenFile("GAME/start.txt", "rb");
    ASSERT_NE(f, nullptr);
    char c = 0;
    EXPECT_EQ(fread(&c, 1, 1, f), 1u);
    EXPECT_EQ(c, 's');
    fclose(f);
    ASSERT_EQ(chdir(old.c_str()), 0);
}

TEST(PlatFile, CurrentDirHasNoTrailingSeparator) {
    std::string d = PlatGetCurrentDir();
    ASSERT_FALSE(d.empty());
    EXPECT_TRUE(d == "/" || d.back() != '/');
}

TEST(PlatFile, FindFileSeesRegularFilesOnly) {
    TempDir t;
    WriteFile(t / "Voice.ARC", std::string(1234, 'v'));
    std::filesystem::create_directories(t / "savedata");
    uint32_t size = 0;
    EXPECT_EQ(PlatFindFile((t / "voice.arc").c_str(), &size), 1);
    EXPECT_EQ(size, 1234u);
    EXPECT_EQ(PlatFindFile((t / "voice.arc").c_str(), nullptr), 1);
    EXPECT_EQ(PlatFindFile((t / "SAVEDATA").c_str(), &size), 0);
    EXPECT_EQ(PlatFindFile((t / "nothing").c_str(), &size), 0);
    EXPECT_EQ(PlatOpenFile((t / "nothing").c_str(), "rb"), nullptr);
}

TEST(PlatFile, MakeDirUsesAnExistingDirectoryOfAnotherCase) {
    TempDir t;
    std::filesystem::create_directories(t / "SaveData");
    EXPECT_EQ(PlatMakeDir((t / "savedata").c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(t / "savedata"));
    EXPECT_EQ(PlatMakeDir((t.path + "\\NewDir").c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_directory(t / "NewDir"));
    EXPECT_EQ(PlatMakeDir((t / "no/such/parent").c_str()), 0);
}

TEST(PlatFile, AtomicWriteCreatesAndReplaces) {
    TempDir t;
    EXPECT_EQ(PlatWriteFileAtomic((t / "save00").c_str(), "first", 5), 1);
    EXPECT_EQ(ReadFile(t / "save00"), "first");
    chmod((t / "save00").c_str(), 0640);
    // Another case of the same name replaces that file, keeping its permissions.
    EXPECT_EQ(PlatWriteFileAtomic((t / "SAVE00").c_str(), "second!", 7), 1);
    EXPECT_EQ(ReadFile(t / "save00"), "second!");
    struct stat st;
    ASSERT_EQ(stat((t / "save00").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(PlatWriteFileAtomic((t / "empty").c_str(), nullptr, 0), 1);
    EXPECT_EQ(ReadFile(t / "empty"), "");
    EXPECT_EQ(CountEntries(t.path), 2); // no temporary file is left
}

TEST(PlatFile, ReadFileReadsUpToItsBoundThroughTheCaseLookup) {
    TempDir t;
    ASSERT_EQ(PlatWriteFileAtomic((t / "save00").c_str(), "twelve bytes", 12), 1);
    struct Case {
        size_t maxSize;
        std::string want;
    } cases[] = {{13, "twelve bytes"}, {12, "twelve bytes"}, {6, "twelve"}, {0, ""}};
    for (const Case& c : cases) {
        std::vector<uint8_t> data(3, 0xEE); // what was there goes
        ASSERT_EQ(PlatReadFile((t / "SAVE00").c_str(), c.maxSize, &data), 1) << c.maxSize;
        EXPECT_EQ(std::string(data.begin(), data.end()), c.want) << c.maxSize;
    }
    std::vector<uint8_t> data(3, 0xEE);
    EXPECT_EQ(PlatReadFile((t / "save01").c_str(), 16, &data), 0);
    // A directory opens but reads nothing: its readers see an empty file.
    EXPECT_EQ(PlatReadFile(t.path.c_str(), 16, &data), 1);
    EXPECT_TRUE(data.empty());
}

TEST(PlatFile, AtomicWriteIntoAMissingDirectoryFails) {
    TempDir t;
    EXPECT_EQ(PlatWriteFileAtomic((t / "gone/save00").c_str(), "x", 1), 0);
    EXPECT_EQ(CountEntries(t.path), 0);
}

TEST(PlatFile, FailedAtomicWriteLeavesTheOldFileWhole) {
    TempDir t;
    WriteFile(t / "save01", "old contents");
    std::string big(100000, 'n');
    int r = WithFileSizeLimit(
        1000, [&] { return PlatWriteFileAtomic((t / "save01").c_str(), big.data(), big.size()); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(ReadFile(t / "save01"), "old contents");
    EXPECT_EQ(CountEntries(t.path), 1);
}

TEST(PlatFile, TemporaryNamesMatchNoGameName) {
    TempDir t;
    // A lookup of any plain name never lands on a temporary file of a write.
    WriteFile(t / ".tessivon-tmp-1-0-abcdef", "stale");
    EXPECT_EQ(PlatFindFile((t / "save00").c_str(), nullptr), 0);
    EXPECT_EQ(PlatWriteFileAtomic((t / "save00").c_str(), "x", 1), 1);
    EXPECT_EQ(ReadFile(t / ".tessivon-tmp-1-0-abcdef"), "stale");
}
