// Opens a library file by the name written in the index, the way a library
// written for a case-blind file system expects.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "library/item_reader.h"

// Where a name from the index leads: relative to the working directory unless it
// holds a path; a backslash separates folders. Where no file or folder has exactly
// a name, one in the same folder whose name differs only in case is used.
struct NameLookup {
    enum class Result { found, noFolder, noFile } result = Result::found;
    // The file found; else the first folder that is missing, or the file's path.
    std::filesystem::path path;
    // False when some part was found only by ignoring case.
    bool exact = true;
};
NameLookup lookUpName(const std::string& name);

// Reads the whole file named `name`. A missing folder stops the program with
// "Path not found", a missing or unreadable file with "File not found"; both at
// `namedAt`, the place that names the file.
ItemFile openItemFile(const std::string& name, const FilePlace& namedAt);

// `folder / name` when that is a file, else the first file in `folder` (in name
// order) whose name differs from `name` only in case; nothing when neither exists.
std::optional<std::filesystem::path> findFileIgnoringCase(const std::filesystem::path& folder,
                                                          const std::filesystem::path& name);
