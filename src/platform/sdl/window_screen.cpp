// Opening the window and handing it pictures: through a texture where a
// graphics device draws, else straight into the window's pixels (on X, shared
// memory of its own; elsewhere the window surface that SDL keeps).
#include "platform/sdl/window_screen.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "platform/sdl/window_icon.h"
#ifdef VEXTREL_X11_EARLY_WINDOW
#include "platform/sdl/x11_early_window.h"
#endif
#ifdef VEXTREL_X11_PICTURE
#include "platform/sdl/x11_picture.h"
#endif
#include "platform/view.h"

namespace {
constexpr int fallbackRefreshHz = 60;
// With vsync a present waits for the refresh itself; asking a little early
// keeps every refresh in reach.
constexpr double vsyncLeadSeconds = 0.002;


// An OpenGL drawn by the processor spreads every frame over all cores; drawing
// into the window's surface shows the same picture for a fraction of the work.
bool drawnByProcessor(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if (std::string_view(info.name).find("opengl") == std::string_view::npos) return false;
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned glRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(glRenderer) : nullptr;
    if (!name) return false;
    const std::string_view text(reinterpret_cast<const char*>(name));
    return text.find("llvmpipe") != text.npos || text.find("softpipe") != text.npos ||
           text.find("Software Rasterizer") != text.npos;
}

// A renderer on the graphics device, or nothing where the window's own surface
// will do.
RendererHandle openGpuRenderer(SDL_Window* window) {
    if (!gpuDeviceFound()) return nullptr;
    RendererHandle renderer(
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (renderer && drawnByProcessor(renderer.get())) renderer.reset();
    return renderer;
}

// The same picture as the installed icons, for desktops that take it from the window.
void showWindowIcon(SDL_Window* window) {
    const SurfaceHandle icon(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(windowIconPixels.data()), windowIconSize, windowIconSize, 32,
        windowIconSize * int(sizeof(uint32_t)), SDL_PIXELFORMAT_ARGB8888));
    if (icon) SDL_SetWindowIcon(window, icon.get());
}

// Without a display SDL falls back to a driver that shows nothing; only one
// asked for by name may be used.
bool showsNothingUnasked() {
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return (driver == "offscreen" || driver == "dummy") &&
           !(asked && std::string_view(asked).find(driver) != std::string_view::npos);
}
// Converts the plan's rectangles into `pixels`, a window of `width` x `height`
// (all of it black first for a whole plan); the window areas they cover.
std::vector<PixelRect> convertPlan(const Frame& frame, const PresentPlan& plan, int width,
                                   int height, const std::array<uint32_t, 16>& palette,
                                   uint32_t* pixels, int pitch) {
    const Viewport view = fitScreen(width, height);
    std::vector<PixelRect> areas;
    if (plan.whole) {
        for (int y = 0; y < height; ++y)
            std::fill_n(pixels + size_t(y) * size_t(pitch), width, palette[0]);
        areas.push_back({0, 0, width, height});
    }
    for (const PixelRect& r : plan.rects) {
        convertRect(frame, plan.cursor, r, view, palette, pixels, pitch);
        const PixelRect shown = windowRect(view, r);
        if (!plan.whole && shown.width > 0 && shown.height > 0) areas.push_back(shown);
    }
    return areas;
}
}  // namespace

bool gpuDeviceFound() {
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator it("/dev/dri", error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return fs::exists("/dev/nvidiactl", error);
}

WindowScreen::WindowScreen(const WindowOptions& options) {
    if (showsNothingUnasked()) {
        SDL_SetError("no display found");
        throw windowUnavailable();
    }
    int scale = options.scale;
    // The display's usable area (a round trip to it) matters only to a scale not given.
    if (scale <= 0) {
        SDL_Rect usable{0, 0, screenWidth, screenHeight};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
        scale = openingScale(usable.w, usable.h);
    }
    windowedWidth = screenWidth * scale;
    windowedHeight = screenHeight * scale;
    const Uint32 fullscreen = options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    // Shown once the window that stays is there: a renderer may make a new one.
    window.reset(SDL_CreateWindow(
        windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowedWidth, windowedHeight,
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN | fullscreen));
#ifdef VEXTREL_X11_EARLY_WINDOW
    settleEarlyWindow();
#endif
    if (!window) throw windowUnavailable();
    showWindowIcon(window.get());
    renderer = openGpuRenderer(window.get());
#ifdef VEXTREL_X11_PICTURE
    blackUntilDrawn(window.get());
#endif
    SDL_ShowWindow(window.get());
    if (renderer) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        texture.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, screenWidth, screenHeight));
        if (!texture) throw windowUnavailable();
        staging.resize(size_t(screenWidth) * screenHeight);
    } else if (!openPicture()) {
        // The window system's own framebuffer, not one that SDL keeps on a texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_GetWindowSurface(window.get())) throw windowUnavailable();
    }

    SDL_DisplayMode mode{};
    const int refreshHz =
        SDL_GetWindowDisplayMode(window.get(), &mode) == 0 && mode.refresh_rate > 0
            ? mode.refresh_rate
            : fallbackRefreshHz;
    presentIntervalSeconds = 1.0 / refreshHz;
    SDL_RendererInfo info{};
    if (renderer && SDL_GetRendererInfo(renderer.get(), &info) == 0 &&
        (info.flags & SDL_RENDERER_PRESENTVSYNC)) {
        presentIntervalSeconds =
            std::max(presentIntervalSeconds - vsyncLeadSeconds, presentIntervalSeconds / 2);
    }
}

WindowScreen::~WindowScreen() = default;

void WindowScreen::show(const Frame& frame, const PresentPlan& plan) {
    // A hidden window may not present at all; the frame counts as shown anyway.
    if (SDL_GetWindowFlags(window.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return;
    if (renderer) {
        showOnRenderer(frame, plan);
        return;
    }
#ifdef VEXTREL_X11_PICTURE
    if (picture) {
        showOnPicture(frame, plan);
        return;
    }
#endif
    showOnSurface(frame, plan);
}

void WindowScreen::toggleFullscreen() {
    if (SDL_GetWindowFlags(window.get()) & SDL_WINDOW_FULLSCREEN) {
        SDL_SetWindowFullscreen(window.get(), 0);
        SDL_SetWindowSize(window.get(), windowedWidth, windowedHeight);
    } else {
        SDL_GetWindowSize(window.get(), &windowedWidth, &windowedHeight);
        SDL_SetWindowFullscreen(window.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

void WindowScreen::showOnRenderer(const Frame& frame, const PresentPlan& plan) {
    const Viewport whole{0, 0, screenWidth, screenHeight};
    for (const PixelRect& r : plan.rects) {
        convertRect(frame, plan.cursor, r, whole, argbPalette, staging.data(), screenWidth);
        const SDL_Rect area{r.x, r.y, r.width, r.height};
        SDL_UpdateTexture(texture.get(), &area,
                          staging.data() + size_t(r.y) * screenWidth + size_t(r.x),
                          screenWidth * int(sizeof(uint32_t)));
    }
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GetRendererOutputSize(renderer.get(), &drawableWidth, &drawableHeight);
    const Viewport view = fitScreen(drawableWidth, drawableHeight);
    SDL_SetRenderDrawColor(renderer.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer.get());
    const SDL_Rect target{view.x, view.y, view.width, view.height};
    if (view.width > 0 && view.height > 0)
        SDL_RenderCopy(renderer.get(), texture.get(), nullptr, &target);
    SDL_RenderPresent(renderer.get());
}

// Straight into the window's pixels, only the rows and cells that changed.
void WindowScreen::showOnSurface(const Frame& frame, const PresentPlan& plan) {
    SDL_Surface* surface = SDL_GetWindowSurface(window.get());
    if (!surface) return;
    // A window of another depth takes the picture through a 32-bit copy that SDL converts.
    SDL_Surface* target = surface;
    if (surface->format->BytesPerPixel != 4) {
        if (!deepCopy || deepCopy->w != surface->w || deepCopy->h != surface->h) {
            deepCopy.reset(SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                          SDL_PIXELFORMAT_ARGB8888));
            if (!deepCopy) return;
            SDL_SetSurfaceBlendMode(deepCopy.get(), SDL_BLENDMODE_NONE);
        }
        target = deepCopy.get();
    }
    if (target->format->format != surfaceFormat) {
        surfaceFormat = target->format->format;
        for (size_t i = 0; i < surfacePalette.size(); ++i) {
            const uint32_t rgb = screenPalette[i];
            surfacePalette[i] =
                SDL_MapRGB(target->format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb));
        }
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    const std::vector<PixelRect> areas =
        convertPlan(frame, plan, target->w, target->h, surfacePalette,
                    static_cast<uint32_t*>(target->pixels), target->pitch / 4);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    std::vector<SDL_Rect> rects;
    for (const PixelRect& area : areas) rects.push_back({area.x, area.y, area.width, area.height});
    if (target != surface) {
        if (plan.whole) {
            SDL_BlitSurface(target, nullptr, surface, nullptr);
        } else {
            for (SDL_Rect area : rects) SDL_BlitSurface(target, &area, surface, &area);
        }
    }
    if (plan.whole) {
        SDL_UpdateWindowSurface(window.get());
    } else if (!rects.empty()) {
        SDL_UpdateWindowSurfaceRects(window.get(), rects.data(), int(rects.size()));
    }
}

#ifdef VEXTREL_X11_PICTURE
bool WindowScreen::openPicture() {
    picture = X11Picture::open(window.get());
    if (!picture) return false;
    for (size_t i = 0; i < picturePalette.size(); ++i)
        picturePalette[i] = picture->pixelOf(screenPalette[i]);
    return true;
}

// Into the window's pixels as for a surface, without SDL's wait for the server.
void WindowScreen::showOnPicture(const Frame& frame, const PresentPlan& plan) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window.get(), &width, &height);
    if (!picture->fit(width, height)) {
        // Out of shared memory, say: SDL's surface from here on, starting whole.
        picture.reset();
        if (SDL_GetWindowSurface(window.get()))
            showOnSurface(frame, {{{0, 0, screenWidth, screenHeight}}, plan.cursor, true});
        return;
    }
    picture->put(convertPlan(frame, plan, width, height, picturePalette, picture->pixels(),
                             picture->pitch()));
}
#else
bool WindowScreen::openPicture() { return false; }
#endif
