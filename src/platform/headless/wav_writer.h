// A WAV file (16-bit mono, 44,100 Hz) of the tone queue in virtual time, written
// as the run goes so that long runs need no memory for it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/backend.h"
#include "platform/headless/output_file.h"

struct SquareSynth;

class WavWriter {
public:
    // Throws std::runtime_error when the file cannot be written.
    explicit WavWriter(const std::filesystem::path& where);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // A queue entry at its start time; entries come in time order.
    void startTone(const ToneEntry& tone);
    // Drops the tones still queued at `time`; what sounds then ramps down.
    void cutAt(double time);
    // Ends the file `seconds` after the start of the run, or once a tone sounding
    // then has ramped down.
    void finish(double seconds);

private:
    void renderUntil(double time);

    std::filesystem::path path;
    OutputFile file;
    std::unique_ptr<SquareSynth> synth;
    uint64_t samplesWritten = 0;
};
