// SDL's start and the line that says why no window opens.
#include "platform/sdl/sdl_handles.h"

#include <string>

WindowUnavailable windowUnavailable() {
    return WindowUnavailable(std::string("cannot open a window: ") + SDL_GetError());
}

SdlSession::SdlSession() {
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return;
    const WindowUnavailable failed = windowUnavailable();
    SDL_Quit();
    throw failed;
}
