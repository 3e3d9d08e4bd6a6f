// The checker's report: the game's verdict beside every error and warning the
// walk found, in reading order, and the lines and status that say it.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/library_walk.h"

struct CheckReport {
    // The game's own verdict: the message and place its load stops with, if it does.
    std::optional<std::string> stopMessage;
    std::optional<FilePlace> stopPlace;
    // Errors and warnings in the order the game reads the index entries (the
    // first error is where the game stops), by place within each.
    std::vector<Finding> findings;
    int filesRead = 0;
    int pairsRead = 0;
    // As the board shows each category, in the order first met.
    std::vector<std::pair<std::string, int>> pairsPerCategory;

    int count(Severity severity) const;
};

// Checks the library in `folder`; nothing is written and the working folder stays.
CheckReport checkLibrary(const std::filesystem::path& folder);

// Said on a line of its own at the place where the game stops reading, after an
// error placed at the line to edit.
inline const std::string stopsHereNote = "note: the game stops reading here";

// "FILE:LINE:COLUMN: error: TEXT", or "FILE: error: TEXT" for a whole file, and
// the note where the game stops when that is elsewhere.
std::string formatFinding(const Finding& finding);
std::vector<std::string> formatSummary(const CheckReport& report);
// 0 when the game plays the library, 1 when it stops on an error.
int exitStatus(const CheckReport& report);
