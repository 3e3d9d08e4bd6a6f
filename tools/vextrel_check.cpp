// vextrel-check: says where a phrase library would stop the game or play other
// than meant, and with --fix mends what can be mended without guessing.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "check/library_check.h"
#include "check/library_mend.h"
#include "library/library_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int badUsageStatus = 2;
const char* const usage = "usage: vextrel-check [--fix] [FOLDER]\n";

}  // namespace

int main(int argc, char** argv) {
    bool fix = false;
    std::vector<std::string> folders;
    for (const std::string& arg : std::vector<std::string>(argv + 1, argv + argc)) {
        if (arg == "--fix") {
            fix = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "vextrel-check: unknown option " << arg << "\n" << usage;
            return badUsageStatus;
        } else {
            folders.push_back(arg);
        }
    }
    if (folders.size() > 1) {
        std::cerr << "vextrel-check: one library folder at most\n" << usage;
        return badUsageStatus;
    }
    // The library the game would play: the launchers' choice, else the current folder.
    fs::path folder = ".";
    if (!folders.empty()) {
        folder = folders.front();
    } else if (const auto found = findLibrary(librarySearchHere()).folder) {
        folder = *found;
    }
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        std::cerr << "vextrel-check: " << folder.string() << " is not a folder\n" << usage;
        return badUsageStatus;
    }

    try {
        if (fix) {
            for (const std::string& line : mendLibrary(folder)) std::cout << line << "\n";
        }
        const CheckReport report = checkLibrary(folder);
        for (const Finding& finding : report.findings) std::cout << formatFinding(finding) << "\n";
        std::cout << "library: " << folder.string() << "\n";
        for (const std::string& line : formatSummary(report)) std::cout << line << "\n";
        return exitStatus(report);
    } catch (const std::exception& error) {
        // A folder that cannot be entered, for one.
        std::cerr << "vextrel-check: " << error.what() << "\n";
        return badUsageStatus;
    }
}
