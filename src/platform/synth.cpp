// The square-wave voice: a PolyBLEP square at a quarter of full scale, its
// amplitude ramped over 2.5 ms wherever sound starts or stops.
#include "platform/synth.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double peakAmplitude = 0.25 * 32767;
constexpr double rampSeconds = 0.0025;

// Above a quarter of the rate a square's harmonics would all fold back; such
// tones stay silent.
bool audible(const SquareSynth& synth, int frequencyHz) {
    return frequencyHz > 0 && frequencyHz <= synth.rateHz / 4;
}

// The correction that smooths a step of the naive square at phase 0.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

double squareAt(double phase, double dt) {
    double value = phase < 0.5 ? 1 : -1;
    value += polyBlep(phase, dt);
    value -= polyBlep(std::fmod(phase + 0.5, 1.0), dt);
    return value;
}

bool anyTone(const SquareSynth& synth) { return synth.firstTone < synth.tones.size(); }

const SquareSynth::Tone& currentTone(const SquareSynth& synth) {
    return synth.tones[synth.firstTone];
}

// The gain rises while a tone sounds and falls, the wave running on, once it has
// ended: a tone that follows at once carries on seamlessly, however late it was
// queued, and every start and stop is a short ramp.
double nextGain(const SquareSynth& synth) {
    const double step = 1 / (rampSeconds * synth.rateHz);
    const bool sounding = anyTone(synth) && audible(synth, currentTone(synth).frequencyHz);
    return sounding ? std::min(1.0, synth.gain + step) : std::max(0.0, synth.gain - step);
}

void dropRendered(SquareSynth& synth) {
    while (anyTone(synth) && currentTone(synth).endSample <= synth.position) ++synth.firstTone;
}

int16_t nextSample(SquareSynth& synth) {
    dropRendered(synth);
    if (anyTone(synth) && audible(synth, currentTone(synth).frequencyHz)) {
        synth.soundingHz = currentTone(synth).frequencyHz;
    }
    synth.gain = nextGain(synth);
    ++synth.position;
    if (synth.gain <= 0) return 0;
    const double dt = double(synth.soundingHz) / synth.rateHz;
    const double value = squareAt(synth.phase, dt) * synth.gain * peakAmplitude;
    synth.phase = std::fmod(synth.phase + dt, 1.0);
    return int16_t(std::lround(value));
}
}  // namespace

void pushTone(SquareSynth& synth, int frequencyHz, double seconds) {
    // A tone behind nothing starts now; behind others it continues their exact
    // running time, so rounding to samples never adds up over a long tune.
    dropRendered(synth);
    synth.tones.erase(synth.tones.begin(), synth.tones.begin() + long(synth.firstTone));
    synth.firstTone = 0;
    if (synth.tones.empty()) {
        synth.runStartSample = synth.position;
        synth.runSeconds = 0;
    }
    synth.runSeconds += std::max(0.0, seconds);
    const uint64_t end =
        synth.runStartSample + uint64_t(std::llround(synth.runSeconds * synth.rateHz));
    synth.tones.push_back({frequencyHz, std::max(end, synth.position)});
}

void fadeOut(SquareSynth& synth) {
    synth.tones.clear();
    synth.firstTone = 0;
}

void renderSamples(SquareSynth& synth, int16_t* out, size_t count) {
    std::generate_n(out, count, [&synth] { return nextSample(synth); });
}

size_t tonesPending(const SquareSynth& synth) {
    const auto unplayed = size_t(std::count_if(
        synth.tones.begin() + long(synth.firstTone), synth.tones.end(),
        [&synth](const SquareSynth::Tone& t) { return t.endSample > synth.position; }));
    return unplayed > 0 || synth.gain <= 0 ? unplayed : 1;
}
