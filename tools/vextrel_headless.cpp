// The headless runner: the whole program on a virtual clock, typing keys from a
// script and writing screenshots, an event log and a WAV instead of a window.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/games.h"
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"

namespace {

constexpr int badUsageStatus = 2;
constexpr int fatalStatus = 4;

const char* const usage =
    "usage: vextrel-headless [--keys FILE] [--clock HH:MM:SS[.ss]] [--out DIR] [--log FILE]\n"
    "                        [--wav FILE] [--linger SECONDS] [--max-time SECONDS]\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool allDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

double seconds(const std::string& option, const std::string& value) {
    double parsed = 0;
    bool plain = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.';
    });
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (!plain || error != std::errc{} || end != value.data() + value.size()) {
        throw UsageError(option + " needs a number of seconds, not \"" + value + "\"");
    }
    return parsed;
}

// HH:MM:SS with an optional decimal fraction of the second.
double timeOfDay(const std::string& value) {
    auto bad = [&] { return UsageError("--clock needs HH:MM:SS[.ss], not \"" + value + "\""); };
    if (value.size() < 8 || value[2] != ':' || value[5] != ':') throw bad();
    std::string hours = value.substr(0, 2), minutes = value.substr(3, 2), secs = value.substr(6, 2);
    std::string fraction = value.substr(8);
    if (!allDigits(hours) || !allDigits(minutes) || !allDigits(secs)) throw bad();
    if (!fraction.empty() && (fraction[0] != '.' || !allDigits(fraction.substr(1)))) throw bad();
    int h = std::stoi(hours), m = std::stoi(minutes), s = std::stoi(secs);
    if (h > 23 || m > 59 || s > 59) throw bad();
    return h * 3600.0 + m * 60.0 + s + (fraction.empty() ? 0.0 : std::stod("0" + fraction));
}

// "-" is standard input, so a script can be piped in.
std::string readKeyScript(const std::string& path) {
    std::ostringstream bytes;
    if (path == "-") {
        bytes << std::cin.rdbuf();
        return bytes.str();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in || std::filesystem::is_directory(path)) {
        throw UsageError("cannot read the key script " + path);
    }
    bytes << in.rdbuf();
    return bytes.str();
}

HeadlessOptions parseOptions(const std::vector<std::string>& args) {
    HeadlessOptions options;
    for (size_t i = 0; i < args.size(); i += 2) {
        const std::string& option = args[i];
        if (i + 1 == args.size()) throw UsageError(option + " needs a value");
        const std::string& value = args[i + 1];
        if (option == "--keys") {
            options.script = parseKeyScript(readKeyScript(value));
        } else if (option == "--clock") {
            options.startOfDaySeconds = timeOfDay(value);
        } else if (option == "--out") {
            options.outDir = value;
        } else if (option == "--log") {
            options.logPath = value;
        } else if (option == "--wav") {
            options.wavPath = value;
        } else if (option == "--linger") {
            options.lingerSeconds = seconds(option, value);
        } else if (option == "--max-time") {
            options.maxTimeSeconds = seconds(option, value);
        } else {
            throw UsageError("unknown option " + option);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    HeadlessOptions options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
        std::filesystem::create_directories(options.outDir);
    } catch (const UsageError& error) {
        std::cerr << "vextrel-headless: " << error.what() << "\n" << usage;
        return badUsageStatus;
    } catch (const std::exception& error) {
        std::cerr << "vextrel-headless: " << error.what() << "\n";
        return badUsageStatus;
    }

    try {
        HeadlessBackend headless(std::move(options));
        installBackend(headless);
        resetPlatform();
        int status = 0;
        try {
            runProgram();
        } catch (const ProgramEnd& end) {
            status = end.fatal ? fatalStatus : end.status;
        }
        headless.finish(status);
        return status;
    } catch (const std::exception& error) {
        std::cerr << "vextrel-headless: " << error.what() << "\n";
        return badUsageStatus;
    }
}
