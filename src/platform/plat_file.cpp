// Files: '\' as a separator, case-insensitive lookup, atomic writes.
#include "platform/plat_file.h"
#include "platform/plat_backend.h"
#include "platform/plat_clock.h"
#include "platform/plat_stderr.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>

namespace {

bool Exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// The entry of dir whose name equals name ignoring ASCII case; of several,
// the smallest name in byte order, so that the choice does not depend on the
// order the directory lists them in. Empty when none.
std::string FindIgnoringCase(const std::string& dir, const std::string& name) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) {
        return std::string();
    }
    std::string best;
    while (struct dirent* e = readdir(d)) {
        if (PlatEqualsIgnoringAsciiCase(e->d_name, name) && (best.empty() || best > e->d_name)) {
            best = e->d_name;
        }
    }
    closedir(d);
    return best;
}

// A write's temporary file: kTempPrefix, the writer's process id, a counter,
// '-' and mkostemp's six letters and digits. The leading dot keeps it out of
// every lookup of a game file's name.
const char kTempPrefix[] = ".tessivon-tmp-";
constexpr size_t kTempRandomLength = 6;
// The most links a write follows before it takes the chain for a loop (the
// kernel's own limit for a path).
constexpr int kMaxLinkHops = 40;
// How often a write makes a new temporary file when a clean-up took the
// previous one before the write could lock it.
constexpr int kTempAttempts = 4;

bool IsDigits(std::string_view s) {
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// 1 when name has the shape of a write's temporary file, and no other name.
bool IsTempName(std::string_view name) {
    std::string_view prefix(kTempPrefix);
    if (name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    name.remove_prefix(prefix.size());
    size_t pidEnd = name.find('-');
    if (pidEnd == std::string_view::npos || !IsDigits(name.substr(0, pidEnd))) {
        return false;
    }
    name.remove_prefix(pidEnd + 1);
    size_t countEnd = name.find('-');
    if (countEnd == std::string_view::npos || !IsDigits(name.substr(0, countEnd))) {
        return false;
    }
    name.remove_prefix(countEnd + 1);
    if (name.size() != kTempRandomLength) {
        return false;
    }
    for (char c : name) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            return false;
        }
    }
    return true;
}

// The link's target text; empty when it cannot be read.
std::string ReadLink(const std::string& path) {
    std::string buf(256, '\0');
    while (true) {
        ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0) {
            return std::string();
        }
        if (size_t(n) < buf.size()) {
            buf.resize(size_t(n));
            return buf;
        }
        if (buf.size() >= (1u << 20)) {
            return std::string();
        }
        buf.resize(buf.size() * 2);
    }
}

// What a file of that type is, for the line that refuses it; NULL for a
// regular file.
const char* DescribeFileType(mode_t mode) {
    if (S_ISREG(mode)) {
        return nullptr;
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe, not a regular file";
    }
    if (S_ISDIR(mode)) {
        return "a folder, not a regular file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device, not a regular file";
    }
    if (S_ISSOCK(mode)) {
        return "a socket, not a regular file";
    }
    return "not a regular file";
}

// The paths whose refusal has been said: a reader that tries the same file
// again (a screen redrawn, an archive looked up entry by entry) does not
// repeat the line. Sound streams open files on their own thread.
struct RefusedFiles {
    std::mutex lock;
    std::set<std::string> said;
};
RefusedFiles gRefusedFiles;

void SayRefused(const std::string& path, const char* what) {
    std::lock_guard<std::mutex> hold(gRefusedFiles.lock);
    if (gRefusedFiles.said.insert(path).second) {
        PlatPrintErr("tessivon: the file was not opened: %s is %s\n", path.c_str(), what);
    }
}

// open(2)'s flags for fopen's mode; -1 for a mode fopen does not take.
int OpenFlags(const char* mode) {
    int flags;
    switch (mode[0]) {
    case 'r':
        flags = 0;
        break;
    case 'w':
        flags = O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_CREAT | O_APPEND;
        break;
    default:
        return -1;
    }
    bool update = strchr(mode, '+') != nullptr;
    flags |= update ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (strchr(mode, 'x') != nullptr) {
        flags |= O_EXCL;
    }
    return flags;
}

// path, then, while it names a symbolic link, the link's target (a relative
// one counted from the link's folder): PlatGetWriteTarget after the lookup.
// Empty for a loop, a chain too long or a link that cannot be read.
std::string FollowLinks(std::string p) {
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return p; // the file, or the name a new file takes
        }
        std::string to = ReadLink(p);
        if (to.empty()) {
            return std::string();
        }
        // A relative target counts from the link's own folder.
        p = to[0] == '/' ? to : PlatGetDirOf(p) + "/" + to;
    }
    return std::string(); // a loop, or a chain too long to follow
}

} // namespace

bool PlatEqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x >= 'A' && x <= 'Z') {
            x = x - 'A' + 'a';
        }
        if (y >= 'A' && y <= 'Z') {
            y = y - 'A' + 'a';
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string PlatResolvePath(const char* path) {
    if (!path) {
        return std::string();
    }
    std::string p(path);
    for (char& c : p) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (p.empty() || Exists(p)) {
        return p;
    }
    // Component by component: keep what exists, look up the rest ignoring case.
    std::string out;
    size_t i = 0;
    if (p[0] == '/') {
        out = "/";
        i = 1;
    }
    bool matching = true;
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) {
            j = p.size();
        }
        std::string comp = p.substr(i, j - i);
        std::string dir = out;
        if (!comp.empty() && comp != "." && comp != ".." && matching) {
            std::string exact = out + comp;
            if (!Exists(exact)) {
                std::string found = FindIgnoringCase(dir, comp);
                if (!found.empty()) {
                    comp = found;
                } else {
                    matching = false; // nothing below a missing component can exist
                }
            }
        }
        out += comp;
        if (j < p.size()) {
            out += '/';
        }
        i = j + 1;
    }
    return out;
}

namespace {

// PlatOpenRegularFile's open, without a line: *what gets the phrase of a file
// refused for what it is (NULL for any other failure).
FILE* OpenRegular(const char* path, const char* mode, const char** what) {
    *what = nullptr;
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    int flags = OpenFlags(mode);
    if (flags < 0) {
        errno = EINVAL;
        return nullptr;
    }
    // Without O_NONBLOCK the open of a named pipe waits for a writer, for
    // ever when none comes; a device may wait as long. The type is checked
    // on what was opened, so nothing can swap the file in between.
    int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A folder opened for writing, a pipe without a reader: refused by
        // the open itself, and said all the same.
        int err = errno;
        *what = PlatDescribeNonRegularFile(path);
        errno = err;
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        errno = err;
        return nullptr;
    }
    if ((*what = DescribeFileType(st.st_mode)) != nullptr) {
        close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    // Reads and writes of the regular file block as usual.
    int fl = fcntl(fd, F_GETFL);
    if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        int err = errno;
        close(fd);
        errno = err;
        return nullptr;
    }
    FILE* fp = fdopen(fd, mode);
    if (!fp) {
        int err = errno;
        close(fd);
        errno = err;
    }
    return fp;
}

} // namespace

FILE* PlatOpenRegularFile(const char* path, const char* mode) {
    const char* what;
    FILE* fp = OpenRegular(path, mode, &what);
    if (!fp && what) {
        int err = errno;
        SayRefused(path, what);
        errno = err;
    }
    return fp;
}

FILE* PlatOpenRegularFileQuietly(const char* path, const char* mode, std::string* why) {
    const char* what;
    FILE* fp = OpenRegular(path, mode, &what);
    if (!fp && why) {
        *why = what ? what : strerror(errno);
    }
    return fp;
}

FILE* PlatOpenFile(const char* path, const char* mode) {
    if (!path || !mode) {
        return nullptr;
    }
    return PlatOpenRegularFile(PlatResolvePath(path).c_str(), mode);
}

const char* PlatDescribeNonRegularFile(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) {
        return nullptr;
    }
    return DescribeFileType(st.st_mode);
}

int PlatReadFile(const char* path, size_t maxSize, std::vector<uint8_t>* data) {
    FILE* fp = PlatOpenFile(path, "rb");
    if (!fp) {
        return 0;
    }
    data->resize(maxSize);
    data->resize(fread(data->data(), 1, maxSize, fp));
    fclose(fp);
    return 1;
}

int PlatFindFile(const char* path, uint32_t* size) {
    if (!path) {
        return 0;
    }
    struct stat st;
    if (stat(PlatResolvePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    if (size) {
        *size = st.st_size > off_t(0xFFFFFFFF) ? 0xFFFFFFFFu : uint32_t(st.st_size);
    }
    return 1;
}

int PlatGetFileTime(const char* path, int64_t* seconds) {
    if (!path) {
        return 0;
    }
    struct stat st;
    if (stat(PlatResolvePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    *seconds = int64_t(st.st_mtime);
    return 1;
}

std::string PlatGetCurrentDir() {
    std::string buf(PATH_MAX, '\0');
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE || buf.size() > (1u << 20)) {
            return ".";
        }
        buf.resize(buf.size() * 2);
    }
    buf.resize(strlen(buf.c_str()));
    while (buf.size() > 1 && buf.back() == '/') {
        buf.pop_back();
    }
    return buf;
}

int PlatMakeDir(const char* path) {
    if (!path) {
        return 0;
    }
    std::string p = PlatResolvePath(path);
    mkdir(p.c_str(), 0777);
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

std::string PlatGetWriteTarget(const char* path) {
    if (!path) {
        return std::string();
    }
    return FollowLinks(PlatResolvePath(path));
}

int PlatIsFileReadOnly(const char* path) {
    if (!path) {
        return 0;
    }
    std::string p = PlatResolvePath(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) {
        return 0;
    }
    // The super user may write a file without any write permission: such a
    // file still counts as one its owner means to keep as it is.
    if ((st.st_mode & 0222) == 0) {
        return 1;
    }
    return access(p.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS) ? 1 : 0;
}

namespace {

// The atomic write of PlatWriteFileAtomic to path (already resolved, or as
// written), through its links. platformTime: the file's last-write time is the
// platform's calendar time, else the system's.
int WriteAtomic(const std::string& path, const void* data, size_t size, std::string* why,
                bool platformTime) {
    if (!data && size) {
        return 0;
    }
    // The reason of a failure: the file, and what the failing call said.
    std::string target;
    auto fail = [&](int err) {
        if (why) {
            *why = target + ": " + strerror(err);
        }
        return 0;
    };
    // Through a symbolic link the write goes to the file it names, and the
    // link stays a link.
    target = FollowLinks(path);
    if (target.empty()) {
        target = path;
        return fail(ELOOP);
    }
    // A rename would put the new file in the place of whatever is there; only
    // a regular file is the game's to replace.
    struct stat st;
    int found = lstat(target.c_str(), &st) == 0;
    if (found) {
        if (const char* what = DescribeFileType(st.st_mode)) {
            if (why) {
                *why = target + " is " + what;
            }
            return 0;
        }
    }
    std::string dir = PlatGetDirOf(target);
    std::string tmp;
    int fd = PlatMakeTempFile(dir.c_str(), &tmp);
    if (fd < 0) {
        // The file itself may well be writable: the folder is what refuses
        // (not the user's, read-only, gone), so the line names it.
        if (why) {
            *why = "cannot make a temporary file in " + dir + ": " + strerror(errno);
        }
        return 0;
    }
    // The new file takes the old one's permissions, or the usual ones.
    mode_t mode;
    if (found) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    int err = 0;
    if (fchmod(fd, mode) != 0) {
        err = errno;
    }
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (!err && left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that takes nothing has no room left for the rest.
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= size_t(n);
    }
    // The write time is the platform's calendar time (the virtual one when
    // headless); a file system that refuses it keeps its own.
    if (!err && platformTime) {
        struct timespec times[2];
        times[0].tv_sec = time_t(PlatGetCalendarTime());
        times[0].tv_nsec = 0;
        times[1] = times[0];
        futimens(fd, times);
    }
    if (!err && fsync(fd) != 0) {
        err = errno;
    }
    if (!err && rename(tmp.c_str(), target.c_str()) != 0) {
        err = errno;
    }
    if (err) {
        unlink(tmp.c_str());
    }
    // The data is on disk (fsync); closing gives up the lock after the
    // temporary name is gone.
    close(fd);
    if (err) {
        return fail(err);
    }
    PlatNoteFileInPlace(); // an end that waited for this file holds the quit signals now
    // Make the rename itself durable; the new file is in place either way.
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return 1;
}

} // namespace

int PlatMakeTempFile(const char* dir, std::string* path) {
    if (!dir || !path) {
        errno = EINVAL;
        return -1;
    }
    std::string folder(dir);
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    static std::atomic<unsigned> counter;
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        std::string name = folder + kTempPrefix + std::to_string(getpid()) + "-" +
                           std::to_string(counter.fetch_add(1)) + "-" +
                           std::string(kTempRandomLength, 'X');
        int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        // The lock, held until the descriptor is closed, tells a clean-up
        // that the maker still runs. A clean-up that took the file before the
        // lock holds it, or unlinked it, makes this start over with a new
        // file; a file system without locks goes on without one.
        struct stat own;
        if ((flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
            (fstat(fd, &own) == 0 && own.st_nlink == 0)) {
            close(fd);
            continue;
        }
        *path = name;
        return fd;
    }
    errno = EAGAIN;
    return -1;
}

int PlatWriteFileAtomic(const char* path, const void* data, size_t size, std::string* why) {
    if (!path) {
        return 0;
    }
    return WriteAtomic(PlatResolvePath(path), data, size, why, true);
}

int PlatWriteFileAtomicAsWritten(const char* path, const void* data, size_t size,
                                 std::string* why) {
    if (!path) {
        return 0;
    }
    return WriteAtomic(path, data, size, why, false);
}

namespace {

// How long a lock's waiter sleeps between two tries.
constexpr int kLockRetryMs = 10;

int64_t GetMonotonicMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How long a wait of ms was, as the line that gives up on it says it.
std::string DescribeWait(int ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

} // namespace

int PlatLockWriteFolder(const char* path, int waitMs, std::string* why) {
    if (!path) {
        return -1;
    }
    std::string target = PlatGetWriteTarget(path);
    std::string folder = PlatGetDirOf(target.empty() ? path : target);
    auto fail = [&](const std::string& reason) {
        if (why) {
            *why = folder + " " + reason;
        }
        return -1;
    };
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return fail(std::string("cannot be locked: ") + strerror(errno));
    }
    int64_t until = GetMonotonicMs() + waitMs;
    // A wait without end blocks in the kernel; a bounded one tries again
    // until its time is up (flock has no time limit of its own).
    while (flock(fd, waitMs < 0 ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        if (err == EINTR) {
            continue;
        }
        if (err != EWOULDBLOCK) {
            close(fd);
            return fail(std::string("cannot be locked: ") + strerror(err));
        }
        if (GetMonotonicMs() >= until) {
            close(fd);
            return fail("stayed locked for " + DescribeWait(waitMs));
        }
        struct timespec pause = {0, kLockRetryMs * 1000000L};
        nanosleep(&pause, nullptr);
    }
    return fd;
}

std::string PlatGetDirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

int PlatRemoveStaleTempFilesFor(const char* path) {
    if (!path) {
        return 0;
    }
    std::string folder = PlatGetDirOf(path);
    int removed = PlatRemoveStaleTempFiles(folder.c_str());
    // A link is written beside the file it names.
    std::string target = PlatGetWriteTarget(path);
    if (!target.empty() && PlatGetDirOf(target) != folder) {
        removed += PlatRemoveStaleTempFiles(PlatGetDirOf(target).c_str());
    }
    return removed;
}

int PlatRemoveStaleTempFiles(const char* dir) {
    if (!dir) {
        return 0;
    }
    std::string d = PlatResolvePath(dir);
    DIR* dp = opendir(d.empty() ? "." : d.c_str());
    if (!dp) {
        return 0;
    }
    std::vector<std::string> names;
    while (struct dirent* e = readdir(dp)) {
        if (IsTempName(e->d_name)) {
            names.push_back(e->d_name);
        }
    }
    int removed = 0;
    int dfd = dirfd(dp);
    for (const std::string& name : names) {
        // Only a regular file of that name (never what a link names), and
        // only when no writer holds its lock: the lock goes with the process.
        int fd = openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            unlinkat(dfd, name.c_str(), 0) == 0) {
            ++removed;
        }
        close(fd);
    }
    closedir(dp);
    return removed;
}
