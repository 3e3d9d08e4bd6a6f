// Reading the launchers' long options with getopt_long.
#include "platform/command_line.h"

#include <getopt.h>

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

    std::vector<std::string> words{"program"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = int(words.size());

    CommandLine line;
    // 0 starts getopt afresh; it is global state, and a caller may read several
    // command lines. The leading ':' reports a missing value apart from an unknown option.
    optind = 0;
    opterr = 0;
    for (int got; (got = getopt_long(argc, argv.data(), ":", table.data(), nullptr)) != -1;) {
        const auto knownAt = [&](int value) { return known.at(size_t(value - firstOptionValue)); };
        if (got == ':') throw UsageError("--" + knownAt(optopt).name + " needs a value");
        if (got == '?') {
            if (optopt >= firstOptionValue) {
                throw UsageError("--" + knownAt(optopt).name + " takes no value");
            }
            if (optopt != 0) throw UsageError("unknown option -" + std::string(1, char(optopt)));
            throw UsageError("unknown option " + optionText(argv[size_t(optind - 1)]));
        }
        line.options.push_back({knownAt(got).name, optarg ? optarg : ""});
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
