// The window backend's sound: the one owner of the audio device, the synth it
// plays and the mute state, and the only code that locks the device.
#pragma once
#include <SDL.h>

#include "platform/synth.h"

class AudioOutput {
public:
    explicit AudioOutput(bool startMuted);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Unless muted, opens the device, or says on stderr that the program plays
    // silently.
    void start();
    // Opens the device for the tone if it is not open, unless muted.
    void queueTone(int frequencyHz, double seconds);
    // A tone still sounding ramps down, then the device plays silence until the
    // process ends.
    void stop();
    // Tones are still to sound on an open device.
    bool playing();
    // Lets the device go once it has had nothing to play for a while, at
    // `seconds` on the backend's clock.
    void closeWhenQuiet(double seconds);
    // How long from `seconds` until an open, quiet device is let go; infinity
    // when none is waiting to be.
    double secondsToClose(double seconds) const;
    void toggleMute();

private:
    static void fill(void* self, Uint8* stream, int bytes);
    bool open();
    void close();
    void noSound();

    SDL_AudioDeviceID device = 0;
    bool available = true;
    // Muted, no device opens; one already open renders its tones and plays
    // silence, so the tones keep their times.
    bool muted = false;
    // When a device that has nothing left to play may close.
    double quietCloseAt;
    SquareSynth synth;
};
