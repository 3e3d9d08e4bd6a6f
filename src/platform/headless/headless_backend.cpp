// The headless backend: virtual time, scripted keys, recorded screen, log and sound.
#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/headless/event_log.h"
#include "platform/headless/screenshot.h"

namespace {
constexpr double pumpSeconds = 1e-6;
constexpr double idleSeconds = 1e-3;
constexpr double secondsPerDay = 24 * 3600;
}  // namespace

HeadlessBackend::HeadlessBackend(HeadlessOptions options) : options_(std::move(options)) {
    if (options_.logPath) {
        log_.open(*options_.logPath, std::ios::binary | std::ios::trunc);
        if (!log_) throw std::runtime_error("cannot write " + options_.logPath->string());
    }
    if (options_.wavPath) wav_ = std::make_unique<WavWriter>(*options_.wavPath);
    if (scriptUsedUp()) lastTakenTime_ = 0;
}

double HeadlessBackend::timeOfDay() {
    return std::fmod(options_.startOfDaySeconds + clock_, secondsPerDay);
}

std::optional<double> HeadlessBackend::nextKeyTime() const {
    if (scriptUsedUp()) return std::nullopt;
    const ScriptKey& next = options_.script.keys[nextKey_];
    if (!next.waitSeconds) return std::nullopt;
    return lastTypedTime_ + *next.waitSeconds;
}

void HeadlessBackend::advanceTo(double time) {
    double limit = options_.maxTimeSeconds;
    if (options_.lingerSeconds > 0 && lastTakenTime_) {
        limit = std::min(limit, *lastTakenTime_ + options_.lingerSeconds);
    }
    if (time >= limit) {
        clock_ = std::max(clock_, limit);
        throw ProgramEnd{runnerStopStatus, false, {}, {}};
    }
    clock_ = std::max(clock_, time);
}

void HeadlessBackend::typeDueKeys() {
    for (auto due = nextKeyTime(); due && *due <= clock_; due = nextKeyTime()) typeNextKey();
}

void HeadlessBackend::typeOne(const ScriptKey& key) {
    for (const std::string& shot : key.shotsBefore) {
        writeShot(options_.outDir, shot, screenPixels(currentFrame()));
    }
    if (pushKey(key.key)) ++keysPushed_;
    lastTypedTime_ = clock_;
}

void HeadlessBackend::typeNextKey() {
    const auto& keys = options_.script.keys;
    typeOne(keys[nextKey_++]);
    while (!scriptUsedUp() && keys[nextKey_].withPrevious) typeOne(keys[nextKey_++]);
}

void HeadlessBackend::noteAllTaken() {
    keysTaken_ = keysPushed_;
    if (scriptUsedUp() && !lastTakenTime_) lastTakenTime_ = clock_;
}

void HeadlessBackend::pumpInput(bool looking) {
    advanceTo(clock_ + pumpSeconds);
    const size_t before = nextKey_;
    typeDueKeys();
    if (!looking || nextKey_ != before) return;
    // Looking means the queue is empty: every key typed so far has been taken.
    noteAllTaken();
    // A single empty look may be a loop that drops waiting keys; looking again
    // with no key taken in between is waiting for one.
    if (!lookedEmpty_) {
        lookedEmpty_ = true;
        return;
    }
    if (scriptUsedUp()) {
        if (options_.lingerSeconds <= 0) throw ProgramEnd{runnerStopStatus, false, {}, {}};
    } else if (!nextKeyTime()) {
        typeNextKey();
    }
}

void HeadlessBackend::sleepUntil(double deadline, bool wakeOnKey) {
    for (auto due = nextKeyTime(); due && *due <= deadline; due = nextKeyTime()) {
        advanceTo(*due);
        typeNextKey();
        if (wakeOnKey) return;
    }
    advanceTo(deadline);
}

void HeadlessBackend::idle() {
    double target = clock_ + idleSeconds;
    if (auto due = nextKeyTime()) target = std::min(target, *due);
    advanceTo(target);
    typeDueKeys();
}

void HeadlessBackend::queueTone(const ToneEntry& tone) { pendingTones_.push_back(tone); }

void HeadlessBackend::stopSound() {
    flushTones(clock_);
    pendingTones_.clear();
    if (wav_) wav_->cutAt(clock_);
}

void HeadlessBackend::flushTones(double upTo) {
    while (!pendingTones_.empty() && pendingTones_.front().startTime <= upTo) {
        const ToneEntry tone = pendingTones_.front();
        pendingTones_.pop_front();
        writeLine(toneJson(tone));
        if (wav_) wav_->startTone(tone);
    }
}

void HeadlessBackend::writeLine(const std::string& line) {
    if (log_.is_open()) log_ << line << '\n';
}

void HeadlessBackend::record(const PlatformEvent& event) {
    // The run's one end event, with the runner's exit status, is written by finish.
    if (event.kind == PlatformEvent::Kind::end) return;
    flushTones(clock_);
    writeLine(eventJson(clock_, event));
    if (event.kind != PlatformEvent::Kind::key) return;
    lookedEmpty_ = false;
    if (++keysTaken_ >= keysPushed_) noteAllTaken();
}

void HeadlessBackend::finish(int status) {
    flushTones(clock_);
    pendingTones_.clear();
    for (size_t k = nextKey_; k < options_.script.keys.size(); ++k) {
        for (const std::string& shot : options_.script.keys[k].shotsBefore) {
            writeShot(options_.outDir, shot, screenPixels(currentFrame()));
        }
    }
    for (const std::string& shot : options_.script.shotsAtEnd) {
        writeShot(options_.outDir, shot, screenPixels(currentFrame()));
    }
    writeShot(options_.outDir, "final", screenPixels(currentFrame()));
    PlatformEvent end{};
    end.kind = PlatformEvent::Kind::end;
    end.status = status;
    writeLine(eventJson(clock_, end));
    if (log_.is_open() && !log_.flush()) throw std::runtime_error("cannot write the log");
    if (wav_) wav_->finish(clock_);
}
