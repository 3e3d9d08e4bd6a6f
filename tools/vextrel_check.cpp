// vextrel-check: says where a phrase library would stop the game or play other
// than meant, and with --fix mends what can be mended without guessing.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "check/check_text.h"
#include "check/library_mend.h"
#include "check/library_report.h"
#include "check/safe_write.h"
#include "library/library_folder.h"
#include "platform/command_line.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace {

// Returned for a bad option, for a folder that is not one, and for an exception thrown while
// mending or checking. A check that completes takes its status from its report.
constexpr int badUsageStatus = 2;
const char* const usage =
    "usage: vextrel-check [--fix] [FOLDER]\n"
    "Checks the phrase library in FOLDER, or else the one the game would play, and\n"
    "says where the game would stop or play other than meant.\n"
    "\n"
    "  --fix          mend what can be mended without guessing, then check\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    openStandardDescriptors();
    bool fix = false;
    fs::path folder = ".";
    try {
        const CommandLine line =
            readCommandLine(commandLineArguments(argc, argv), {{"fix"}, helpOption, versionOption});
        // Help and version return from inside the loop, before the folder is looked for. Mending
        // waits until the loop is over, so --fix together with --help changes nothing on disk.
        for (const GivenOption& option : line.options) {
            if (option.name == "help") {
                std::cout << usage;
                return statusAfterOutput("vextrel-check", 0);
            }
            if (option.name == "version") {
                std::cout << "vextrel-check " << VEXTREL_VERSION << "\n";
                return statusAfterOutput("vextrel-check", 0);
            }
            fix = fix || option.name == "fix";
        }
        // The library the game would play: the launchers' choice, else the current folder.
        if (const auto given = folderOperand(line)) {
            // A folder named on the command line wins and no search is made. If the search finds
            // nothing either, folder keeps its starting value, the current folder.
            folder = pathFromText(*given);
        } else if (const auto found = findLibrary(librarySearchHere()).folder) {
            folder = *found;
        }
    } catch (const UsageError& error) {
        std::cerr << "vextrel-check: " << error.what() << "\n" << usage;
        return badUsageStatus;
    }
    // With an error code, is_directory answers false instead of throwing when the path cannot be
    // examined, so a missing folder, a plain file and an unreachable path all end in the message
    // below.
    std::error_code notReached;
    if (!fs::is_directory(folder, notReached)) {
        std::cerr << "vextrel-check: " << printableName(folder.string()) << " is not a folder\n"
                  << usage;
        return badUsageStatus;
    }

    try {
        // Mending comes before checkLibrary, so the findings and the exit status describe the
        // library as mended. The signal set-up comes first of all, to be in place before
        // mendLibrary touches the folder.
        if (fix) {
            removeTemporaryOnSignals();
            for (const std::string& line : mendLibrary(folder)) std::cout << line << "\n";
        }
        const CheckReport report = checkLibrary(folder);
        for (const Finding& finding : report.findings) std::cout << formatFinding(finding) << "\n";
        std::cout << "library: " << printableName(folder.string()) << "\n";
        for (const std::string& line : formatSummary(report)) std::cout << line << "\n";
        return statusAfterOutput("vextrel-check", exitStatus(report));
    } catch (const std::exception& error) {
        // A folder that cannot be entered, for one.
        std::cerr << "vextrel-check: " << error.what() << "\n";
        return badUsageStatus;
    }
}
