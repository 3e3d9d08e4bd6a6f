// The headless runner: the whole program on a virtual clock, typing keys from a
// script and writing screenshots, an event log and a WAV instead of a window.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/games.h"
#include "library/library_folder.h"
#include "platform/backend.h"
#include "platform/command_line.h"
#include "platform/headless/headless_backend.h"
#include "platform/system.h"

namespace {

// Covers more than a bad command line: an exception other than ProgramEnd that reaches either
// handler at the end of main gives this status too.
constexpr int badUsageStatus = 2;
// Takes the place of the status carried by a ProgramEnd whose fatal flag is set.
constexpr int fatalStatus = 4;

const char* const usage =
    "usage: vextrel-headless [--keys FILE] [--clock HH:MM:SS[.ss]] [--out DIR] [--log FILE]\n"
    "                        [--wav FILE] [--linger SECONDS] [--max-time SECONDS]\n"
    "                        [--find-library] [FOLDER]\n"
    "       vextrel-headless -h | --help | -V | --version\n";

// Ends in the middle of a sentence that lookup completes for the platform, so main has to print
// usage, help, lookup and exitStatuses in that order.
const char* const help =
    "\n"
    "Plays the game on a virtual clock, typing keys from a script and writing\n"
    "screenshots, an event log and a WAV, in the current folder or in FOLDER.\n"
    "  --find-library  without FOLDER, play the phrase library that vextrel would\n"
    "                  choose: the current folder, ";

// Where vextrel looks for a library differs on Windows.
const char* const lookup = onWindows ? "%APPDATA%\\Vextrel, then the\n"
                                       "                  bundled library\n"
                                     : "~/.local/share/vextrel, the\n"
                                       "                  bundled library, then the system's "
                                       "data folders\n";

const char* const exitStatuses =
    "Exit status: 0 the program ended itself, 4 it ended on a fatal error, 3 the\n"
    "runner stopped it, 2 a bad option or script.\n";

// False for empty text, which is what makes timeOfDay refuse "12:30:05." with nothing after the
// point.
bool allDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The option name is passed in with its dashes, only to appear in the error message.
double seconds(const std::string& option, const std::string& value) {
    const std::optional<double> parsed = plainSeconds(value);
    if (!parsed) throw UsageError(option + " needs a number of seconds, not \"" + value + "\"");
    return *parsed;
}

// HH:MM:SS with an optional decimal fraction of the second.
double timeOfDay(const std::string& value) {
    // Builds the error without throwing it, so that each check below can throw the same message.
    auto bad = [&] { return UsageError("--clock needs HH:MM:SS[.ss], not \"" + value + "\""); };
    // The length is tested first: the two index reads and the substr calls below need at least
    // eight characters. With exactly eight, substr(8) is still valid and gives an empty fraction.
    if (value.size() < 8 || value[2] != ':' || value[5] != ':') throw bad();
    std::string hours = value.substr(0, 2), minutes = value.substr(3, 2), secs = value.substr(6, 2);
    std::string fraction = value.substr(8);
    // Must come before std::stoi, which would accept a sign or a leading space, as in "+7", and
    // would throw something other than UsageError on letters.
    if (!allDigits(hours) || !allDigits(minutes) || !allDigits(secs)) throw bad();
    if (!fraction.empty() && (fraction[0] != '.' || !allDigits(fraction.substr(1)))) throw bad();
    int h = std::stoi(hours), m = std::stoi(minutes), s = std::stoi(secs);
    // The latest whole second accepted is 23:59:59; a leap second written as 60 is refused.
    if (h > 23 || m > 59 || s > 59) throw bad();
    // The fraction still has its point, so the added zero makes a plain decimal of it.
    // "01:02:03.5" gives 3600 + 120 + 3 + 0.5 = 3723.5.
    return h * 3600.0 + m * 60.0 + s + (fraction.empty() ? 0.0 : std::stod("0" + fraction));
}

// "-" is standard input, so a script can be piped in.
std::string readKeyScript(const std::string& path) {
    // An empty script is not an error here: inserting an empty buffer only marks this stream as
    // failed, and str() still returns an empty string.
    std::ostringstream bytes;
    if (path == "-") {
        bytes << std::cin.rdbuf();
        return bytes.str();
    }
    std::ifstream in(pathFromText(path), std::ios::binary);
    // On some systems a directory opens without an error and only reading it fails, so without the
    // second test it would pass for an empty script.
    if (!in || std::filesystem::is_directory(pathFromText(path))) {
        throw UsageError("cannot read the key script " + path);
    }
    bytes << in.rdbuf();
    return bytes.str();
}

// What parseCommand hands to main. Help and version are only noted here and acted on once the
// whole line has been parsed, so "--help --linger x" is reported as a usage error and prints no
// help text.
struct RunnerCommand {
    HeadlessOptions options;
    bool help = false;
    bool version = false;
    bool findLibrary = false;
    std::optional<std::string> folder;
};

RunnerCommand parseCommand(const std::vector<std::string>& args) {
    const CommandLine line = readCommandLine(args, {{"keys", true},
                                                    {"clock", true},
                                                    {"out", true},
                                                    {"log", true},
                                                    {"wav", true},
                                                    {"linger", true},
                                                    {"max-time", true},
                                                    {"find-library"},
                                                    helpOption,
                                                    versionOption});
    RunnerCommand command;
    HeadlessOptions& options = command.options;
    // Each value is converted as its option is met, and a later entry for the same option replaces
    // the earlier one.
    for (const auto& [name, value] : line.options) {
        const std::string option = "--" + name;
        if (name == "keys") {
            // The script is read during parsing, while the program is still in the folder it was
            // started in, so a relative name is found there and not in the folder played in.
            options.script = parseKeyScript(readKeyScript(value));
        } else if (name == "clock") {
            options.startOfDaySeconds = timeOfDay(value);
        } else if (name == "out") {
            options.outDir = pathFromText(value);
        } else if (name == "log") {
            options.logPath = pathFromText(value);
        } else if (name == "wav") {
            options.wavPath = pathFromText(value);
        } else if (name == "linger") {
            options.lingerSeconds = seconds(option, value);
        } else if (name == "max-time") {
            options.maxTimeSeconds = seconds(option, value);
        } else if (name == "find-library") {
            command.findLibrary = true;
        } else if (name == "help") {
            command.help = true;
        } else if (name == "version") {
            command.version = true;
        }
    }
    command.folder = folderOperand(line);
    return command;
}

// A file the runner writes, named relative to the folder it was started in,
// whichever folder the program then plays in. Started in a folder since deleted,
// only absolute names can be written.
std::filesystem::path anchored(const std::filesystem::path& path) {
    // The error code turns a failed lookup of the current folder into the fuller message below, in
    // place of the library's own exception.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        throw std::runtime_error("no current folder to write \"" + path.string() +
                                 "\" in (it was deleted?): give --out, --log and --wav as "
                                 "absolute paths");
    }
    return absolute;
}

// Has to run before enterPlayFolder, after which a relative name could point into another folder.
// The log and the WAV stay unset if they were not asked for.
void anchorOutputs(HeadlessOptions& options) {
    options.outDir = anchored(options.outDir);
    if (options.logPath) options.logPath = anchored(*options.logPath);
    if (options.wavPath) options.wavPath = anchored(*options.wavPath);
}

}  // namespace

int main(int argc, char** argv) {
    openStandardDescriptors();
    HeadlessOptions options;
    try {
        RunnerCommand command = parseCommand(commandLineArguments(argc, argv));
        // Tested before version, so a command line with both options prints the help.
        if (command.help) {
            std::cout << usage << help << lookup << exitStatuses;
            return statusAfterOutput("vextrel-headless", 0);
        }
        if (command.version) {
            std::cout << "vextrel-headless " << VEXTREL_VERSION << "\n";
            return statusAfterOutput("vextrel-headless", 0);
        }
        options = std::move(command.options);
        anchorOutputs(options);
        // Creates missing parent folders too, and accepts a folder that already exists.
        std::filesystem::create_directories(options.outDir);
        // A returned message is only a warning: it goes to standard error and the run carries on.
        // Failures that stop the run arrive as exceptions.
        if (const auto nothingFound = enterPlayFolder(command.folder, command.findLibrary)) {
            std::cerr << "vextrel-headless: " << *nothingFound << "\n";
        }
    } catch (const UsageError& error) {
        std::cerr << "vextrel-headless: " << error.what() << "\n" << usage;
        return badUsageStatus;
    } catch (const std::exception& error) {
        std::cerr << "vextrel-headless: " << error.what() << "\n";
        return badUsageStatus;
    }

    try {
        // Declared outside the inner try so that it outlives runProgram and can still be finished
        // after a ProgramEnd has unwound the program. It is installed before runProgram starts.
        HeadlessBackend headless(std::move(options));
        installBackend(headless);
        resetPlatform();
        // Stays 0 if runProgram returns without throwing.
        int status = 0;
        try {
            runProgram();
        } catch (const ProgramEnd& end) {
            status = end.fatal ? fatalStatus : end.status;
        }
        // Reached both after a normal return and after a ProgramEnd, with the same status that the
        // process then returns. Another exception from runProgram skips this call and goes to the
        // outer handlers.
        headless.finish(status);
        return status;
    } catch (const std::exception& error) {
        std::cerr << "vextrel-headless: " << error.what() << "\n";
        return badUsageStatus;
    }
}
