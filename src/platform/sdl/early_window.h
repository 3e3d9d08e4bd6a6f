// On X the window can be on the screen before SDL's start has run: most of that
// start (the input method's reading of the locale's compose table, questions to
// the display about its outputs) the first picture does not need. These are the
// decisions about that early window that need no display.
#pragma once
#include <optional>
#include <string>

#include "platform/present.h"

// Where SDL opens a window centred on the display's `bounds`: at `scale`, or
// for 0 at the opening scale of the usable area, the bounds within the
// `workArea` a window manager announces (all of the bounds without one).
PixelRect openingPlace(const PixelRect& bounds, const std::optional<PixelRect>& workArea,
                       int scale);

// What decides whether SDL's window can be taken up from an early one.
struct EarlySigns {
    const char* videoDriver = nullptr;   // SDL_VIDEODRIVER
    const char* visualId = nullptr;      // SDL_VIDEO_X11_VISUALID
    const char* usableBounds = nullptr;  // SDL_DISPLAY_USABLE_BOUNDS
    bool fullscreen = false;
    // The window is drawn on a graphics device, whose renderer may make a window of its own.
    bool gpu = false;
};

// Only where SDL will open the window on X with the visual and place worked
// out here, and keep it.
bool earlyWindowWanted(const EarlySigns& signs);

// The class SDL gives its windows: SDL_VIDEO_X11_WMCLASS (`named`), else the
// name of the program's file (`executable`, its path), else SDL's own default.
std::string sdlWindowClass(const char* named, const std::optional<std::string>& executable);
