// The window program under an X server of the test's own: starting it, typing
// into it with xdotool, shooting its window with xwd, and waiting for it to end.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Runs a tool to its end and returns what it wrote on stdout, or nothing if it failed.
std::optional<std::string> capture(const std::vector<std::string>& args);
bool toolInstalled(const std::string& name);

// An X server of the test's own, on the first free display; DISPLAY names it.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::string& screen = "800x600x24");
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    bool ready() const { return !displayName.empty(); }

private:
    pid_t pid = -1;
    std::string displayName;
};

// A window manager (openbox) on the display DISPLAY names, for what only a window
// manager does, such as fullscreen.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    // Once it has announced itself on the root window.
    bool ready() const { return announced; }

private:
    pid_t pid = -1;
    bool announced = false;
};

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

// Reads a 32-bit TrueColor window dump of xwd.
std::optional<WindowShot> shootWindow(const std::string& window);

struct WindowStart {
    std::filesystem::path folder;  // the working folder
    std::string audioDriver = "dummy";
    std::vector<std::string> args = {};
    std::vector<std::pair<std::string, std::string>> environment = {};
    std::vector<std::string> unset = {};  // variables taken out of its environment
    // The user and group it runs as, where the test may change them; else the test's own.
    std::optional<std::pair<uid_t, gid_t>> user = std::nullopt;
    std::filesystem::path errors = "/dev/null";  // where its stderr goes
    bool errorsClosed = false;                   // started with stderr closed instead
};

// The window program, started in its own process group.
struct WindowProgram {
    pid_t pid = -1;
    std::string window;  // its X window, focused; empty when none appeared in 20 seconds
};

WindowProgram startWindowProgram(const std::filesystem::path& program, const WindowStart& start);
// Shoots the window until `shows` holds, for at most 30 seconds.
bool waitUntilShown(const WindowProgram& program,
                    const std::function<bool(const WindowShot&)>& shows);
bool typeKeys(const std::vector<std::string>& keys);
// The exit status once the program has ended, or nothing after 10 seconds (the
// program is then killed).
std::optional<int> exitStatus(const WindowProgram& program);
bool anythingLeftInGroup(pid_t group);

// The title's prompt has its last mark, column 50 of row 25, in bright white:
// the title animation runs.
bool titleAnimationRuns(const WindowShot& shot);
