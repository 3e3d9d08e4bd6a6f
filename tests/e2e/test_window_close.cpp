// The window program under an X server of the test's own, spoken to as a window
// manager and a keyboard would: close requests at random moments, and what the
// program loads to show its window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/headless_run.h"
#include "support/x_display.h"

// Last: Xlib's macros (None, Bool) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

constexpr int screenWidth = 640;

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Windows go away under the test's feet; an X error about one is no failure.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// A connection to the test's display, speaking for a window manager and a keyboard.
class XClient {
public:
    XClient() : connection(XOpenDisplay(nullptr)) { XSetErrorHandler(ignoreXError); }
    ~XClient() {
        if (connection) XCloseDisplay(connection);
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    bool ready() const { return connection != nullptr; }

    // The top-level window that the process `pid` says is its own.
    std::optional<Window> windowOf(pid_t pid) {
        const Atom pidAtom = XInternAtom(connection, "_NET_WM_PID", False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children,
                        &count))
            return std::nullopt;
        std::optional<Window> found;
        for (unsigned i = 0; i < count && !found; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* value = nullptr;
            if (XGetWindowProperty(connection, children[i], pidAtom, 0, 1, False, XA_CARDINAL,
                                   &type, &format, &items, &after, &value) == Success &&
                value && items == 1 && format == 32 &&
                pid_t(*reinterpret_cast<unsigned long*>(value)) == pid) {
                found = children[i];
            }
            if (value) XFree(value);
        }
        if (children) XFree(children);
        return found;
    }

    // Pixels of the window's area (x, y, width, height) that are not black; nothing
    // when the window cannot be read (not yet mapped, or gone).
    std::optional<int> litPixels(Window window, int x, int y, int width, int height,
                                 unsigned long only = 0) {
        XImage* image = XGetImage(connection, window, x, y, unsigned(width), unsigned(height),
                                  AllPlanes, ZPixmap);
        if (!image) return std::nullopt;
        int count = 0;
        for (int py = 0; py < height; ++py) {
            for (int px = 0; px < width; ++px) {
                const unsigned long pixel = XGetPixel(image, px, py) & 0xFFFFFF;
                count += only ? pixel == only : pixel != 0;
            }
        }
        XDestroyImage(image);
        return count;
    }
    std::optional<int> cellPixels(Window window, int row, int column, unsigned long only = 0) {
        return litPixels(window, (column - 1) * 8, (row - 1) * 16, 8, 16, only);
    }

    // A key press and release sent to the window, as the server delivers a typed key.
    void typeKey(Window window, KeySym symbol) {
        XKeyEvent key{};
        key.display = connection;
        key.window = window;
        key.root = DefaultRootWindow(connection);
        key.subwindow = None;
        key.time = CurrentTime;
        key.same_screen = True;
        key.keycode = XKeysymToKeycode(connection, symbol);
        for (const int type : {KeyPress, KeyRelease}) {
            key.type = type;
            XEvent event{};
            event.xkey = key;
            XSendEvent(connection, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                       &event);
        }
        XFlush(connection);
    }

    // What a window manager sends when the player closes the window: the
    // WM_DELETE_WINDOW protocol message, which SDL turns into its close event.
    // Moves the window to (x, y) unless it is there; false until it is there and
    // mapped (SDL places a window of its own as it maps it).
    bool placeAt(Window window, int x, int y) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(connection, window, &attributes)) return false;
        if (attributes.map_state == IsViewable && attributes.x == x && attributes.y == y)
            return true;
        if (attributes.map_state == IsViewable) {
            XMoveWindow(connection, window, x, y);
            XFlush(connection);
        }
        return false;
    }

    void requestClose(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(connection, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(connection, window, False, NoEventMask, &event);
        XFlush(connection);
    }

private:
    Display* connection;
};

// What the window program says on stderr, kept beside its library for a failure's message.
const char* const stderrName = "stderr.txt";

// The window program started in its own process group in `folder`.
pid_t startWindowProgram(const fs::path& folder) {
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(127);
        dup2(open(stderrName, O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(VEXTREL_WINDOW, VEXTREL_WINDOW, static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid, pid);
    return pid;
}

void writeLibrary(const ScratchDir& dir) {
    dir.write("vextrel.ini", "p.txt\r\n");
    dir.write("p.txt", "first\r\nAB,LETTERS\r\n");
}

// Where a close request finds the program.
enum class Moment { titlePause, titleAnimation, lineInput, tune };

const char* nameOf(Moment moment) {
    switch (moment) {
        case Moment::titlePause:
            return "a pause of the title";
        case Moment::titleAnimation:
            return "the title animation";
        case Moment::lineInput:
            return "a line input";
        case Moment::tune:
            return "a tune";
    }
    return "";
}

// Keys to type, then what the window shows once they have been taken.
struct Step {
    std::vector<KeySym> keys;
    bool (*shows)(XClient&, Window);
};

bool lit(std::optional<int> pixels) { return pixels && *pixels > 0; }

const Step titleWord = {{},
                        [](XClient& x, Window w) { return lit(x.litPixels(w, 0, 0, 640, 240)); }};
// The prompt's last mark, column 50 of row 25, in bright white.
const Step animation = {
    {}, [](XClient& x, Window w) { return lit(x.cellPixels(w, 25, 50, 0xFFFFFF)); }};
const Step namePrompt = {{XK_x, XK_1},
                         [](XClient& x, Window w) { return lit(x.cellPixels(w, 21, 1)); }};
const Step board = {{XK_Return}, [](XClient& x, Window w) { return lit(x.cellPixels(w, 10, 1)); }};
// The miss message is printed just before its tune starts.
const Step miss = {{XK_q}, [](XClient& x, Window w) { return lit(x.cellPixels(w, 11, 1)); }};

std::vector<Step> stepsTo(Moment moment) {
    switch (moment) {
        case Moment::titlePause:
            return {titleWord};
        case Moment::titleAnimation:
            return {animation};
        case Moment::lineInput:
            return {animation, namePrompt};
        case Moment::tune:
            return {animation, namePrompt, board, miss};
    }
    return {};
}

// One program on its way to its close request: once the last step shows, it
// waits its random delay and the request goes out.
struct CloseRun {
    CloseRun(Moment at, double delay) : moment(at), delaySeconds(delay) {}
    Moment moment;
    double delaySeconds;
    std::vector<Step> steps = stepsTo(moment);
    std::unique_ptr<ScratchDir> dir = std::make_unique<ScratchDir>();
    pid_t pid = -1;
    size_t slot = 0;  // its place on the display
    std::optional<Window> window;
    size_t step = 0;
    bool typed = false;
    std::optional<SteadyClock::time_point> closeAt;
    bool closed = false;
    bool reached = false;
    std::optional<int> status;
    SteadyClock::time_point deadline;

    std::string what() const {
        std::ifstream said(dir->path / stderrName);
        return std::string(nameOf(moment)) + " after " + std::to_string(delaySeconds) +
               " s, stderr:\n" + std::string(std::istreambuf_iterator<char>(said), {});
    }
};

// Moves the run on by what its window shows now.
void advance(XClient& x, CloseRun& run, SteadyClock::time_point now) {
    if (!run.window) run.window = x.windowOf(run.pid);
    // Side by side: only what is not covered can be read back.
    if (!run.window || run.closed || !x.placeAt(*run.window, int(run.slot) * screenWidth, 0))
        return;
    if (run.step < run.steps.size()) {
        const Step& step = run.steps[run.step];
        if (!run.typed) {
            for (KeySym key : step.keys) x.typeKey(*run.window, key);
            run.typed = true;
        }
        if (!step.shows(x, *run.window)) return;
        ++run.step;
        run.typed = false;
        if (run.step < run.steps.size()) return;
        run.reached = true;
        run.closeAt = now + std::chrono::duration_cast<SteadyClock::duration>(
                                std::chrono::duration<double>(run.delaySeconds));
    }
    if (run.closeAt && now >= *run.closeAt) {
        x.requestClose(*run.window);
        run.closed = true;
    }
}

int statusOf(int waited) {
    return WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
}

}  // namespace

// The window manager's close request (WM_DELETE_WINDOW, which SDL reports as the
// window's close event) ends the program normally wherever it finds it: 50 runs
// at random moments of the title's pauses and animation, a line input and a
// tune, a dozen windows at a time side by side on one display.
TEST(WindowCloseRequest, EndsTheProgramAtAnyMoment) {
    if (!toolInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    constexpr size_t atOnce = 12;
    // One row of windows, too low for any to open above one to one.
    VirtualDisplay display(std::to_string(atOnce * screenWidth + 40) + "x540x24");
    ASSERT_TRUE(display.ready());
    XClient x;
    ASSERT_TRUE(x.ready());

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE(testing::Message() << "seed=" << seed);
    // The delays span a title pause's dots, a cursor blink, a tune's notes.
    const struct {
        Moment moment;
        int runs;
        double longestDelaySeconds;
    } plan[] = {{Moment::titlePause, 14, 3.5},
                {Moment::titleAnimation, 12, 2.0},
                {Moment::lineInput, 12, 0.6},
                {Moment::tune, 12, 0.3}};
    std::vector<CloseRun> runs;
    for (const auto& p : plan) {
        std::uniform_real_distribution<double> delay(0, p.longestDelaySeconds);
        for (int i = 0; i < p.runs; ++i) runs.emplace_back(p.moment, delay(random));
    }

    std::vector<bool> slotTaken(atOnce, false);
    // Generous: a run that has not ended by then has ignored its close.
    constexpr auto runLimit = 60s;
    size_t next = 0, running = 0;
    while (next < runs.size() || running > 0) {
        const auto now = SteadyClock::now();
        while (running < atOnce && next < runs.size()) {
            CloseRun& run = runs[next++];
            run.slot =
                size_t(std::find(slotTaken.begin(), slotTaken.end(), false) - slotTaken.begin());
            slotTaken[run.slot] = true;
            writeLibrary(*run.dir);
            run.pid = startWindowProgram(run.dir->path);
            run.deadline = now + runLimit;
            ++running;
        }
        for (CloseRun& run : runs) {
            if (run.pid <= 0 || run.status) continue;
            int waited = 0;
            if (waitpid(run.pid, &waited, WNOHANG) == run.pid) {
                run.status = statusOf(waited);
                slotTaken[run.slot] = false;
                --running;
                continue;
            }
            if (now > run.deadline) {
                kill(-run.pid, SIGKILL);
                waitpid(run.pid, &waited, 0);
                run.status = -1;
                slotTaken[run.slot] = false;
                --running;
                continue;
            }
            advance(x, run, now);
        }
        std::this_thread::sleep_for(10ms);
    }
    for (const CloseRun& run : runs) {
        EXPECT_TRUE(run.reached) << "case=" << run.what();
        EXPECT_EQ(run.status, std::optional<int>(0)) << "case=" << run.what();
        EXPECT_FALSE(kill(-run.pid, 0) == 0) << "case=" << run.what() << ": something left running";
    }
}

// Without a graphics device the window is drawn into directly: no OpenGL or
// Mesa library is loaded by the time the title shows.
TEST(WindowWithoutGpu, LoadsNoOpenGlLibrary) {
    if (!toolInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    std::error_code error;
    for (fs::directory_iterator it("/dev/dri", error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename().string().rfind("renderD", 0) == 0)
            GTEST_SKIP() << "this machine has a graphics device";
    }
    if (fs::exists("/dev/nvidiactl")) GTEST_SKIP() << "this machine has a graphics device";
    VirtualDisplay display;
    ASSERT_TRUE(display.ready());
    XClient x;
    ASSERT_TRUE(x.ready());
    ScratchDir dir;
    writeLibrary(dir);
    const pid_t pid = startWindowProgram(dir.path);
    bool shown = false;
    for (int tries = 0; tries < 1000 && !shown; ++tries) {
        if (const auto window = x.windowOf(pid)) shown = titleWord.shows(x, *window);
        if (!shown) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(shown) << "the title never showed";
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> loaded;
    for (std::string line; std::getline(maps, line);) {
        const std::string name = fs::path(line.substr(line.find_last_of(' ') + 1)).filename();
        const bool graphics = name.rfind("libGL", 0) == 0 || name.rfind("libEGL", 0) == 0 ||
                              name.rfind("libOpenGL", 0) == 0 || name.rfind("libgallium", 0) == 0 ||
                              name.rfind("libLLVM", 0) == 0 ||
                              name.find("_dri") != std::string::npos ||
                              name.find("mesa") != std::string::npos;
        if (graphics && (loaded.empty() || loaded.back() != name)) loaded.push_back(name);
    }
    EXPECT_EQ(loaded, std::vector<std::string>{});
    kill(pid, SIGTERM);
    int waited = 0;
    waitpid(pid, &waited, 0);
    EXPECT_EQ(statusOf(waited), 0);
}
