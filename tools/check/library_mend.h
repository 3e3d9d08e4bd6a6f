// What vextrel-check --fix mends without guessing: line ends to CR LF, blank
// lines after the last pair, UTF-8 characters that code page 437 has as one byte,
// a byte order mark; written only inside the library folder.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/library_walk.h"

struct FileMend {
    std::string name;                    // as the index writes it, or "vextrel.ini"
    std::filesystem::path path;          // relative to the library folder
    std::string original;                // the file as it was read
    std::string bytes;                   // the file mended
    std::vector<std::string> changes;    // one line each: "FILE:LINE:COLUMN: fixed: ..."
    std::optional<std::string> refusal;  // why the file is left as it is
};

// Every file the game reads that needs a mend, once each; nothing is written.
// A file outside the library folder (by a symbolic link, `..` or an absolute
// path), or an index that is a symbolic link, is planned with a refusal.
std::vector<FileMend> planMends(const std::filesystem::path& folder);

// Writes one planned mend through a temporary file and a rename (a symbolic link
// inside the library has its target written), keeping the file's permissions;
// only when the file is still as it was read. On failure it says why.
std::optional<std::string> writeMend(const std::filesystem::path& folder, const FileMend& mend,
                                     const std::function<void()>& beforeRename = {});

// Removes the temporaries that killed runs left in the folders of the library's
// files, plans the mends of the library in `folder`, writes those it can, and
// returns a line for every change made and every file left alone. `beforeRename`
// runs for each file right before its last comparison (for tests).
std::vector<std::string> mendLibrary(const std::filesystem::path& folder,
                                     const std::function<void(const FileMend&)>& beforeRename = {});

// A warning for each temporary that a killed --fix left in the folders of the
// files `walk` read.
std::vector<Finding> leftoverFindings(const std::filesystem::path& folder, const LibraryWalk& walk);
