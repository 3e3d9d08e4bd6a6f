// Where an index entry leads. The game opens a name as written, relative to the
// library folder unless it holds a path, a backslash parting folders; so `..`,
// a leading slash or backslash, and symbolic links can each lead out of it.
#include "check/entry_reach.h"

#include <algorithm>

namespace fs = std::filesystem;

bool liesWithin(const fs::path& path, const fs::path& folder) {
    auto part = path.begin();
    for (const fs::path& wanted : folder) {
        // "/lib/" ends in an empty part, which "/lib/a.txt" matches by its next one.
        if (wanted.empty()) break;
        if (part == path.end() || *part != wanted) return false;
        ++part;
    }
    return true;
}

EntryReach entryReach(const std::string& name, const fs::path& folderReal,
                      const fs::path& fileReal) {
    EntryReach reach{EntryReach::Way::inside, fileReal};
    if (liesWithin(fileReal, folderReal)) return reach;
    std::string mapped = name;
    std::replace(mapped.begin(), mapped.end(), '\\', '/');
    const fs::path written(mapped);
    if (written.is_absolute()) {
        reach.way = EntryReach::Way::absolutePath;
    } else if (!liesWithin((folderReal / written).lexically_normal(), folderReal)) {
        reach.way = EntryReach::Way::parentFolder;
    } else {
        reach.way = EntryReach::Way::symbolicLink;
    }
    return reach;
}

std::optional<EntryReach> reachOfEntry(const std::string& name, const fs::path& folder,
                                       const fs::path& file) {
    std::error_code error;
    const fs::path folderReal = fs::canonical(folder, error);
    if (error) return std::nullopt;
    const fs::path fileReal = fs::canonical(folder / file, error);
    if (error) return std::nullopt;
    return entryReach(name, folderReal, fileReal);
}

std::string reachWords(EntryReach::Way way) {
    switch (way) {
        case EntryReach::Way::symbolicLink:
            return "through a symbolic link";
        case EntryReach::Way::parentFolder:
            return "by \"..\"";
        case EntryReach::Way::absolutePath:
            return "as an absolute path";
        case EntryReach::Way::inside:
            break;
    }
    return "";
}
