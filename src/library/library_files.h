// Opens a library file by the name written in the index, the way a library
// written for a case-blind file system expects.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "library/item_reader.h"

// Reads the whole file named `name` (relative to the working directory unless it
// holds a path; a backslash separates folders). Where no file or folder has
// exactly a name, one in the same folder whose name differs only in case is used.
// A missing folder stops the program with "Path not found", a missing file with
// "File not found".
ItemFile openItemFile(const std::string& name);

// `folder / name` when that is a file, else the first file in `folder` (in name
// order) whose name differs from `name` only in case; nothing when neither exists.
std::optional<std::filesystem::path> findFileIgnoringCase(const std::filesystem::path& folder,
                                                          const std::filesystem::path& name);
