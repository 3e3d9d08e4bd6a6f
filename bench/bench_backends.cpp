// The benchmark's nominal and watched backends.
#include "bench_backends.h"

#include <sys/resource.h>

#include <algorithm>

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Every voluntary switch is a sleep that ended; the count includes threads that have ended.
uint64_t wakeUps() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return uint64_t(usage.ru_nvcsw);
}

void NominalBackend::pumpInput(bool looking) {
    pollClock.push_back(clock_);
    if (pollClock.size() == keyAtPoll_) {
        pushKey(key_);
    } else if (pollClock.size() > keyAtPoll_ && looking) {
        pushKey("\x1b");
    }
}

void NominalBackend::sleepUntil(double deadline, bool) { clock_ = std::max(clock_, deadline); }

void WatchedBackend::pumpInput(bool looking) {
    {
        std::lock_guard lock(mutex_);
        pollWall.push_back(wallSeconds());
    }
    changed_.notify_all();
    window_->pumpInput(looking);
}

void WatchedBackend::queueTone(const ToneEntry& tone) {
    {
        std::lock_guard lock(mutex_);
        tones.push_back({wallSeconds(), window_->now(), tone});
    }
    changed_.notify_all();
    window_->queueTone(tone);
}

void WatchedBackend::record(const PlatformEvent& event) {
    if (event.kind != PlatformEvent::Kind::print) return;
    {
        std::lock_guard lock(mutex_);
        prints.push_back({wallSeconds(), event});
    }
    changed_.notify_all();
}

std::pair<size_t, double> WatchedBackend::waitForPrint(const std::string& text, size_t after) {
    std::unique_lock lock(mutex_);
    for (size_t seen = after;;) {
        for (; seen < prints.size(); ++seen) {
            if (prints[seen].event.text.rfind(text, 0) == 0) return {seen + 1, prints[seen].wall};
        }
        changed_.wait(lock);
    }
}

PrintSeen WatchedBackend::print(size_t index) {
    std::lock_guard lock(mutex_);
    return prints.at(index);
}

size_t WatchedBackend::toneCount() {
    std::lock_guard lock(mutex_);
    return tones.size();
}

double WatchedBackend::waitForPolls(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pollWall.size() >= count; });
    return pollWall[count - 1];
}

size_t WatchedBackend::waitForTones(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return tones.size() >= count; });
    return tones.size();
}
