// The web backend: presents the frame at most once per animation frame, takes
// keys from the page, sleeps in whole milliseconds that a key or an animation
// frame ends early, and hands the tones to the page's audio worklet.
#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/present.h"
#include "platform/services.h"
#include "platform/view.h"
#include "platform/web/dom_keys.h"
#include "platform/web/page.h"

namespace {
// An idle wait once the screen is quiet: a key, a blink of the cursor or an
// opened library ends it at once anyway.
constexpr double quietIdleSeconds = 1.0;
constexpr double never = std::numeric_limits<double>::infinity();
constexpr int wakeOnKey = 1;
constexpr int wakeOnFrame = 2;
constexpr int keyNameBytes = 64;
constexpr int folderBytes = 256;
constexpr Viewport wholeCanvas{0, 0, screenWidth, screenHeight};

// Each colour as the canvas keeps it in memory: R, G, B, A.
constexpr std::array<uint32_t, 16> rgbaPalette = [] {
    std::array<uint32_t, 16> palette{};
    for (size_t i = 0; i < palette.size(); ++i) {
        const uint32_t rgb = screenPalette[i];
        palette[i] = 0xFF000000 | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);
    }
    return palette;
}();

class WebBackend : public Backend {
public:
    WebBackend() { vextrel_page_open(); }

    // The game's clock stands still while the page is out of sight, so the game
    // waits there and goes on where it was when it is seen again.
    double now() override {
        return emscripten_get_now() / 1000 - startSeconds - vextrel_hidden_seconds();
    }
    double timeOfDay() override { return vextrel_time_of_day(); }
    void pumpInput(bool looking) override;
    void sleepUntil(double deadline, bool wakeOnKey) override;
    void idle() override;
    void queueTone(const ToneEntry& tone) override { vextrel_tone(tone.hz, tone.seconds); }
    void stopSound() override { vextrel_stop_sound(); }
    void record(const PlatformEvent& event) override;

private:
    void takeKeys();
    double secondsToPresent(double time) const;
    void presentIfDue();
    void present();
    // Sleeps about `seconds` in whole milliseconds: ended early by a key if `keyEnds`,
    // and by the next animation frame while a present waits for one.
    void wait(double seconds, bool keyEnds);

    double startSeconds = emscripten_get_now() / 1000;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(screenWidth) * screenHeight);
    Presented presented;
    std::vector<int> rects;
    DrawingClock drawing;
};

void WebBackend::pumpInput(bool) {
    takeKeys();
    presentIfDue();
}

void WebBackend::sleepUntil(double deadline, bool wakeOnKey) {
    const uint64_t keysBefore = keysArrived();
    for (;;) {
        takeKeys();
        presentIfDue();
        if (wakeOnKey && keysArrived() != keysBefore) return;
        const double time = now();
        if (time >= deadline) return;
        wait(vextrel_page_hidden() ? never : deadline - time, wakeOnKey);
    }
}

void WebBackend::idle() {
    presentIfDue();
    const double time = now();
    // Out of sight a prompt sleeps until a key, or until the page is seen again: a
    // present (the cursor's blink among them) cannot be made then, so none is waited for.
    const double longest =
        vextrel_page_hidden()
            ? never
            : std::min(longestIdleSeconds(drawing, time, quietIdleSeconds), secondsToPresent(time));
    wait(longest, true);
    takeKeys();
}

void WebBackend::record(const PlatformEvent& event) {
    vextrel_record(int(event.kind), event.text.data(), int(event.text.size()), now());
    if (event.kind == PlatformEvent::Kind::fatal && event.place) {
        vextrel_library_stop(fatalPlaceLine(event.text, *event.place).c_str());
    }
}

void WebBackend::takeKeys() {
    if (vextrel_restart_wanted()) endProgram();
    std::array<char, keyNameBytes> name{};
    for (int length; (length = vextrel_take_key(name.data(), int(name.size()))) >= 0;) {
        for (const std::string& key : keysForDomKey(std::string(name.data(), size_t(length)))) {
            pushKey(key);
        }
    }
    noteDrawing(drawing, currentFrame(), now());
}

// The page presents at its animation frames, so every change is due at once.
double WebBackend::secondsToPresent(double time) const {
    return ::secondsToPresent(currentFrame(), presented, 0, 0, time);
}

void WebBackend::presentIfDue() {
    if (presentWanted(currentFrame(), presented, now()) && vextrel_frame_ready()) present();
}

// Only the rows that changed and the cursor's cell go to the canvas.
void WebBackend::present() {
    const Frame& frame = currentFrame();
    const PresentPlan plan = planPresent(frame, presented, now());
    rects.clear();
    for (const PixelRect& rect : plan.rects) {
        convertRect(frame, plan.cursor, rect, wholeCanvas, rgbaPalette, pixels.data(), screenWidth);
        rects.insert(rects.end(), {rect.x, rect.y, rect.width, rect.height});
    }
    vextrel_present(reinterpret_cast<const uint8_t*>(pixels.data()), rects.data(),
                    int(plan.rects.size()));
    recordPresent(presented, plan, frame);
    markPresented();
}

void WebBackend::wait(double seconds, bool keyEnds) {
    // A present that waits for the next animation frame is made as soon as it begins.
    const bool presentWaits = presentWanted(currentFrame(), presented, now());
    const int wakeOn = (keyEnds ? wakeOnKey : 0) | (presentWaits ? wakeOnFrame : 0);
    const double milliseconds = std::ceil(std::max(seconds, 0.0) * 1000);
    vextrel_wait(int(std::min(milliseconds, 1e9)), wakeOn);
}
}  // namespace

std::unique_ptr<Backend> openWebBackend() { return std::make_unique<WebBackend>(); }

std::string waitForRestart(int status) {
    std::array<char, folderBytes> folder{};
    vextrel_wait_for_restart(status, folder.data(), int(folder.size()));
    return folder.data();
}
