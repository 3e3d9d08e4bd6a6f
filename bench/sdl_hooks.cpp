// The wrapped SDL and X calls: each calls the real one and notes the time.
#include "sdl_hooks.h"

#include <SDL.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <utility>

#ifdef VEXTREL_X11_PICTURE
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#endif

#include "bench_backends.h"
#include "platform/backend.h"
#include "platform/view.h"

extern "C" {
// Times the picture hand-overs and audio fills inside the wrapped calls and keeps the results for
// the accessors at the end. The surface, renderer and X paths all finish in noteHandOver, which
// adds to the totals and answers a waiting echo probe. startEchoProbe comes first, then
// awaitEchoProbe blocks until a hand-over shows the cell in the awaited state or the time runs
// out. probeMutex guards the totals and the probe, audioMutex the fills and the opening time.
int __real_SDL_UpdateWindowSurface(SDL_Window*);
int __real_SDL_UpdateWindowSurfaceRects(SDL_Window*, const SDL_Rect*, int);
void __real_SDL_RenderPresent(SDL_Renderer*);
SDL_AudioDeviceID __real_SDL_OpenAudioDevice(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*,
                                             int);
}

namespace {
PresentStats stats;
// Below zero, hand-overs are counted; from zero up, the next one is written there and ends the
// process.
int firstPresentFd = -1;
std::mutex audioMutex;
std::vector<AudioFill> fills;
double openedAt = 0;
SDL_AudioCallback programCallback = nullptr;
void* programUserdata = nullptr;

// Runs on the audio thread in place of the backend's callback.
void noteFill(void*, Uint8* stream, int bytes) {
    // Taken before the program's callback runs, so the time spent making the samples does not
    // shift it.
    const double wall = wallSeconds();
    programCallback(programUserdata, stream, bytes);
    std::lock_guard lock(audioMutex);
    // Each fill starts where the last one ended: with 1024 bytes a fill, at two bytes a sample,
    // the fills start at 0, 512 and 1024.
    const uint64_t first = fills.empty() ? 0 : fills.back().firstSample + fills.back().samples;
    fills.push_back({wall, first, uint64_t(bytes) / 2});
}

struct EchoProbe {
    bool active = false;
    int row = 0;
    int column = 0;
    bool lit = false;
    // Empty until a hand-over matches, which is what awaitEchoProbe waits on.
    std::optional<double> presentedAt;
};
std::mutex probeMutex;
std::condition_variable probeDone;
EchoProbe probe;

// The window pixels that show the probe's cell, read from `pixels` (32 bits
// each, `pitch` bytes a row, the screen placed as the backend places it).
bool cellLit(const void* pixels, int pitch, int width, int height, uint32_t black) {
    const Viewport view = fitScreen(width, height);
    // Rows and columns count from 1. On a 640-wide screen shown 1280 wide at x 0, column 3 covers
    // pixels 32 to 47.
    const int left = view.x + (probe.column - 1) * 8 * view.width / screenWidth;
    const int right = view.x + probe.column * 8 * view.width / screenWidth;
    // Above the line-input cursor's underline, which blinks in the cell after the text.
    const int top = view.y + (probe.row - 1) * 16 * view.height / screenHeight;
    // The last 2 of the cell's 16 lines are left out: at double height from y 0, row 2 covers
    // pixel rows 32 to 59.
    const int bottom = view.y + (probe.row * 16 - 2) * view.height / screenHeight;
    for (int y = top; y < bottom; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const char*>(pixels) +
                                                            size_t(y) * size_t(pitch));
        for (int x = left; x < right; ++x) {
            // The top byte is masked off, as it holds no colour and may differ between black
            // pixels.
            if ((row[x] & 0xFFFFFF) != (black & 0xFFFFFF)) return true;
        }
    }
    return false;
}

// After a hand-over that `shows` (given the probe) says holds the awaited cell.
template <typename Shows>
void noteHandOver(double started, Shows shows) {
    // Taken before the lock and the pixel check, so neither counts towards the hand-over.
    const double end = wallSeconds();
    if (firstPresentFd >= 0) {
        dprintf(firstPresentFd, "%.9f\n", end);
        // Ends at once, without running exit handlers or destructors.
        _exit(0);
    }
    std::lock_guard lock(probeMutex);
    ++stats.presents;
    stats.presentSeconds += end - started;
    // The pixels are read only while a probe waits. `shows` runs with probeMutex held, so it must
    // not lock it again.
    if (probe.active && shows() == probe.lit) {
        probe.active = false;
        probe.presentedAt = end;
        probeDone.notify_all();
    }
}

void noteSurfaceUpdate(SDL_Window* window, double started) {
    noteHandOver(started, [&] {
        const SDL_Surface* surface = SDL_GetWindowSurface(window);
        // cellLit steps four bytes a pixel, so no other surface format may reach it.
        return surface && surface->format->BytesPerPixel == 4 &&
               cellLit(surface->pixels, surface->pitch, surface->w, surface->h,
                       SDL_MapRGB(surface->format, 0, 0, 0));
    });
}
}  // namespace

extern "C" {
int __wrap_SDL_UpdateWindowSurface(SDL_Window* window) {
    const double started = wallSeconds();
    const int result = __real_SDL_UpdateWindowSurface(window);
    noteSurfaceUpdate(window, started);
    return result;
}

int __wrap_SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    const double started = wallSeconds();
    const int result = __real_SDL_UpdateWindowSurfaceRects(window, rects, count);
    noteSurfaceUpdate(window, started);
    return result;
}

// On a renderer the picture is read back just before it goes to the window.
void __wrap_SDL_RenderPresent(SDL_Renderer* renderer) {
    const double started = wallSeconds();
    bool lit = false;
    // The lock lasts to the end of this if and must be free again before noteHandOver, which takes
    // the same non-recursive mutex.
    if (std::lock_guard lock(probeMutex); probe.active) {
        int width = 0, height = 0;
        SDL_GetRendererOutputSize(renderer, &width, &height);
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                 width * 4) == 0) {
            lit = cellLit(pixels.data(), width * 4, width, height, 0xFF000000);
        }
    }
    __real_SDL_RenderPresent(renderer);
    noteHandOver(started, [&] { return lit; });
}

SDL_AudioDeviceID __wrap_SDL_OpenAudioDevice(const char* device, int capture,
                                             const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                             int changes) {
    {
        // Sample numbers start again from 0 with each opening, because noteFill counts on from the
        // last fill in the list.
        std::lock_guard lock(audioMutex);
        fills.clear();
        openedAt = wallSeconds();
    }
    // noteFill calls through these two, so they must be set before the device can ask for sound.
    programCallback = desired->callback;
    programUserdata = desired->userdata;
    // A copy, so the caller's spec stays as it was and only the callback differs in what SDL
    // receives.
    SDL_AudioSpec noted = *desired;
    noted.callback = noteFill;
    noted.userdata = nullptr;
    return __real_SDL_OpenAudioDevice(device, capture, &noted, obtained, changes);
}
}

#ifdef VEXTREL_X11_PICTURE
// On X the backend hands a picture over as puts from shared memory, then one
// flush; SDL's own X calls go through pointers of its own and never reach here.
extern "C" {
Bool __real_XShmPutImage(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned,
                         Bool);
int __real_XFlush(Display*);
}

namespace {
XImage* putImage = nullptr;
double putStarted = 0;
}  // namespace

extern "C" {
Bool __wrap_XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int fromX,
                         int fromY, int toX, int toY, unsigned width, unsigned height,
                         Bool sendEvent) {
    // A picture may take several puts before its flush; the time runs from the first of them.
    if (!putImage) putStarted = wallSeconds();
    putImage = image;
    return __real_XShmPutImage(display, drawable, gc, image, fromX, fromY, toX, toY, width, height,
                               sendEvent);
}

int __wrap_XFlush(Display* display) {
    const int result = __real_XFlush(display);
    // Clearing the image makes a flush with no put before it count as no hand-over.
    if (const XImage* image = std::exchange(putImage, nullptr)) {
        noteHandOver(putStarted, [&] {
            return cellLit(image->data, image->bytes_per_line, image->width, image->height, 0);
        });
    }
    return result;
}
}
#endif

PresentStats presentStats() {
    std::lock_guard lock(probeMutex);
    return stats;
}

void startEchoProbe(int row, int column, bool lit) {
    std::lock_guard lock(probeMutex);
    // Replacing the whole probe drops an earlier answer, which could otherwise be returned for
    // this one.
    probe = EchoProbe{true, row, column, lit, std::nullopt};
}

std::optional<double> awaitEchoProbe(double timeoutSeconds) {
    std::unique_lock lock(probeMutex);
    // The condition is checked before waiting, so a hand-over that came between the start and this
    // call is not missed.
    probeDone.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                       [] { return probe.presentedAt.has_value(); });
    // After a timeout, this keeps a later hand-over from answering a probe that nobody awaits.
    probe.active = false;
    return probe.presentedAt;
}

void reportFirstPresentTo(int fd) { firstPresentFd = fd; }

std::vector<AudioFill> audioFills() {
    std::lock_guard lock(audioMutex);
    // Copied under the lock, since the audio thread may be adding a fill.
    return fills;
}

double audioOpenedAt() {
    std::lock_guard lock(audioMutex);
    return openedAt;
}
