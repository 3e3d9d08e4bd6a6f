// The audio device and the synth behind it: opened on the first tone, let go
// once quiet, locked only here, where the device's thread renders the synth.
#include "platform/sdl/audio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>

namespace {
constexpr int audioBufferSamples = 512;
constexpr double quietSoundSeconds = 2;
// After a rare tune: a few buffers, so that the fade rendered last has been
// played out before SDL's close drains the rest.
constexpr double rareTuneGraceSeconds = 4.0 * audioBufferSamples / sampleRateHz;
constexpr double never = std::numeric_limits<double>::infinity();

// The device's thread renders the synth; holding its lock keeps it out.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID locked) : device(locked) {
        if (device) SDL_LockAudioDevice(device);
    }
    ~DeviceLock() {
        if (device) SDL_UnlockAudioDevice(device);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device;
};
}  // namespace

void noteTuneStart(QuietSpells& spells, double seconds) {
    spells.quietBeforeTuneSeconds = seconds - spells.lastTuneEndedAt;
}

double noteTuneEnd(QuietSpells& spells, double seconds) {
    spells.lastTuneEndedAt = seconds;
    const bool rare = spells.quietBeforeTuneSeconds > quietSoundSeconds;
    return seconds + (rare ? rareTuneGraceSeconds : quietSoundSeconds);
}

AudioOutput::AudioOutput(bool startMuted) : muted(startMuted), quietCloseAt(never) {}

AudioOutput::~AudioOutput() { close(); }

void AudioOutput::start() {
    if (!muted && !device && available && !open()) noSound();
}

void AudioOutput::queueTone(int frequencyHz, double seconds, double startSeconds) {
    if (!available || (muted && !device)) return;
    if (!device && !open()) {
        noSound();
        return;
    }
    {
        const DeviceLock lock(device);
        if (tonesPending(synth) == 0) noteTuneStart(quiet, startSeconds);
        pushTone(synth, frequencyHz, seconds);
    }
    quietCloseAt = never;
}

// A tone still sounding ramps down instead of stopping mid-wave: the device
// renders the ramp into its next buffer (waiting for it gives up after a buffer
// and a quarter), then plays silence. It is not closed: SDL's close waits for
// two more buffers to drain, so the device is left to the end of the process,
// which follows at once.
void AudioOutput::stop() {
    if (!device) return;
    {
        const DeviceLock lock(device);
        fadeOut(synth);
    }
    using Clock = std::chrono::steady_clock;
    const auto giveUpAt =
        Clock::now() + std::chrono::duration<double>(1.25 * audioBufferSamples / sampleRateHz);
    while (playing() && Clock::now() < giveUpAt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SDL_PauseAudioDevice(device, 1);
    device = 0;
}

bool AudioOutput::playing() {
    if (!device) return false;
    const DeviceLock lock(device);
    return tonesPending(synth) > 0;
}

// An open device keeps its thread waking about a hundred times a second even
// while it plays nothing; once it has been quiet for a while it closes, in the
// title's animation as at a prompt.
void AudioOutput::closeWhenQuiet(double seconds) {
    if (!device) return;
    if (playing()) {
        quietCloseAt = never;
        return;
    }
    if (quietCloseAt == never) quietCloseAt = noteTuneEnd(quiet, seconds);
    if (seconds >= quietCloseAt) close();
}

double AudioOutput::secondsToClose(double seconds) const {
    return device ? quietCloseAt - seconds : never;
}

void AudioOutput::toggleMute() {
    const DeviceLock lock(device);
    muted = !muted;
}

void AudioOutput::fill(void* self, Uint8* stream, int bytes) {
    auto& output = *static_cast<AudioOutput*>(self);
    renderSamples(output.synth, reinterpret_cast<int16_t*>(stream), size_t(bytes) / 2);
    if (output.muted) std::fill(stream, stream + bytes, Uint8(0));
}

bool AudioOutput::open() {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = audioBufferSamples;
    wanted.callback = fill;
    wanted.userdata = this;
    // SDL converts to whatever the device takes.
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device) SDL_PauseAudioDevice(device, 0);
    return device != 0;
}

void AudioOutput::close() {
    if (device) SDL_CloseAudioDevice(device);
    device = 0;
    quietCloseAt = never;
}

void AudioOutput::noSound() {
    std::fprintf(stderr, "vextrel: no sound, playing silently: %s\n", SDL_GetError());
    available = false;
}
