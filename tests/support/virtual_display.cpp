// Starts Xvfb with -displayfd, so that the display it took is known once it is ready.
#include "support/virtual_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

// Forks Xvfb and blocks until it writes its display number to a pipe, then exports that number as
// DISPLAY for programs started later. The destructor unsets DISPLAY, ends the server and reaps it.
// Without a number the name stays empty and ready() is false.
VirtualDisplay::VirtualDisplay(const std::string& screen) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        const std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               screen.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the parent held this end open, the read below would never end if Xvfb died without a
    // number.
    close(ready[1]);
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (!number.empty()) {
        name_ = ":" + number;
        setenv("DISPLAY", name_.c_str(), 1);
    }
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ <= 0) return;
    if (!name_.empty()) unsetenv("DISPLAY");
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}
