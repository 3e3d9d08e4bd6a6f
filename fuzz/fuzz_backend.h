// An in-process backend for the fuzz targets that run the game's services (music,
// the game itself): a virtual clock that jumps to every deadline, a key ready
// whenever one is looked for (so the fatal report's wait ends at once), and the
// fatal event kept for the target to check.
#pragma once
#include <optional>

#include "platform/backend.h"

class FuzzBackend : public Backend {
public:
    double now() override { return clock; }
    double timeOfDay() override { return 12 * 3600 + clock; }
    void pumpInput(bool looking) override;
    void sleepUntil(double deadline, bool wakeOnKey) override;
    void idle() override { clock += 0.001; }
    void queueTone(const ToneEntry&) override {}
    void stopSound() override {}
    void record(const PlatformEvent& event) override;

    double clock = 0;
    std::optional<PlatformEvent> fatal;
};

// Installs a fresh FuzzBackend with a reset platform, as a new program starts.
FuzzBackend& freshFuzzBackend();
