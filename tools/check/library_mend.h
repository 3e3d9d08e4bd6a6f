// What vextrel-check --fix mends without guessing: line ends to CR LF, blank
// lines after the last pair, UTF-8 characters that code page 437 has as one byte.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct FileMend {
    std::string name;                    // as the index writes it, or "vextrel.ini"
    std::filesystem::path path;          // relative to the library folder
    std::string bytes;                   // the file mended
    std::vector<std::string> changes;    // one line each: "FILE:LINE:COLUMN: fixed: ..."
    std::optional<std::string> refusal;  // why the file is left as it is
};

// Every file the game reads that needs a mend, once each; nothing is written.
std::vector<FileMend> planMends(const std::filesystem::path& folder);

// Writes `bytes` over `path` through a temporary file in the same folder and a
// rename, keeping the file's permissions (a symbolic link's target is written).
// On failure it says why, and the file is as it was.
std::optional<std::string> replaceFile(const std::filesystem::path& path, const std::string& bytes);

// Plans the mends of the library in `folder`, writes those it can, and returns a
// line for every change made and every file left alone.
std::vector<std::string> mendLibrary(const std::filesystem::path& folder);
