// Measuring points inside the window backend, reached through the linker's
// --wrap of the SDL and X calls with which it hands a picture to the window and
// opens the audio device.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

// Hand-overs of a picture to the window so far (updates of the window surface,
// flushes of puts from shared memory, or renderer presents) and the wall time
// spent in those calls.
struct PresentStats {
    uint64_t presents = 0;
    double presentSeconds = 0;
};
PresentStats presentStats();

// Waits for the first hand-over after which the text cell (row, column) of the
// window's picture is lit (any pixel not black, the cursor's underline aside)
// or blank, as read back from what the window was given; the wall time of the end of that
// hand-over, or nothing after `timeoutSeconds`.
void startEchoProbe(int row, int column, bool lit);
std::optional<double> awaitEchoProbe(double timeoutSeconds);

// From the first hand-over on, writes its wall time to `fd` and ends the process.
void reportFirstPresentTo(int fd);

// One fill of the audio device's buffer: when, and how many samples the device
// had been given before it since it opened.
struct AudioFill {
    double wall = 0;
    uint64_t firstSample = 0;
    uint64_t samples = 0;
};
// The fills since the device last opened.
std::vector<AudioFill> audioFills();
// When the device last opened.
double audioOpenedAt();
