// Holds the one backend that the services run on.
#include "platform/runtime.h"

#include <cstdio>
#include <cstdlib>

namespace {
Backend* installed = nullptr;
}

void installBackend(Backend& chosen) { installed = &chosen; }

void resetPlatform() {
    resetScreenAndKeyboard();
    resetClockAndSound();
}

Backend& backend() {
    if (!installed) {
        std::fputs("vextrel: no backend installed\n", stderr);
        std::abort();
    }
    return *installed;
}

void recordEvent(const PlatformEvent& event) { backend().record(event); }
