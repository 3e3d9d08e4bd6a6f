// The least a program can do to animate a window on X at the title's pace: a
// 32 x 64 block drawn and put from shared memory 60 times a second, sleeping on
// the display connection in between. Its processor share is the floor under the
// title animation's, measured beside it by scripts/measure-window.py.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "vextrel-x-floor: no X display with shared memory\n");
        return 1;
    }
    constexpr int width = 1280, height = 960, blockWidth = 32, blockHeight = 64, top = 400;
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, 0, 0);
    XStoreName(display, window, "vextrel-x-floor");
    XMapWindow(display, window);
    XShmSegmentInfo segment{};
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen),
                                    unsigned(DefaultDepth(display, screen)), ZPixmap, nullptr,
                                    &segment, width, height);
    segment.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * height, IPC_CREAT | 0600);
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    XShmAttach(display, &segment);
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    auto* pixels = reinterpret_cast<uint32_t*>(image->data);
    const int pitch = image->bytes_per_line / 4;

    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    for (int x = 0;; x = (x + 4) % (width - blockWidth)) {
        next += std::chrono::microseconds(16667);
        for (int y = top; y < top + blockHeight; ++y) {
            for (int i = 0; i < blockWidth; ++i)
                pixels[y * pitch + x + i] = uint32_t(x + i) * 0x10101;
        }
        XShmPutImage(display, window, gc, image, x, top, x, top, blockWidth, blockHeight, False);
        XFlush(display);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        const double wait = std::chrono::duration<double>(next - Clock::now()).count();
        if (wait > 0) {
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, int(std::ceil(wait * 1000)));
        }
    }
}
