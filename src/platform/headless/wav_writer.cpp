// Streams the tone queue into a 16-bit mono WAV file in virtual time.
#include "platform/headless/wav_writer.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include "platform/synth.h"

namespace {

// Sums the 12 bytes of the RIFF head, the 24 of the format chunk and the 8 that open the data
// chunk. The RIFF size leaves out its own first 8 bytes, hence the subtraction in writeHeader.
constexpr int headerBytes = 44;
constexpr size_t chunkSamples = 4096;

// Low byte first whatever the host's byte order, as WAV requires: 0x1234 in two bytes goes out as
// 34 12.
void putLittle(std::ostream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(char((value >> (8 * i)) & 0xFF));
}

// Has the same length for every sample count, so finish can write it again over the first one
// without touching the samples.
void writeHeader(std::ostream& out, uint64_t samples) {
    const uint32_t dataBytes = uint32_t(samples * 2);
    out.write("RIFF", 4);
    putLittle(out, dataBytes + headerBytes - 8, 4);
    out.write("WAVEfmt ", 8);
    putLittle(out, 16, 4);  // format chunk size
    putLittle(out, 1, 2);   // integer PCM
    putLittle(out, 1, 2);   // mono
    putLittle(out, uint32_t(sampleRateHz), 4);
    putLittle(out, uint32_t(sampleRateHz) * 2, 4);
    putLittle(out, 2, 2);  // bytes per sample frame
    putLittle(out, 16, 2);
    out.write("data", 4);
    putLittle(out, dataBytes, 4);
}

}  // namespace

WavWriter::WavWriter(const std::filesystem::path& where)
    : path(where), file(where), synth(std::make_unique<SquareSynth>()) {
    // Holds the header's place with a count of 0 until finish knows the real one.
    writeHeader(file.stream(), 0);
    if (!file.stream()) throw std::runtime_error("cannot write " + path.string());
}

WavWriter::~WavWriter() = default;

void WavWriter::renderUntil(double time) {
    // `time` counts from the start of the run, not from the last call: 0.5 s is sample 22,050. A
    // time already rendered, or a negative one, adds nothing.
    const auto target = uint64_t(std::max(0.0, std::round(time * sampleRateHz)));
    std::array<int16_t, chunkSamples> samples{};
    while (samplesWritten < target) {
        const size_t count = size_t(std::min<uint64_t>(chunkSamples, target - samplesWritten));
        renderSamples(*synth, samples.data(), count);
        for (size_t i = 0; i < count; ++i) putLittle(file.stream(), uint16_t(samples[i]), 2);
        samplesWritten += count;
    }
}

void WavWriter::startTone(const ToneEntry& tone) {
    // The samples before the start must be out first, since pushTone acts on the synth from its
    // present position.
    renderUntil(tone.startTime);
    pushTone(*synth, tone.hz, tone.seconds);
}

void WavWriter::cutAt(double time) {
    renderUntil(time);
    fadeOut(*synth);
}

void WavWriter::finish(double seconds) {
    renderUntil(seconds);
    // What still sounds at the end fades out as the cut's ramp, past the end if need be.
    fadeOut(*synth);
    while (tonesPending(*synth) > 0) renderUntil(double(samplesWritten + 1) / sampleRateHz);
    std::ostream& out = file.stream();
    const std::streampos end = out.tellp();
    out.seekp(0);
    // The sizes are known only now; the position is then put back to the end of the samples.
    writeHeader(out, samplesWritten);
    out.seekp(end);
    if (!file.close()) throw std::runtime_error("cannot write " + path.string());
}
