// The fuzz targets' in-process backend.
#include "fuzz_backend.h"

// Runs without real waiting: each look for a key pushes a space, and a sleep moves the clock to
// its deadline, never back.
void FuzzBackend::pumpInput(bool looking) {
    if (looking) pushKey(" ");
}

void FuzzBackend::sleepUntil(double deadline, bool) {
    if (deadline > clock) clock = deadline;
}

void FuzzBackend::record(const PlatformEvent& event) {
    if (event.kind == PlatformEvent::Kind::fatal) fatal = event;
}

FuzzBackend& freshFuzzBackend() {
    // One object serves every call, so its state is cleared by hand.
    static FuzzBackend backend;
    backend.clock = 0;
    backend.fatal.reset();
    installBackend(backend);
    resetPlatform();
    return backend;
}
