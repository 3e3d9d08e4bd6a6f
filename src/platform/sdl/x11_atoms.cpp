// The atoms SDL's X11 start asks for, interned in one batch on its display.
// The program's own XOpenDisplay stands in for Xlib's, which SDL (linked to
// Xlib directly, as distributions build it) then calls; an SDL that loads Xlib
// by itself calls Xlib's own, and interns its atoms one by one as before.
#include "platform/sdl/x11_atoms.h"

#ifdef _WIN32
void internSdlAtomsAhead(bool) {}
#else
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <array>
#include <utility>

#include "platform/sdl/x11_early_window.h"

namespace {
bool atomsDue = false;

// What SDL 2's video start and its first window intern, in its order. Atoms it
// asks for only if they exist already (_MOTIF_WM_HINTS) are left out: interning
// them would make them exist. A name SDL no longer asks for costs nothing but
// its place in the batch; one it newly asks for takes its own round trip.
std::array<const char*, 45> sdlAtomNames = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "WM_TAKE_FOCUS",
    "WM_NAME",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_FOCUSED",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_ALLOWED_ACTIONS",
    "_NET_WM_ACTION_FULLSCREEN",
    "_NET_WM_NAME",
    "_NET_WM_ICON_NAME",
    "_NET_WM_ICON",
    "_NET_WM_PING",
    "_NET_WM_WINDOW_OPACITY",
    "_NET_WM_USER_TIME",
    "_NET_ACTIVE_WINDOW",
    "_NET_FRAME_EXTENTS",
    "_SDL_WAKEUP",
    "UTF8_STRING",
    "PRIMARY",
    "XdndEnter",
    "XdndPosition",
    "XdndStatus",
    "XdndTypeList",
    "XdndActionCopy",
    "XdndDrop",
    "XdndFinished",
    "XdndSelection",
    "XKLAVIER_STATE",
    "_NET_SUPPORTING_WM_CHECK",
    "EDID",
    "_NET_WORKAREA",
    "WM_LOCALE_NAME",
    "STRING",
    "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_BYPASS_COMPOSITOR",
    "XdndAware",
};

Display* xlibOpenDisplay(const char* name) {
    using Open = Display* (*)(const char*);
    static const auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    return open ? open(name) : nullptr;
}
}  // namespace

void internSdlAtomsAhead(bool due) { atomsDue = due; }

Display* openDisplayInterningSdlAtoms(const char* name) {
    Display* display = xlibOpenDisplay(name);
    if (display) {
        std::array<Atom, sdlAtomNames.size()> atoms{};
        XInternAtoms(display, const_cast<char**>(sdlAtomNames.data()), int(sdlAtomNames.size()),
                     False, atoms.data());
    }
    return display;
}

// An early window's connection has SDL's atoms already.
extern "C" Display* XOpenDisplay(const char* name) {
    if (Display* early = takeEarlyDisplay(name)) {
        atomsDue = false;
        return early;
    }
    return std::exchange(atomsDue, false) ? openDisplayInterningSdlAtoms(name)
                                          : xlibOpenDisplay(name);
}
#endif
