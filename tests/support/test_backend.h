// A backend for in-process tests: a virtual clock, keys typed on demand from a
// list, and every event and tone recorded.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"

// Thrown when the program looks for a key and the test has typed all of its keys.
struct OutOfKeys {};

class TestBackend : public Backend {
public:
    std::deque<std::string> keys;  // typed one at a time when the program looks and finds none
    double clock = 0;              // virtual seconds
    double startOfDay = 12 * 3600;
    std::vector<PlatformEvent> events;
    std::vector<ToneEntry> tones;
    bool soundStopped = false;

    double now() override { return clock; }
    double timeOfDay() override { return startOfDay + clock; }
    void pumpInput(bool looking) override;
    void sleepUntil(double deadline, bool wakeOnKey) override;
    void idle() override { clock += 0.001; }
    void queueTone(const ToneEntry& tone) override { tones.push_back(tone); }
    void stopSound() override { soundStopped = true; }
    void record(const PlatformEvent& event) override { events.push_back(event); }

    // The events of one kind, in order.
    std::vector<PlatformEvent> eventsOf(PlatformEvent::Kind kind) const;
};

// Installs a fresh backend of type B (a TestBackend or one derived from it) and
// resets the screen, keyboard and music state, so that each test starts like a
// new program. The previous one of the same type is released.
template <class B>
B& freshBackend() {
    static std::unique_ptr<B> current;
    current = std::make_unique<B>();
    installBackend(*current);
    resetPlatform();
    return *current;
}
inline TestBackend& freshTestBackend() { return freshBackend<TestBackend>(); }
// Colour index of one pixel of the current frame.
int pixelAt(int x, int y);
