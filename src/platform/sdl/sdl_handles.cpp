// SDL's start and the line that says why no window opens.
#include "platform/sdl/sdl_handles.h"

#include <string>

#include "platform/sdl/compose_cache.h"
#include "platform/sdl/session_bus.h"
#include "platform/sdl/x11_atoms.h"
#ifdef VEXTREL_X11_EARLY_WINDOW
#include "platform/sdl/x11_early_window.h"
#endif

WindowUnavailable windowUnavailable() {
    return WindowUnavailable(std::string("cannot open a window: ") + SDL_GetError());
}

SdlSession::SdlSession([[maybe_unused]] const WindowOptions& options, [[maybe_unused]] bool gpu) {
#ifdef VEXTREL_X11_EARLY_WINDOW
    showWindowEarly(options, gpu);
#endif
    skipHopelessSessionBusSearch();
    keepComposeTables();
    // SDL's video start would ask the display (and a session bus) to keep the
    // screen saver off; that waits until the first picture is shown. A player
    // who lets it run through SDL's hint keeps that choice.
    screenSaverLeftOn = SDL_GetHintBoolean(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, SDL_FALSE);
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    internSdlAtomsAhead(true);
    const bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
    internSdlAtomsAhead(false);
    if (started) return;
    const WindowUnavailable failed = windowUnavailable();
    SDL_Quit();
    throw failed;
}

void SdlSession::finishStart() {
    if (!screenSaverLeftOn) SDL_DisableScreenSaver();
}
