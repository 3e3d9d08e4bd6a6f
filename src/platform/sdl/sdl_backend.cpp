// The window backend: an SDL2 window showing the frame (on its own surface, or
// through a texture where a graphics device draws), its keyboard, a steady
// clock and an audio device playing the tones.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/present.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/window_icon.h"
#include "platform/services.h"
#include "platform/synth.h"
#include "platform/view.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {
constexpr int audioBufferSamples = 512;
// Once nothing has been drawn for this long, an idle wait may last longer.
constexpr double quietSeconds = 0.5;
constexpr double busyIdleSeconds = 0.001;
constexpr double quietIdleSeconds = 0.050;
// Events handled per pump, so that a flood of them cannot hold the program up.
constexpr int eventsPerPump = 512;
constexpr double pumpIntervalSeconds = 0.001;
constexpr int fallbackRefreshHz = 60;
// With vsync a present waits for the refresh itself; asking a little early
// keeps every refresh in reach.
constexpr double vsyncLeadSeconds = 0.002;
constexpr double quietSoundSeconds = 2;
constexpr double never = std::numeric_limits<double>::infinity();

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

[[noreturn]] void noWindow() {
    std::fprintf(stderr, "vextrel: cannot open a window: %s\n", SDL_GetError());
    SDL_Quit();
    std::exit(1);
}

// Short pauses are far below a millisecond; the default timer slack would
// stretch each of them.
void tightenTimerSlack() {
#ifdef __linux__
    prctl(PR_SET_TIMERSLACK, 1UL);
#endif
}

void preciseSleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Where a machine has no graphics device, SDL's OpenGL probe only finds a
// software rasteriser, which stays loaded with its threads; such a window is
// better drawn into directly.
bool gpuDeviceFound() {
    std::error_code error;
    for (fs::directory_iterator it("/dev/dri", error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return fs::exists("/dev/nvidiactl", error);
}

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
SDL_Renderer* openGpuRenderer(SDL_Window* window) {
    if (!gpuDeviceFound()) return nullptr;
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer && drawnByProcessor(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    return renderer;
}

// The same picture as the installed icons, for desktops that take it from the window.
void showWindowIcon(SDL_Window* window) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(windowIconPixels.data()), windowIconSize, windowIconSize, 32,
        windowIconSize * int(sizeof(uint32_t)), SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

class WindowBackend : public Backend {
public:
    WindowBackend(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture,
                  int windowedScale, bool startMuted);
    ~WindowBackend() override;
    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;

    double now() override;
    double timeOfDay() override;
    void pumpInput(bool looking) override;
    void sleepUntil(double deadline, bool wakeOnKey) override;
    void idle() override;
    void queueTone(const ToneEntry& tone) override;
    void stopSound() override;
    void record(const PlatformEvent& event) override {
        if (event.kind == PlatformEvent::Kind::fatal && event.place)
            std::fprintf(stderr, "%s\n", fatalPlaceLine(event.text, *event.place).c_str());
    }

private:
    static void fillAudio(void* self, Uint8* stream, int bytes);
    bool openAudioDevice();
    void closeAudioDevice();
    void noSound();
    bool soundPlaying();
    void closeAudioWhenQuiet(double time);
    void handle(const SDL_Event& event);
    void pumpEvents();
    void waitForEvents(double seconds, bool precise = true);
    void toggleFullscreen();
    void toggleMute();
    double secondsToPresent(double time) const;
    bool heldBack(double time) const;
    bool presentIfDue(double time);
    void present(double time);
    void presentOnRenderer(const PresentPlan& plan);
    void presentOnSurface(const PresentPlan& plan);

    SDL_Window* window;
    // Both null where the window's surface is drawn into.
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    Clock::time_point start = Clock::now();
    double presentIntervalSeconds = 1.0 / fallbackRefreshHz;
    // Changes of the picture keep to the refresh rate; cursor blinks do not
    // count against it.
    double lastPictureAt = -never;
    // A pause woke at the next present rather than at its deadline: the pauses
    // behind it catch up before anything is shown.
    bool catchingUp = false;
    Presented presented;
    // The picture as 0xFFRRGGBB for the renderer's texture.
    std::vector<uint32_t> staging;
    // The window surface's format (or its 32-bit copy's) and each colour in it.
    SDL_Surface* deepCopy = nullptr;
    uint32_t surfaceFormat = SDL_PIXELFORMAT_UNKNOWN;
    std::array<uint32_t, 16> surfacePalette{};
    uint64_t seenGeneration = 0;
    double lastDrawnAt = 0;
    double pumpedAt = -never;
    int windowedWidth = screenWidth;
    int windowedHeight = screenHeight;
    SDL_AudioDeviceID audio = 0;
    bool soundAvailable = true;
    // Muted, no device opens; one already open renders its tones and plays silence,
    // so the tones keep their times.
    bool muted = false;
    // Typed text that the window system sends for the mute key's letter is the
    // mute key's own, never the game's.
    bool muteTextDue = false;
    // When a device that has nothing left to play may close.
    double soundDoneAt = never;
    SquareSynth synth;
};

WindowBackend::WindowBackend(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture,
                             int windowedScale, bool startMuted)
    : window(window),
      renderer(renderer),
      texture(texture),
      windowedWidth(screenWidth * windowedScale),
      windowedHeight(screenHeight * windowedScale),
      muted(startMuted) {
    SDL_DisplayMode mode{};
    const int refreshHz = SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0
                              ? mode.refresh_rate
                              : fallbackRefreshHz;
    presentIntervalSeconds = 1.0 / refreshHz;
    SDL_RendererInfo info{};
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0 &&
        (info.flags & SDL_RENDERER_PRESENTVSYNC)) {
        presentIntervalSeconds =
            std::max(presentIntervalSeconds - vsyncLeadSeconds, presentIntervalSeconds / 2);
    }
    if (renderer) staging.resize(size_t(screenWidth) * screenHeight);
    SDL_StartTextInput();
    tightenTimerSlack();
    if (!muted && !openAudioDevice()) noSound();
}

WindowBackend::~WindowBackend() {
    if (audio) SDL_CloseAudioDevice(audio);
    SDL_FreeSurface(deepCopy);
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

double WindowBackend::now() { return std::chrono::duration<double>(Clock::now() - start).count(); }

double WindowBackend::timeOfDay() {
    const auto wall = std::chrono::system_clock::now();
    const std::time_t whole = std::chrono::system_clock::to_time_t(wall);
    std::tm local{};
    localtime_r(&whole, &local);
    const double fraction =
        std::chrono::duration<double>(wall - std::chrono::system_clock::from_time_t(whole)).count();
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

void WindowBackend::pumpInput(bool) {
    pumpEvents();
    const double time = now();
    if (!heldBack(time)) presentIfDue(time);
}

// A pause that ends before the next present could show anything may sleep on
// to that present: the pause deadlines run on one chain, so the pauses after it
// return at once until the program has caught up, and the pace holds. Waits for
// a key or behind a playing tune keep their deadline.
void WindowBackend::sleepUntil(double deadline, bool wakeOnKey) {
    const uint64_t keysBefore = keysArrived();
    double time = now();
    closeAudioWhenQuiet(time);
    if (deadline <= time) {
        pumpEvents();
        if (!heldBack(time)) presentIfDue(time);
        return;
    }
    catchingUp = false;
    const bool mayOversleep = !wakeOnKey && !soundPlaying();
    for (;;) {
        pumpEvents();
        if (wakeOnKey && keysArrived() != keysBefore) return;
        time = now();
        const double wakeAt =
            mayOversleep ? std::max(deadline, lastPictureAt + presentIntervalSeconds) : deadline;
        if (time >= wakeAt) {
            catchingUp = wakeAt > deadline;
            return;
        }
        // A present moves the next one, and with it the wake-up, on.
        if (presentIfDue(time)) continue;
        // Past its deadline a wait need not end to the microsecond.
        waitForEvents(std::min(wakeAt, time + secondsToPresent(time)) - now(), wakeAt == deadline);
    }
}

void WindowBackend::idle() {
    catchingUp = false;
    const double time = now();
    presentIfDue(time);
    closeAudioWhenQuiet(time);
    double longest = time - lastDrawnAt > quietSeconds ? quietIdleSeconds : busyIdleSeconds;
    if (audio && soundDoneAt != never) longest = std::min(longest, soundDoneAt - time);
    waitForEvents(std::min(longest, secondsToPresent(now())));
}

void WindowBackend::queueTone(const ToneEntry& tone) {
    if (!soundAvailable || (muted && !audio)) return;
    if (!audio && !openAudioDevice()) {
        noSound();
        return;
    }
    SDL_LockAudioDevice(audio);
    pushTone(synth, tone.hz, tone.seconds);
    SDL_UnlockAudioDevice(audio);
    soundDoneAt = never;
}

// A tone still sounding ramps down instead of stopping mid-wave: the device
// renders the ramp into its next buffer, then closes: SDL hands that buffer to
// the device, waits for it, and lets two more buffers drain before it lets go.
// Waiting for the ramp gives up after a buffer and a quarter, so that a close
// takes about four buffers (under 50 ms) at most.
void WindowBackend::stopSound() {
    if (!audio) return;
    auto fading = [this] {
        SDL_LockAudioDevice(audio);
        const bool pending = tonesPending(synth) > 0;
        SDL_UnlockAudioDevice(audio);
        return pending;
    };
    SDL_LockAudioDevice(audio);
    fadeOut(synth);
    SDL_UnlockAudioDevice(audio);
    if (fading()) {
        const double bufferSeconds = double(audioBufferSamples) / sampleRateHz;
        const double giveUpAt = now() + 1.25 * bufferSeconds;
        while (fading() && now() < giveUpAt) preciseSleep(0.001);
    }
    closeAudioDevice();
}

void WindowBackend::fillAudio(void* self, Uint8* stream, int bytes) {
    auto& backend = *static_cast<WindowBackend*>(self);
    renderSamples(backend.synth, reinterpret_cast<int16_t*>(stream), size_t(bytes) / 2);
    if (backend.muted) std::fill(stream, stream + bytes, Uint8(0));
}

bool WindowBackend::openAudioDevice() {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = audioBufferSamples;
    wanted.callback = fillAudio;
    wanted.userdata = this;
    // SDL converts to whatever the device takes.
    audio = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (audio) SDL_PauseAudioDevice(audio, 0);
    return audio != 0;
}

void WindowBackend::closeAudioDevice() {
    SDL_CloseAudioDevice(audio);
    audio = 0;
    soundDoneAt = never;
}

void WindowBackend::noSound() {
    std::fprintf(stderr, "vextrel: no sound, playing silently: %s\n", SDL_GetError());
    soundAvailable = false;
}

bool WindowBackend::soundPlaying() {
    if (!audio) return false;
    SDL_LockAudioDevice(audio);
    const bool playing = tonesPending(synth) > 0;
    SDL_UnlockAudioDevice(audio);
    return playing;
}

// An open device keeps its thread waking about a hundred times a second even
// while it plays nothing; once it has been quiet for a while it closes, in the
// title's animation as at a prompt.
void WindowBackend::closeAudioWhenQuiet(double time) {
    if (!audio) return;
    if (soundPlaying()) {
        soundDoneAt = never;
        return;
    }
    if (soundDoneAt == never) soundDoneAt = time + quietSoundSeconds;
    if (time >= soundDoneAt) closeAudioDevice();
}

void WindowBackend::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            endProgram();
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) endProgram();
            presented.generation.reset();
            break;
        case SDL_KEYDOWN:
            // The text of a key press, if any, comes right after it.
            muteTextDue = togglesMute(event.key.keysym.sym, event.key.keysym.mod);
            if (togglesFullscreen(event.key.keysym.sym, event.key.keysym.mod)) {
                if (!event.key.repeat) toggleFullscreen();
            } else if (muteTextDue) {
                if (!event.key.repeat) toggleMute();
            } else if (const auto key = keyForPress(event.key.keysym.sym)) {
                pushKey(*key);
            }
            break;
        case SDL_TEXTINPUT:
            if (std::exchange(muteTextDue, false)) break;
            for (const std::string& key : keysForText(event.text.text)) pushKey(key);
            break;
        default:
            break;
    }
}

void WindowBackend::pumpEvents() {
    // Pauses come thousands of times a second; asking the display for events
    // once a millisecond is soon enough for any key.
    const double time = now();
    if (time - pumpedAt >= pumpIntervalSeconds) {
        SDL_PumpEvents();
        pumpedAt = time;
    }
    SDL_Event event;
    for (int handled = 0;
         handled < eventsPerPump &&
         SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
         ++handled) {
        handle(event);
    }
    const uint64_t generation = currentFrame().generation;
    if (generation != seenGeneration) {
        seenGeneration = generation;
        lastDrawnAt = time;
    }
}

// Whole milliseconds wait on window events, so a key ends the wait at once;
// the rest is slept precisely, or else taken as one more millisecond.
void WindowBackend::waitForEvents(double seconds, bool precise) {
    const int wholeMs = precise ? int(seconds * 1000) : int(std::ceil(seconds * 1000));
    if (wholeMs >= 1) {
        SDL_Event event;
        const bool got = SDL_WaitEventTimeout(&event, wholeMs);
        pumpedAt = now();
        if (got) handle(event);
    } else if (seconds > 0) {
        preciseSleep(seconds);
    }
}

void WindowBackend::toggleFullscreen() {
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, windowedWidth, windowedHeight);
    } else {
        SDL_GetWindowSize(window, &windowedWidth, &windowedHeight);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    presented.generation.reset();
}

void WindowBackend::toggleMute() {
    if (audio) SDL_LockAudioDevice(audio);
    muted = !muted;
    if (audio) SDL_UnlockAudioDevice(audio);
}

double WindowBackend::secondsToPresent(double time) const {
    return ::secondsToPresent(currentFrame(), presented, lastPictureAt, presentIntervalSeconds,
                              time);
}

// While the pauses catch up the picture waits for them, though never for long.
bool WindowBackend::heldBack(double time) const {
    return catchingUp && time < lastPictureAt + 2 * presentIntervalSeconds;
}

bool WindowBackend::presentIfDue(double time) {
    if (!presentWanted(currentFrame(), presented, time) || secondsToPresent(time) > 0) return false;
    present(time);
    return true;
}

void WindowBackend::present(double time) {
    const Frame& frame = currentFrame();
    const bool picture = presented.generation != frame.generation;
    const PresentPlan plan = planPresent(frame, presented, time);
    // A hidden window may not present at all; the frame counts as shown anyway.
    if (!(SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))) {
        if (renderer) {
            presentOnRenderer(plan);
        } else {
            presentOnSurface(plan);
        }
    }
    if (picture) lastPictureAt = now();
    recordPresent(presented, plan, frame);
    markPresented();
}

void WindowBackend::presentOnRenderer(const PresentPlan& plan) {
    const Frame& frame = currentFrame();
    const Viewport whole{0, 0, screenWidth, screenHeight};
    for (const PixelRect& r : plan.rects) {
        convertRect(frame, plan.cursor, r, whole, argbPalette, staging.data(), screenWidth);
        const SDL_Rect area{r.x, r.y, r.width, r.height};
        SDL_UpdateTexture(texture, &area, staging.data() + size_t(r.y) * screenWidth + size_t(r.x),
                          screenWidth * int(sizeof(uint32_t)));
    }
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GetRendererOutputSize(renderer, &drawableWidth, &drawableHeight);
    const Viewport view = fitScreen(drawableWidth, drawableHeight);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect target{view.x, view.y, view.width, view.height};
    if (view.width > 0 && view.height > 0) SDL_RenderCopy(renderer, texture, nullptr, &target);
    SDL_RenderPresent(renderer);
}

// Straight into the window's pixels, only the rows and cells that changed.
void WindowBackend::presentOnSurface(const PresentPlan& plan) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    // A window of another depth takes the picture through a 32-bit copy that SDL converts.
    SDL_Surface* target = surface;
    if (surface->format->BytesPerPixel != 4) {
        if (!deepCopy || deepCopy->w != surface->w || deepCopy->h != surface->h) {
            SDL_FreeSurface(deepCopy);
            deepCopy = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                      SDL_PIXELFORMAT_ARGB8888);
            if (!deepCopy) return;
            SDL_SetSurfaceBlendMode(deepCopy, SDL_BLENDMODE_NONE);
        }
        target = deepCopy;
    }
    if (target->format->format != surfaceFormat) {
        surfaceFormat = target->format->format;
        for (size_t i = 0; i < surfacePalette.size(); ++i) {
            const uint32_t rgb = screenPalette[i];
            surfacePalette[i] =
                SDL_MapRGB(target->format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb));
        }
    }
    const Viewport view = fitScreen(target->w, target->h);
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    if (plan.whole) SDL_FillRect(target, nullptr, surfacePalette[0]);
    std::vector<SDL_Rect> areas;
    for (const PixelRect& r : plan.rects) {
        convertRect(currentFrame(), plan.cursor, r, view, surfacePalette,
                    static_cast<uint32_t*>(target->pixels), target->pitch / 4);
        const PixelRect shown = windowRect(view, r);
        if (shown.width > 0 && shown.height > 0)
            areas.push_back({shown.x, shown.y, shown.width, shown.height});
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (target != surface) {
        if (plan.whole) {
            SDL_BlitSurface(target, nullptr, surface, nullptr);
        } else {
            for (SDL_Rect area : areas) SDL_BlitSurface(target, &area, surface, &area);
        }
    }
    if (plan.whole) {
        SDL_UpdateWindowSurface(window);
    } else if (!areas.empty()) {
        SDL_UpdateWindowSurfaceRects(window, areas.data(), int(areas.size()));
    }
}

// Without a display SDL falls back to a driver that shows nothing; only one
// asked for by name may be used.
bool showsNothingUnasked() {
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return (driver == "offscreen" || driver == "dummy") &&
           !(asked && std::string_view(asked).find(driver) != std::string_view::npos);
}
}  // namespace

std::unique_ptr<Backend> openWindowBackend(const WindowOptions& options) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) noWindow();
    if (showsNothingUnasked()) {
        SDL_SetError("no display found");
        noWindow();
    }
    SDL_Rect usable{0, 0, screenWidth, screenHeight};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const int scale = options.scale > 0 ? options.scale : openingScale(usable.w, usable.h);
    const Uint32 fullscreen = options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    SDL_Window* window = SDL_CreateWindow(
        "Vextrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screenWidth * scale,
        screenHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | fullscreen);
    if (!window) noWindow();
    showWindowIcon(window);
    SDL_Renderer* renderer = openGpuRenderer(window);
    SDL_Texture* texture = nullptr;
    if (renderer) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    screenWidth, screenHeight);
        if (!texture) noWindow();
    } else {
        // The window system's own framebuffer, not one that SDL keeps on a texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_GetWindowSurface(window)) noWindow();
    }
    return std::make_unique<WindowBackend>(window, renderer, texture, scale, options.mute);
}
