// The one place where vextrel-check writes, on Windows: no descriptors of
// folders, modes or owners here, so each step goes by path; the temporary is
// held open without sharing while it is written, which is Windows' lock.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "check/entry_reach.h"
#include "check/safe_write.h"
#include "check/temporary_names.h"

namespace fs = std::filesystem;

namespace {

constexpr int nameTries = 100;

// The temporary being written, for the console's Ctrl+C handler, which runs on
// a thread of its own.
CRITICAL_SECTION pendingLock;
fs::path pending;

std::string errorText(int code) { return std::strerror(code); }

std::string systemErrorText() { return std::system_category().message(int(GetLastError())); }

void setPending(const fs::path& path) {
    EnterCriticalSection(&pendingLock);
    pending = path;
    LeaveCriticalSection(&pendingLock);
}

BOOL WINAPI removePendingOnCtrl(DWORD) {
    EnterCriticalSection(&pendingLock);
    if (!pending.empty()) DeleteFileW(pending.c_str());
    LeaveCriticalSection(&pendingLock);
    // The next handler, Windows' own, ends the program.
    return FALSE;
}

struct Descriptor {
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int close() {
        const int closed = fd >= 0 ? _close(fd) : 0;
        fd = -1;
        return closed;
    }
    int fd;
};

// Creates a new temporary beside `target`, opened so that no one else may open it.
int createTemporary(const fs::path& folder, fs::path& temporary) {
    for (int tries = 0; tries < nameTries; ++tries) {
        temporary = folder / randomTemporaryName();
        int fd = -1;
        _wsopen_s(&fd, temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYRW,
                  _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            setPending(temporary);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const std::string& bytes) {
    for (size_t written = 0; written < bytes.size();) {
        const int now = _write(fd, bytes.data() + written, unsigned(bytes.size() - written));
        if (now < 0) return false;
        written += size_t(now);
    }
    return true;
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file as it stands: whether it is a plain file, its size and time.
struct FileState {
    bool regular = false;
    uintmax_t size = 0;
    fs::file_time_type written{};
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const fs::path& path) {
    std::error_code error;
    FileState state;
    state.regular = fs::is_regular_file(fs::symlink_status(path, error));
    if (!state.regular) return state;
    state.size = fs::file_size(path, error);
    state.written = fs::last_write_time(path, error);
    return state;
}

}  // namespace

bool writable(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    // A folder's read-only attribute does not keep its files from being written.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
           (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

bool appendOnly(const fs::path&) { return false; }

void removeTemporaryOnSignals() {
    InitializeCriticalSection(&pendingLock);
    SetConsoleCtrlHandler(removePendingOnCtrl, TRUE);
}

std::optional<std::string> replaceWithin(const fs::path& folderReal, const fs::path& target,
                                         const std::string& original, const std::string& bytes,
                                         const std::function<void()>& beforeRename) {
    if (!liesWithin(target, folderReal)) return "it lies outside the library folder";
    const FileState before = stateOf(target);
    if (!before.regular) return "it is not a regular file";

    fs::path temporary;
    Descriptor copy(createTemporary(target.parent_path(), temporary));
    if (copy.fd < 0) return "writing it failed (" + errorText(errno) + "); the file is as it was";
    // The temporary goes again; only when it did may the file be called as it was.
    const auto fail = [&](const std::string& why, const char* unchanged) {
        copy.close();
        std::error_code error;
        fs::remove(temporary, error);
        setPending({});
        if (error) {
            return std::optional<std::string>(
                why + "; its temporary copy " + temporary.filename().string() +
                " is left beside it (" + error.message() + "): delete it");
        }
        return std::optional<std::string>(why + unchanged);
    };
    const auto failed = [&](const std::string& why) {
        return fail("writing it failed (" + why + ")", "; the file is as it was");
    };
    // _commit is Windows' fsync.
    if (!writeAll(copy.fd, bytes) || _commit(copy.fd) != 0 || copy.close() != 0)
        return failed(errorText(errno));

    if (beforeRename) beforeRename();
    // The file must be the one read: its bytes those read, its size and time those
    // it had when first looked at.
    if (readWhole(target) != original || !(stateOf(target) == before)) {
        return fail("it changed while --fix worked on it, so the mend is not written",
                    "; check it again");
    }
    if (!MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failed(systemErrorText());
    setPending({});
    return std::nullopt;
}

std::vector<fs::path> leftoverTemporaries(const std::vector<fs::path>& folders) {
    std::vector<fs::path> found;
    for (const fs::path& path : temporaryNamedIn(folders)) {
        if (!stateOf(path).regular) continue;
        // A writer holds its temporary open without sharing.
        int fd = -1;
        _wsopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO, 0);
        if (fd >= 0) {
            _close(fd);
            found.push_back(path);
        }
    }
    return found;
}

std::optional<std::string> removeLeftover(const fs::path& path) {
    if (DeleteFileW(path.c_str())) return std::nullopt;
    if (GetLastError() == ERROR_SHARING_VIOLATION) return "another vextrel-check is writing it";
    return systemErrorText();
}
