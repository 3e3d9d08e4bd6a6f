// Runs vextrel-headless in a scratch folder and reads back what it wrote: the
// exit status, the event log, and the screenshots as pixels and as text.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A temporary working folder for one run, removed afterwards.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // Writes a file (bytes exactly as given) relative to the folder.
    void write(const std::string& name, const std::string& bytes) const;
    std::filesystem::path path;
};

// A 640 x 480 screenshot as colour indices 0 to 15.
struct Picture {
    std::vector<uint8_t> pixels;
    int at(int x, int y) const { return pixels.at(size_t(y) * 640 + size_t(x)); }
};

// One line of the event log.
struct LogEvent {
    double t = 0;
    std::string ev;
    std::map<std::string, std::string> strings;  // e.g. "text", "message" (UTF-8)
    std::map<std::string, double> numbers;  // e.g. "row", "col", "colour", "hz", "dur", "status"
    std::vector<int> codes;                 // "code" of a key event
};

struct HeadlessRun {
    int status = -1;
    std::string errors;  // what the runner wrote on stderr
    std::vector<LogEvent> events;
    std::filesystem::path outDir;

    std::vector<LogEvent> eventsOf(const std::string& ev) const;
    // The 30 lines of NAME.txt ("final" for the picture at the end of the run).
    std::vector<std::string> text(const std::string& shot = "final") const;
    Picture picture(const std::string& shot = "final") const;
};

// How runHeadless starts the runner when not as built, in `dir`, with this
// process's environment.
struct RunnerStart {
    std::filesystem::path program = {};  // empty for the runner as built
    std::filesystem::path folder = {};   // the working folder; empty for `dir`
    // Variables set, or with nothing unset, over this process's environment.
    std::map<std::string, std::optional<std::string>> environment = {};
};

// Runs vextrel-headless with `keys` as its key script, in `dir`, with the log and
// the shots written under `dir`; `extraArgs` are passed on (e.g. "--linger", "2").
HeadlessRun runHeadless(const ScratchDir& dir, const std::string& keys,
                        const std::vector<std::string>& extraArgs = {},
                        const RunnerStart& start = {});

// `length` characters of a text line starting at `column` (both from 1), counting
// UTF-8 characters.
std::string textAt(const std::vector<std::string>& lines, int row, int column, int length);
