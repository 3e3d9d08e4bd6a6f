// Pauses and waits on the backend's clock, the random source, and the two ways
// the program ends: normally, or with the fatal error report.
#include "platform/clock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/music_service.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/twister.h"

namespace {
constexpr double pauseStepSeconds = 40e-6;
// A deadline further behind than this (after blocking input, say) starts afresh.
constexpr double pauseSlackSeconds = 0.05;

// std::mt19937's own default, so that every program draws alike until it reseeds.
constexpr uint32_t defaultSeed = 5489;

double pauseDeadline = -std::numeric_limits<double>::infinity();
Twister generator = [] {
    Twister fresh;
    seedTwister(fresh, defaultSeed);
    return fresh;
}();

// Files close as the stack unwinds to main; the sound stops here.
[[noreturn]] void endWith(const ProgramEnd& end) {
    clearMusicQueue();
    backend().stopSound();
    PlatformEvent event{};
    event.kind = PlatformEvent::Kind::end;
    event.status = end.status;
    recordEvent(event);
    throw end;
}
}  // namespace

// Pauses run from one deadline so that a chain of short ones keeps its total time.
void pauseSteps(float steps) {
    const double now = backend().now();
    if (pauseDeadline < now - pauseSlackSeconds) pauseDeadline = now;
    if (steps > 0) pauseDeadline += double(steps) * pauseStepSeconds;
    backend().sleepUntil(pauseDeadline, false);
}

void restartPauseChain() { pauseDeadline = -std::numeric_limits<double>::infinity(); }

void waitSeconds(float seconds) {
    backend().sleepUntil(backend().now() + std::max(0.0, double(seconds)), true);
    restartPauseChain();
}

float randomUnit() {
    // The top 24 bits fit a float's mantissa exactly, so the result stays below 1.
    return float(drawTwister(generator) >> 8) * 0x1p-24f;
}

// The generator's own state goes into the seed, so two reseeds in one clock tick differ.
void seedFromClock() {
    const double timeOfDay = backend().timeOfDay();
    // The bits of the double, copied: not every standard library has std::bit_cast.
    uint64_t time = 0;
    std::memcpy(&time, &timeOfDay, sizeof time);
    seedTwister(generator, {uint32_t(time), uint32_t(time >> 32), drawTwister(generator),
                            drawTwister(generator)});
}

void endProgram() { endWith({}); }

namespace {

[[noreturn]] void reportFatal(const std::string& message, const std::optional<FilePlace>& place) {
    PlatformEvent event{};
    event.kind = PlatformEvent::Kind::fatal;
    event.text = message;
    event.place = place;
    recordEvent(event);
    printText("");
    printText(message);
    printText("");
    printText("Hit any key to return to system", PrintEnd::none);
    // An empty poll lets the backend idle, so this wait does not spin.
    while (pollKey().empty()) {
    }
    endWith({4, true, message, place});
}

}  // namespace

void fatalError(const std::string& message) { reportFatal(message, std::nullopt); }

void fatalErrorAt(const std::string& message, const FilePlace& place) {
    reportFatal(message, place);
}

void resetClock() {
    pauseDeadline = -std::numeric_limits<double>::infinity();
    seedTwister(generator, defaultSeed);
}

void resetClockAndSound() {
    resetClock();
    resetMusic();
}
