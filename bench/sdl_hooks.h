// Measuring points inside the window backend, reached through the linker's
// --wrap of the SDL calls it makes to present a frame and to open the audio device.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

// Presents so far and the wall time spent in them, from the texture upload (or
// the clear) to the end of SDL_RenderPresent.
struct PresentStats {
    uint64_t presents = 0;
    double presentSeconds = 0;
};
PresentStats presentStats();

// Waits for the first present of a frame in which the text cell (row, column)
// is lit (any pixel not black) or blank, as `lit` says; the wall time of the end
// of that present, or nothing after `timeoutSeconds`.
void startEchoProbe(int row, int column, bool lit);
std::optional<double> awaitEchoProbe(double timeoutSeconds);

// From the first present on, writes its wall time to `fd` and ends the process.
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
