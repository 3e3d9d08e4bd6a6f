// In-process test backend.
#include "support/test_backend.h"

#include <algorithm>

// Input and time move without waiting: a look for a key pushes one scripted key, or throws once
// none are left.
void TestBackend::pumpInput(bool looking) {
    if (!looking) return;
    if (keys.empty()) throw OutOfKeys{};
    pushKey(keys.front());
    keys.pop_front();
}

// A deadline already past leaves the clock alone, so a sleep can't turn time back.
void TestBackend::sleepUntil(double deadline, bool) { clock = std::max(clock, deadline); }

std::vector<PlatformEvent> TestBackend::eventsOf(PlatformEvent::Kind kind) const {
    std::vector<PlatformEvent> found;
    std::copy_if(events.begin(), events.end(), std::back_inserter(found),
                 [kind](const PlatformEvent& e) { return e.kind == kind; });
    return found;
}

int pixelAt(int x, int y) { return pixelAt(currentFrame(), x, y); }
