// SDL's start and the line that says why no window opens.
#include "platform/sdl/sdl_handles.h"

#include <string>

#include "platform/sdl/x11_errors.h"

WindowUnavailable windowUnavailable() {
    return WindowUnavailable(std::string("cannot open a window: ") + SDL_GetError());
}

SdlSession::SdlSession() {
    tolerateSendsToGoneWindows();
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return;
    const WindowUnavailable failed = windowUnavailable();
    SDL_Quit();
    throw failed;
}
