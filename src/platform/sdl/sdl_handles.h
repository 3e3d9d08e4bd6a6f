// SDL's handles owned as values: each is let go in one place, in the reverse of
// the order it was made, however the program ends.
#pragma once
#include <SDL.h>

#include <memory>

#include "platform/sdl/sdl_backend.h"

template <auto destroy>
struct SdlDeleter {
    template <typename T>
    void operator()(T* handle) const {
        destroy(handle);
    }
};

using WindowHandle = std::unique_ptr<SDL_Window, SdlDeleter<SDL_DestroyWindow>>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDeleter<SDL_DestroyRenderer>>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDeleter<SDL_DestroyTexture>>;
using SurfaceHandle = std::unique_ptr<SDL_Surface, SdlDeleter<SDL_FreeSurface>>;

// SDL's video, from its start to its end. The audio subsystem is left to the
// end of the process with the device that stopping the sound left playing
// silence, since SDL's close of a device waits for its buffers to drain.
class SdlSession {
public:
    SdlSession();
    ~SdlSession() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
};

// What SDL last said went wrong, as the one line the program prints.
WindowUnavailable windowUnavailable();
