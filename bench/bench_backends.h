// The benchmark's backends: a virtual one that gives every pause its nominal
// length and nothing else any time, and a wrapper round the window backend that
// timestamps what the program does (polls, prints, tones) for the measurements.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend.h"

// Seconds on the monotonic clock that every process of the benchmark shares.
double wallSeconds();
// Processor time of this process, all threads, in seconds.
double processorSeconds();
// Times any thread of this process has gone to sleep and been woken since it started.
uint64_t wakeUps();
// The same for the main thread alone, the one that runs the program.
uint64_t mainThreadWakeUps();

// Time moves only to the deadlines of pauses and waits, so the clock at each
// poll is the nominal time of the pauses before it. Types `key` at poll number
// `keyAtPoll` (from 1), then Esc whenever the program looks for a key.
class NominalBackend : public Backend {
public:
    NominalBackend(size_t keyAtPoll, std::string key)
        : typeAtPoll(keyAtPoll), keyToType(std::move(key)) {}
    double now() override { return clockSeconds; }
    double timeOfDay() override { return 12 * 3600 + clockSeconds; }
    void pumpInput(bool looking) override;
    void sleepUntil(double deadline, bool) override;
    void idle() override {}
    void queueTone(const ToneEntry&) override {}
    void stopSound() override {}

    std::vector<double> pollClock;  // the clock at each poll

private:
    size_t typeAtPoll;
    std::string keyToType;
    double clockSeconds = 0;
};

struct PrintSeen {
    double wall = 0;
    PlatformEvent event;
};

struct ToneSeen {
    double wall = 0;
    double clock = 0;  // the backend's clock at the same moment
    ToneEntry tone;
};

// Forwards everything to the window backend and keeps, with wall times, every
// poll, print and tone; a driver thread waits on it for what the program shows.
class WatchedBackend : public Backend {
public:
    explicit WatchedBackend(std::unique_ptr<Backend> watched) : window(std::move(watched)) {}
    double now() override { return window->now(); }
    double timeOfDay() override { return window->timeOfDay(); }
    void pumpInput(bool looking) override;
    void sleepUntil(double deadline, bool wakeOnKey) override {
        window->sleepUntil(deadline, wakeOnKey);
    }
    void idle() override { window->idle(); }
    void queueTone(const ToneEntry& tone) override;
    void stopSound() override { window->stopSound(); }
    void record(const PlatformEvent& event) override;

    // Waits until a print whose text starts with `text` is seen after print
    // number `after` (0: any); returns its index and wall time.
    std::pair<size_t, double> waitForPrint(const std::string& text, size_t after = 0);
    PrintSeen print(size_t index);
    size_t toneCount();
    // Waits until the program has polled at least `count` times; the wall time of that poll.
    double waitForPolls(size_t count);
    size_t waitForTones(size_t count);

    std::vector<double> pollWall;  // written by the program's thread only
    std::vector<ToneSeen> tones;
    std::vector<PrintSeen> prints;

private:
    std::unique_ptr<Backend> window;
    std::mutex guard;
    std::condition_variable changed;
};
