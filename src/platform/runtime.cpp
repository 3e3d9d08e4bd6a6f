// Holds the one backend that the services run on.
#include "platform/runtime.h"

#include <cstdio>
#include <cstdlib>

#include "platform/printable.h"

namespace {
// Keeps a pointer to the caller's backend, which must outlive its use here, and passes events to
// it; using it before one is installed ends the program.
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

std::string fatalPlaceLine(const std::string& message, const FilePlace& place) {
    std::string where = printableName(place.file);
    if (place.line > 0)
        where += ":" + std::to_string(place.line) + ":" + std::to_string(place.column);
    return "vextrel: " + where + ": " + message +
           " (run vextrel-check to see why and how to mend it)";
}
