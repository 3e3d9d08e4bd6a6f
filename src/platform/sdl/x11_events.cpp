#include "platform/sdl/x11_events.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

std::unique_ptr<X11Events> X11Events::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    Display* display = info.info.x11.display;
    return std::unique_ptr<X11Events>(new X11Events(display, ConnectionNumber(display)));
}

bool X11Events::queued() const { return XQLength(display) > 0; }

bool X11Events::readable(int timeoutMs) const {
    pollfd watched{socket, POLLIN, 0};
    return poll(&watched, 1, timeoutMs) != 0;
}
