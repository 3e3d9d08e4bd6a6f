// The X display's connection, looked at for events without SDL: whether Xlib
// holds some already read, and whether the socket has more. SDL's own wait
// also wakes when another thread adds an event to SDL's queue; a wait on the
// socket does too, through a pipe that such an event writes to.
#pragma once
#include <SDL.h>

#include <memory>
#include <thread>

struct _XDisplay;

class X11Events {
public:
    // Nothing unless `window` is on X.
    static std::unique_ptr<X11Events> open(SDL_Window* window);
    ~X11Events();
    X11Events(const X11Events&) = delete;
    X11Events& operator=(const X11Events&) = delete;

    // Events read from the socket wait in Xlib's queue; no system call.
    bool queued() const;
    // The socket has something to read within `timeoutMs` (0: now), another
    // thread added an event to SDL's queue, or a signal came meanwhile, which
    // SDL's pump turns into a quit.
    bool readable(int timeoutMs) const;

private:
    X11Events(_XDisplay* connection, int connectionSocket, int pipeRead, int pipeWrite);
    static int SDLCALL noteEvent(void* self, SDL_Event* event);

    _XDisplay* display;
    int socket;
    int wakeRead;
    int wakeWrite;
    std::thread::id owner = std::this_thread::get_id();
};
