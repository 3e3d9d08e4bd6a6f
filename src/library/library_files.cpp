// Finding and reading the index and phrase files; nothing here ever writes.
#include "library/library_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/services.h"

namespace fs = std::filesystem;

namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

enum class EntryKind { folder, file };

bool isKind(const fs::path& path, EntryKind kind) {
    std::error_code error;
    return kind == EntryKind::folder ? fs::is_directory(path, error)
                                     : fs::is_regular_file(path, error);
}

// `folder / part` as spelled, else the first entry (in name order) that differs
// from it only in case and is of the kind asked for.
std::optional<fs::path> findEntry(const fs::path& folder, const fs::path& part, EntryKind kind) {
    const fs::path exact = folder / part;
    if (isKind(exact, kind)) return exact;
    std::optional<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error), end;
         !error && entry != end; entry.increment(error)) {
        const fs::path candidate = folder / entry->path().filename();
        if (sameIgnoringCase(entry->path().filename().string(), part.string()) &&
            isKind(candidate, kind) && (!found || candidate < *found)) {
            found = candidate;
        }
    }
    return found;
}

}  // namespace

std::optional<fs::path> findFileIgnoringCase(const fs::path& folder, const fs::path& name) {
    return findEntry(folder, name, EntryKind::file);
}

NameLookup lookUpName(const std::string& name) {
    std::string spelled = name;
    std::replace(spelled.begin(), spelled.end(), '\\', '/');
    const fs::path written(spelled);
    NameLookup lookup;
    fs::path folder = written.root_path();
    for (const fs::path& part : written.relative_path().parent_path()) {
        const std::optional<fs::path> found = findEntry(folder, part, EntryKind::folder);
        if (!found) return {NameLookup::Result::noFolder, folder / part, lookup.exact};
        lookup.exact = lookup.exact && *found == folder / part;
        folder = *found;
    }
    const std::optional<fs::path> file = findEntry(folder, written.filename(), EntryKind::file);
    if (!file) return {NameLookup::Result::noFile, folder / written.filename(), lookup.exact};
    lookup.exact = lookup.exact && *file == folder / written.filename();
    lookup.path = *file;
    return lookup;
}

ItemFile openItemFile(const std::string& name, const FilePlace& namedAt) {
    const NameLookup lookup = lookUpName(name);
    if (lookup.result == NameLookup::Result::noFolder) fatalErrorAt("Path not found", namedAt);
    if (lookup.result == NameLookup::Result::noFile) fatalErrorAt("File not found", namedAt);
    std::ifstream stream(lookup.path, std::ios::binary);
    // A file that is there but cannot be opened has no message of its own in the
    // library's error table.
    if (!stream) fatalErrorAt("File not found", namedAt);
    ItemFile file;
    file.bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    file.name = name;
    return file;
}
