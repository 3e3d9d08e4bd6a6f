// The square-wave voice that the window's audio device, the headless runner's
// WAV file and the web page's worklet play the tone queue through:
// band-limited, phase-continuous, with short ramps at every start and stop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The rate of the window and headless backends; the web page plays at its device's.
inline constexpr int sampleRateHz = 44100;

struct SquareSynth {
    int rateHz = sampleRateHz;
    struct Tone {
        int frequencyHz = 0;
        uint64_t endSample = 0;  // on the synth's own sample count
    };
    // From `firstTone` on, the tones not yet fully rendered, in order. Rendering
    // only moves `firstTone` on; queueing drops the rendered ones, so memory is
    // taken and given back by the thread that queues, never by the one that renders.
    std::vector<Tone> tones;
    size_t firstTone = 0;
    uint64_t position = 0;  // samples rendered so far
    // Where the current run of back-to-back tones began, and its exact length so far.
    uint64_t runStartSample = 0;
    double runSeconds = 0;
    double phase = 0;    // of the wave, in cycles, 0 to 1
    double gain = 0;     // of the amplitude ramp, 0 to 1
    int soundingHz = 0;  // the wave that a ramp down keeps playing
};

// Queues a tone (0 Hz: a silence) behind those still pending.
void pushTone(SquareSynth& synth, int frequencyHz, double seconds);
// Drops the tones still queued; whatever sounds ramps down as its wave runs on.
void fadeOut(SquareSynth& synth);
void renderSamples(SquareSynth& synth, int16_t* out, size_t count);
// Tones still to play; the fading end of the last one counts as one.
size_t tonesPending(const SquareSynth& synth);
