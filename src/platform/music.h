// Music texts: the command reader that turns one text into tone-queue entries,
// with the octave, length, tempo, articulation and mode carried between texts.
#pragma once
#include <string_view>
#include <vector>

enum class Articulation { normal, legato, staccato };

struct MusicState {
    int octave = 4;
    int noteLength = 4;
    int tempo = 120;
    Articulation articulation = Articulation::normal;
    bool background = false;
};

// A tone (frequencyHz > 0) or a silence, as one queue entry.
struct MusicEntry {
    int frequencyHz = 0;
    double seconds = 0;
};

struct MusicText {
    std::vector<MusicEntry> entries;  // every entry before a fault, if there is one
    bool illegal = false;
};

// Reads `text` left to right; state changes up to a fault stay in effect.
MusicText readMusic(MusicState& state, std::string_view text);

// Equal temperament, A 440 Hz: note 1 is C of octave 0 and note 84 B of octave 6.
int noteFrequencyHz(int noteNumber);
// Seconds of a note of length 1/noteLength at `tempo` quarter notes a minute.
double noteSeconds(int noteLength, int tempo);
