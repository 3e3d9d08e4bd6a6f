// Starting, typing into and shooting the window program under an X server of
// the test's own.
#include "support/x_display.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Drives a program in a real X window through child processes. The display comes first, since its
// constructor sets the DISPLAY that the window manager, the program and the X tools inherit;
// startWindowProgram then finds and focuses the window, so that typeKeys reaches it and
// waitUntilShown can shoot it by its id. exitStatus reaps the program, after which
// anythingLeftInGroup tells whether its process group has emptied. The short-lived tools run
// through capture, which turns a failure into nullopt.
extern "C" char** environ;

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
    // The read loop ends only when every write end is closed, so the parent's copy goes first.
    // Reading to the end before waitpid matters too: a tool with more output than the pipe holds
    // would otherwise block and never exit.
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
    // `command -v` is built into the shell, hence sh; its exit status alone gives the answer.
    return capture({"sh", "-c", "command -v " + name}).has_value();
}

VirtualDisplay::VirtualDisplay(const std::string& screen) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid = fork();
    if (pid == 0) {
        close(ready[0]);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        const std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               screen.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Leaves the write end to Xvfb alone, so if it exits early the read returns 0 and the number
    // stays empty instead of the test hanging.
    close(ready[1]);
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (!number.empty()) {
        displayName = ":" + number;
        setenv("DISPLAY", displayName.c_str(), 1);
    }
}

VirtualDisplay::~VirtualDisplay() {
    // Also keeps kill from getting -1 after a failed fork, which would signal every process the
    // test may signal.
    if (pid <= 0) return;
    if (!displayName.empty()) unsetenv("DISPLAY");
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

WindowManager::WindowManager() {
    pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Polls for up to 20 seconds, as openbox gives no signal of its own here: xprop prints a
    // window id only once the property is set on the root window.
    for (const auto deadline = SteadyClock::now() + 20s; SteadyClock::now() < deadline;
         std::this_thread::sleep_for(20ms)) {
        const auto root = capture({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
        if (root && root->find("window id") != std::string::npos) {
            announced = true;
            return;
        }
        // openbox has already ended and is now reaped, so its pid may be reused; -1 stops the
        // destructor from signalling it.
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
    }
}

WindowManager::~WindowManager() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

namespace {

uint32_t bigEndian32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

}  // namespace

std::optional<WindowShot> shootWindow(const std::string& window) {
    const auto dump = capture({"xwd", "-silent", "-id", window});
    // An xwd header has 25 fields of four bytes, so 100 bytes are needed before any field is read.
    if (!dump || dump->size() < 100) return std::nullopt;
    const auto field = [&](int index) { return bigEndian32(*dump, size_t(index) * 4); };
    const uint32_t headerBytes = field(0), byteOrder = field(7), bitsPerPixel = field(11),
                   bytesPerLine = field(12), colourCount = field(19);
    WindowShot shot{int(field(4)), int(field(5)), {}};
    // The pixels follow the header, whose stated size includes the window name, and a colour table
    // of 12 bytes an entry: 107 header bytes and 256 colours put them at 107 + 3072 = 3179.
    const size_t start = headerBytes + size_t(colourCount) * 12;
    if (bitsPerPixel != 32 || dump->size() < start + size_t(shot.height) * bytesPerLine) {
        return std::nullopt;
    }
    shot.pixels.resize(size_t(shot.width) * size_t(shot.height));
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            // Rows are bytesPerLine apart, which may be more than width * 4 when they are padded.
            const size_t at = start + size_t(y) * bytesPerLine + size_t(x) * 4;
            uint32_t value = 0;
            for (size_t i = 0; i < 4; ++i) {
                const auto byte = static_cast<unsigned char>((*dump)[at + i]);
                // Byte order 0 is least significant first: bytes 30 20 10 00 (hex) give 0x102030,
                // as 00 10 20 30 do in the other order. The mask below drops the unused top byte.
                value |=
                    byteOrder == 0 ? uint32_t(byte) << (8 * i) : uint32_t(byte) << (24 - 8 * i);
            }
            shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] = value & 0xFFFFFF;
        }
    }
    return shot;
}

WindowProgram startWindowProgram(const fs::path& program, const WindowStart& start) {
    WindowProgram started;
    std::vector<std::string> args = {program.string()};
    args.insert(args.end(), start.args.begin(), start.args.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    started.pid = fork();
    if (started.pid == 0) {
        // Parent and child both call setpgid, so the group exists whichever runs first, and
        // exitStatus can kill it as a whole.
        setpgid(0, 0);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        if (start.errorsClosed) {
            close(STDERR_FILENO);
        } else {
            // Opened before chdir and the change of user, so a relative path counts from the
            // test's own folder and the file is created with the test's rights.
            dup2(open(start.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        }
        if (chdir(start.folder.c_str()) != 0) _exit(127);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", start.audioDriver.c_str(), 1);
        // These come after the SDL drivers and before the unsets, so a test can override a driver,
        // and a name in both lists ends up unset.
        for (const auto& [name, value] : start.environment) setenv(name.c_str(), value.c_str(), 1);
        for (const std::string& name : start.unset) unsetenv(name.c_str());
        // The groups go before the user, because a process that has given up root may no longer
        // change them.
        if (start.user && (setgroups(0, nullptr) != 0 || setgid(start.user->second) != 0 ||
                           setuid(start.user->first) != 0))
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    setpgid(started.pid, started.pid);
    // `--sync` waits for a matching window and `timeout` bounds that wait. If none appears, window
    // stays empty but pid is still set, so the program still has to be reaped.
    const auto found =
        capture({"timeout", "20", "xdotool", "search", "--sync", "--name", "^Vextrel$"});
    if (found && !found->empty()) {
        started.window = found->substr(0, found->find('\n'));
        capture({"xdotool", "windowfocus", "--sync", started.window});
    }
    return started;
}

bool waitUntilShown(const WindowProgram& program,
                    const std::function<bool(const WindowShot&)>& shows) {
    const auto deadline = SteadyClock::now() + 30s;
    while (SteadyClock::now() < deadline) {
        const auto shot = shootWindow(program.window);
        // Smaller or failed shots are retried, so `shows` may look at any cell of 80 columns by 30
        // rows without WindowShot::at throwing.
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

std::optional<int> exitStatus(const WindowProgram& program) {
    const auto deadline = SteadyClock::now() + 10s;
    int status = 0;
    while (waitpid(program.pid, &status, WNOHANG) == 0) {
        if (SteadyClock::now() > deadline) {
            // The negative pid kills the whole group, including children the program left in it;
            // waitpid then reaps the program itself.
            kill(-program.pid, SIGKILL);
            waitpid(program.pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(2ms);
    }
    // A death by signal is reported the way a shell does: SIGSEGV, 11, gives 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Signal 0 only probes. Any error but ESRCH, such as EPERM for processes of another user, still
// means the group has members. An unreaped program counts as one, so call exitStatus first.
bool anythingLeftInGroup(pid_t group) { return kill(-group, 0) == 0 || errno != ESRCH; }

bool titleAnimationRuns(const WindowShot& shot) {
    constexpr uint32_t brightWhite = 0xFFFFFF;
    // The cell covers x 392 to 399 and y 384 to 399; one pixel of exactly this white is enough.
    return shot.cellPixels(25, 50, brightWhite) > 0;
}
