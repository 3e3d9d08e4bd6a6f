// Runs vextrel-check through the shell, in a folder, with its output in files.
#include "check_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// A single quote cannot stand inside a single-quoted shell word, so each one closes the word, adds
// an escaped quote and opens the word again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

CheckRun runCheck(const std::filesystem::path& folder, const std::vector<std::string>& args,
                  const std::string& environment) {
    // The process id keeps test programs running at the same time apart; runs within one process
    // reuse the two names, so a run's output is read before the next run starts.
    const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                      ("vextrel-check-out-" + std::to_string(::getpid()));
    // `environment` stays unquoted so that the shell splits it into assignments; its values must
    // hold no blanks or shell signs.
    std::string command = "cd " + shellQuoted(folder.string()) + " && " + environment + " " +
                          shellQuoted(VEXTREL_CHECK);
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    command += " >" + shellQuoted(out.string() + ".1") + " 2>" + shellQuoted(out.string() + ".2");
    const int status = std::system(command.c_str());
    CheckRun run;
    // -1, for a shell that did not exit normally, equals none of the statuses 0, 1 and 2 the tests
    // expect.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(readWhole(out.string() + ".1"));
    bool inSummary = false;
    for (std::string line; std::getline(lines, line);) {
        inSummary = inSummary || line.rfind("library: ", 0) == 0;
        (inSummary ? run.summary : run.findings).push_back(line);
    }
    run.errors = readWhole(out.string() + ".2");
    std::filesystem::remove(out.string() + ".1");
    std::filesystem::remove(out.string() + ".2");
    return run;
}

std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
