// The window backend's picture: the window, and the ways a present reaches it
// (a texture where a graphics device draws, else the window's own pixels).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/present.h"
#include "platform/sdl/sdl_handles.h"
#include "platform/sdl/window_options.h"

class X11Picture;

// Where a machine has no graphics device, SDL's OpenGL probe only finds a
// software rasteriser, which stays loaded with its threads; such a window is
// better drawn into directly.
bool gpuDeviceFound();

class WindowScreen {
public:
    // Opens the window as `options` say; WindowUnavailable when it cannot.
    explicit WindowScreen(const WindowOptions& options);
    ~WindowScreen();
    WindowScreen(const WindowScreen&) = delete;
    WindowScreen& operator=(const WindowScreen&) = delete;

    SDL_Window* sdlWindow() const { return window.get(); }
    // Pictures go out through X shared memory with one flush and no reply
    // awaited, while the window keeps its size.
    bool presentsByFlush() const {
#ifdef VEXTREL_X11_PICTURE
        return picture != nullptr;
#else
        return false;
#endif
    }
    // How often the window can show a new picture.
    double refreshSeconds() const { return presentIntervalSeconds; }
    // Sends `plan` of `frame` to the window, unless it is hidden or minimised.
    void show(const Frame& frame, const PresentPlan& plan);
    // Between the window, at the size it had, and the whole display; the
    // window loses its picture.
    void toggleFullscreen();

private:
    void showOnRenderer(const Frame& frame, const PresentPlan& plan);
    void showOnSurface(const Frame& frame, const PresentPlan& plan);
    // Whether the window's pixels are drawn into shared memory of its own.
    bool openPicture();
    void showOnPicture(const Frame& frame, const PresentPlan& plan);

    WindowHandle window;
    // Both empty where the window's surface is drawn into.
    RendererHandle renderer;
    TextureHandle texture;
    double presentIntervalSeconds = 0;
    // The picture as 0xFFRRGGBB for the renderer's texture.
    std::vector<uint32_t> staging;
    // The window surface's format (or its 32-bit copy's) and each colour in it.
    SurfaceHandle deepCopy;
    uint32_t surfaceFormat = SDL_PIXELFORMAT_UNKNOWN;
    std::array<uint32_t, 16> surfacePalette{};
#ifdef VEXTREL_X11_PICTURE
    // On X, the window's pixels in memory shared with the server (else empty),
    // and each colour in them.
    std::unique_ptr<X11Picture> picture;
    std::array<uint32_t, 16> picturePalette{};
#endif
    int windowedWidth = 0;
    int windowedHeight = 0;
};
