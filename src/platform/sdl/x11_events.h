// The X display's connection, looked at for events without SDL: whether Xlib
// holds some already read, and whether the socket has more.
#pragma once
#include <SDL.h>

#include <memory>

struct _XDisplay;

class X11Events {
public:
    // Nothing unless `window` is on X.
    static std::unique_ptr<X11Events> open(SDL_Window* window);

    // Events read from the socket wait in Xlib's queue; no system call.
    bool queued() const;
    // The socket has something to read within `timeoutMs` (0: now), or a
    // signal came meanwhile, which SDL's pump turns into a quit.
    bool readable(int timeoutMs) const;

private:
    X11Events(_XDisplay* display, int socket) : display(display), socket(socket) {}

    _XDisplay* display;
    int socket;
};
