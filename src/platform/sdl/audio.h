// The window backend's sound: the one owner of the audio device, the synth it
// plays and the mute state, and the only code that locks the device.
#pragma once
#include <SDL.h>

#include "platform/synth.h"

// How long a device that has gone quiet stays open. A program that plays a tune
// only now and then (the title's one note every few seconds) would otherwise
// keep the device's thread waking for seconds after each; tunes that come close
// together keep it open between them, so they do not wait for it to open again.
struct QuietSpells {
    // When the last tune ended; before the first, the quiet spell runs from
    // the start, like any other.
    double lastTuneEndedAt = 0;
    // The quiet spell before the tune now sounding or last sounded.
    double quietBeforeTuneSeconds = 0;
};
// A tune begins at `seconds`: a tone comes with nothing else pending.
void noteTuneStart(QuietSpells& spells, double seconds);
// The tune sounding ended (its fade included) at `seconds`; the time from which
// the quiet device may close.
double noteTuneEnd(QuietSpells& spells, double seconds);

class AudioOutput {
public:
    explicit AudioOutput(bool startMuted);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Unless muted, opens the device, or says on stderr that the program plays
    // silently.
    void start();
    // Opens the device for the tone if it is not open, unless muted; the tone
    // is to start at `startSeconds` on the backend's clock.
    void queueTone(int frequencyHz, double seconds, double startSeconds);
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
    QuietSpells quiet;
    SquareSynth synth;
};
