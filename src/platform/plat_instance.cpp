// Single instance: an flock'd file in the runtime directory; the holder
// listens on a datagram socket beside it, and a later start pokes it.
#include "platform/plat_instance.h"
#include "platform/plat_backend.h"
#include "platform/plat_stderr.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

struct InstanceState {
    pid_t owner; // the process that claimed (a forked child is not it)
    int lockFd;
    int sockFd;
    std::string sockPath;
};
InstanceState gInst = {0, -1, -1, std::string()};

// XDG_RUNTIME_DIR, else /tmp/tessivon-<uid> (made 0700, and only used when it
// is our own directory). Empty when there is none to use.
std::string RuntimeDir() {
    const char* xdg = getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/') {
        return xdg;
    }
    std::string dir = "/tmp/tessivon-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077)) {
        PlatPrintErr("tessivon: %s is not a private directory of this user\n", dir.c_str());
        return std::string();
    }
    return dir;
}

// The name as a file name: bytes other than letters, digits, '.', '-' and '_'
// become %XX.
std::string FileName(const char* name) {
    std::string out;
    for (const char* p = name; *p; ++p) {
        unsigned char c = (unsigned char)*p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            ((c == '.' || c == '-' || c == '_') && p != name)) {
            out.push_back(char(c));
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out.empty() ? std::string("tessivon") : out;
}

bool MakeAddress(const std::string& path, sockaddr_un* addr) {
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.size() >= sizeof addr->sun_path) {
        return false;
    }
    memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

void Listen(const std::string& path) {
    sockaddr_un addr;
    if (!MakeAddress(path, &addr)) {
        PlatPrintErr("tessivon: %s is too long for a socket name\n", path.c_str());
        return;
    }
    unlink(path.c_str()); // left by an instance that did not end cleanly; we hold the lock
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return;
    }
    gInst.sockFd = fd;
    gInst.sockPath = path;
}

// Asks the holder to come to the front. The holder may still be starting and
// not listen yet, so this tries for about a second.
void Poke(const std::string& path) {
    sockaddr_un addr;
    if (!MakeAddress(path, &addr)) {
        return;
    }
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (sendto(fd, "raise", 5, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr), sizeof addr) ==
            5) {
            break;
        }
        if (errno == EAGAIN) {
            break; // its queue is full of pokes already
        }
        timespec ts = {0, 50 * 1000000L};
        nanosleep(&ts, nullptr);
    }
    close(fd);
}

} // namespace

int PlatClaimSingleInstance(const char* name) {
    if (gInst.lockFd >= 0 && gInst.owner != getpid()) {
        // Inherited through fork: the claim belongs to the parent.
        close(gInst.lockFd);
        if (gInst.sockFd >= 0) {
            close(gInst.sockFd);
        }
        gInst = InstanceState{0, -1, -1, std::string()};
    }
    if (gInst.lockFd >= 0) {
        return 1;
    }
    std::string dir = RuntimeDir();
    if (dir.empty()) {
        return 1; // nowhere to keep a lock: run alone rather than not at all
    }
    std::string base = dir + "/" + FileName(name ? name : "");
    int fd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        PlatPrintErr("tessivon: cannot open %s.lock: %s\n", base.c_str(), strerror(errno));
        return 1;
    }
    int r;
    while ((r = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
        close(fd);
        if (errno != EWOULDBLOCK) {
            return 1;
        }
        Poke(base + ".sock");
        return 0;
    }
    gInst.owner = getpid();
    gInst.lockFd = fd;
    Listen(base + ".sock");
    return 1;
}

void PlatReleaseSingleInstance() {
    if (gInst.lockFd < 0) {
        return;
    }
    if (gInst.owner == getpid()) {
        if (gInst.sockFd >= 0) {
            unlink(gInst.sockPath.c_str());
        }
    }
    if (gInst.sockFd >= 0) {
        close(gInst.sockFd);
    }
    close(gInst.lockFd); // the lock file stays: removing it would race a new start
    gInst = InstanceState{0, -1, -1, std::string()};
}

void PlatPollInstance() {
    if (gInst.sockFd < 0 || gInst.owner != getpid()) {
        return;
    }
    char buf[64];
    int poked = 0;
    while (recv(gInst.sockFd, buf, sizeof buf, MSG_DONTWAIT) >= 0) {
        poked = 1;
    }
    if (poked) {
        PlatPostMessage(PMSG_RAISE);
    }
}
