/*
 * Waits with one poll on the X socket and on a pipe that noteEvent, SDL's event watch, writes to.
 * Events Xlib has already read no longer show on the socket, so queued must be checked before a
 * wait in readable. The thread that calls open is taken as the waiting one.
 */
#include "platform/sdl/x11_events.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>

std::unique_ptr<X11Events> X11Events::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    std::array<int, 2> wake{};
    // Non-blocking at both ends: a write to a full pipe fails at once, and the drain in readable
    // ends once the pipe is empty.
    if (pipe2(wake.data(), O_NONBLOCK | O_CLOEXEC) != 0) return nullptr;
    Display* display = info.info.x11.display;
    return std::unique_ptr<X11Events>(
        new X11Events(display, ConnectionNumber(display), wake[0], wake[1]));
}

X11Events::X11Events(_XDisplay* connection, int connectionSocket, int pipeRead, int pipeWrite)
    : display(connection), socket(connectionSocket), wakeRead(pipeRead), wakeWrite(pipeWrite) {
    SDL_AddEventWatch(noteEvent, this);
}

X11Events::~X11Events() {
    // Removed before the pipe closes, since noteEvent writes to it.
    SDL_DelEventWatch(noteEvent, this);
    close(wakeRead);
    close(wakeWrite);
}

// Runs on the thread that adds the event; the waiting thread's own events
// (from its pump) need no wake-up. A full pipe has a wake-up waiting already.
int SDLCALL X11Events::noteEvent(void* self, SDL_Event*) {
    const auto& events = *static_cast<const X11Events*>(self);
    if (std::this_thread::get_id() != events.owner) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = write(events.wakeWrite, &byte, 1);
    }
    return 0;
}

bool X11Events::queued() const { return XQLength(display) > 0; }

bool X11Events::readable(int timeoutMs) const {
    std::array<pollfd, 2> watched{{{socket, POLLIN, 0}, {wakeRead, POLLIN, 0}}};
    const int ready = poll(watched.data(), watched.size(), timeoutMs);
    if (watched[1].revents & POLLIN) {
        std::array<char, 64> drained{};
        while (read(wakeRead, drained.data(), drained.size()) > 0) {
        }
    }
    // A signal makes poll return -1, which counts as ready; only a timeout, 0, gives false.
    return ready != 0;
}
