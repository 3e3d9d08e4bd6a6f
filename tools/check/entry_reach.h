// Whether a file named in the index lies inside the library folder, after the
// game's own name mapping and with symbolic links resolved, and where it leads.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

struct EntryReach {
    // How the name reaches outside: not at all, or through what.
    enum class Way { inside, symbolicLink, parentFolder, absolutePath } way = Way::inside;
    // The file's real path (every symbolic link resolved).
    std::filesystem::path leadsTo;
};

// Decided from paths already resolved: `name` as the index writes it, the real
// path of the library folder and the real path of the file the game opens by
// that name. Only the real path decides inside or outside; the name says how.
EntryReach entryReach(const std::string& name, const std::filesystem::path& folderReal,
                      const std::filesystem::path& fileReal);

// The same for `file`, the path the game's lookup found for `name` in `folder`
// (relative paths are taken from `folder`); nothing when the file's real path
// cannot be told (it is missing, a loop, or too long).
std::optional<EntryReach> reachOfEntry(const std::string& name, const std::filesystem::path& folder,
                                       const std::filesystem::path& file);

// True when `path` is `folder` or lies below it, compared part by part.
bool liesWithin(const std::filesystem::path& path, const std::filesystem::path& folder);

// "through a symbolic link", "by \"..\"", "as an absolute path"; "" inside.
std::string reachWords(EntryReach::Way way);
