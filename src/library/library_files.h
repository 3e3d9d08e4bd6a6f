// Opens a library file by the name written in the index, the way a library
// written for a case-blind file system expects.
#pragma once
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "library/item_reader.h"

// The name of the index file that makes a folder a phrase library.
inline constexpr const char* libraryIndexName = "vextrel.ini";

// The most bytes read of one library file; the rest is left unread (ItemFile's
// cutShort). A load holds at most 2000 pairs, and no item the game can show is
// longer than one screen of 30 x 80 = 2400 characters (a phrase past 79 is never
// played, a category past a screen scrolls the whole board away): a title and
// 2000 pairs, 4001 items of 2400 bytes with their quotes and separators, take
// under 9.7 MB. 16 MiB cannot cut short a library that plays and leaves room for
// the blanks and line ends around its items.
inline constexpr size_t libraryFileByteLimit = size_t(16) << 20;
// The most bytes one load reads from all of its files together, so that an index
// that names a large file again and again cannot fill the memory. A load has its
// 2000 pairs after at most 2000 phrase files (each gives a pair or stops the
// load): their titles and pairs are at most 6000 items of one screen, 14.5 MB,
// and the index's 2000 names, paths of at most 4096 bytes, 8.2 MB. 64 MiB
// cannot cut short a library that plays.
inline constexpr size_t libraryLoadByteLimit = size_t(64) << 20;

// What one load may still read.
struct ReadBudget {
    size_t bytesLeft = libraryLoadByteLimit;
};

// The folders of one library listed once, for the lookups that ignore case:
// each folder's entry names by their lower-case form, in name order.
struct FolderListings {
    std::map<std::filesystem::path, std::map<std::string, std::vector<std::string>>> byFolder;
};

// Where a name from the index leads within the library folder `folder`: relative
// to it unless the name holds a path; a backslash separates folders. Where no file
// or folder has exactly a name, the first (in name order) in the same folder whose
// name differs only in case is used.
struct NameLookup {
    enum class Result { found, noFolder, noFile } result = Result::found;
    // Relative to the library folder unless the name is absolute: the file found;
    // else the first folder that is missing, or the file's path.
    std::filesystem::path path;
    // False when some part was found only by ignoring case.
    bool exact = true;
};
NameLookup lookUpName(const std::filesystem::path& folder, const std::string& name,
                      FolderListings& listings);

// Reads the file that `lookup` found for `name`: at most libraryFileByteLimit
// bytes, and no more than `budget` has left, which it takes from. A missing
// folder throws LibraryError "Path not found", a missing or unreadable file "File
// not found"; both at `namedAt`, the place that names it.
ItemFile openItemFile(const std::filesystem::path& folder, const NameLookup& lookup,
                      const std::string& name, const FilePlace& namedAt, ReadBudget& budget);

// `folder / name` when that is a file, else the first file in `folder` (in name
// order) whose name differs from `name` only in case; nothing when neither exists.
std::optional<std::filesystem::path> findFileIgnoringCase(const std::filesystem::path& folder,
                                                          const std::filesystem::path& name);
