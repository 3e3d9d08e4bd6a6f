// Replacing a file inside a library folder with new bytes, safely: through a
// temporary file in the same folder and a rename, never through a symbolic link,
// never over a file that changed since it was read, and with no temporary left
// behind when the program is ended by a signal. safe_write.cpp does it on POSIX
// systems, safe_write_windows.cpp on Windows.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Every temporary is named this and six random letters or digits, and is locked
// while its writer lives, so a copy left by a killed run can be told from one
// being written.
inline constexpr const char* temporaryPrefix = ".vextrel-fix-";

// Whether this process may write `path`, a file or a folder.
bool writable(const std::filesystem::path& path);
// An append-only folder takes a new file but lets none be renamed or removed, so
// a temporary written there could never go again.
bool appendOnly(const std::filesystem::path& folder);

// On SIGINT, SIGTERM and SIGHUP the temporary being written is removed, then the
// signal ends the program as it would have.
void removeTemporaryOnSignals();

// Writes `bytes` in place of `target`, a real path (no symbolic links, no `..`)
// inside `folderReal`, the library folder's real path, keeping the file's
// permissions and owner. Just before the rename the file must still be the one
// read: the same file, size and modification time, and its bytes `original`;
// `beforeRename` runs right before that comparison (for tests). On failure it
// says why: "... the file is as it was", or what is left when that is not so.
std::optional<std::string> replaceWithin(const std::filesystem::path& folderReal,
                                         const std::filesystem::path& target,
                                         const std::string& original, const std::string& bytes,
                                         const std::function<void()>& beforeRename = {});

// Temporaries in `folders` whose writer has ended (none holds the lock).
std::vector<std::filesystem::path> leftoverTemporaries(
    const std::vector<std::filesystem::path>& folders);
// Removes one such leftover if still no writer holds it; on failure why.
std::optional<std::string> removeLeftover(const std::filesystem::path& path);
