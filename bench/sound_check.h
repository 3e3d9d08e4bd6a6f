// Compares the samples the audio device was given with the tone schedule that
// the program queued: where each tone starts and how long it lasts, in samples.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/backend.h"
#include "sdl_hooks.h"

struct SoundReport {
    int tones = 0;               // audible tones in the schedule
    int runsExpected = 0;        // stretches of sound the schedule holds
    int runsFound = 0;           // stretches of sound in the samples
    double maxStartSamples = 0;  // tone starts within a stretch, against the schedule
    double maxLengthSamples = 0;
    // From the moment the program scheduled a stretch to start to the fill of
    // the device buffer that holds its first sample.
    double maxTakeUpSeconds = 0;
    double maxPitchShare = 0;  // relative error of the measured frequency
};

struct ScheduledTone {
    ToneEntry tone;
    double startWall = 0;  // when the program scheduled it to start
};

// `schedule` holds the entries queued since the device opened, `samples` what
// the device was given since (mono, at the synth's rate), in `fills`.
SoundReport checkSound(const std::vector<int16_t>& samples, const std::vector<AudioFill>& fills,
                       const std::vector<ScheduledTone>& schedule);
