// Faults from outside the program: floods of keys, huge or broken phrase
// libraries, odd bytes everywhere, and the window closed while the program waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/font.h"
#include "support/headless_run.h"
#include "support/x_display.h"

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

// The code page 437 character of each byte as UTF-8, from the C library's own
// table for 128 to 255 and the PC's pictures of the control codes 1 to 31 and
// 127; blanks (32 and 255, the no-break space) as the read-back shows them.
std::string cp437Text(const std::string& bytes) {
    static const char* const controlPictures[32] = {
        "",  "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
        "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
    std::string text;
    for (const char c : bytes) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32) {
            text += controlPictures[code];
        } else if (code == 127) {
            text += "⌂";
        } else if (code < 128 || code == 255) {
            text += code == 255 ? ' ' : char(code);
        } else {
            iconv_t convert = iconv_open("UTF-8", "CP437");
            EXPECT_NE(convert, iconv_t(-1)) << "no CP437 in iconv";
            if (convert == iconv_t(-1)) return text;
            char in[1] = {c};
            char out[8] = {};
            char* inAt = in;
            char* outAt = out;
            size_t inLeft = 1, outLeft = sizeof out;
            iconv(convert, &inAt, &inLeft, &outAt, &outLeft);
            iconv_close(convert);
            text.append(out, size_t(outAt - out));
        }
    }
    return text;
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
// board shows each as its glyph, letters hidden, and reads back as its character.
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
        // Read back from the pixels, each is its own code page 437 character.
        std::string hidden;
        for (const char c : shown) hidden += c >= 'A' && c <= 'Z' ? '\x16' : c;
        const auto lines = run.text("board");
        EXPECT_EQ(textAt(lines, 6, 1, int(shown.size())), cp437Text(hidden)) << "case=" << low;
        EXPECT_EQ(textAt(lines, 28, 12, int(shown.size())), cp437Text(shown)) << "case=" << low;
        bool categoryPrinted = false;
        for (const LogEvent& e : run.eventsOf("print")) {
            categoryPrinted |= e.numbers.at("row") == 28 && e.numbers.at("col") == 12 &&
                               e.strings.at("text") == asLogText(shown);
        }
        EXPECT_TRUE(categoryPrinted) << "case=" << low;
    }
}

namespace {

// Any dot of the title word in the upper half.
bool titleWordStarted(const WindowShot& shot) {
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (shot.at(x, y) != 0) return true;
        }
    }
    return false;
}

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
        const WindowProgram program =
            startWindowProgram(VEXTREL_WINDOW, {.folder = dir.path, .audioDriver = c.audioDriver});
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

namespace {

// A terminal of the test's own (the master side), for a stderr that is a terminal.
struct Terminal {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    Terminal() {
        if (master >= 0 && (grantpt(master) != 0 || unlockpt(master) != 0)) {
            close(master);
            master = -1;
        }
    }
    ~Terminal() {
        if (master >= 0) close(master);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    fs::path slave() const { return master >= 0 ? fs::path(ptsname(master)) : fs::path(); }
};

// The top-level X window whose name begins "Vextrel: ", once one appears within
// 10 seconds; read from xwininfo, as xdotool's search passes over a window
// without a class, like SDL's message box.
std::string messageBoxWindow() {
    for (int tries = 0; tries < 500; ++tries) {
        std::istringstream tree(capture({"xwininfo", "-root", "-children"}).value_or(""));
        for (std::string line; std::getline(tree, line);) {
            const size_t name = line.find(" \"Vextrel: ");
            if (name == std::string::npos) continue;
            std::istringstream words(line);
            std::string id;
            words >> id;
            return id;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

}  // namespace

// A library error in the window program: the screen shows the report as ever,
// and stderr gets one line naming the file, line and column and the checker.
// After the report's key a message box names the place too, for a player who
// started the game from a menu; not with --no-dialog or when stderr is a
// terminal. With stderr closed, the window's X connection must not take its
// descriptor: the stderr line would go into the X stream and freeze the window.
TEST(WindowLibraryError, NamesItsPlaceOnStderrAndInAMessageBox) {
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "xprop", "xwininfo"}) {
        if (!toolInstalled(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    VirtualDisplay display;
    ASSERT_TRUE(display.ready());
    Terminal terminal;
    ASSERT_GE(terminal.master, 0);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool errorsClosed;
        bool onTerminal;
        bool box;
    };
    const Case cases[] = {
        {"stderr to a file", {}, false, false, true},
        {"stderr closed, --no-dialog", {"--no-dialog"}, true, false, false},
        {"stderr a terminal", {}, false, true, false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.write("vextrel.ini", smallLibraryIndex);
        dir.write("p.txt", smallLibraryPhrases + "\r\n");
        const fs::path errors = c.onTerminal ? terminal.slave() : dir.path / "stderr.txt";
        const WindowProgram program = startWindowProgram(
            VEXTREL_WINDOW,
            {.folder = dir.path, .args = c.args, .errors = errors, .errorsClosed = c.errorsClosed});
        ASSERT_FALSE(program.window.empty()) << "case=" << c.what;
        const bool reported =
            waitUntilShown(program, titleAnimationRuns) && typeKeys({"x", "1"}) &&
            waitUntilShown(program, [](const WindowShot& s) { return s.cellPixels(21, 1) > 0; }) &&
            typeKeys({"Return"}) &&
            waitUntilShown(program, [](const WindowShot& s) { return s.cellPixels(4, 1) > 0; });
        EXPECT_TRUE(reported) << "case=" << c.what;
        typeKeys({"k"});
        if (c.box) {
            const std::string box = messageBoxWindow();
            ASSERT_FALSE(box.empty()) << "case=" << c.what << ": no message box";
            EXPECT_EQ(capture({"xprop", "-id", box, "WM_NAME"}).value_or(""),
                      "WM_NAME(UTF-8) = \"Vextrel: Input past end of file at p.txt:4:1\"\n")
                << "case=" << c.what;
            capture({"xdotool", "key", "--window", box, "Return"});
        }
        EXPECT_EQ(exitStatus(program), std::optional<int>(1)) << "case=" << c.what;
        if (!c.errorsClosed && !c.onTerminal) {
            std::ifstream in(errors);
            const std::string written{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
            EXPECT_EQ(written,
                      "vextrel: p.txt:4:1: Input past end of file (run vextrel-check to see why "
                      "and how to mend it)\n")
                << "case=" << c.what;
        }
    }
}
