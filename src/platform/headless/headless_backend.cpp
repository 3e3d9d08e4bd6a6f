// The headless backend: virtual time, scripted keys, recorded screen, log and sound.
#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/headless/event_log.h"
#include "platform/headless/screenshot.h"

namespace {
// Runs a program on a virtual clock that only advanceTo moves, so a run never waits for real time.
// pumpInput, sleepUntil and idle advance the clock and type the script's keys as they fall due,
// while record learns from key events which of them the program took. Tones wait in a queue until
// the clock has reached their start. A ProgramEnd thrown at a limit, or when the program waits
// with the script used up, stops the run; finish writes the last shots and the end event and
// closes the files.
constexpr double pumpSeconds = 1e-6;
constexpr double idleSeconds = 1e-3;
constexpr double secondsPerDay = 24 * 3600;
}  // namespace

HeadlessBackend::HeadlessBackend(HeadlessOptions given) : options(std::move(given)) {
    if (options.logPath) {
        log = std::make_unique<OutputFile>(*options.logPath);
    }
    if (options.wavPath) wav = std::make_unique<WavWriter>(*options.wavPath);
    // An empty script has no last key to take, so its linger time counts from the start.
    if (scriptUsedUp()) lastTakenTime = 0;
}

double HeadlessBackend::timeOfDay() {
    return std::fmod(options.startOfDaySeconds + clockSeconds, secondsPerDay);
}

std::optional<double> HeadlessBackend::nextKeyTime() const {
    if (scriptUsedUp()) return std::nullopt;
    const ScriptKey& next = options.script.keys[nextKey];
    // An untimed key also holds back the timed keys after it, because their waits count from the
    // moment it is typed.
    if (!next.waitSeconds) return std::nullopt;
    return lastTypedTime + *next.waitSeconds;
}

void HeadlessBackend::advanceTo(double time) {
    double limit = options.maxTimeSeconds;
    if (options.lingerSeconds > 0 && lastTakenTime) {
        // With a linger of 2 and the last key taken at 10, the run stops at 12 even if the time
        // limit is 3600.
        limit = std::min(limit, *lastTakenTime + options.lingerSeconds);
    }
    if (time >= limit) {
        clockSeconds = std::max(clockSeconds, limit);
        throw ProgramEnd{runnerStopStatus, false, {}, {}};
    }
    // A deadline already past leaves the clock where it is, so time never runs backwards.
    clockSeconds = std::max(clockSeconds, time);
}

void HeadlessBackend::typeDueKeys() {
    for (auto due = nextKeyTime(); due && *due <= clockSeconds; due = nextKeyTime()) typeNextKey();
}

void HeadlessBackend::typeOne(const ScriptKey& key) {
    for (const std::string& shot : key.shotsBefore) {
        writeShot(options.outDir, shot, screenPixels(currentFrame()));
    }
    // A key that pushKey turns down must not count, or keysTaken could not catch up with
    // keysPushed.
    if (pushKey(key.key)) ++keysPushed;
    lastTypedTime = clockSeconds;
}

void HeadlessBackend::typeNextKey() {
    const auto& keys = options.script.keys;
    typeOne(keys[nextKey++]);
    while (!scriptUsedUp() && keys[nextKey].withPrevious) typeOne(keys[nextKey++]);
}

void HeadlessBackend::noteAllTaken() {
    keysTaken = keysPushed;
    // Keeps the first such moment, so that later empty looks do not push the linger limit further
    // away.
    if (scriptUsedUp() && !lastTakenTime) lastTakenTime = clockSeconds;
}

void HeadlessBackend::pumpInput(bool looking) {
    // Even a bare look costs a little virtual time, so a loop that only polls still reaches the
    // next timed key or the limit.
    advanceTo(clockSeconds + pumpSeconds);
    const size_t before = nextKey;
    typeDueKeys();
    if (!looking || nextKey != before) return;
    // Looking means the queue is empty: every key typed so far has been taken.
    noteAllTaken();
    // A single empty look may be a loop that drops waiting keys; looking again
    // with no key taken in between is waiting for one.
    if (!lookedEmpty) {
        lookedEmpty = true;
        return;
    }
    if (scriptUsedUp()) {
        // With a linger time set the run goes on, and advanceTo ends it.
        if (options.lingerSeconds <= 0) throw ProgramEnd{runnerStopStatus, false, {}, {}};
    } else if (!nextKeyTime()) {
        typeNextKey();
    }
}

void HeadlessBackend::sleepUntil(double deadline, bool wakeOnKey) {
    for (auto due = nextKeyTime(); due && *due <= deadline; due = nextKeyTime()) {
        // Going to each key's due time first gives the key and its shots that time, not the
        // deadline's.
        advanceTo(*due);
        typeNextKey();
        if (wakeOnKey) return;
    }
    advanceTo(deadline);
}

void HeadlessBackend::idle() {
    double target = clockSeconds + idleSeconds;
    if (auto due = nextKeyTime()) target = std::min(target, *due);
    advanceTo(target);
    typeDueKeys();
}

void HeadlessBackend::queueTone(const ToneEntry& tone) { pendingTones.push_back(tone); }

void HeadlessBackend::stopSound() {
    // Tones that have begun by now must reach the log and the WAV before the rest are dropped and
    // the sound is cut.
    flushTones(clockSeconds);
    pendingTones.clear();
    if (wav) wav->cutAt(clockSeconds);
}

void HeadlessBackend::flushTones(double upTo) {
    // Only the front is tested, so tones have to be queued in the order they start.
    while (!pendingTones.empty() && pendingTones.front().startTime <= upTo) {
        const ToneEntry tone = pendingTones.front();
        pendingTones.pop_front();
        writeLine(toneJson(tone));
        if (wav) wav->startTone(tone);
    }
}

void HeadlessBackend::writeLine(const std::string& line) {
    if (log) log->stream() << line << '\n';
}

void HeadlessBackend::record(const PlatformEvent& event) {
    // The run's one end event, with the runner's exit status, is written by finish.
    if (event.kind == PlatformEvent::Kind::end) return;
    // Tones that began before this event go first, which keeps the log in time order.
    flushTones(clockSeconds);
    writeLine(eventJson(clockSeconds, event));
    if (event.kind != PlatformEvent::Kind::key) return;
    lookedEmpty = false;
    if (++keysTaken >= keysPushed) noteAllTaken();
}

void HeadlessBackend::finish(int status) {
    flushTones(clockSeconds);
    pendingTones.clear();
    // Keys the run never came to still get their shots, all showing the last screen.
    for (size_t k = nextKey; k < options.script.keys.size(); ++k) {
        for (const std::string& shot : options.script.keys[k].shotsBefore) {
            writeShot(options.outDir, shot, screenPixels(currentFrame()));
        }
    }
    for (const std::string& shot : options.script.shotsAtEnd) {
        writeShot(options.outDir, shot, screenPixels(currentFrame()));
    }
    writeShot(options.outDir, "final", screenPixels(currentFrame()));
    PlatformEvent end{};
    end.kind = PlatformEvent::Kind::end;
    end.status = status;
    writeLine(eventJson(clockSeconds, end));
    // Closed here, after the last line, so that a failed write is reported; the destructor would
    // drop the result.
    if (log && !log->close()) throw std::runtime_error("cannot write the log");
    if (wav) wav->finish(clockSeconds);
}
