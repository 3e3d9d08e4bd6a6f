// The synth alone as a small WebAssembly module for the page's audio worklet,
// which plays the tones at the device's rate.
#include <emscripten.h>

#include <array>

#include "platform/synth.h"

namespace {
SquareSynth synth;
// The most samples one call renders; a worklet asks for 128 at a time.
std::array<int16_t, 1024> samples{};
}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void vextrel_synth_open(int rateHz) {
    synth = SquareSynth{};
    synth.rateHz = rateHz;
}
EMSCRIPTEN_KEEPALIVE void vextrel_synth_tone(int frequencyHz, double seconds) {
    pushTone(synth, frequencyHz, seconds);
}
EMSCRIPTEN_KEEPALIVE void vextrel_synth_fade() { fadeOut(synth); }
EMSCRIPTEN_KEEPALIVE int vextrel_synth_pending() { return int(tonesPending(synth)); }
// Renders up to the buffer's size; where the samples are.
EMSCRIPTEN_KEEPALIVE const int16_t* vextrel_synth_render(int count) {
    renderSamples(synth, samples.data(), std::min(size_t(count), samples.size()));
    return samples.data();
}
}
