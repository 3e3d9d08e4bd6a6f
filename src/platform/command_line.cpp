// Reading the launchers' options with getopt_long, their standard descriptors
// and stdout.
#include "platform/command_line.h"

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// getopt_long reports an option by this plus its place in the table, so that no
// value can be mistaken for a short option's letter.
constexpr int firstOptionValue = 1000;

std::string optionText(const char* arg) {
    const std::string text(arg);
    return text.substr(0, text.find('='));
}

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& args,
                            const std::vector<LongOption>& known) {
    std::vector<option> table;
    for (size_t i = 0; i < known.size(); ++i) {
        table.push_back({known[i].name.c_str(),
                         known[i].takesValue ? required_argument : no_argument, nullptr,
                         firstOptionValue + int(i)});
    }
    table.push_back({nullptr, 0, nullptr, 0});
    // The leading ':' reports a missing value apart from an unknown option.
    std::string shortNames = ":";
    for (const LongOption& option : known) {
        if (option.shortName == 0) continue;
        shortNames += option.shortName;
        if (option.takesValue) shortNames += ':';
    }
    // A long option is reported by its value in the table, a short one by its letter.
    const auto knownAt = [&](int value) -> const LongOption* {
        if (value >= firstOptionValue) return &known.at(size_t(value - firstOptionValue));
        for (const LongOption& option : known) {
            if (option.shortName != 0 && option.shortName == value) return &option;
        }
        return nullptr;
    };

    std::vector<std::string> words{"program"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = int(words.size());

    CommandLine line;
    // 0 starts getopt afresh; it is global state, and a caller may read several
    // command lines.
    optind = 0;
    opterr = 0;
    for (int got;
         (got = getopt_long(argc, argv.data(), shortNames.c_str(), table.data(), nullptr)) != -1;) {
        if (got == ':') throw UsageError("--" + knownAt(optopt)->name + " needs a value");
        if (got == '?') {
            if (optopt >= firstOptionValue) {
                throw UsageError("--" + knownAt(optopt)->name + " takes no value");
            }
            if (optopt != 0) throw UsageError("unknown option -" + std::string(1, char(optopt)));
            throw UsageError("unknown option " + optionText(argv[size_t(optind - 1)]));
        }
        line.options.push_back({knownAt(got)->name, optarg ? optarg : ""});
    }
    for (int i = optind; i < argc; ++i) line.operands.push_back(argv[size_t(i)]);
    return line;
}

std::optional<std::string> folderOperand(const CommandLine& line) {
    if (line.operands.size() > 1) {
        throw UsageError("one FOLDER at most, not \"" + line.operands[1] + "\" too");
    }
    if (line.operands.empty()) return std::nullopt;
    return line.operands.front();
}

void openStandardDescriptors() {
// Descriptors are POSIX's; Windows' runtime copes with missing standard handles itself.
#ifndef _WIN32
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one, as those below it are open by now.
        const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened > descriptor) {
            dup2(opened, descriptor);
            close(opened);
        }
    }
#endif
}

int statusAfterOutput(const std::string& program, int status) {
    errno = 0;
    std::cout.flush();
    const bool lost = std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout;
    if (!lost) return status;
    const int reason = errno;
    std::cerr << program << ": the output could not be written"
              << (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()) << "\n";
    return outputLostStatus;
}

std::optional<double> plainSeconds(const std::string& text) {
    const bool plain = !text.empty() && std::count(text.begin(), text.end(), '.') <= 1 &&
                       std::any_of(text.begin(), text.end(), [](char c) { return c != '.'; }) &&
                       std::all_of(text.begin(), text.end(),
                                   [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    // Digits and one point read the same in every locale the program runs in
    // (it never sets one); the web build's library has no from_chars for doubles.
    if (!plain) return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}
