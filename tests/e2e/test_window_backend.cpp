// The window backend as the player's machine sees it, under an X server of the
// test's own: the picture at a new window size, what reaches SDL's disk audio
// driver (mute, the device let go, the fade at a close), how often the program's
// thread wakes, a flood of keys, the screen saver, the search for a session bus
// and the kept compose tables.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/headless_run.h"
#include "support/x_display.h"

// Last: Xlib's macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

const char* const libraryIndex = "p.txt\r\n";
const char* const libraryPhrases = "first\r\nAB,LETTERS\r\n";
// The synth's square wave at full gain, and the length of its ramps.
constexpr int peakSample = 8192;
constexpr int rampSamples = 110;
constexpr int sampleRateHz = 44100;

bool toolsMissing() {
    return !toolInstalled("Xvfb") || !toolInstalled("xdotool") || !toolInstalled("xwd");
}

std::vector<int16_t> samplesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<int16_t> samples;
    for (int16_t sample = 0; in.read(reinterpret_cast<char*>(&sample), sizeof sample);)
        samples.push_back(sample);
    return samples;
}

size_t samplesWritten(const fs::path& file) {
    std::error_code error;
    const auto bytes = fs::file_size(file, error);
    return error ? 0 : size_t(bytes / 2);
}

// Waits up to `limit` for `holds`, looking every 10 ms.
bool waitFor(const std::function<bool()>& holds, std::chrono::milliseconds limit = 10s) {
    for (const auto until = SteadyClock::now() + limit; SteadyClock::now() < until;) {
        if (holds()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return holds();
}

// Times the program's own thread has gone to sleep so far.
long mainThreadSleeps(pid_t pid) {
    const std::string id = std::to_string(pid);
    std::ifstream status("/proc/" + id + "/task/" + id + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    }
    return -1;
}

double sleepsPerSecond(pid_t pid, double seconds) {
    const long before = mainThreadSleeps(pid);
    const auto start = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const long after = mainThreadSleeps(pid);
    const double spent = std::chrono::duration<double>(SteadyClock::now() - start).count();
    return double(after - before) / spent;
}

std::function<bool(const WindowShot&)> lit(int row, int column) {
    return [=](const WindowShot& shot) { return shot.cellPixels(row, column) > 0; };
}

// "How many players:" on row 20, the title's prompt on row 25 gone.
bool playerCountPrompt(const WindowShot& shot) {
    return shot.cellPixels(20, 1) > 0 && shot.cellPixels(25, 50) == 0;
}

std::string textOf(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A count from the stats line that VEXTREL_WINDOW_STATS prints at the end, by
// the words that follow it; -1 when there is none.
long windowStat(const std::string& errors, const std::string& words) {
    const size_t line = errors.find("vextrel: window stats: ");
    const size_t at = errors.find(" " + words, line);
    if (line == std::string::npos || at == std::string::npos) return -1;
    const size_t from = errors.find_last_of(" :", at - 1) + 1;
    return std::stol(errors.substr(from, at - from));
}

// From the title to the board of a round, the name typed as "a".
bool reachBoard(const WindowProgram& program) {
    return waitUntilShown(program, titleAnimationRuns) && typeKeys({"x", "1"}) &&
           waitUntilShown(program, lit(21, 1)) && typeKeys({"a", "Return"}) &&
           waitUntilShown(program, lit(10, 1));
}

// A missed letter: its message shows, then goes once the tune has sounded.
bool miss(const WindowProgram& program, const std::string& letter) {
    return typeKeys({letter}) && waitUntilShown(program, lit(11, 1)) &&
           waitUntilShown(program,
                          [](const WindowShot& shot) { return shot.cellPixels(11, 1) == 0; });
}

// The window program on a display of its own, in a folder holding the small
// library, its stderr in errors.txt and, on the disk driver, its sound in sound.raw.
struct WindowRun {
    VirtualDisplay display;
    ScratchDir dir;
    fs::path sound = dir.path / "sound.raw";
    fs::path errors = dir.path / "errors.txt";
    WindowProgram program;

    explicit WindowRun(const std::string& audioDriver = "dummy",
                       std::vector<std::pair<std::string, std::string>> environment = {},
                       const std::vector<std::string>& unset = {}) {
        dir.write("vextrel.ini", libraryIndex);
        dir.write("p.txt", libraryPhrases);
        environment.emplace_back("SDL_DISKAUDIOFILE", sound.string());
        program = startWindowProgram(VEXTREL_WINDOW, {.folder = dir.path,
                                                      .audioDriver = audioDriver,
                                                      .environment = environment,
                                                      .unset = unset,
                                                      .errors = errors});
    }
    ~WindowRun() {
        if (program.pid > 0) end();
    }
    // Asks the program to end, as the desktop does at log-out; its exit status.
    std::optional<int> end() {
        kill(program.pid, SIGTERM);
        const std::optional<int> status = exitStatus(program);
        program.pid = -1;
        return status;
    }
};

// A window made larger shows the same picture, each pixel a square of four:
// its pixels are made anew at the new size and filled whole.
TEST(WindowPicture, FollowsTheWindowToANewSize) {
    if (toolsMissing()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    VirtualDisplay display("1400x1100x24");
    ASSERT_TRUE(display.ready());
    ScratchDir dir;
    dir.write("vextrel.ini", libraryIndex);
    dir.write("p.txt", libraryPhrases);
    const WindowProgram program =
        startWindowProgram(VEXTREL_WINDOW, {.folder = dir.path, .args = {"--scale", "1"}});
    ASSERT_FALSE(program.window.empty());
    ASSERT_TRUE(waitUntilShown(program, titleAnimationRuns) && typeKeys({"x"}) &&
                waitUntilShown(program, playerCountPrompt));
    const std::optional<WindowShot> small = shootWindow(program.window);
    ASSERT_TRUE(small && small->width == 640 && small->height == 480);
    // At the corner, so that all of the larger window is on the screen to be shot.
    ASSERT_TRUE(capture({"xdotool", "windowmove", program.window, "0", "0"}));
    ASSERT_TRUE(capture({"xdotool", "windowsize", program.window, "1280", "960"}));
    ASSERT_TRUE(waitUntilShown(program, [&](const WindowShot& shot) {
        if (shot.width != 1280 || shot.height != 960) return false;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                if (shot.at(x, y) != small->at(x / 2, y / 2)) return false;
            }
        }
        return true;
    })) << "the larger window never showed the picture doubled";
    kill(program.pid, SIGTERM);
    EXPECT_EQ(exitStatus(program), std::optional<int>(0));
}

// The device is let go: the driver writes no more for `quietFor`.
bool deviceLetGo(const fs::path& sound, std::chrono::milliseconds quietFor) {
    size_t size = samplesWritten(sound);
    auto unchangedSince = SteadyClock::now();
    return waitFor(
        [&] {
            const size_t now = samplesWritten(sound);
            if (now != size) unchangedSince = SteadyClock::now();
            size = now;
            return SteadyClock::now() - unchangedSince >= quietFor;
        },
        8s);
}

// The silent samples at the end of what the device played: from the last
// tone's end to the device let go.
long silentAtEnd(const std::vector<int16_t>& samples) {
    return std::find_if(samples.rbegin(), samples.rend(), [](int16_t s) { return s != 0; }) -
           samples.rbegin();
}

// After a tune that came after a long quiet spell the device is let go soon;
// after one close behind another it stays open two seconds, and muted there it
// plays silence.
TEST(WindowSound, AnOpenDeviceGoesSilentOnAltMAndIsLetGoOnceQuiet) {
    if (toolsMissing()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    WindowRun run("disk");
    ASSERT_TRUE(run.display.ready());
    ASSERT_FALSE(run.program.window.empty());
    ASSERT_TRUE(reachBoard(run.program));
    // Over two quiet seconds since the title's last note.
    ASSERT_TRUE(deviceLetGo(run.sound, 1s));
    std::this_thread::sleep_for(1500ms);

    // The first miss opens the device, sounds, and lets it go within a fraction
    // of the two seconds. The driver starts its file anew at each opening.
    ASSERT_TRUE(miss(run.program, "q"));
    ASSERT_TRUE(deviceLetGo(run.sound, 300ms));
    const std::vector<int16_t> rare = samplesOf(run.sound);
    ASSERT_TRUE(std::any_of(rare.begin(), rare.end(), [](int16_t s) { return s != 0; }));
    EXPECT_LT(silentAtEnd(rare), sampleRateHz / 2) << "silent samples after a rare tune";

    // The next miss comes soon after: the device opens again and stays open.
    ASSERT_TRUE(miss(run.program, "w"));
    const std::vector<int16_t> first = samplesOf(run.sound);
    ASSERT_TRUE(std::any_of(first.begin(), first.end(), [](int16_t s) { return s != 0; }));

    // Muted while the device is still open, the next miss plays silence on it.
    ASSERT_TRUE(typeKeys({"alt+m"}));
    std::this_thread::sleep_for(300ms);
    const size_t mutedFrom = samplesWritten(run.sound);
    ASSERT_TRUE(miss(run.program, "e"));
    const std::vector<int16_t> after = samplesOf(run.sound);
    ASSERT_GT(after.size(), mutedFrom + sampleRateHz / 4) << "the device closed before the miss";
    const auto loud = std::find_if(after.begin() + long(mutedFrom), after.end(),
                                   [](int16_t s) { return s != 0; });
    EXPECT_EQ(loud, after.end()) << "a sound at sample " << (loud - after.begin())
                                 << ", muted from " << mutedFrom;

    // Let go after two quiet seconds: the driver then writes no more.
    EXPECT_TRUE(deviceLetGo(run.sound, 1s))
        << "the device is still open, " << samplesWritten(run.sound) << " samples written";
    EXPECT_GE(silentAtEnd(samplesOf(run.sound)), sampleRateHz * 3 / 2)
        << "silent samples after a tune close behind another";
}

TEST(WindowSound, ACloseDuringATuneEndsOnTheFade) {
    if (toolsMissing()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    WindowRun run("disk");
    ASSERT_TRUE(run.display.ready());
    ASSERT_FALSE(run.program.window.empty());
    ASSERT_TRUE(reachBoard(run.program));
    for (const char* letter : {"q", "w", "e", "r", "t"}) ASSERT_TRUE(miss(run.program, letter));

    // The sixth miss's tune ends on a second of legato tones in the background.
    const size_t before = samplesWritten(run.sound);
    ASSERT_TRUE(typeKeys({"y"}));
    ASSERT_TRUE(waitFor([&] {
        const std::vector<int16_t> samples = samplesOf(run.sound);
        return std::any_of(samples.begin() + long(std::min(before, samples.size())), samples.end(),
                           [](int16_t s) { return s != 0; });
    }));
    std::this_thread::sleep_for(500ms);
    // The tone is placed against the close request, not the file's end: after
    // the fade the device plays silence until the process is gone, however long
    // its exit takes (a leak check's scan, say).
    const size_t atClose = samplesWritten(run.sound);
    EXPECT_EQ(run.end(), std::optional<int>(0));

    const std::vector<int16_t> samples = samplesOf(run.sound);
    ASSERT_GT(samples.size(), size_t(4096));
    const auto isLoud = [](int16_t s) { return std::abs(int(s)) >= peakSample * 9 / 10; };
    const auto lastLoud = std::find_if(samples.rbegin(), samples.rend(), isLoud);
    ASSERT_NE(lastLoud, samples.rend());
    const long loudFromEnd = lastLoud - samples.rbegin();
    const long lastLoudAt = long(samples.size()) - 1 - loudFromEnd;
    EXPECT_GT(lastLoudAt + 4096, long(atClose))
        << "no tone sounded at the close: the last loud sample is " << lastLoudAt
        << ", the close came at " << atClose;
    const long silent = silentAtEnd(samples);
    EXPECT_GE(silent, 32) << "the last samples are not silence";
    // From full gain to silence takes most of a ramp, not a cut.
    EXPECT_GE(loudFromEnd - silent, rampSamples * 3 / 4)
        << "loud " << loudFromEnd << " samples before the end, silent for the last " << silent;
}

// SDL's audio starts only once the first picture is out, then the device opens.
TEST(WindowStart, TheSoundStartsAfterTheFirstPicture) {
    if (toolsMissing()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    WindowRun run("disk", {{"VEXTREL_WINDOW_STATS", "1"}});
    ASSERT_TRUE(run.display.ready());
    ASSERT_FALSE(run.program.window.empty());
    ASSERT_TRUE(waitUntilShown(run.program, titleAnimationRuns));
    EXPECT_TRUE(waitFor([&] { return fs::exists(run.sound); })) << "the device never opened";
    EXPECT_EQ(run.end(), std::optional<int>(0));
    const std::string errors = textOf(run.errors);
    EXPECT_NE(errors.find("audio off at the first picture"), std::string::npos) << errors;
}

// The window is on the screen before SDL's start reads the locale's compose
// table, here from a pipe that stays shut until the window is seen, and it is
// the window the game then draws in.
TEST(WindowStart, TheWindowIsShownBeforeTheComposeTableIsRead) {
    if (toolsMissing()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    const ScratchDir pipeDir;
    const fs::path compose = pipeDir.path / "Compose";
    ASSERT_EQ(mkfifo(compose.c_str(), 0600), 0);
    WindowRun run("dummy", {{"XCOMPOSEFILE", compose.string()}});
    ASSERT_TRUE(run.display.ready());
    ASSERT_FALSE(run.program.window.empty()) << "no window while the compose table waits";
    // Opened for writing once the program reads it, and shut: an empty table.
    EXPECT_TRUE(waitFor([&] {
        const int fd = open(compose.c_str(), O_WRONLY | O_NONBLOCK);
        return fd >= 0 && close(fd) == 0;
    })) << "the compose table was never read";
    EXPECT_TRUE(waitUntilShown(run.program, titleAnimationRuns));
    EXPECT_EQ(run.end(), std::optional<int>(0));
}

// With no session bus named, D-Bus's search for one is left out only where it
// would find nothing: a bus starter on PATH is still run, as it was before.
TEST(WindowSessionBus, AStarterOnPathIsStillRunWhenNoBusIsNamed) {
    if (toolsMissing()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    if (fs::exists("/usr/bin/dbus-launch"))
        GTEST_SKIP() << "D-Bus would run the installed starter, which starts a real bus";
    ScratchDir bin;
    const fs::path ran = bin.path / "ran";
    bin.write("dbus-launch", "#!/bin/sh\ntouch '" + ran.string() + "'\nexit 1\n");
    fs::permissions(bin.path / "dbus-launch", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    WindowRun run("dummy", {{"PATH", bin.path.string() + ":" + (path ? path : "/usr/bin:/bin")}},
                  {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"});
    ASSERT_TRUE(run.display.ready());
    ASSERT_FALSE(run.program.window.empty());
    ASSERT_TRUE(waitUntilShown(run.program, titleAnimationRuns));
    EXPECT_TRUE(fs::exists(ran)) << "the starter on PATH was not run";
    EXPECT_EQ(run.end(), std::optional<int>(0));
}

// The screen saver stays off while the game runs, though SDL is asked to turn
// it off only once the first picture is out; once the game has ended it comes on.
TEST(WindowScreenSaver, StaysOffWhileTheGameRunsAndComesOnAfter) {
    if (toolsMissing()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    WindowRun run;
    ASSERT_TRUE(run.display.ready());
    ASSERT_FALSE(run.program.window.empty());
    ASSERT_TRUE(waitUntilShown(run.program, titleAnimationRuns));
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    // Nobody types on the test's display: with a timeout of a second the saver
    // is due at once.
    XSetScreenSaver(x, 1, 0, DefaultBlanking, DefaultExposures);
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    const auto saverOn = [&] {
        return XScreenSaverQueryInfo(x, DefaultRootWindow(x), info) && info->state == ScreenSaverOn;
    };
    EXPECT_FALSE(waitFor(saverOn, 2500ms)) << "the screen saver came on during the game";
    EXPECT_EQ(run.end(), std::optional<int>(0));
    EXPECT_TRUE(waitFor(saverOn, 5s)) << "the screen saver never came on after the game";
    XFree(info);
    XCloseDisplay(x);
}

// For a player who is not root, Xlib keeps the compose table it read for the
// input method in the player's cache folder, made the player's alone, and the
// next start maps it instead of reading the table again.
TEST(WindowComposeTables, KeptInThePlayersCacheFolderAndTakenUpAgain) {
    if (toolsMissing()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody) GTEST_SKIP() << "the test runs the game as nobody, as root";
    VirtualDisplay display;
    ASSERT_TRUE(display.ready());
    ScratchDir home;
    ASSERT_EQ(chown(home.path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ScratchDir library;
    library.write("vextrel.ini", libraryIndex);
    library.write("p.txt", libraryPhrases);
    const fs::path tables = home.path / ".cache" / "vextrel" / "compose";
    // The kept table's file, by its inode: one written again would be a new file.
    const auto keptTable = [&] {
        std::vector<ino_t> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(tables, error)) {
            struct stat status {};
            if (entry.is_regular_file() && entry.file_size() > 0 &&
                stat(entry.path().c_str(), &status) == 0)
                files.push_back(status.st_ino);
        }
        return files;
    };
    std::vector<ino_t> first;
    for (int start = 1; start <= 2; ++start) {
        const WindowProgram program = startWindowProgram(
            VEXTREL_WINDOW, {.folder = library.path,
                             .environment = {{"HOME", home.path.string()}, {"LANG", "C.UTF-8"}},
                             .unset = {"XDG_CACHE_HOME", "XCOMPOSECACHE", "LC_ALL"},
                             .user = std::pair{nobody->pw_uid, nobody->pw_gid}});
        ASSERT_FALSE(program.window.empty()) << "start " << start;
        ASSERT_TRUE(waitUntilShown(program, titleAnimationRuns)) << "start " << start;
        kill(program.pid, SIGTERM);
        EXPECT_EQ(exitStatus(program), std::optional<int>(0)) << "start " << start;
        if (start == 1) first = keptTable();
    }
    std::error_code error;
    EXPECT_EQ(fs::status(tables, error).permissions(), fs::perms::owner_all);
    EXPECT_EQ(first.size(), size_t(1)) << "compiled tables in " << tables;
    EXPECT_EQ(keptTable(), first) << "the second start wrote the table again";
}

// Pauses sleep on to the next present, and a quiet prompt waits 50 ms at a
// time: about 120 wake-ups a second in the title animation and 20 to 30 at a
// prompt, where a wake-up per pause (some 700) or per millisecond (some 900)
// would be many more.
TEST(WindowWakeUps, FewAtAPromptAndInTheTitleAnimation) {
    if (toolsMissing()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    WindowRun run;
    ASSERT_TRUE(run.display.ready());
    const WindowProgram& program = run.program;
    ASSERT_FALSE(program.window.empty());
    struct Case {
        const char* where;
        std::vector<std::string> keys;  // that lead there
        std::function<bool(const WindowShot&)> shows;
        double most;  // wake-ups a second
    };
    const Case cases[] = {
        // One wake-up a present: the picture goes out without waiting on the X server.
        {"the title animation", {}, titleAnimationRuns, 100},
        {"the player-count prompt", {"x"}, playerCountPrompt, 60},
        {"the name prompt, its cursor blinking", {"1"}, lit(21, 1), 60},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.keys.empty() || typeKeys(c.keys)) << c.where;
        ASSERT_TRUE(waitUntilShown(program, c.shows)) << c.where;
        // A prompt is quiet half a second after its last drawing.
        std::this_thread::sleep_for(1s);
        EXPECT_LE(sleepsPerSecond(program.pid, 2), c.most) << c.where;
    }
    EXPECT_EQ(run.end(), std::optional<int>(0));
}

// SDL reads the display only when it may hold events: in the title animation,
// where none come, about ten times a second, where a read after each present
// would be some 40 and one a millisecond some 900.
TEST(WindowPumps, FewInTheTitleAnimation) {
    if (toolsMissing()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    const auto start = SteadyClock::now();
    WindowRun run("dummy", {{"VEXTREL_WINDOW_STATS", "1"}});
    ASSERT_TRUE(run.display.ready());
    ASSERT_FALSE(run.program.window.empty());
    ASSERT_TRUE(waitUntilShown(run.program, titleAnimationRuns));
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(run.end(), std::optional<int>(0));
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
    const std::string errors = textOf(run.errors);
    const long pumps = windowStat(errors, "pumps");
    ASSERT_GE(pumps, 1) << errors;
    // The start's own pumps, a few dozen, come on top.
    EXPECT_LE(double(pumps), 15 * seconds + 50) << "pumps in " << seconds << " s";
}

// Without a window manager each toggle of fullscreen waits in SDL; presses
// that arrive together make one toggle per present, so the title still ends
// on its key and the prompt after it takes the next.
TEST(WindowKeyFlood, FiveHundredAltEntersWithoutAWindowManagerLeaveTheTitleFree) {
    if (toolsMissing()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    WindowRun run("dummy", {{"VEXTREL_WINDOW_STATS", "1"}});
    ASSERT_TRUE(run.display.ready());
    const WindowProgram& program = run.program;
    ASSERT_FALSE(program.window.empty());
    ASSERT_TRUE(waitUntilShown(program, titleAnimationRuns));
    // Presses 5 ms apart: SDL takes presses with no time between them for the
    // key's own repeat, which never toggles.
    std::vector<std::string> flood = {"xdotool", "key", "--delay", "5"};
    flood.insert(flood.end(), 500, "alt+Return");
    ASSERT_TRUE(capture(flood).has_value());
    // Esc at the player-count prompt ends the program, wherever a fullscreen
    // window without a window manager has put the picture; without one a
    // window remapped for fullscreen may also lose the focus.
    EXPECT_TRUE(capture({"xdotool", "windowfocus", "--sync", program.window}) &&
                typeKeys({"x", "Escape"}));
    // No close request: only the Esc can end it in time.
    EXPECT_EQ(exitStatus(program), std::optional<int>(0)) << "the prompt was not reached";
    run.program.pid = -1;

    const long toggles = windowStat(textOf(run.errors), "fullscreen toggles");
    EXPECT_GE(toggles, 1);
    // About one toggle a tenth of a second while the presses come; one each
    // would be 500.
    EXPECT_LE(toggles, 150) << "toggles for 500 presses";
}

}  // namespace
