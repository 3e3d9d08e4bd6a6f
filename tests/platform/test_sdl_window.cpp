// The window program started for real on SDL's offscreen and dummy drivers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;

struct Started {
    pid_t pid = -1;
    int stderrFd = -1;
};

// Starts the window program in an empty folder with the given drivers; an empty
// video driver leaves SDL to find a display, of which the program is given none.
Started start(const std::string &videoDriver, const std::string &audioDriver) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        if (chdir(fs::temp_directory_path().c_str()) != 0) _exit(127);
        setenv("SDL_VIDEODRIVER", videoDriver.c_str(), 1);
        setenv("SDL_AUDIODRIVER", audioDriver.c_str(), 1);
        execl(VEXTREL_WINDOW, VEXTREL_WINDOW, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    return {pid, pipeFds[0]};
}

std::string readAll(int fd) {
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    close(fd);
    return text;
}

std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (read(fd, &c, 1) == 1) {
        line += c;
        if (c == '\n') break;
    }
    return line;
}

int threadsOf(pid_t pid) {
    std::error_code error;
    int count = 0;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/task", error), end;
         !error && it != end; it.increment(error)) {
        ++count;
    }
    return count;
}

// The audio device's thread appears once the window and the device are open,
// after SDL has taken over the termination signal.
bool waitForAudioThread(pid_t pid) {
    for (int tries = 0; tries < 400; ++tries) {
        if (threadsOf(pid) >= 2) return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

TEST(SdlWindow, WithoutADisplayItSaysSoAndExitsWithStatus1) {
    // SDL would fall back to drawing nowhere when it finds no display.
    for (const std::string videoDriver : {"no-such-video-driver", ""}) {
        SCOPED_TRACE("case=" + videoDriver);
        const Started run = start(videoDriver, "dummy");
        ASSERT_GT(run.pid, 0);
        const std::string errors = readAll(run.stderrFd);
        int status = 0;
        ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
        ASSERT_TRUE(WIFEXITED(status)) << "status=" << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const size_t ours = errors.find("vextrel: cannot open a window: ");
        ASSERT_NE(ours, std::string::npos) << errors;
        EXPECT_EQ(errors.find('\n', ours), errors.size() - 1) << errors;
    }
}

TEST(SdlWindow, RunsOffscreenAndEndsNormallyWhenAskedToQuit) {
    struct Case {
        const char *audioDriver;
        const char *errorLine;  // how its one line on stderr starts; "" for none
    };
    const Case cases[] = {{"dummy", ""}, {"no-such-audio-driver", "vextrel: no sound, "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case=" << c.audioDriver);
        const Started run = start("offscreen", c.audioDriver);
        ASSERT_GT(run.pid, 0);
        // Ready once the window is open: the audio device's thread runs, or
        // without a device its message has come.
        std::string errors;
        if (*c.errorLine) {
            errors = readLine(run.stderrFd);
        } else {
            ASSERT_TRUE(waitForAudioThread(run.pid));
        }
        // SDL turns the termination signal into the window's quit request.
        kill(run.pid, SIGTERM);
        errors += readAll(run.stderrFd);
        int status = 0;
        ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status=" << status;
        if (*c.errorLine) {
            EXPECT_EQ(errors.rfind(c.errorLine, 0), 0u) << errors;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        } else {
            EXPECT_EQ(errors, "");
        }
    }
}
}  // namespace
