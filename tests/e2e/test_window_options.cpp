// The launchers' options: help, version and bad command lines without any
// display, and under an X server of the test's own the window's opening size,
// fullscreen, --mute and the mute key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/view.h"
#include "support/headless_run.h"
#include "support/x_display.h"

namespace fs = std::filesystem;

namespace {

// How a launcher ended. The status is its exit code, or 128 plus the signal number when a signal
// killed it, so death by SIGKILL (9) reads as 137 and cannot be mistaken for the codes 0, 1 and 2
// that these tests speak of.
struct Finished {
    int status = -1;
    std::string out;
    std::string errors;
};

// A file that is missing or cannot be opened reads as an empty string, with no error.
// runWithoutDisplay relies on this: when stdout is sent to another path, its own out.txt is not
// created and the output comes back as "".
std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// How a launcher's standard descriptors are set up: stdout to a file of the
// test's own unless `output` names another, or all three closed.
struct Descriptors {
    // Opened before the child changes folder, so a relative path would be resolved against the
    // test's folder and not the launcher's.
    std::string output;
    // The launcher then has no way to reach out.txt or errors.txt through the standard
    // descriptors, so both texts are expected to come back empty, and the status has to tell how
    // the run went.
    bool closed = false;
};

// Runs a launcher to its end in an empty folder, with no display to open a window on.
Finished runWithoutDisplay(const std::string& program, const std::vector<std::string>& args,
                           const Descriptors& descriptors = {}) {
    ScratchDir dir;
    // The launcher works in a subfolder, so that the two capture files beside it do not appear in
    // its current folder.
    fs::create_directory(dir.path / "work");
    const fs::path out = dir.path / "out.txt", errors = dir.path / "errors.txt";
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `words`, so that vector must not be changed from here
    // until execv. The null pointer at the end is how execv finds the end of the list.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        const fs::path output = descriptors.output.empty() ? out : fs::path(descriptors.output);
        dup2(open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
        dup2(open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        // _exit leaves the child without running the test program's exit handlers or flushing its
        // copied stdio buffers. The status 127 marks a launcher that was not started, here as
        // after a failed execv.
        if (chdir((dir.path / "work").c_str()) != 0) _exit(127);
        // Closing comes after the redirections, because open hands out the lowest free number:
        // with 0 to 2 already closed, the files opened above would land on those very numbers.
        if (descriptors.closed) {
            for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
                close(descriptor);
            }
        }
        // Without the two display variables SDL finds no X or Wayland server by the environment.
        // The driver variable goes too, since a value such as "dummy" inherited from the caller
        // would let a window open with no display at all.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // There is no time limit here, so pass only command lines that end by themselves. The capture
    // files are read after the wait, when the launcher has written all it will, and before `dir`
    // goes out of scope.
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readWhole(out),
            readWhole(errors)};
}

// Keeps the newline: "usage\nmore" gives "usage\n". Text with no newline gives an empty string,
// because npos + 1 wraps round to 0, so an unfinished line does not match an expected one.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

}  // namespace

TEST(LauncherOptions, HelpAndVersionPrintAndExitWithoutADisplay) {
    struct Case {
        const char* program;
        const char* option;
        std::string firstLine;
        // Looked for anywhere in the output, in no set order. The --version rows leave it empty,
        // as their first line is what counts.
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {VEXTREL_WINDOW,
         "--help",
         "usage: vextrel [OPTION]... [FOLDER]\n",
         {"--fullscreen", "--scale N", "--mute", "--version", "Alt+Enter", "Alt+M",
          "~/.local/share/vextrel"}},
        {VEXTREL_WINDOW, "--version", "vextrel " VEXTREL_VERSION "\n", {}},
        {VEXTREL_HEADLESS,
         "--help",
         "usage: vextrel-headless [--keys FILE] [--clock HH:MM:SS[.ss]] [--out DIR] [--log FILE]\n",
         {"--find-library", "[FOLDER]", "--version"}},
        {VEXTREL_HEADLESS, "--version", "vextrel-headless " VEXTREL_VERSION "\n", {}},
        {VEXTREL_CHECK, "--help", "usage: vextrel-check [--fix] [FOLDER]\n", {"--version"}},
        {VEXTREL_CHECK, "--version", "vextrel-check " VEXTREL_VERSION "\n", {}},
    };
    for (const Case& c : cases) {
        const std::string name =
            std::string("case=") + fs::path(c.program).filename().string() + " " + c.option;
        const Finished run = runWithoutDisplay(c.program, {c.option});
        EXPECT_EQ(run.status, 0) << name << " " << run.errors;
        EXPECT_EQ(run.errors, "") << name;
        EXPECT_EQ(firstLine(run.out), c.firstLine) << name;
        for (const std::string& mention : c.mentions) {
            EXPECT_NE(run.out.find(mention), std::string::npos) << name << " lacks " << mention;
        }
    }
}

// -h and -V are --help and --version in every launcher.
TEST(LauncherOptions, ShortHelpAndVersionPrintAsTheLongOnes) {
    for (const char* program : {VEXTREL_WINDOW, VEXTREL_HEADLESS, VEXTREL_CHECK}) {
        // Spelling out std::pair on the first entry fixes the list's element type; the second pair
        // of braces is then converted to it.
        for (const auto& [shortName, longName] : {std::pair{"-h", "--help"}, {"-V", "--version"}}) {
            const std::string name =
                std::string("case=") + fs::path(program).filename().string() + " " + shortName;
            const Finished run = runWithoutDisplay(program, {shortName});
            EXPECT_EQ(run.status, 0) << name << " " << run.errors;
            // The whole text is compared, not just the first line. Two empty outputs would also be
            // equal, which is why the next check asks for some text.
            EXPECT_EQ(run.out, runWithoutDisplay(program, {longName}).out) << name;
            EXPECT_NE(run.out, "") << name;
        }
    }
}

// Output that cannot be written is no success, and says so; closed standard
// descriptors are /dev/null to the launcher, so nothing it opens later takes
// their numbers and writes meant for stdout still go nowhere harmful.
TEST(LauncherOptions, LostOutputGivesStatus2AndClosedDescriptorsAreDevNull) {
    ScratchDir library;
    library.write("vextrel.ini", "p.txt\r\n");
    library.write("p.txt", "first\r\nAB,LETTERS\r\n");
    const std::string folder = library.path.string();
    struct Case {
        const char* program;
        std::vector<std::string> args;
        Descriptors descriptors;
        int status;
        std::string errors;
    };
    // Writing to /dev/full fails with ENOSPC, whose system message ends this line. Each row puts
    // its launcher's name in front, giving for example "vextrel-check: the output could not be
    // written: ...".
    const std::string full = ": the output could not be written: No space left on device\n";
    const Case cases[] = {
        {VEXTREL_WINDOW, {"--help"}, {"/dev/full"}, 2, "vextrel" + full},
        {VEXTREL_HEADLESS, {"-V"}, {"/dev/full"}, 2, "vextrel-headless" + full},
        {VEXTREL_CHECK, {"--version"}, {"/dev/full"}, 2, "vextrel-check" + full},
        {VEXTREL_CHECK, {folder}, {"/dev/full"}, 2, "vextrel-check" + full},
        {VEXTREL_WINDOW, {"--version"}, {"", true}, 0, ""},
        {VEXTREL_HEADLESS, {"--help"}, {"", true}, 0, ""},
        {VEXTREL_CHECK, {folder}, {"", true}, 0, ""},
    };
    for (const Case& c : cases) {
        std::string name = std::string("case=") + fs::path(c.program).filename().string();
        for (const std::string& arg : c.args) name += " " + arg;
        name += c.descriptors.closed ? " (closed)" : " >" + c.descriptors.output;
        const Finished run = runWithoutDisplay(c.program, c.args, c.descriptors);
        EXPECT_EQ(run.status, c.status) << name << " " << run.errors;
        EXPECT_EQ(run.errors, c.errors) << name;
    }
    // With 0, 1 and 2 closed, the first three files a process opens would get those numbers. A
    // library file opened as number 1 could then receive the text printed to stdout, so the
    // phrases must still be what was written above.
    EXPECT_EQ(readWhole(library.path / "p.txt"), "first\r\nAB,LETTERS\r\n");
}

// A bad command line is refused before any window would open: without a display
// the window program would otherwise end with status 1.
TEST(LauncherOptions, BadCommandLinesExitWithStatus2AndNoWindow) {
    struct Case {
        std::vector<std::string> args;
        std::string line;
        // Whether the usage text follows the error line. A folder that does not exist is a
        // well-formed command line, so that row expects the one line and nothing after it.
        bool usage;
    };
    const Case cases[] = {
        {{"--bogus"}, "vextrel: unknown option --bogus\n", true},
        {{"--scale"}, "vextrel: --scale needs a value\n", true},
        {{"--scale", "0"}, "vextrel: --scale needs a whole number from 1 to 16, not \"0\"\n", true},
        {{"--mute=yes"}, "vextrel: --mute takes no value\n", true},
        {{"a", "b"}, "vextrel: one FOLDER at most, not \"b\" too\n", true},
        {{"/nonexistent/library"}, "vextrel: not a folder: /nonexistent/library\n", false},
    };
    for (const Case& c : cases) {
        const std::string name = "case=" + c.args.front();
        const Finished run = runWithoutDisplay(VEXTREL_WINDOW, c.args);
        EXPECT_EQ(run.status, 2) << name << " " << run.errors;
        EXPECT_EQ(firstLine(run.errors), c.line) << name;
        const std::string rest = run.errors.substr(firstLine(run.errors).size());
        // rfind with position 0 can match only at the very start, so this asks whether the rest
        // begins with the usage line. Comparing with c.usage checks both directions: present where
        // expected, absent elsewhere.
        EXPECT_EQ(rest.rfind("usage: vextrel [OPTION]... [FOLDER]\n", 0) == 0, c.usage)
            << name << " " << run.errors;
        if (!c.usage) {
            EXPECT_EQ(rest, "") << name;
        }
        EXPECT_EQ(run.out, "") << name;
    }
}

namespace {

using namespace std::chrono_literals;

const char* const smallLibraryIndex = "p.txt\r\n";
const char* const smallLibraryPhrases = "first\r\nAB,LETTERS\r\n";

struct Size {
    int width = 0;
    int height = 0;
};

// Picks the size out of lines such as "WIDTH=1280", where the number starts after 6 characters, or
// 7 for "HEIGHT=". When xdotool gives no answer the size stays 0 by 0, which equals no size wanted
// here, so windowSizeOnce keeps asking.
Size windowSize(const std::string& window) {
    const auto shell = capture({"xdotool", "getwindowgeometry", "--shell", window});
    Size size;
    std::istringstream lines(shell.value_or(""));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("WIDTH=", 0) == 0) size.width = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) size.height = std::stoi(line.substr(7));
    }
    return size;
}

// The window's size once it is `wanted`, or the last size seen after 10 seconds.
Size windowSizeOnce(const std::string& window, Size wanted) {
    Size size;
    // A resize takes effect some time after it is asked for, hence the polling. On a timeout the
    // last size goes back to the caller, whose own comparison then fails and prints the size
    // really seen.
    for (const auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
        size = windowSize(window);
        if (size.width == wanted.width && size.height == wanted.height) break;
    }
    return size;
}

void endWindowProgram(const WindowProgram& program, const std::string& name) {
    kill(program.pid, SIGTERM);
    EXPECT_EQ(exitStatus(program), std::optional<int>(0)) << name;
}

}  // namespace

TEST(LauncherWindow, ScaleAndFullscreenSetTheOpeningSize) {
    for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
        if (!toolInstalled(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    // These must agree with the geometry string given to the display below, since the expected
    // fullscreen sizes are taken from them.
    constexpr int displayWidth = 1600, displayHeight = 1200;
    VirtualDisplay display("1600x1200x24");
    ASSERT_TRUE(display.ready());
    // Fullscreen is the window manager's to grant.
    WindowManager manager;
    ASSERT_TRUE(manager.ready());
    const int defaultScale = openingScale(displayWidth, displayHeight);
    // At a default scale of 1 the rows with "--scale 1" would expect the same size as a window
    // that ignored the option, and would prove nothing.
    ASSERT_GE(defaultScale, 2);
    struct Case {
        std::vector<std::string> args;
        Size opening;
        Size afterAltEnter;
    };
    const Case cases[] = {
        {{}, {640 * defaultScale, 480 * defaultScale}, {displayWidth, displayHeight}},
        {{"--scale", "1"}, {640, 480}, {displayWidth, displayHeight}},
        {{"--scale", "2"}, {1280, 960}, {displayWidth, displayHeight}},
        // Alt+Enter leaves fullscreen for the size the window would have opened at.
        {{"--fullscreen"}, {displayWidth, displayHeight}, {640 * defaultScale, 480 * defaultScale}},
        {{"--fullscreen", "--scale", "1"}, {displayWidth, displayHeight}, {640, 480}},
    };
    for (const Case& c : cases) {
        std::string name = "case=";
        for (const std::string& arg : c.args) name += arg + " ";
        ScratchDir dir;
        dir.write("vextrel.ini", smallLibraryIndex);
        dir.write("p.txt", smallLibraryPhrases);
        const WindowProgram program =
            startWindowProgram(VEXTREL_WINDOW, {.folder = dir.path, .args = c.args});
        ASSERT_FALSE(program.window.empty()) << name;
        const Size opening = windowSizeOnce(program.window, c.opening);
        EXPECT_EQ(opening.width, c.opening.width) << name;
        EXPECT_EQ(opening.height, c.opening.height) << name;
        // No window is named here, so the keys rely on this program's window being the one that
        // takes them. Each round therefore ends its program before the next one starts.
        EXPECT_TRUE(typeKeys({"alt+Return"})) << name;
        const Size toggled = windowSizeOnce(program.window, c.afterAltEnter);
        EXPECT_EQ(toggled.width, c.afterAltEnter.width) << name;
        EXPECT_EQ(toggled.height, c.afterAltEnter.height) << name;
        endWindowProgram(program, name);
    }
}

// Sound goes through SDL's disk audio driver into a file, which appears when a
// device opens. A round is played up to a miss and its tune; the player's name
// is typed after the mute keys, whose text the game never sees.
TEST(LauncherWindow, MuteOpensNoSoundDeviceAndAltMTurnsTheSoundOn) {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
        if (!toolInstalled(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    VirtualDisplay display;
    ASSERT_TRUE(display.ready());
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> muteKeys;  // typed at the name prompt
        // Expects both that the sound file exists and that it holds something other than zeros.
        // The row with Alt+M twice expects no file at all, so turning the sound on and off again
        // before any tune must not open the device.
        bool sounds;
    };
    const Case cases[] = {
        {"sound as always", {}, {}, true},
        {"--mute", {"--mute"}, {}, false},
        {"--mute, then Alt+M", {"--mute"}, {"alt+m"}, true},
        {"--mute, then Alt+M twice", {"--mute"}, {"alt+m", "alt+m"}, false},
    };
    const auto cell = [](int row, int column) {
        // The returned test runs after this call has ended, so it must hold copies of row and
        // column, not references.
        return [=](const WindowShot& shot) { return shot.cellPixels(row, column) > 0; };
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.write("vextrel.ini", smallLibraryIndex);
        dir.write("p.txt", smallLibraryPhrases);
        // Each case has a scratch folder of its own, so a file found here cannot be left over from
        // an earlier case.
        const fs::path soundFile = dir.path / "sound.raw";
        const WindowProgram program = startWindowProgram(
            VEXTREL_WINDOW, {.folder = dir.path,
                             .audioDriver = "disk",
                             .args = c.args,
                             .environment = {{"SDL_DISKAUDIOFILE", soundFile.string()}}});
        ASSERT_FALSE(program.window.empty()) << "case=" << c.what;
        // The name prompt, the name typed after the mute keys, the board, a miss,
        // and its message cleared once the tune has sounded and the figure's part is drawn.
        const bool reached = waitUntilShown(program, titleAnimationRuns) && typeKeys({"x", "1"}) &&
                             waitUntilShown(program, cell(21, 1)) &&
                             (c.muteKeys.empty() || typeKeys(c.muteKeys)) &&
                             typeKeys({"a", "Return"}) && waitUntilShown(program, cell(10, 1));
        // The chain above stops at the first step that fails, and the keys after it are not typed.
        EXPECT_TRUE(reached) << "case=" << c.what;
        const auto board = shootWindow(program.window);
        ASSERT_TRUE(board.has_value()) << "case=" << c.what;
        // The name starts in column 16 and should be the single letter "a". Had one Alt+M also
        // typed its "m", the name would have two letters and column 17 would be lit.
        EXPECT_GT(board->cellPixels(27, 16), 0) << "case=" << c.what;
        EXPECT_EQ(board->cellPixels(27, 17), 0) << "case=" << c.what << ": more than one letter";
        // Q occurs nowhere in the line AB,LETTERS. The message has to be seen before waiting for
        // it to go: the cell may still be empty just after the key, and a wait for emptiness alone
        // could then succeed at once.
        const bool missed = typeKeys({"q"}) && waitUntilShown(program, cell(11, 1)) &&
                            waitUntilShown(program, [](const WindowShot& shot) {
                                return shot.cellPixels(11, 1) == 0;
                            });
        EXPECT_TRUE(missed) << "case=" << c.what;
        // The program has to end before the sound file is looked at, so that its contents are
        // final.
        endWindowProgram(program, std::string("case=") + c.what);

        EXPECT_EQ(fs::exists(soundFile), c.sounds) << "case=" << c.what;
        // A missing file counts as no samples, for which any_of gives false, so the muted rows
        // pass the next check without a file to read.
        const std::string samples = fs::exists(soundFile) ? readWhole(soundFile) : "";
        EXPECT_EQ(std::any_of(samples.begin(), samples.end(), [](char b) { return b != 0; }),
                  c.sounds)
            << "case=" << c.what;
    }
}
