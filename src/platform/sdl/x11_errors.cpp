// Errors of the X connections that SDL opens: a late wakeup is let pass.
#include "platform/sdl/x11_errors.h"

#if VEXTREL_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {
XErrorHandler xlibHandler = nullptr;

int passSendsToGoneWindows(Display* display, XErrorEvent* error) {
    if (error->request_code == X_SendEvent && error->error_code == BadWindow) return 0;
    return xlibHandler(display, error);
}
}  // namespace

void tolerateSendsToGoneWindows() {
    const XErrorHandler previous = XSetErrorHandler(passSendsToGoneWindows);
    if (previous != passSendsToGoneWindows) xlibHandler = previous;
}
#else
void tolerateSendsToGoneWindows() {}
#endif
