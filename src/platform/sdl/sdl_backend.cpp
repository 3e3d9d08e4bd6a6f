// The window backend's events and pacing: keys from the window, a steady clock,
// sleeps that present frames on time, and the picture and sound handed to
// their owners (window_screen, audio).
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <thread>
#include <utility>

#include "platform/present.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/event_pump.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/sdl_handles.h"
#include "platform/sdl/window_screen.h"
#include "platform/services.h"
#ifdef VEXTREL_X11_EVENTS
#include "platform/sdl/x11_events.h"
#endif

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {
constexpr double quietIdleSeconds = 0.050;
// Events handled per pump, so that a flood of them cannot hold the program up.
constexpr int eventsPerPump = 512;
// The longest single wait on window events; a caller that needs longer waits again.
constexpr int longestWaitMs = 1000;
constexpr double never = std::numeric_limits<double>::infinity();

using Clock = std::chrono::steady_clock;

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

class WindowBackend : public Backend {
public:
    explicit WindowBackend(const WindowOptions& options);
    ~WindowBackend() override;
    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;

    double now() override;
    double timeOfDay() override;
    void pumpInput(bool looking) override;
    void sleepUntil(double deadline, bool wakeOnKey) override;
    void idle() override;
    void queueTone(const ToneEntry& tone) override {
        audio.queueTone(tone.hz, tone.seconds, tone.startTime);
    }
    void stopSound() override { audio.stop(); }
    void record(const PlatformEvent& event) override {
        if (event.kind == PlatformEvent::Kind::fatal && event.place)
            std::fprintf(stderr, "%s\n", fatalPlaceLine(event.text, *event.place).c_str());
    }

private:
    void handle(const SDL_Event& event);
    void toggleFullscreenIfDue();
    void pumpEvents();
    PumpSigns pumpSigns(double secondsSinceCheck, double time) const;
    bool displayReadable(int timeoutMs) const;
    void pump(double time);
    void handleQueuedEvents();
    void waitForEvents(double seconds, bool precise = true);
    double secondsToPresent(double time) const;
    bool heldBack(double time) const;
    bool presentIfDue(double time);
    void present(double time);

    // Destroyed in reverse: the sound, then the window, then SDL itself.
    SdlSession session;
    WindowScreen screen;
    AudioOutput audio;
    Clock::time_point start = Clock::now();
    // Changes of the picture keep to the refresh rate; cursor blinks do not
    // count against it.
    double lastPictureAt = -never;
    // A pause woke at the next present rather than at its deadline: the pauses
    // behind it catch up before anything is shown.
    bool catchingUp = false;
    Presented presented;
    // The sound device opens, and the rest of SDL's start is done, after the
    // first picture, which waits for neither.
    bool firstPictureShown = false;
    DrawingClock drawing;
#ifdef VEXTREL_X11_EVENTS
    // On X, the display's connection, so that SDL pumps only when it has
    // something to read; elsewhere SDL pumps at every look.
    std::unique_ptr<X11Events> x11Events;
#endif
    double checkedAt = -never;
    double pumpedAt = -never;
    // The window's start wrote to the display.
    bool displayUsed = true;
    // Since the last present the window changed (its size, say), or SDL's start
    // is still to be finished: the next present may wait on the display's replies.
    bool windowChanged = true;
    // Typed text that the window system sends for the mute key's letter is the
    // mute key's own, never the game's.
    bool muteTextDue = false;
    // Alt+Enter presses not yet acted on, as whether their number is odd. A
    // toggle can block for a tenth of a second (without a window manager SDL
    // waits for one), so a flood of presses makes one toggle per present.
    bool fullscreenDue = false;
    bool presentedSinceToggle = true;
    // The second of the day that timeOfDay last worked out, and the time it was for.
    std::time_t localSecondOf = -1;
    int localSecond = 0;
    // Counts for the stats line that VEXTREL_WINDOW_STATS asks for on exit.
    uint64_t fullscreenToggles = 0;
    bool audioBeforeFirstPicture = false;
    uint64_t pumps = 0;
};

WindowBackend::WindowBackend(const WindowOptions& options)
    : session(options, gpuDeviceFound()), screen(options), audio(options.mute) {
#ifdef VEXTREL_X11_EVENTS
    x11Events = X11Events::open(screen.sdlWindow());
#endif
    SDL_StartTextInput();
    tightenTimerSlack();
}

WindowBackend::~WindowBackend() {
    if (std::getenv("VEXTREL_WINDOW_STATS")) {
        std::fprintf(
            stderr,
            "vextrel: window stats: %llu fullscreen toggles, audio %s at the first picture, "
            "%llu pumps\n",
            static_cast<unsigned long long>(fullscreenToggles),
            audioBeforeFirstPicture ? "on" : "off", static_cast<unsigned long long>(pumps));
    }
}

double WindowBackend::now() { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The title reseeds from this hundreds of times a second, and each localtime
// looks at the time zone file again: the local second is worked out once a second.
double WindowBackend::timeOfDay() {
    const auto wall = std::chrono::system_clock::now();
    const std::time_t whole = std::chrono::system_clock::to_time_t(wall);
    if (whole != localSecondOf) {
        // Only this thread asks, so the shared result of localtime is safe to copy.
        const std::tm local = *std::localtime(&whole);
        localSecondOf = whole;
        localSecond = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    }
    const double fraction =
        std::chrono::duration<double>(wall - std::chrono::system_clock::from_time_t(whole)).count();
    return localSecond + fraction;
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
    audio.closeWhenQuiet(time);
    if (deadline <= time) {
        pumpEvents();
        if (!heldBack(time)) presentIfDue(time);
        return;
    }
    catchingUp = false;
    const bool mayOversleep = !wakeOnKey && !audio.playing();
    for (;;) {
        pumpEvents();
        if (wakeOnKey && keysArrived() != keysBefore) return;
        time = now();
        const double wakeAt =
            mayOversleep ? std::max(deadline, lastPictureAt + screen.refreshSeconds()) : deadline;
        if (time >= wakeAt) {
            catchingUp = wakeAt > deadline;
            return;
        }
        // A present moves the next one, and with it the wake-up, on.
        if (presentIfDue(time)) continue;
        // A long pause lets a quiet device go when it is due, not at its end.
        audio.closeWhenQuiet(time);
        // Past its deadline a wait need not end to the microsecond.
        waitForEvents(
            std::min({wakeAt, time + secondsToPresent(time), time + audio.secondsToClose(time)}) -
                now(),
            wakeAt == deadline);
    }
}

void WindowBackend::idle() {
    catchingUp = false;
    const double time = now();
    presentIfDue(time);
    audio.closeWhenQuiet(time);
    const double longest =
        std::min(longestIdleSeconds(drawing, time, quietIdleSeconds), audio.secondsToClose(time));
    waitForEvents(std::min(longest, secondsToPresent(now())));
}

void WindowBackend::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            endProgram();
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) endProgram();
            presented.generation.reset();
            windowChanged = true;
            break;
        case SDL_KEYDOWN:
            // The text of a key press, if any, comes right after it.
            muteTextDue = togglesMute(event.key.keysym.sym, event.key.keysym.mod);
            if (togglesFullscreen(event.key.keysym.sym, event.key.keysym.mod)) {
                if (!event.key.repeat) fullscreenDue = !fullscreenDue;
            } else if (muteTextDue) {
                if (!event.key.repeat) audio.toggleMute();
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

void WindowBackend::toggleFullscreenIfDue() {
    if (!fullscreenDue || !presentedSinceToggle) return;
    screen.toggleFullscreen();
    displayUsed = true;
    windowChanged = true;
    presented.generation.reset();
    fullscreenDue = false;
    presentedSinceToggle = false;
    ++fullscreenToggles;
}

void WindowBackend::pumpEvents() {
    const double time = now();
    // SDL's first pump handles the window's mapping, exposure and focus, with
    // several round trips to the display; the first picture goes out before it.
    if (!firstPictureShown) presentIfDue(time);
    // Pauses come thousands of times a second; looking at the display once a
    // millisecond is soon enough for any key.
    const PumpStep step = pumpStep(pumpSigns(time - checkedAt, time));
    if (step != PumpStep::none) checkedAt = time;
    if (step == PumpStep::pump || (step == PumpStep::askDisplay && displayReadable(0))) pump(time);
    handleQueuedEvents();
    noteDrawing(drawing, currentFrame(), time);
}

PumpSigns WindowBackend::pumpSigns(double secondsSinceCheck, double time) const {
    PumpSigns signs{.secondsSinceCheck = secondsSinceCheck,
                    .secondsSincePump = time - pumpedAt,
                    .displayUsed = displayUsed};
#ifdef VEXTREL_X11_EVENTS
    if (x11Events) {
        signs.watched = true;
        signs.queued = x11Events->queued();
    }
#endif
    return signs;
}

bool WindowBackend::displayReadable([[maybe_unused]] int timeoutMs) const {
#ifdef VEXTREL_X11_EVENTS
    if (x11Events) return x11Events->readable(timeoutMs);
#endif
    return true;
}

void WindowBackend::pump(double time) {
    SDL_PumpEvents();
    ++pumps;
    pumpedAt = time;
    displayUsed = false;
}

void WindowBackend::handleQueuedEvents() {
    SDL_Event event;
    for (int handled = 0;
         handled < eventsPerPump &&
         SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
         ++handled) {
        displayUsed = true;
        handle(event);
    }
    toggleFullscreenIfDue();
}

// Whole milliseconds wait on window events, so a key ends the wait at once;
// the rest is slept precisely, or else taken as one more millisecond. Where the
// display's connection is watched the wait is on its socket, and SDL pumps
// only once it has something to read.
void WindowBackend::waitForEvents(double seconds, bool precise) {
    const double ms = std::min(seconds * 1000, double(longestWaitMs));
    const int wholeMs = precise ? int(ms) : int(std::ceil(ms));
    if (wholeMs < 1) {
        if (seconds > 0) preciseSleep(seconds);
        return;
    }
    if (const PumpSigns signs = pumpSigns(never, now()); signs.watched) {
        if (pumpStep(signs) == PumpStep::pump) pump(now());
        if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) && displayReadable(wholeMs)) pump(now());
        checkedAt = now();
        handleQueuedEvents();
        return;
    }
    SDL_Event event;
    const bool got = SDL_WaitEventTimeout(&event, wholeMs);
    ++pumps;
    checkedAt = pumpedAt = now();
    if (got) handle(event);
    toggleFullscreenIfDue();
}

double WindowBackend::secondsToPresent(double time) const {
    return ::secondsToPresent(currentFrame(), presented, lastPictureAt, screen.refreshSeconds(),
                              time);
}

// While the pauses catch up the picture waits for them, though never for long.
bool WindowBackend::heldBack(double time) const {
    return catchingUp && time < lastPictureAt + 2 * screen.refreshSeconds();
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
    screen.show(frame, plan);
    if (picture) lastPictureAt = now();
    recordPresent(presented, plan, frame);
    markPresented();
    presentedSinceToggle = true;
    if (!std::exchange(firstPictureShown, true)) {
        audioBeforeFirstPicture = SDL_WasInit(SDL_INIT_AUDIO) != 0;
        session.finishStart();
        audio.start();
    }
    // Xlib's flush moves any events it read into Xlib's queue, where the next
    // look finds them; a wait for a reply (SDL's own presents, a picture made
    // anew at a new size, the start's last requests) can leave them read but
    // not queued, for a pump to pick up.
    if (std::exchange(windowChanged, false) || !screen.presentsByFlush()) displayUsed = true;
}
}  // namespace

std::unique_ptr<Backend> openWindowBackend(const WindowOptions& options) {
    return std::make_unique<WindowBackend>(options);
}
