// The one place where vextrel-check writes. Every step after the folder is
// opened goes through that folder's descriptor, so a symbolic link put in the
// way meanwhile is never followed.
#include "check/safe_write.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "check/entry_reach.h"
#include "check/temporary_names.h"

namespace fs = std::filesystem;

namespace {

constexpr std::array<int, 3> endingSignals{SIGINT, SIGTERM, SIGHUP};
constexpr int nameTries = 100;
constexpr size_t compareChunk = 1 << 16;

// The temporary being written, for the signal handler: its folder's descriptor
// (-1 when none) and its name, which is short, so it fits any folder.
volatile sig_atomic_t pendingFolder = -1;
char pendingName[NAME_MAX + 1];

extern "C" void removePendingAndRaise(int signal) {
    if (pendingFolder >= 0) unlinkat(pendingFolder, pendingName, 0);
    // SA_RESETHAND has put back the default action, which the raise now takes.
    raise(signal);
}

// Holds the ending signals off between creating a temporary and recording it.
// Forgetting it needs no such care: a name already renamed is not there to unlink.
struct SignalsHeld {
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : endingSignals) sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &saved);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    sigset_t saved;
};

struct Descriptor {
    explicit Descriptor(int opened) : fd(opened) {}
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

std::string errorText(int code) { return std::strerror(code); }

// Opens `folder`, a real path inside `folderReal`, part by part without
// following a symbolic link put in the way since; -1 with errno set on failure.
int openFolderWithin(const fs::path& folderReal, const fs::path& folder) {
    int fd = open(folderReal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const fs::path& part : folder.lexically_relative(folderReal)) {
        if (fd < 0 || part == ".") continue;
        const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int code = errno;
        close(fd);
        errno = code;
        fd = next;
    }
    return fd;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// True when the open file holds exactly `bytes`.
bool holds(int fd, const std::string& bytes) {
    std::array<char, compareChunk> chunk;
    size_t at = 0;
    for (;;) {
        const ssize_t got = pread(fd, chunk.data(), chunk.size(), off_t(at));
        if (got < 0) return false;
        if (got == 0) return at == bytes.size();
        if (at + size_t(got) > bytes.size() ||
            std::memcmp(chunk.data(), bytes.data() + at, size_t(got)) != 0)
            return false;
        at += size_t(got);
    }
}

bool writeAll(int fd, const std::string& bytes) {
    for (size_t written = 0; written < bytes.size();) {
        const ssize_t now = write(fd, bytes.data() + written, bytes.size() - written);
        if (now < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += size_t(now);
    }
    return true;
}

// Creates, locks and records a new temporary in the folder.
int createTemporary(int folder, std::string& name) {
    for (int tries = 0; tries < nameTries; ++tries) {
        name = randomTemporaryName();
        const SignalsHeld held;
        const int fd = openat(folder, name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        std::memcpy(pendingName, name.c_str(), name.size() + 1);
        pendingFolder = folder;
        flock(fd, LOCK_EX);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

void forgetTemporary() { pendingFolder = -1; }

}  // namespace

bool writable(const fs::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return false;
    if ((status.st_mode & 0222) == 0) return false;
    // The superuser writes anything; for anyone else the bits of others count too.
    return geteuid() == 0 || access(path.c_str(), W_OK) == 0;
}

bool appendOnly(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    const bool known = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (fd >= 0) close(fd);
    return known && (flags & FS_APPEND_FL) != 0;
}

void removeTemporaryOnSignals() {
    struct sigaction action {};
    action.sa_handler = removePendingAndRaise;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : endingSignals) sigaddset(&action.sa_mask, signal);
    for (const int signal : endingSignals) sigaction(signal, &action, nullptr);
}

std::optional<std::string> replaceWithin(const fs::path& folderReal, const fs::path& target,
                                         const std::string& original, const std::string& bytes,
                                         const std::function<void()>& beforeRename) {
    if (!liesWithin(target, folderReal)) return "it lies outside the library folder";
    const Descriptor folder(openFolderWithin(folderReal, target.parent_path()));
    if (folder.fd < 0) {
        return "opening its folder failed (" + errorText(errno) + "); the file is as it was";
    }
    const std::string base = target.filename().string();
    const Descriptor file(
        openat(folder.fd, base.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat before {};
    if (file.fd < 0 || fstat(file.fd, &before) != 0) {
        return "opening it failed (" + errorText(errno) + "); the file is as it was";
    }
    if (!S_ISREG(before.st_mode)) return "it is not a regular file";

    std::string temporary;
    const Descriptor copy(createTemporary(folder.fd, temporary));
    if (copy.fd < 0) return "writing it failed (" + errorText(errno) + "); the file is as it was";
    // The temporary goes again; only when it did may the file be called as it was.
    const auto fail = [&](const std::string& why, const char* unchanged) {
        const int removed = unlinkat(folder.fd, temporary.c_str(), 0);
        const int code = errno;
        forgetTemporary();
        if (removed != 0) {
            return std::optional<std::string>(why + "; its temporary copy " + temporary +
                                              " is left beside it (" + errorText(code) +
                                              "): delete it");
        }
        return std::optional<std::string>(why + unchanged);
    };
    const auto failed = [&](int code) {
        return fail("writing it failed (" + errorText(code) + ")", "; the file is as it was");
    };
    if (!writeAll(copy.fd, bytes)) return failed(errno);
    if (fchmod(copy.fd, before.st_mode & 07777) != 0) return failed(errno);
    // The superuser mending another's file keeps its owner.
    if (geteuid() == 0 && fchown(copy.fd, before.st_uid, before.st_gid) != 0) return failed(errno);
    if (fsync(copy.fd) != 0) return failed(errno);

    if (beforeRename) beforeRename();
    // The file must be the one read: its bytes those read, and its name still
    // naming it with the size and time it had when opened, right up to the rename.
    struct stat named {};
    if (!holds(file.fd, original) ||
        fstatat(folder.fd, base.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(before, named)) {
        return fail("it changed while --fix worked on it, so the mend is not written",
                    "; check it again");
    }
    if (renameat(folder.fd, temporary.c_str(), folder.fd, base.c_str()) != 0) return failed(errno);
    forgetTemporary();
    fsync(folder.fd);
    return std::nullopt;
}

std::vector<fs::path> leftoverTemporaries(const std::vector<fs::path>& folders) {
    std::vector<fs::path> found;
    for (const fs::path& path : temporaryNamedIn(folders)) {
        const Descriptor fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (fd.fd < 0 || fstat(fd.fd, &status) != 0 || !S_ISREG(status.st_mode)) continue;
        if (flock(fd.fd, LOCK_SH | LOCK_NB) == 0) found.push_back(path);
    }
    return found;
}

std::optional<std::string> removeLeftover(const fs::path& path) {
    const Descriptor folder(open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string base = path.filename().string();
    const Descriptor fd(
        openat(folder.fd, base.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (folder.fd < 0 || fd.fd < 0) return errorText(errno);
    if (flock(fd.fd, LOCK_EX | LOCK_NB) != 0) return "another vextrel-check is writing it";
    if (unlinkat(folder.fd, base.c_str(), 0) != 0) return errorText(errno);
    return std::nullopt;
}
