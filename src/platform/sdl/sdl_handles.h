// SDL's handles owned as values: each is let go in one place, in the reverse of
// the order it was made, however the program ends.
#pragma once
#include <SDL.h>

#include <memory>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/window_options.h"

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

// SDL from its start to the end of the process; it is never quit. Its quit
// closes the sound device, which waits for the device's buffers to drain, and
// closes its display connections, where an X error about SDL's own wake-up
// message to the window just destroyed would make Xlib end the process.
class SdlSession {
public:
    // On X the window may be shown before SDL starts (x11_early_window.h): as
    // `options` say, drawn directly unless on a graphics device (`gpu`).
    SdlSession(const WindowOptions& options, bool gpu);
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;

    // What SDL's start leaves until the first picture is shown: keeping the
    // screen saver off.
    void finishStart();

private:
    bool screenSaverLeftOn = false;
};

// What SDL last said went wrong, as the one line the program prints.
WindowUnavailable windowUnavailable();
