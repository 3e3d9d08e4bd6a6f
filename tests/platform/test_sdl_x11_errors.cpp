// The window backend's X error handler, under an X server of the test's own: a
// second connection sends an event to a window the first has destroyed, as
// SDL's wakeup of its event wait does when the program's last event ends it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl/sdl_handles.h"
#include "support/x_display.h"

// Last: Xlib's macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>

namespace {

enum class Request { sendEvent, mapWindow };

// Makes `request` on a window destroyed by another connection, then closes the
// connection as SDL closes its own, which reports the error; exits with 0 if
// the program got through.
[[noreturn]] void requestOnGoneWindow(Request request) {
    Display* owner = XOpenDisplay(nullptr);
    Display* other = XOpenDisplay(nullptr);
    if (!owner || !other) std::_Exit(3);
    const Window window = XCreateSimpleWindow(owner, DefaultRootWindow(owner), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow(owner, window);
    XSync(owner, False);
    if (request == Request::sendEvent) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.format = 8;
        XSendEvent(other, window, False, NoEventMask, &event);
    } else {
        XMapWindow(other, window);
    }
    XFlush(other);
    XCloseDisplay(other);
    XCloseDisplay(owner);
    std::exit(0);
}

}  // namespace

// SDL started and ended before the send, as in the program: SDL hands the
// handler back on its way out. Any other error still ends the program as
// Xlib's default does, and without the handler the send ends it too.
TEST(WindowXErrors, ASendToAWindowAlreadyGoneIsNoFault) {
    if (!toolInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay display;
    ASSERT_TRUE(display.ready());
    const struct {
        bool sdlStarted;
        Request request;
        int status;
    } cases[] = {{true, Request::sendEvent, 0},
                 {true, Request::mapWindow, 1},
                 {false, Request::sendEvent, 1}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                setenv("SDL_VIDEODRIVER", "x11", 1);
                if (c.sdlStarted) SdlSession session;
                requestOnGoneWindow(c.request);
            },
            testing::ExitedWithCode(c.status), "")
            << "sdlStarted=" << c.sdlStarted << " mapWindow=" << (c.request == Request::mapWindow);
    }
}
