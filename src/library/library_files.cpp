// Finding and reading the index and phrase files; nothing here ever writes.
#include "library/library_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/system.h"

namespace fs = std::filesystem;

namespace {

std::string lowerCased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

enum class EntryKind { folder, file };

bool isKind(const fs::path& path, EntryKind kind) {
    std::error_code error;
    return kind == EntryKind::folder ? fs::is_directory(path, error)
                                     : fs::is_regular_file(path, error);
}

// The entry names of `onDisk`, listed the first time it is asked for.
const std::map<std::string, std::vector<std::string>>& listingOf(const fs::path& onDisk,
                                                                 FolderListings& listings) {
    const auto [listing, isNew] = listings.byFolder.try_emplace(onDisk);
    if (!isNew) return listing->second;
    std::error_code error;
    for (fs::directory_iterator entry(onDisk.empty() ? fs::path(".") : onDisk, error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        listing->second[lowerCased(name)].push_back(name);
    }
    for (auto& [lower, names] : listing->second) std::sort(names.begin(), names.end());
    return listing->second;
}

// `within / part` as spelled, else the first entry (in name order) that differs
// from it only in case and is of the kind asked for; `within` is relative to
// the library folder `base`.
std::optional<fs::path> findEntry(const fs::path& base, const fs::path& within,
                                  const fs::path& part, EntryKind kind, FolderListings& listings) {
    const fs::path exact = within / part;
    // Where the file system ignores case (Windows), `exact` opens an entry of
    // any spelling; the listing tells whether one is spelled so.
    const bool blindToCase = onWindows && part != "." && part != "..";
    const bool exactKind = isKind(base / exact, kind);
    if (exactKind && !blindToCase) return exact;
    const auto& listing = listingOf(base / within, listings);
    const auto names = listing.find(lowerCased(part.string()));
    if (names == listing.end()) return std::nullopt;
    const auto& spellings = names->second;
    if (exactKind &&
        std::find(spellings.begin(), spellings.end(), part.string()) != spellings.end())
        return exact;
    for (const std::string& name : names->second) {
        if (isKind(base / within / name, kind)) return within / name;
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> findFileIgnoringCase(const fs::path& folder, const fs::path& name) {
    FolderListings listings;
    const auto found = findEntry(folder, "", name, EntryKind::file, listings);
    if (!found) return std::nullopt;
    return folder / *found;
}

NameLookup lookUpName(const fs::path& folder, const std::string& name, FolderListings& listings) {
    std::string spelled = name;
    std::replace(spelled.begin(), spelled.end(), '\\', '/');
    const fs::path written(spelled);
    NameLookup lookup;
    fs::path within = written.root_path();
    for (const fs::path& part : written.relative_path().parent_path()) {
        const auto found = findEntry(folder, within, part, EntryKind::folder, listings);
        if (!found) return {NameLookup::Result::noFolder, within / part, lookup.exact};
        lookup.exact = lookup.exact && *found == within / part;
        within = *found;
    }
    const auto file = findEntry(folder, within, written.filename(), EntryKind::file, listings);
    if (!file) return {NameLookup::Result::noFile, within / written.filename(), lookup.exact};
    lookup.exact = lookup.exact && *file == within / written.filename();
    lookup.path = *file;
    return lookup;
}

ItemFile openItemFile(const fs::path& folder, const NameLookup& lookup, const std::string& name,
                      const FilePlace& namedAt, ReadBudget& budget) {
    if (lookup.result == NameLookup::Result::noFolder)
        throw LibraryError("Path not found", namedAt);
    if (lookup.result == NameLookup::Result::noFile) throw LibraryError("File not found", namedAt);
    std::ifstream stream(folder / lookup.path, std::ios::binary);
    // A file that is there but cannot be opened has no message of its own in the
    // library's error table.
    if (!stream) throw LibraryError("File not found", namedAt);
    ItemFile file;
    file.name = name;
    constexpr size_t chunkBytes = size_t(1) << 16;
    const size_t limit = std::min(libraryFileByteLimit, budget.bytesLeft);
    while (stream && file.bytes.size() < limit) {
        const size_t before = file.bytes.size();
        file.bytes.resize(before + std::min(chunkBytes, limit - before));
        stream.read(file.bytes.data() + before, std::streamsize(file.bytes.size() - before));
        file.bytes.resize(before + size_t(stream.gcount()));
    }
    budget.bytesLeft -= file.bytes.size();
    file.cutShort = stream && stream.peek() != std::char_traits<char>::eof();
    return file;
}
