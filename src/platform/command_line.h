// The launchers' command lines: long options read with getopt_long.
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
// operands, options and operands in any order and "--" ending the options.
// Throws UsageError on an unknown option, a missing value, or a value given to an
// option that takes none.
CommandLine readCommandLine(const std::vector<std::string>& args,
                            const std::vector<LongOption>& known);
// The one operand a launcher takes, a FOLDER to play in; UsageError for more.
std::optional<std::string> folderOperand(const CommandLine& line);
