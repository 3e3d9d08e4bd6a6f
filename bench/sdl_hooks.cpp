// The wrapped SDL calls: each calls the real one and notes the time.
#include "sdl_hooks.h"

#include <SDL.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "bench_backends.h"
#include "platform/backend.h"

extern "C" {
int __real_SDL_LockTexture(SDL_Texture*, const SDL_Rect*, void**, int*);
void __real_SDL_UnlockTexture(SDL_Texture*);
int __real_SDL_RenderClear(SDL_Renderer*);
void __real_SDL_RenderPresent(SDL_Renderer*);
SDL_AudioDeviceID __real_SDL_OpenAudioDevice(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*,
                                             int);
}

namespace {
PresentStats stats;
std::optional<double> presentStartedAt;
int firstPresentFd = -1;
std::mutex audioMutex;
std::vector<AudioFill> fills;
SDL_AudioCallback programCallback = nullptr;
void* programUserdata = nullptr;

// Runs on the audio thread in place of the backend's callback.
void noteFill(void*, Uint8* stream, int bytes) {
    const double wall = wallSeconds();
    programCallback(programUserdata, stream, bytes);
    std::lock_guard lock(audioMutex);
    const uint64_t first = fills.empty() ? 0 : fills.back().firstSample + fills.back().samples;
    fills.push_back({wall, first, uint64_t(bytes) / 2});
}

struct EchoProbe {
    bool active = false;
    int row = 0;
    int column = 0;
    bool lit = false;
    bool uploaded = false;
    std::optional<double> presentedAt;
};
std::mutex probeMutex;
std::condition_variable probeDone;
EchoProbe probe;

void notePresentStart() {
    if (!presentStartedAt) presentStartedAt = wallSeconds();
}

bool cellLit(const Frame& frame, int row, int column) {
    for (int y = (row - 1) * 16; y < row * 16; ++y) {
        for (int x = (column - 1) * 8; x < column * 8; ++x) {
            if (frame.pixels[size_t(y) * screenWidth + size_t(x)] != 0) return true;
        }
    }
    return false;
}
}  // namespace

extern "C" {
int __wrap_SDL_LockTexture(SDL_Texture* texture, const SDL_Rect* rect, void** pixels, int* pitch) {
    notePresentStart();
    return __real_SDL_LockTexture(texture, rect, pixels, pitch);
}

// The frame has just been converted into the texture: is the echo in it?
void __wrap_SDL_UnlockTexture(SDL_Texture* texture) {
    __real_SDL_UnlockTexture(texture);
    std::lock_guard lock(probeMutex);
    if (probe.active && cellLit(currentFrame(), probe.row, probe.column) == probe.lit) {
        probe.uploaded = true;
    }
}

int __wrap_SDL_RenderClear(SDL_Renderer* renderer) {
    notePresentStart();
    return __real_SDL_RenderClear(renderer);
}

void __wrap_SDL_RenderPresent(SDL_Renderer* renderer) {
    notePresentStart();
    __real_SDL_RenderPresent(renderer);
    const double end = wallSeconds();
    if (firstPresentFd >= 0) {
        dprintf(firstPresentFd, "%.9f\n", end);
        _exit(0);
    }
    std::lock_guard lock(probeMutex);
    ++stats.presents;
    stats.presentSeconds += end - *presentStartedAt;
    presentStartedAt.reset();
    if (probe.active && probe.uploaded) {
        probe.active = false;
        probe.presentedAt = end;
        probeDone.notify_all();
    }
}

SDL_AudioDeviceID __wrap_SDL_OpenAudioDevice(const char* device, int capture,
                                             const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                             int changes) {
    {
        std::lock_guard lock(audioMutex);
        fills.clear();
    }
    programCallback = desired->callback;
    programUserdata = desired->userdata;
    SDL_AudioSpec noted = *desired;
    noted.callback = noteFill;
    noted.userdata = nullptr;
    return __real_SDL_OpenAudioDevice(device, capture, &noted, obtained, changes);
}
}

PresentStats presentStats() {
    std::lock_guard lock(probeMutex);
    return stats;
}

void startEchoProbe(int row, int column, bool lit) {
    std::lock_guard lock(probeMutex);
    probe = EchoProbe{true, row, column, lit, false, std::nullopt};
}

std::optional<double> awaitEchoProbe(double timeoutSeconds) {
    std::unique_lock lock(probeMutex);
    probeDone.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                       [] { return probe.presentedAt.has_value(); });
    probe.active = false;
    return probe.presentedAt;
}

void reportFirstPresentTo(int fd) { firstPresentFd = fd; }

std::vector<AudioFill> audioFills() {
    std::lock_guard lock(audioMutex);
    return fills;
}
