// What the three launchers share at start-up and on the way out: their command
// lines (read with getopt_long), the standard descriptors and the write check
// of stdout.
#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A command line the launcher cannot use; the launcher prints it with its usage.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct LongOption {
    std::string name;  // without the leading "--"
    bool takesValue = false;
    char shortName = 0;  // a letter that stands for it after one "-"; 0 for none
};

struct GivenOption {
    std::string name;
    std::string value;  // empty for an option that takes none
};

struct CommandLine {
    std::vector<GivenOption> options;  // in the order given
    std::vector<std::string> operands;
};

// Splits `args` (without the program name) into the options of `known` and the
// operands, options and operands in any order and "--" ending the options. A
// short name is given as its long name. Throws UsageError on an unknown option,
// a missing value, or a value given to an option that takes none.
CommandLine readCommandLine(const std::vector<std::string>& args,
                            const std::vector<LongOption>& known);
// The one operand a launcher takes, a FOLDER to play in; UsageError for more.
std::optional<std::string> folderOperand(const CommandLine& line);
// --help as -h and --version as -V, the same in every launcher.
inline const LongOption helpOption{"help", false, 'h'};
inline const LongOption versionOption{"version", false, 'V'};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no
// file, window connection or sound device opened later takes its number and
// gets what is meant for stdin, stdout or stderr. A launcher's first step.
void openStandardDescriptors();

inline constexpr int outputLostStatus = 2;
// Flushes stdout; when that or an earlier write to it failed (a full disk, a
// closed pipe), says so on stderr after `program` and returns outputLostStatus,
// otherwise `status`. Every launcher's way out after writing to stdout.
int statusAfterOutput(const std::string& program, int status);

// A number of seconds written plainly: digits with at most one decimal point,
// no sign or exponent; nothing for anything else.
std::optional<double> plainSeconds(const std::string& text);
