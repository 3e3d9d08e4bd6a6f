// The benchmark's nominal and watched backends.
#include "bench_backends.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

// Supplies the clocks and counters that the measurements subtract from one another, and the two
// backends the program runs on. The nominal backend moves a virtual clock to the deadlines it is
// given and answers polls with scripted keys. The watched backend stamps polls, tones and prints
// under one mutex and then signals a condition variable, so a driver thread can follow the program
// while it runs on another thread.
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

// On Linux the main thread's id equals the process id, so this task entry is the main thread's. An
// unreadable file or a missing line gives 0.
uint64_t mainThreadWakeUps() {
    std::ifstream status("/proc/self/task/" + std::to_string(getpid()) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stoull(line.substr(line.find(':') + 1));
    }
    return 0;
}

// The clock is stored before the comparison, so polls count from 1. With `typeAtPoll` 0 the key is
// not typed, and each looking poll gets Esc.
void NominalBackend::pumpInput(bool looking) {
    pollClock.push_back(clockSeconds);
    if (pollClock.size() == typeAtPoll) {
        pushKey(keyToType);
    } else if (pollClock.size() > typeAtPoll && looking) {
        pushKey("\x1b");
    }
}

void NominalBackend::sleepUntil(double deadline, bool) {
    clockSeconds = std::max(clockSeconds, deadline);
}

void WatchedBackend::pumpInput(bool looking) {
    {
        // The lock ends before the window is pumped, so a waiting driver is not held up by it.
        std::lock_guard lock(guard);
        pollWall.push_back(wallSeconds());
    }
    changed.notify_all();
    window->pumpInput(looking);
}

void WatchedBackend::queueTone(const ToneEntry& tone) {
    {
        std::lock_guard lock(guard);
        tones.push_back({wallSeconds(), window->now(), tone});
    }
    changed.notify_all();
    window->queueTone(tone);
}

void WatchedBackend::record(const PlatformEvent& event) {
    if (event.kind != PlatformEvent::Kind::print) return;
    {
        std::lock_guard lock(guard);
        prints.push_back({wallSeconds(), event});
    }
    changed.notify_all();
}

std::pair<size_t, double> WatchedBackend::waitForPrint(const std::string& text, size_t after) {
    std::unique_lock lock(guard);
    // `seen` survives the waits, so a print is examined once. The returned index is one past the
    // match, ready to be passed as the next `after`.
    for (size_t seen = after;;) {
        for (; seen < prints.size(); ++seen) {
            if (prints[seen].event.text.rfind(text, 0) == 0) return {seen + 1, prints[seen].wall};
        }
        changed.wait(lock);
    }
}

PrintSeen WatchedBackend::print(size_t index) {
    std::lock_guard lock(guard);
    return prints.at(index);
}

size_t WatchedBackend::toneCount() {
    std::lock_guard lock(guard);
    return tones.size();
}

double WatchedBackend::waitForPolls(size_t count) {
    std::unique_lock lock(guard);
    changed.wait(lock, [&] { return pollWall.size() >= count; });
    return pollWall[count - 1];
}

size_t WatchedBackend::waitForTones(size_t count) {
    std::unique_lock lock(guard);
    changed.wait(lock, [&] { return tones.size() >= count; });
    return tones.size();
}
