#include "platform/sdl/x11_picture.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <bit>

struct X11Picture::Connection {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
};

namespace {
// Set while an attach is tried: the server's refusal comes as an X error.
bool attachRefused = false;

int noteRefusal(Display*, XErrorEvent*) {
    attachRefused = true;
    return 0;
}

// One channel of 0xRRGGBB (its lowest bit at `from`) placed in `mask`.
unsigned long channel(uint32_t rgb, int from, unsigned long mask) {
    return ((rgb >> from) & 0xFFul) << std::countr_zero(mask);
}

bool eightBits(unsigned long mask) {
    return std::popcount(mask) == 8 && ((mask >> std::countr_zero(mask)) & 0xFF) == 0xFF;
}

bool x11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}
}  // namespace

void blackUntilDrawn(SDL_Window* window) {
    SDL_SysWMinfo info;
    // Pixel 0 is black in the true- and direct-colour visuals SDL's windows
    // use; asking which visual this one has would cost a round trip.
    if (x11Info(window, info)) XSetWindowBackground(info.info.x11.display, info.info.x11.window, 0);
}

std::unique_ptr<X11Picture> X11Picture::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!x11Info(window, info)) return nullptr;
    auto x = std::make_unique<Connection>();
    x->display = info.info.x11.display;
    x->window = info.info.x11.window;
    if (!XShmQueryExtension(x->display)) return nullptr;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x->display, x->window, &attributes)) return nullptr;
    x->visual = attributes.visual;
    x->depth = attributes.depth;
    // SDL's own surface writes a direct-colour window's pixels as true colour too.
    const bool channels = x->visual->c_class == TrueColor || x->visual->c_class == DirectColor;
    if (!channels || (x->depth != 24 && x->depth != 32) || !eightBits(x->visual->red_mask) ||
        !eightBits(x->visual->green_mask) || !eightBits(x->visual->blue_mask))
        return nullptr;
    x->gc = XCreateGC(x->display, x->window, 0, nullptr);
    if (!x->gc) return nullptr;
    std::unique_ptr<X11Picture> picture(new X11Picture(std::move(x)));
    if (!picture->fit(attributes.width, attributes.height)) return nullptr;
    return picture;
}

X11Picture::X11Picture(std::unique_ptr<Connection> connection) : x(std::move(connection)) {}

X11Picture::~X11Picture() {
    release();
    if (x->gc) XFreeGC(x->display, x->gc);
}

bool X11Picture::fit(int width, int height) {
    if (x->image && x->image->width == width && x->image->height == height) return true;
    release();
    if (width <= 0 || height <= 0) return false;
    x->image = XShmCreateImage(x->display, x->visual, unsigned(x->depth), ZPixmap, nullptr,
                               &x->segment, unsigned(width), unsigned(height));
    if (!x->image) return false;
    if (x->image->bits_per_pixel != 32) {
        release();
        return false;
    }
    x->segment.shmid =
        shmget(IPC_PRIVATE, size_t(x->image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (x->segment.shmid < 0) {
        release();
        return false;
    }
    x->segment.shmaddr = static_cast<char*>(shmat(x->segment.shmid, nullptr, 0));
    // Removed now, the segment goes once both sides let it go, however the process ends.
    shmctl(x->segment.shmid, IPC_RMID, nullptr);
    if (x->segment.shmaddr == reinterpret_cast<char*>(-1)) {
        x->segment.shmaddr = nullptr;
        release();
        return false;
    }
#ifdef MADV_POPULATE_WRITE
    // The first picture fills every page; one call gives the segment its
    // pages instead of a fault for each (thousands at a large scale).
    madvise(x->segment.shmaddr, size_t(x->image->bytes_per_line) * size_t(height),
            MADV_POPULATE_WRITE);
#endif
    x->segment.readOnly = False;
    x->image->data = x->segment.shmaddr;
    // A server on another machine cannot attach; the round trip tells.
    attachRefused = false;
    const auto previous = XSetErrorHandler(noteRefusal);
    const bool attached = XShmAttach(x->display, &x->segment);
    XSync(x->display, False);
    XSetErrorHandler(previous);
    if (!attached || attachRefused) {
        x->segment.shmid = -1;
        release();
        return false;
    }
    pixelData = reinterpret_cast<uint32_t*>(x->segment.shmaddr);
    pixelsPerRow = x->image->bytes_per_line / 4;
    return true;
}

uint32_t X11Picture::pixelOf(uint32_t rgb) const {
    return uint32_t(channel(rgb, 16, x->visual->red_mask) | channel(rgb, 8, x->visual->green_mask) |
                    channel(rgb, 0, x->visual->blue_mask));
}

void X11Picture::put(const std::vector<PixelRect>& areas) {
    for (const PixelRect& r : areas) {
        XShmPutImage(x->display, x->window, x->gc, x->image, r.x, r.y, r.x, r.y, unsigned(r.width),
                     unsigned(r.height), False);
    }
    XFlush(x->display);
}

// The server keeps its own mapping until it has carried out the detach, so
// this side lets go at once, with a put still pending or not.
void X11Picture::release() {
    if (x->segment.shmaddr) {
        if (x->segment.shmid >= 0) XShmDetach(x->display, &x->segment);
        shmdt(x->segment.shmaddr);
    }
    if (x->image) {
        x->image->data = nullptr;
        XDestroyImage(x->image);
    }
    x->image = nullptr;
    x->segment = {};
    pixelData = nullptr;
    pixelsPerRow = 0;
}
