#include "platform/plat_file.h"
#include "plat_test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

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
    EXPECT_EQ(PlatResolvePath((t.path() + "\\data\\subdir\\file.txt").c_str()),
              t / "Data/SubDir/File.TXT");
    EXPECT_EQ(PlatResolvePath((t / "DATA/subDIR/FILE.txt").c_str()), t / "Data/SubDir/File.TXT");
    // An exact path is used as it stands.
    EXPECT_EQ(PlatResolvePath((t / "Data/SubDir/File.TXT").c_str()), t / "Data/SubDir/File.TXT");
    // What does not exist keeps the case it was given, below what does.
    EXPECT_EQ(PlatResolvePath((t.path() + "\\data\\Missing\\x.bin").c_str()),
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
    ASSERT_EQ(chdir(t.path().c_str()), 0);
    EXPECT_EQ(PlatGetCurrentDir(), std::filesystem::canonical(t.path()).string());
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
    EXPECT_EQ(PlatMakeDir((t.path() + "\\NewDir").c_str()), 1);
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
    EXPECT_EQ(CountEntries(t.path()), 2); // no temporary file is left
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
    // A folder is no file: refused, with one line naming it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(PlatReadFile(t.path().c_str(), 16, &data), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tessivon: the file was not opened: " + t.path() +
                  " is a folder, not a regular file\n");
}

TEST(PlatFile, AtomicWriteIntoAMissingDirectoryFails) {
    TempDir t;
    EXPECT_EQ(PlatWriteFileAtomic((t / "gone/save00").c_str(), "x", 1), 0);
    EXPECT_EQ(CountEntries(t.path()), 0);
}

TEST(PlatFile, FailedAtomicWriteLeavesTheOldFileWhole) {
    TempDir t;
    WriteFile(t / "save01", "old contents");
    std::string big(100000, 'n');
    int r = WithFileSizeLimit(
        1000, [&] { return PlatWriteFileAtomic((t / "save01").c_str(), big.data(), big.size()); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(ReadFile(t / "save01"), "old contents");
    EXPECT_EQ(CountEntries(t.path()), 1);
}

TEST(PlatFile, TemporaryNamesMatchNoGameName) {
    TempDir t;
    // A lookup of any plain name never lands on a temporary file of a write.
    WriteFile(t / ".tessivon-tmp-1-0-abcdef", "stale");
    EXPECT_EQ(PlatFindFile((t / "save00").c_str(), nullptr), 0);
    EXPECT_EQ(PlatWriteFileAtomic((t / "save00").c_str(), "x", 1), 1);
    EXPECT_EQ(ReadFile(t / ".tessivon-tmp-1-0-abcdef"), "stale");
}

namespace {

std::string LinkText(const std::string& path) {
    std::error_code ec;
    std::filesystem::path to = std::filesystem::read_symlink(path, ec);
    return ec ? "<not a link>" : to.string();
}

ino_t InodeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The temporary files of writes left in dir.
int CountTempFiles(const std::string& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        n += e.path().filename().string().rfind(".tessivon-tmp-", 0) == 0;
    }
    return n;
}

} // namespace

// A save or store that is a symbolic link (as dotfile managers make) is
// written to the file the link names, by a rename beside that file: the link
// stays as it was and the file keeps its permissions.
TEST(PlatFile, AtomicWriteGoesThroughSymbolicLinks) {
    struct Link {
        const char* at;
        const char* to; // "@/..." counts from the test's folder
    };
    struct Case {
        const char* what;
        std::vector<Link> links;
        const char* file; // the file the chain ends at
        bool exists;
    } cases[] = {
        {"relative, same folder", {{"a/store.reg", "real.reg"}}, "a/real.reg", true},
        {"relative, other folder", {{"a/store.reg", "../b/real.reg"}}, "b/real.reg", true},
        {"absolute", {{"a/store.reg", "@/b/real.reg"}}, "b/real.reg", true},
        {"a chain",
         {{"a/store.reg", "mid.reg"}, {"a/mid.reg", "@/b/real.reg"}},
         "b/real.reg",
         true},
        {"a chain through a relative link in another folder",
         {{"a/store.reg", "../b/mid.reg"}, {"b/mid.reg", "../c/real.reg"}},
         "c/real.reg",
         true},
        {"dangling: the file is made", {{"a/store.reg", "../b/new.reg"}}, "b/new.reg", false},
    };
    for (const Case& c : cases) {
        TempDir t;
        for (const char* dir : {"a", "b", "c"}) {
            std::filesystem::create_directories(t / dir);
        }
        for (const Link& l : c.links) {
            std::string to = l.to[0] == '@' ? t.path() + (l.to + 1) : l.to;
            std::filesystem::create_symlink(to, t / l.at);
        }
        ino_t before = 0;
        if (c.exists) {
            WriteFile(t / c.file, "old settings");
            chmod((t / c.file).c_str(), 0640);
            before = InodeOf(t / c.file);
        }
        EXPECT_EQ(PlatWriteFileAtomic((t / "a/store.reg").c_str(), "new settings", 12), 1)
            << c.what;
        EXPECT_EQ(ReadFile(t / c.file), "new settings") << c.what;
        for (const Link& l : c.links) {
            std::string to = l.to[0] == '@' ? t.path() + (l.to + 1) : l.to;
            EXPECT_EQ(LinkText(t / l.at), to) << c.what;
        }
        struct stat st;
        ASSERT_EQ(stat((t / c.file).c_str(), &st), 0) << c.what;
        if (c.exists) {
            EXPECT_EQ(st.st_mode & 0777, 0640u) << c.what;
            // Replaced by a rename, not rewritten in place.
            EXPECT_NE(st.st_ino, before) << c.what;
        }
        for (const char* dir : {"a", "b", "c"}) {
            EXPECT_EQ(CountTempFiles(t / dir), 0) << c.what << " " << dir;
        }
    }
}

// A chain of links that does not end, and a dangling link into a folder that
// does not exist: the write fails and leaves everything as it was.
TEST(PlatFile, AtomicWriteThroughALinkThatLeadsNowhereFails) {
    TempDir t;
    std::filesystem::create_symlink("b.reg", t / "a.reg");
    std::filesystem::create_symlink("a.reg", t / "b.reg");
    std::filesystem::create_symlink("gone/c.reg", t / "c.reg");
    EXPECT_EQ(PlatGetWriteTarget((t / "a.reg").c_str()), "");
    EXPECT_EQ(PlatWriteFileAtomic((t / "a.reg").c_str(), "x", 1), 0);
    EXPECT_EQ(PlatWriteFileAtomic((t / "c.reg").c_str(), "x", 1), 0);
    EXPECT_EQ(LinkText(t / "a.reg"), "b.reg");
    EXPECT_EQ(LinkText(t / "b.reg"), "a.reg");
    EXPECT_EQ(LinkText(t / "c.reg"), "gone/c.reg");
    EXPECT_EQ(CountEntries(t.path()), 3);
}

// Read-only: no write permission for this user, or none for anyone (the super
// user could write it all the same). Links are followed.
TEST(PlatFile, ReadOnlyFiles) {
    TempDir t;
    struct Case {
        const char* name;
        mode_t mode;
        int readOnly;
    } cases[] = {{"rw", 0644, 0}, {"owner-w", 0200, 0}, {"r", 0444, 1}, {"none", 0, 1}};
    for (const Case& c : cases) {
        WriteFile(t / c.name, "x");
        chmod((t / c.name).c_str(), c.mode);
        EXPECT_EQ(PlatIsFileReadOnly((t / c.name).c_str()), c.readOnly) << c.name;
        std::filesystem::create_symlink(c.name, t / (std::string(c.name) + ".link"));
        EXPECT_EQ(PlatIsFileReadOnly((t / (std::string(c.name) + ".link")).c_str()), c.readOnly)
            << c.name;
    }
    EXPECT_EQ(PlatIsFileReadOnly((t / "missing").c_str()), 0);
}

// The clean-up at start removes the temporary files of writes cut short, and
// nothing else: not a file whose writer still holds its lock, not a name of
// another shape, not a directory or a link of that name (nor what it names).
TEST(PlatFile, StaleTemporaryFilesOfGoneWritersAreRemoved) {
    TempDir t;
    std::filesystem::create_directories(t / "elsewhere");
    WriteFile(t / "elsewhere/file", "theirs");
    struct Entry {
        const char* name;
        bool removed;
    } entries[] = {
        {".tessivon-tmp-123-0-AbC9xZ", true},
        {".tessivon-tmp-4194304-17-abcdef", true},
        {".tessivon-tmp-1-0-locked", false}, // its writer runs
        {".tessivon-tmp-", false},
        {".tessivon-tmp-1-0-abcde", false},
        {".tessivon-tmp-1-0-abcdefg", false},
        {".tessivon-tmp-x-0-abcdef", false},
        {".tessivon-tmp-1--abcdef", false},
        {".tessivon-tmp-1-0-abc.ef", false},
        {".tessivon-tmp-1-0-abcdef.bak", false},
        {"tessivon-tmp-1-0-abcdef", false},
        {".TESSIVON-TMP-1-0-abcdef", false},
        {"save01", false},
    };
    for (const Entry& e : entries) {
        WriteFile(t / e.name, "left");
    }
    std::filesystem::create_directories(t / ".tessivon-tmp-2-0-dirdir");
    std::filesystem::create_symlink(t / "elsewhere/file", t / ".tessivon-tmp-3-0-linkkk");
    int held = open((t / ".tessivon-tmp-1-0-locked").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    EXPECT_EQ(PlatRemoveStaleTempFiles(t.path().c_str()), 2);
    for (const Entry& e : entries) {
        EXPECT_EQ(std::filesystem::exists(t / e.name), !e.removed) << e.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(t / ".tessivon-tmp-2-0-dirdir"));
    EXPECT_TRUE(std::filesystem::is_symlink(t / ".tessivon-tmp-3-0-linkkk"));
    EXPECT_EQ(ReadFile(t / "elsewhere/file"), "theirs");

    // Once the writer is gone, its file goes too.
    close(held);
    EXPECT_EQ(PlatRemoveStaleTempFiles(t.path().c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(t / ".tessivon-tmp-1-0-locked"));
    EXPECT_EQ(PlatRemoveStaleTempFiles((t / "missing").c_str()), 0);
}

// A write's own temporary file carries the name the clean-up looks for, so a
// write that a kill cuts short leaves something the next start removes.
TEST(PlatFile, TemporaryFilesOfAKilledWriteAreRemovedByTheNextCleanUp) {
    TempDir t;
    WriteFile(t / "save01", "old contents");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The write stops at the file-size limit; the signal it raises ends
        // the child in the middle of the write, as a kill would.
        struct rlimit small = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &small);
        signal(SIGXFSZ, SIG_DFL);
        std::string big(100000, 'n');
        PlatWriteFileAtomic((t / "save01").c_str(), big.data(), big.size());
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    ASSERT_EQ(CountTempFiles(t.path()), 1);
    EXPECT_EQ(PlatRemoveStaleTempFiles(t.path().c_str()), 1);
    EXPECT_EQ(CountEntries(t.path()), 1);
    EXPECT_EQ(ReadFile(t / "save01"), "old contents");
}

namespace {

int gStoppedFd = -1; // the child writes a byte here when its write stops
int gGoOnFd = -1;    // and waits for a byte here before it goes on

// Runs in the middle of the child's write (the write went past the file-size
// limit): the temporary file exists, and the test looks at it now.
void StopInTheWrite(int) {
    char byte = 1;
    (void)!write(gStoppedFd, &byte, 1);
    (void)!read(gGoOnFd, &byte, 1);
}

} // namespace

// While a write runs, its temporary file is not a leftover: a clean-up (the
// start of another instance) leaves it, and the write ends as it would have.
TEST(PlatFile, CleanUpLeavesTheFileOfAWriteThatRuns) {
    TempDir t;
    WriteFile(t / "save01", "old contents");
    int stopped[2], goOn[2];
    ASSERT_EQ(pipe(stopped), 0);
    ASSERT_EQ(pipe(goOn), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only this side's ends stay open, so the child goes on when the test
        // ends early.
        close(stopped[0]);
        close(goOn[1]);
        gStoppedFd = stopped[1];
        gGoOnFd = goOn[0];
        signal(SIGXFSZ, StopInTheWrite);
        struct rlimit small = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &small);
        std::string big(100000, 'n');
        _exit(PlatWriteFileAtomic((t / "save01").c_str(), big.data(), big.size()) == 0 ? 0 : 1);
    }
    close(stopped[1]);
    close(goOn[0]);
    char byte = 0;
    ASSERT_EQ(read(stopped[0], &byte, 1), 1);
    EXPECT_EQ(CountTempFiles(t.path()), 1);
    EXPECT_EQ(PlatRemoveStaleTempFiles(t.path().c_str()), 0);
    EXPECT_EQ(CountTempFiles(t.path()), 1);
    ASSERT_EQ(write(goOn[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0); // the write failed at the limit, as it must
    EXPECT_EQ(CountEntries(t.path()), 1);
    EXPECT_EQ(ReadFile(t / "save01"), "old contents");
    close(stopped[0]);
    close(goOn[1]);
}

namespace {

// A named pipe, a folder, a regular file and links to the pipe and the file,
// in t.
void MakeFileKinds(const TempDir& t) {
    ASSERT_EQ(mkfifo((t / "pipe").c_str(), 0644), 0);
    std::filesystem::create_directories(t / "folder/inside");
    WriteFile(t / "file", "regular");
    std::filesystem::create_symlink("file", t / "file-link");
    std::filesystem::create_symlink("pipe", t / "pipe-link");
}

constexpr unsigned kBlockedSeconds = 30; // far beyond any open that does not wait

} // namespace

// Only a regular file (or a link to one) opens. A named pipe without a writer,
// a folder or a device is refused at once, never waited on, with one line
// naming it however often it is tried.
TEST(PlatFile, OnlyRegularFilesOpen) {
    TempDir t;
    MakeFileKinds(t);
    struct Case {
        std::string path;
        const char* mode;
        const char* what; // NULL: it opens
    } cases[] = {
        {t / "file", "rb", nullptr},
        {t / "file-link", "rb", nullptr},
        {t / "file", "r+b", nullptr},
        {t / "pipe", "rb", "a named pipe, not a regular file"},
        {t / "pipe-link", "rb", "a named pipe, not a regular file"},
        {t / "pipe", "wb", "a named pipe, not a regular file"},
        {t / "folder", "rb", "a folder, not a regular file"},
        {t / "folder", "wb", "a folder, not a regular file"},
        {"/dev/null", "rb", "a device, not a regular file"},
        {"/dev/zero", "r+b", "a device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.mode);
        std::string errPath = t / "err.txt";
        int opened = RunInChildWithin(kBlockedSeconds, errPath, [&] {
            // Tried three ways, twice: by the resolving open, as written,
            // and whole.
            int got = 0;
            for (int i = 0; i < 2; ++i) {
                FILE* f = PlatOpenFile(c.path.c_str(), c.mode);
                FILE* g = PlatOpenRegularFile(c.path.c_str(), c.mode);
                got += (f != nullptr) + (g != nullptr);
                if (f) {
                    fclose(f);
                }
                if (g) {
                    fclose(g);
                }
                if (c.mode[0] == 'r') {
                    std::vector<uint8_t> data;
                    got += PlatReadFile(c.path.c_str(), 64, &data);
                }
            }
            return got;
        });
        ASSERT_NE(opened, -1) << "the open waited";
        EXPECT_EQ(opened, c.what ? 0 : c.mode[0] == 'r' ? 6 : 4);
        EXPECT_EQ(ReadFile(errPath),
                  c.what ? "tessivon: the file was not opened: " + c.path + " is " + c.what + "\n"
                         : "");
    }
    EXPECT_EQ(ReadFile(t / "file"), "regular");
    EXPECT_TRUE(std::filesystem::is_fifo(t / "pipe"));
}

TEST(PlatFile, DescribesWhatIsNotARegularFile) {
    TempDir t;
    MakeFileKinds(t);
    struct Case {
        std::string path;
        const char* what;
    } cases[] = {
        {t / "file", nullptr},
        {t / "file-link", nullptr},
        {t / "missing", nullptr},
        {t / "pipe", "a named pipe, not a regular file"},
        {t / "pipe-link", "a named pipe, not a regular file"},
        {t / "folder", "a folder, not a regular file"},
        {"/dev/null", "a device, not a regular file"},
    };
    for (const Case& c : cases) {
        const char* what = PlatDescribeNonRegularFile(c.path.c_str());
        EXPECT_EQ(what ? std::string(what) : "<none>", c.what ? c.what : "<none>") << c.path;
    }
}

// A write replaces only a regular file: a named pipe or a folder in its place
// (or where its link leads) stays, the write fails and says why; a failed
// write names its file and the system's reason.
// The write for a path as written (the kit's tools): a name that differs
// only in case is another file, where the game's write takes the file the
// lookup finds; links are followed and stay links, and only a regular file is
// replaced, as in the game's write.
TEST(PlatFile, AtomicWriteAsWrittenTakesThePathAsItStands) {
    TempDir t;
    MakeFileKinds(t);
    WriteFile(t / "Store.reg", "old");
    EXPECT_EQ(PlatWriteFileAtomicAsWritten((t / "store.reg").c_str(), "new", 3), 1);
    EXPECT_EQ(ReadFile(t / "Store.reg"), "old");
    EXPECT_EQ(ReadFile(t / "store.reg"), "new");
    std::filesystem::remove(t / "store.reg");
    EXPECT_EQ(PlatWriteFileAtomic((t / "store.reg").c_str(), "game", 4), 1);
    EXPECT_EQ(ReadFile(t / "Store.reg"), "game");
    EXPECT_FALSE(std::filesystem::exists(t / "store.reg"));

    EXPECT_EQ(PlatWriteFileAtomicAsWritten((t / "file-link").c_str(), "linked", 6), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(t / "file-link"));
    EXPECT_EQ(ReadFile(t / "file"), "linked");
    std::string why;
    EXPECT_EQ(PlatWriteFileAtomicAsWritten((t / "pipe-link").c_str(), "x", 1, &why), 0);
    EXPECT_EQ(why, t / "pipe" + " is a named pipe, not a regular file");
    EXPECT_TRUE(std::filesystem::is_fifo(t / "pipe"));
    EXPECT_EQ(CountTempFiles(t.path()), 0);
}

TEST(PlatFile, AtomicWriteReplacesOnlyARegularFileAndSaysWhyItFailed) {
    TempDir t;
    MakeFileKinds(t);
    struct Case {
        std::string path;
        std::string why;
    } cases[] = {
        {t / "pipe", t / "pipe" + " is a named pipe, not a regular file"},
        {t / "pipe-link", t / "pipe" + " is a named pipe, not a regular file"},
        {t / "folder", t / "folder" + " is a folder, not a regular file"},
        // No folder to make the temporary file in: the line names the folder.
        {t / "gone/save00",
         "cannot make a temporary file in " + t / "gone" + ": " + strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(PlatWriteFileAtomic(c.path.c_str(), "x", 1, &why), 0) << c.path;
        EXPECT_EQ(why, c.why);
    }
    EXPECT_TRUE(std::filesystem::is_fifo(t / "pipe"));
    EXPECT_TRUE(std::filesystem::is_symlink(t / "pipe-link"));
    EXPECT_TRUE(std::filesystem::is_directory(t / "folder/inside"));
    EXPECT_EQ(CountTempFiles(t.path()), 0);
    // Past the file-size limit: the old file stays, and the reason is the
    // system's own.
    std::string why;
    std::string big(10000, 'b');
    EXPECT_EQ(WithFileSizeLimit(100,
                                [&] {
                                    return PlatWriteFileAtomic((t / "file-link").c_str(),
                                                               big.data(), big.size(), &why);
                                }),
              0);
    EXPECT_EQ(why, t / "file" + ": " + strerror(EFBIG));
    EXPECT_EQ(ReadFile(t / "file"), "regular");
    EXPECT_EQ(CountTempFiles(t.path()), 0);
    // A write that succeeds leaves the reason as it was.
    why = "untouched";
    EXPECT_EQ(PlatWriteFileAtomic((t / "file-link").c_str(), "new", 3, &why), 1);
    EXPECT_EQ(why, "untouched");
    EXPECT_EQ(ReadFile(t / "file"), "new");
}

// In a folder where the user may make no file (another user's, not writable)
// a write fails before it starts, and the reason names that folder, not the
// file, which the user may well write. Run as an ordinary user: the super
// user may write any folder, so a child of the test drops to nobody's ids.
TEST(PlatFile, AFolderThatTakesNoTemporaryFileIsNamed) {
    TempDir t;
    ASSERT_EQ(chmod(t.path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir((t / "shut").c_str(), 0555), 0);
    WriteFile(t / "shut/save01", "old contents");
    ASSERT_EQ(chmod((t / "shut/save01").c_str(), 0666), 0);
    int result = RunInChildWithin(60, t / "why.txt", [&] {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                               setresuid(65534, 65534, 65534) != 0)) {
            return 3;
        }
        std::string why;
        int written = PlatWriteFileAtomic((t / "shut/save01").c_str(), "new", 3, &why);
        fputs(why.c_str(), stderr);
        return written;
    });
    ASSERT_NE(result, 3) << "cannot run as an ordinary user";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(t / "why.txt"),
              "cannot make a temporary file in " + t / "shut" + ": " + strerror(EACCES));
    EXPECT_EQ(ReadFile(t / "shut/save01"), "old contents");
    EXPECT_EQ(CountTempFiles(t / "shut"), 0);
}
