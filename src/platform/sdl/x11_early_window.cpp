#include "platform/sdl/x11_early_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/early_window.h"
#include "platform/sdl/x11_atoms.h"

namespace {
// What SDL's windows ask to be told; SDL selects the same again on the window it
// takes up, and what came before is waiting in the connection's queue.
constexpr long sdlEventMask = FocusChangeMask | EnterWindowMask | LeaveWindowMask | ExposureMask |
                              ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                              KeyPressMask | KeyReleaseMask | PropertyChangeMask |
                              StructureNotifyMask | KeymapStateMask;

struct Early {
    Display* display = nullptr;
    bool displayTaken = false;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    // The window's own colour map, until SDL gives it SDL's.
    Colormap colormap = None;
    PixelRect place;
    bool windowTaken = false;
    // Until SDL's window creation is over, SDL must find the window unmapped, as
    // it would a window of its own, or it marks it shown and hidden at once.
    bool looksUnmapped = false;
};
Early early;

bool refused = false;
int noteRefusal(Display*, XErrorEvent*) {
    refused = true;
    return 0;
}

// The visual SDL's windows get: a direct-colour one of the screen's depth where
// there is one (unless SDL_VIDEO_X11_NODIRECTCOLOR), else a true-colour one.
bool sdlVisual(Display* display, XVisualInfo& info) {
    const int screen = DefaultScreen(display);
    const int depth = DefaultDepth(display, screen);
    return (!std::getenv("SDL_VIDEO_X11_NODIRECTCOLOR") &&
            XMatchVisualInfo(display, screen, depth, DirectColor, &info)) ||
           XMatchVisualInfo(display, screen, depth, TrueColor, &info);
}

// SDL's first display: the primary monitor, else the first, else the whole screen.
PixelRect displayBounds(Display* display) {
    const Window root = DefaultRootWindow(display);
    PixelRect bounds{0, 0, DisplayWidth(display, DefaultScreen(display)),
                     DisplayHeight(display, DefaultScreen(display))};
    int event = 0, error = 0, major = 0, minor = 0, count = 0;
    // Monitors came with RandR 1.5; an older server would answer the request
    // with an error, which Xlib's default handler makes fatal. Xrandr keeps
    // the version it was told for SDL's own question later.
    if (!XRRQueryExtension(display, &event, &error) || !XRRQueryVersion(display, &major, &minor) ||
        (major == 1 && minor < 5))
        return bounds;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    if (!monitors) return bounds;
    const XRRMonitorInfo* chosen = count > 0 ? &monitors[0] : nullptr;
    for (int i = 0; i < count; ++i) {
        if (monitors[i].primary) chosen = &monitors[i];
    }
    if (chosen) bounds = {chosen->x, chosen->y, chosen->width, chosen->height};
    XRRFreeMonitors(monitors);
    return bounds;
}

std::optional<PixelRect> workArea(Display* display) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display, "_NET_WORKAREA", False);
    std::optional<PixelRect> area;
    if (XGetWindowProperty(display, DefaultRootWindow(display), name, 0, 4, False, XA_CARDINAL,
                           &type, &format, &count, &left, &data) == Success &&
        data && format == 32 && count >= 4) {
        const auto* values = reinterpret_cast<const long*>(data);
        area = PixelRect{int(values[0]), int(values[1]), int(values[2]), int(values[3])};
    }
    if (data) XFree(data);
    return area;
}

void setAtoms(Display* display, Window window, const char* property,
              const std::initializer_list<const char*>& names) {
    std::vector<Atom> atoms;
    for (const char* name : names) atoms.push_back(XInternAtom(display, name, False));
    XChangeProperty(display, window, XInternAtom(display, property, False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(atoms.data()),
                    int(atoms.size()));
}

void setCardinal(Display* display, Window window, const char* property, long value) {
    XChangeProperty(display, window, XInternAtom(display, property, False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
}

std::optional<std::string> executablePath() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return path.string();
}

// What a window manager reads as the window maps, as SDL sets it on its own
// windows; SDL sets it all again once it has taken the window up.
void describe(Display* display, Window window, const PixelRect& place) {
    XSizeHints size{};
    size.flags = USPosition;
    size.x = place.x;
    size.y = place.y;
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    std::string windowClass =
        sdlWindowClass(std::getenv("SDL_VIDEO_X11_WMCLASS"), executablePath());
    XClassHint classHint{windowClass.data(), windowClass.data()};
    XSetWMProperties(display, window, nullptr, nullptr, nullptr, 0, &size, &hints, &classHint);
    XStoreName(display, window, windowTitle);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(windowTitle),
                    int(std::strlen(windowTitle)));
    setCardinal(display, window, "_NET_WM_PID", long(getpid()));
    setAtoms(display, window, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_NORMAL"});
    setCardinal(display, window, "_NET_WM_BYPASS_COMPOSITOR", 1);
    std::array<Atom, 3> protocols{XInternAtom(display, "WM_DELETE_WINDOW", False),
                                  XInternAtom(display, "WM_TAKE_FOCUS", False),
                                  XInternAtom(display, "_NET_WM_PING", False)};
    XSetWMProtocols(display, window, protocols.data(), int(protocols.size()));
}

Window createBlack(Display* display, const XVisualInfo& visual, const PixelRect& place,
                   Colormap& colormap) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0;
    attributes.border_pixel = 0;
    attributes.event_mask = sdlEventMask;
    unsigned long mask = CWBackPixel | CWBorderPixel | CWEventMask;
    const Window root = DefaultRootWindow(display);
    if (visual.visual != DefaultVisual(display, DefaultScreen(display))) {
        // A visual other than the root's needs a colour map of its own; in a
        // direct-colour one, pixel 0 has to be made black.
        attributes.colormap = XCreateColormap(display, root, visual.visual,
                                              visual.c_class == DirectColor ? AllocAll : AllocNone);
        if (visual.c_class == DirectColor) {
            XColor black{};
            black.flags = DoRed | DoGreen | DoBlue;
            XStoreColor(display, attributes.colormap, &black);
        }
        mask |= CWColormap;
        colormap = attributes.colormap;
    }
    return XCreateWindow(display, root, place.x, place.y, unsigned(place.width),
                         unsigned(place.height), 0, visual.depth, InputOutput, visual.visual, mask,
                         &attributes);
}

using CreateWindow = Window (*)(Display*, Window, int, int, unsigned, unsigned, unsigned, int,
                                unsigned, Visual*, unsigned long, XSetWindowAttributes*);
using GetAttributes = Status (*)(Display*, Window, XWindowAttributes*);

CreateWindow xlibCreateWindow() {
    static const auto create = reinterpret_cast<CreateWindow>(dlsym(RTLD_NEXT, "XCreateWindow"));
    return create;
}
}  // namespace

void showWindowEarly(const WindowOptions& options, bool gpu) {
    const EarlySigns signs{std::getenv("SDL_VIDEODRIVER"), std::getenv("SDL_VIDEO_X11_VISUALID"),
                           std::getenv("SDL_DISPLAY_USABLE_BOUNDS"), options.fullscreen, gpu};
    if (!earlyWindowWanted(signs) || !xlibCreateWindow()) return;
    Display* display = openDisplayInterningSdlAtoms(nullptr);
    if (!display) return;
    XVisualInfo visual{};
    if (!sdlVisual(display, visual)) {
        XCloseDisplay(display);
        return;
    }
    const PixelRect place = openingPlace(displayBounds(display), workArea(display), options.scale);
    refused = false;
    const auto previous = XSetErrorHandler(noteRefusal);
    Colormap colormap = None;
    const Window window = createBlack(display, visual, place, colormap);
    describe(display, window, place);
    XMapWindow(display, window);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (refused) {
        XCloseDisplay(display);
        return;
    }
    early = {display, false, window, visual.visual, visual.depth, colormap, place};
}

_XDisplay* takeEarlyDisplay(const char* name) {
    if (!early.display || early.displayTaken) return nullptr;
    if (name && std::string_view(name) != DisplayString(early.display)) return nullptr;
    early.displayTaken = true;
    return early.display;
}

void settleEarlyWindow() {
    early.looksUnmapped = false;
    if (!early.display || early.windowTaken) return;
    if (early.displayTaken) {
        XDestroyWindow(early.display, early.window);
        XFlush(early.display);
    } else {
        XCloseDisplay(early.display);
    }
    early = {};
}

// SDL's window creation, which takes the early window up: SDL's attributes for
// it, and the place SDL chose should it differ. Any other window is Xlib's own.
extern "C" Window XCreateWindow(Display* display, Window parent, int x, int y, unsigned width,
                                unsigned height, unsigned border, int depth, unsigned windowClass,
                                Visual* visual, unsigned long mask,
                                XSetWindowAttributes* attributes) {
    if (early.display == display && early.displayTaken && !early.windowTaken &&
        parent == DefaultRootWindow(display) && windowClass == InputOutput &&
        depth == early.depth && visual == early.visual && border == 0) {
        early.windowTaken = true;
        early.looksUnmapped = true;
        XChangeWindowAttributes(display, early.window, mask, attributes);
        if ((mask & CWColormap) && early.colormap != None) {
            XFreeColormap(display, early.colormap);
            early.colormap = None;
        }
        const PixelRect asked{x, y, int(width), int(height)};
        if (asked != early.place) XMoveResizeWindow(display, early.window, x, y, width, height);
        return early.window;
    }
    const CreateWindow create = xlibCreateWindow();
    return create ? create(display, parent, x, y, width, height, border, depth, windowClass, visual,
                           mask, attributes)
                  : 0;
}

extern "C" Status XGetWindowAttributes(Display* display, Window window,
                                       XWindowAttributes* attributes) {
    static const auto get =
        reinterpret_cast<GetAttributes>(dlsym(RTLD_NEXT, "XGetWindowAttributes"));
    if (!get) return 0;
    const Status status = get(display, window, attributes);
    if (status && early.looksUnmapped && window == early.window && display == early.display)
        attributes->map_state = IsUnmapped;
    return status;
}
