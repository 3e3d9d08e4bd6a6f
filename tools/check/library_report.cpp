// The checker's verdict from the game's own loader, and its findings put in order.
#include "check/library_report.h"

#include <algorithm>
#include <tuple>

#include "check/check_text.h"
#include "check/library_mend.h"
#include "check/library_warnings.h"
#include "library/library_files.h"

namespace fs = std::filesystem;

int CheckReport::count(Severity severity) const {
    return int(std::count_if(findings.begin(), findings.end(),
                             [&](const Finding& f) { return f.severity == severity; }));
}

// Reads the folder twice: the loader gives the verdict, then the walk goes on past each error to
// collect and explain the rest.
CheckReport checkLibrary(const fs::path& folder) {
    CheckReport report;
    {
        // This library is dropped at the end of the block, because only the loader's message and
        // place are wanted from it. The pair counts below come from the walk's own lists.
        PhraseLibrary library;
        try {
            loadPhraseLibrary(library, folder);
        } catch (const LibraryError& stop) {
            report.stopMessage = stop.what();
            report.stopPlace = stop.place;
        }
    }
    LibraryWalk walk = walkLibrary(folder);
    addWarnings(walk);

    // In reading order: within an entry its name in the index, then its file.
    const auto key = [](const Finding& f) {
        return std::tuple(f.entry, f.place.file != libraryIndexName, f.place.line, f.place.column);
    };
    // Stable, so findings at the same place keep the order they were added in: the walk's errors
    // before the warnings of addWarnings.
    std::stable_sort(walk.findings.begin(), walk.findings.end(),
                     [&](const Finding& a, const Finding& b) { return key(a) < key(b); });
    // After everything the index leads to.
    for (Finding& left : leftoverFindings(folder, walk)) walk.findings.push_back(std::move(left));
    report.findings = std::move(walk.findings);
    // The verdict is the loader's: an error the walk missed is still reported.
    if (report.stopMessage && report.count(Severity::error) == 0) {
        report.findings.insert(
            report.findings.begin(),
            {Severity::error, report.stopPlace.value_or(FilePlace{}), *report.stopMessage});
    }
    // The index counts as a file here, and a phrase file named twice counts twice.
    report.filesRead = int(walk.files.size());
    report.pairsRead = int(walk.library.placeList.size());
    for (const std::string& category : walk.library.categoryList) {
        // Categories are merged by the text the board shows, so spellings that end up looking
        // alike share one count. A linear search over a vector keeps them in the order first met,
        // which a map would lose.
        const std::string shown = boardText(shownCategory(category));
        auto known = std::find_if(report.pairsPerCategory.begin(), report.pairsPerCategory.end(),
                                  [&](const auto& entry) { return entry.first == shown; });
        if (known == report.pairsPerCategory.end()) {
            report.pairsPerCategory.emplace_back(shown, 1);
        } else {
            ++known->second;
        }
    }
    return report;
}

std::string formatFinding(const Finding& finding) {
    std::string line = formatPlace(finding.place) + ": " +
                       (finding.severity == Severity::error ? "error: " : "warning: ") +
                       finding.text;
    if (finding.gameStopsAt)
        line += "\n" + formatPlace(*finding.gameStopsAt) + ": " + stopsHereNote;
    return line;
}

std::vector<std::string> formatSummary(const CheckReport& report) {
    std::vector<std::string> lines;
    std::string read = plural(size_t(report.filesRead), "file", "files") + " read, ";
    // The walk may hold pairs from entries behind the stop, which the game never reaches, so a
    // stopped load reports no pair count and no categories.
    if (report.stopMessage) {
        read += "the game stops with \"" + *report.stopMessage + "\" before any round";
    } else {
        read += plural(size_t(report.pairsRead), "pair", "pairs") + " held";
    }
    lines.push_back(read);
    if (!report.stopMessage && !report.pairsPerCategory.empty()) {
        std::string categories = "pairs per category:";
        for (size_t i = 0; i < report.pairsPerCategory.size(); ++i) {
            categories += (i == 0 ? " " : ", ") + report.pairsPerCategory[i].first + " " +
                          std::to_string(report.pairsPerCategory[i].second);
        }
        lines.push_back(categories);
    }
    lines.push_back(plural(size_t(report.count(Severity::error)), "error", "errors") + ", " +
                    plural(size_t(report.count(Severity::warning)), "warning", "warnings"));
    return lines;
}

// Depends on the loader's verdict alone: warnings never change the status.
int exitStatus(const CheckReport& report) { return report.stopMessage ? 1 : 0; }
