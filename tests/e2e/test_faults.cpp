// Faults from outside the program: floods of keys, huge or broken phrase
// libraries, odd bytes everywhere, and the window closed while the program waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/font.h"
#include "support/headless_run.h"
#include "support/virtual_display.h"

namespace fs = std::filesystem;

namespace {

const std::string smallLibraryIndex = "p.txt\r\n";
const std::string smallLibraryPhrases = "first\r\nAB,LETTERS\r\n";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// The peak resident memory of the largest child this test process has waited
// for; nothing under the sanitizer, whose own memory would count.
std::optional<long> childPeakKilobytes() {
    if (sanitized) return std::nullopt;
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

int countKeyEvents(const HeadlessRun& run, int code) {
    int count = 0;
    for (const LogEvent& e : run.eventsOf("key")) count += e.codes == std::vector<int>{code};
    return count;
}

std::string fatalMessage(const HeadlessRun& run) {
    const auto fatal = run.eventsOf("fatal");
    return fatal.empty() ? "(none)" : fatal.front().strings.at("message");
}

// Each byte as the code point of the same number, as the event log writes text.
std::string asLogText(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            text += char(code);
        } else {
            text += char(0xC0 | (code >> 6));
            text += char(0x80 | (code & 0x3F));
        }
    }
    return text;
}

std::string upperCased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return text;
}

// The first cell whose pixels are not `code`'s glyph in `colour` on black, or "".
std::string cellMismatch(const Picture& picture, int row, int column, unsigned char code,
                         int colour) {
    const auto& glyph = fontGlyphs[code];
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int want = (glyph[size_t(y)] >> (7 - x)) & 1 ? colour : 0;
            const int got = picture.at((column - 1) * 8 + x, (row - 1) * 16 + y);
            if (got != want) {
                return "cell (" + std::to_string(row) + "," + std::to_string(column) + ") pixel (" +
                       std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(got) +
                       ", not " + std::to_string(want);
            }
        }
    }
    return "";
}

}  // namespace

// Far more keys than the queue holds, all at once: the surplus is dropped, the
// round takes what was queued and the game goes on to the next key.
TEST(KeyFlood, HundredThousandKeysAtOnceAreDroppedAndTheGameGoesOn) {
    ScratchDir dir;
    dir.write("vextrel.ini", smallLibraryIndex);
    dir.write("p.txt", smallLibraryPhrases);
    std::string script = "x1{enter}q";
    for (int i = 1; i < 100'000; ++i) script += "{+}q";
    script += "{esc}";
    HeadlessRun run = runHeadless(dir, script);
    EXPECT_EQ(run.status, 0) << run.errors;
    // The key queue holds 15 keys.
    EXPECT_EQ(countKeyEvents(run, 'q'), 15);
    EXPECT_EQ(countKeyEvents(run, 27), 1);
    EXPECT_LT(childPeakKilobytes().value_or(0), 64 * 1024);
}

// A phrase file of 50 MB holding a million pairs: the load stops at 2000 pairs
// and the round starts on one of them.
TEST(HugeLibrary, AMillionPairsLoadTheFirst2000AndTheRoundStarts) {
    ScratchDir dir;
    dir.write("vextrel.ini", smallLibraryIndex);
    std::string phrases = "first\r\n";
    constexpr int pairCount = 1'000'000;
    phrases.reserve(size_t(pairCount) * 56);
    for (int i = 1; i <= pairCount; ++i) {
        char pair[64];
        const int length = std::snprintf(pair, sizeof pair,
                                         "PHRASE %07d OF THE VERY VERY HUGE FILE,CAT%d\r\n", i, i);
        phrases.append(pair, size_t(length));
    }
    ASSERT_GT(phrases.size(), 50'000'000u);
    dir.write("p.txt", phrases);
    for (const char* clock : {"08:00:00", "21:43:10"}) {
        HeadlessRun run = runHeadless(dir, "x1{enter}", {"--clock", clock});
        EXPECT_EQ(run.status, 3) << "clock=" << clock << " " << run.errors;
        EXPECT_EQ(textAt(run.text(), 10, 1, 19), "Guess a letter: [ ]") << "clock=" << clock;
        const std::string category = textAt(run.text(), 28, 12, 8);
        ASSERT_EQ(category.rfind("CAT", 0), 0u) << "clock=" << clock << " " << category;
        const int drawn = std::stoi(category.substr(3));
        EXPECT_GE(drawn, 1) << "clock=" << clock;
        EXPECT_LE(drawn, 2000) << "clock=" << clock;
    }
    EXPECT_LT(childPeakKilobytes().value_or(0), 192 * 1024);
}

// Names that no phrase file answers to stop the program with a message of the
// library's error table, never a crash.
TEST(BrokenLibrary, OddNamesStopWithAMessageOfTheErrorTable) {
    struct Case {
        const char* what;
        std::string index;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a folder", "lists\r\n", "File not found"},
        {"the root folder", "\\\r\n", "File not found"},
        {"a file used as a folder", "p.txt\\q.txt\r\n", "Path not found"},
        {"odd bytes", std::string("\x01\x7f\x80\xfe\xff*?<>|:\x1b", 13) + "\r\n", "File not found"},
        {"a name longer than the system takes", std::string(5000, 'n') + "\r\n", "File not found"},
        {"a folder name longer than the system takes", std::string(5000, 'n') + "\\p.txt\r\n",
         "Path not found"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.write("vextrel.ini", c.index);
        dir.write("p.txt", smallLibraryPhrases);
        fs::create_directory(dir.path / "lists");
        HeadlessRun run = runHeadless(dir, "x1{enter}k");
        EXPECT_EQ(run.status, 4) << "case=" << c.what << " " << run.errors;
        EXPECT_EQ(fatalMessage(run), c.message) << "case=" << c.what;
    }
}

TEST(BrokenLibrary, AnUnreadableFileIsNotFound) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    ScratchDir dir;
    dir.write("vextrel.ini", smallLibraryIndex);
    dir.write("p.txt", smallLibraryPhrases);
    fs::permissions(dir.path / "p.txt", fs::perms::none);
    HeadlessRun run = runHeadless(dir, "x1{enter}k");
    EXPECT_EQ(run.status, 4) << run.errors;
    EXPECT_EQ(fatalMessage(run), "File not found");
}

// Every byte but the two that end a quoted item (the quote, and Ctrl-Z, which
// ends the file) stands in the first item, the phrase and the category; the
// board shows each as its glyph, letters hidden.
TEST(OddBytes, EveryByteInAPhraseFileShowsAsItsGlyph) {
    // 32 bytes a round, so that the category stays clear of the gallows.
    for (int low = 0; low < 256; low += 32) {
        std::string bytes;
        for (int code = low; code < low + 32; ++code) {
            if (code != 0 && code != '"' && code != 26) bytes += char(code);
        }
        std::string everyByte;
        for (int code = 1; code < 256; ++code) {
            if (code != '"' && code != 26) everyByte += char(code);
        }
        ScratchDir dir;
        dir.write("vextrel.ini", smallLibraryIndex);
        // A NUL in a quoted item is dropped.
        dir.write("p.txt", "\"" + everyByte + "\"\r\n\"" + bytes + std::string(1, '\0') + "\",\"" +
                               bytes + "\"\r\n");
        HeadlessRun run = runHeadless(dir, "x1{enter}{shot board}{esc}");
        EXPECT_EQ(run.status, 0) << "case=" << low << " " << run.errors;

        const std::string shown = upperCased(bytes);
        const Picture board = run.picture("board");
        for (size_t i = 0; i < shown.size(); ++i) {
            const auto code = static_cast<unsigned char>(shown[i]);
            const bool letter = code >= 'A' && code <= 'Z';
            const std::string phraseCell =
                cellMismatch(board, 6, int(i) + 1, letter ? 0x16 : code, letter ? 12 : 15);
            EXPECT_EQ(phraseCell, "") << "case=" << low << " byte=" << int(code);
            const std::string categoryCell = cellMismatch(board, 28, 12 + int(i), code, 13);
            EXPECT_EQ(categoryCell, "") << "case=" << low << " byte=" << int(code);
        }
        bool categoryPrinted = false;
        for (const LogEvent& e : run.eventsOf("print")) {
            categoryPrinted |= e.numbers.at("row") == 28 && e.numbers.at("col") == 12 &&
                               e.strings.at("text") == asLogText(shown);
        }
        EXPECT_TRUE(categoryPrinted) << "case=" << low;
    }
}

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

extern "C" char** environ;

// Runs a tool to its end and returns what it wrote on stdout, or nothing if it failed.
std::optional<std::string> capture(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[65536];
    for (ssize_t got; spawned == 0 && (got = read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, size_t(got));
    }
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

bool toolInstalled(const std::string& name) {
    return capture({"sh", "-c", "command -v " + name}).has_value();
}

// The window as the X server shows it, 0xRRGGBB per pixel.
struct WindowShot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels.at(size_t(y) * size_t(width) + size_t(x)); }
    // Pixels of one text cell (row and column from 1) that are `rgb`, or not black.
    int cellPixels(int row, int column, std::optional<uint32_t> rgb = std::nullopt) const {
        int count = 0;
        for (int y = (row - 1) * 16; y < row * 16; ++y) {
            for (int x = (column - 1) * 8; x < column * 8; ++x) {
                count += rgb ? at(x, y) == *rgb : at(x, y) != 0;
            }
        }
        return count;
    }
};

uint32_t bigEndian32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Reads a 32-bit TrueColor window dump of xwd.
std::optional<WindowShot> shootWindow(const std::string& window) {
    const auto dump = capture({"xwd", "-silent", "-id", window});
    if (!dump || dump->size() < 100) return std::nullopt;
    const auto field = [&](int index) { return bigEndian32(*dump, size_t(index) * 4); };
    const uint32_t headerBytes = field(0), byteOrder = field(7), bitsPerPixel = field(11),
                   bytesPerLine = field(12), colourCount = field(19);
    WindowShot shot{int(field(4)), int(field(5)), {}};
    const size_t start = headerBytes + size_t(colourCount) * 12;
    if (bitsPerPixel != 32 || dump->size() < start + size_t(shot.height) * bytesPerLine) {
        return std::nullopt;
    }
    shot.pixels.resize(size_t(shot.width) * size_t(shot.height));
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const size_t at = start + size_t(y) * bytesPerLine + size_t(x) * 4;
            uint32_t value = 0;
            for (size_t i = 0; i < 4; ++i) {
                const auto byte = static_cast<unsigned char>((*dump)[at + i]);
                value |=
                    byteOrder == 0 ? uint32_t(byte) << (8 * i) : uint32_t(byte) << (24 - 8 * i);
            }
            shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] = value & 0xFFFFFF;
        }
    }
    return shot;
}

// The window program, started in its own process group in `folder`.
struct WindowProgram {
    pid_t pid = -1;
    std::string window;
};

WindowProgram startWindowProgram(const fs::path& folder, const std::string& audioDriver) {
    WindowProgram program;
    program.pid = fork();
    if (program.pid == 0) {
        setpgid(0, 0);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(127);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", audioDriver.c_str(), 1);
        execl(VEXTREL_WINDOW, VEXTREL_WINDOW, static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(program.pid, program.pid);
    const auto found =
        capture({"timeout", "20", "xdotool", "search", "--sync", "--name", "^Vextrel$"});
    if (found && !found->empty()) {
        program.window = found->substr(0, found->find('\n'));
        capture({"xdotool", "windowfocus", "--sync", program.window});
    }
    return program;
}

// Shoots the window until `shows` holds, for at most 30 seconds.
bool waitUntilShown(const WindowProgram& program,
                    const std::function<bool(const WindowShot&)>& shows) {
    const auto deadline = SteadyClock::now() + 30s;
    while (SteadyClock::now() < deadline) {
        const auto shot = shootWindow(program.window);
        if (shot && shot->width >= 640 && shot->height >= 480 && shows(*shot)) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

bool typeKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"xdotool", "key", "--delay", "50"};
    args.insert(args.end(), keys.begin(), keys.end());
    return capture(args).has_value();
}

// The exit status once the program has ended, or nothing after 10 seconds (the
// program is then killed).
std::optional<int> exitStatus(const WindowProgram& program) {
    const auto deadline = SteadyClock::now() + 10s;
    int status = 0;
    while (waitpid(program.pid, &status, WNOHANG) == 0) {
        if (SteadyClock::now() > deadline) {
            kill(-program.pid, SIGKILL);
            waitpid(program.pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(2ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool anythingLeftInGroup(pid_t group) { return kill(-group, 0) == 0 || errno != ESRCH; }

constexpr uint32_t brightWhite = 0xFFFFFF;

// Any dot of the title word in the upper half.
bool titleWordStarted(const WindowShot& shot) {
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (shot.at(x, y) != 0) return true;
        }
    }
    return false;
}

// The prompt's last mark, column 50 of row 25, in bright white: the animation runs.
bool titleAnimationRuns(const WindowShot& shot) { return shot.cellPixels(25, 50, brightWhite) > 0; }

}  // namespace

// Closing the window (SDL's quit request, which the termination signal also
// sends) while the program waits in a pause, a foreground tune, a line input or
// the title animation ends it normally with nothing left running; without an
// audio device the round plays on silently up to the tune.
TEST(WindowClosed, EndsTheProgramWhereverItWaits) {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
        if (!toolInstalled(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    VirtualDisplay display;
    ASSERT_TRUE(display.ready());

    struct Step {
        std::vector<std::string> keys;
        std::function<bool(const WindowShot&)> shows;
    };
    const Step animation = {{}, titleAnimationRuns};
    const Step namePrompt = {{"x", "1"},
                             [](const WindowShot& s) { return s.cellPixels(21, 1) > 0; }};
    const Step board = {{"Return"}, [](const WindowShot& s) { return s.cellPixels(10, 1) > 0; }};
    // The miss message is printed just before its tune starts.
    const Step miss = {{"q"}, [](const WindowShot& s) { return s.cellPixels(11, 1) > 0; }};
    struct Case {
        const char* what;
        const char* audioDriver;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"a pause of the title lettering", "dummy", {{{}, titleWordStarted}}},
        {"the title animation", "dummy", {animation}},
        {"a line input", "dummy", {animation, namePrompt}},
        {"a foreground tune", "dummy", {animation, namePrompt, board, miss}},
        {"a foreground tune without an audio device",
         "no-such-audio-driver",
         {animation, namePrompt, board, miss}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.write("vextrel.ini", smallLibraryIndex);
        dir.write("p.txt", smallLibraryPhrases);
        const WindowProgram program = startWindowProgram(dir.path, c.audioDriver);
        ASSERT_GT(program.pid, 0) << "case=" << c.what;
        bool reached = !program.window.empty();
        for (const Step& step : c.steps) {
            if (!reached) break;
            reached =
                (step.keys.empty() || typeKeys(step.keys)) && waitUntilShown(program, step.shows);
        }
        EXPECT_TRUE(reached) << "case=" << c.what;
        kill(program.pid, SIGTERM);
        EXPECT_EQ(exitStatus(program), std::optional<int>(0)) << "case=" << c.what;
        EXPECT_FALSE(anythingLeftInGroup(program.pid)) << "case=" << c.what;
    }
}
