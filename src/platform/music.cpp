// The music-text reader: commands in either case, blanks and tabs skipped
// between them, each note or pause becoming one or two queue entries.
#include "platform/music.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

namespace {

// Any fault in a text: unknown command, missing or out-of-range number, bad accidental.
struct IllegalText {};

// `text` is only a view, so the caller's characters must outlive the reader.
struct Reader {
    std::string_view text;
    size_t at = 0;
};

void skipBlanks(Reader& r) {
    while (r.at < r.text.size() && (r.text[r.at] == ' ' || r.text[r.at] == '\t')) ++r.at;
}

// The next character, upper-cased, without taking it.
std::optional<char> peek(Reader& r) {
    // Moves `at` past the blanks even though the character itself stays, so a plain `++r.at` after
    // a peek takes exactly that character.
    skipBlanks(r);
    if (r.at == r.text.size()) return std::nullopt;
    return char(std::toupper(static_cast<unsigned char>(r.text[r.at])));
}

bool take(Reader& r, char wanted) {
    // `wanted` must be upper case, since peek returns upper case. At the end of the text peek
    // gives nothing, which equals no character.
    if (peek(r) != wanted) return false;
    ++r.at;
    return true;
}

// Blanks may stand before the number but not within it: `1 2` reads as 1. No digits at all gives
// nothing, which callers tell apart from 0.
std::optional<int> readNumber(Reader& r) {
    skipBlanks(r);
    // Saturates so that a long run of digits reads as out of range, not as a wrap.
    constexpr int ceiling = 1'000'000;
    std::optional<int> value;
    while (r.at < r.text.size() && std::isdigit(static_cast<unsigned char>(r.text[r.at]))) {
        // The cap keeps the product small: at most 10,000,009 is formed before the cut, well
        // inside an int.
        value = std::min(ceiling, value.value_or(0) * 10 + (r.text[r.at] - '0'));
        ++r.at;
    }
    return value;
}

int readInRange(Reader& r, int low, int high) {
    const auto value = readNumber(r);
    if (!value || *value < low || *value > high) throw IllegalText{};
    return *value;
}

// A length of its own after a note, or the default.
int readNoteLength(Reader& r, int defaultLength) {
    const auto value = readNumber(r);
    if (!value) return defaultLength;
    // A written 0 is a fault; only a missing number means the default.
    if (*value < 1 || *value > 64) throw IllegalText{};
    return *value;
}

// Each dot lengthens by half again.
double readDots(Reader& r) {
    double factor = 1;
    while (take(r, '.')) factor *= 1.5;
    return factor;
}

// `letter` must be A to G in upper case, as it indexes the table directly; readCommand checks
// this. Counting starts at C, so A is 9.
int semitoneOf(char letter) {
    constexpr int semitones[] = {9, 11, 0, 2, 4, 5, 7};  // A to G
    return semitones[letter - 'A'];
}

void addNote(MusicText& out, const MusicState& state, int frequencyHz, double seconds) {
    switch (state.articulation) {
        case Articulation::legato:
            out.entries.push_back({frequencyHz, seconds});
            return;
        case Articulation::normal:
            out.entries.push_back({frequencyHz, seconds * 7 / 8});
            out.entries.push_back({0, seconds / 8});
            return;
        case Articulation::staccato:
            out.entries.push_back({frequencyHz, seconds * 3 / 4});
            out.entries.push_back({0, seconds / 4});
            return;
    }
}

void readNote(Reader& r, MusicState& state, MusicText& out, char letter) {
    int semitone = semitoneOf(letter);
    if (take(r, '#') || take(r, '+')) {
        // Refusing these sharps, and the flats of C and F below, keeps the semitone within 0 to 11
        // and the note number within 1 to 84.
        if (letter == 'B' || letter == 'E') throw IllegalText{};
        ++semitone;
    } else if (take(r, '-')) {
        if (letter == 'C' || letter == 'F') throw IllegalText{};
        --semitone;
    }
    // The order of the text is fixed: accidental, length, then dots.
    const int length = readNoteLength(r, state.noteLength);
    const double seconds = noteSeconds(length, state.tempo) * readDots(r);
    // The 1 is added because note numbers start at 1: A in octave 2 is 24 + 9 + 1 = 34, which is
    // 440 Hz.
    addNote(out, state, noteFrequencyHz(state.octave * 12 + semitone + 1), seconds);
}

void readModifier(Reader& r, MusicState& state) {
    const auto kind = peek(r);
    // An M with nothing after it is a fault.
    if (!kind) throw IllegalText{};
    ++r.at;
    switch (*kind) {
        case 'N':
            state.articulation = Articulation::normal;
            return;
        case 'L':
            state.articulation = Articulation::legato;
            return;
        case 'S':
            state.articulation = Articulation::staccato;
            return;
        case 'F':
            state.background = false;
            return;
        case 'B':
            state.background = true;
            return;
        default:
            throw IllegalText{};
    }
}

void readCommand(Reader& r, MusicState& state, MusicText& out, char command) {
    switch (command) {
        case 'O':
            state.octave = readInRange(r, 0, 6);
            return;
        case 'L':
            state.noteLength = readInRange(r, 1, 64);
            return;
        case 'T':
            state.tempo = readInRange(r, 32, 255);
            return;
        case 'P': {
            const int length = readInRange(r, 1, 64);
            // A pause is one silent entry whatever the articulation, and unlike a note it must
            // name its length.
            out.entries.push_back({0, noteSeconds(length, state.tempo) * readDots(r)});
            return;
        }
        case 'N': {
            // The number stands for the pitch itself, so the octave plays no part; the length
            // comes from the last L command. 0 is a rest.
            const int note = readInRange(r, 0, 84);
            const double seconds = noteSeconds(state.noteLength, state.tempo) * readDots(r);
            if (note == 0) {
                out.entries.push_back({0, seconds});
            } else {
                addNote(out, state, noteFrequencyHz(note), seconds);
            }
            return;
        }
        case 'M':
            readModifier(r, state);
            return;
        case '<':
            // Stops at octave 0, as `>` stops at 6, where an O command out of range is a fault.
            state.octave = std::max(0, state.octave - 1);
            return;
        case '>':
            state.octave = std::min(6, state.octave + 1);
            return;
        default:
            if (command >= 'A' && command <= 'G') return readNote(r, state, out, command);
            throw IllegalText{};
    }
}

}  // namespace

// Works through `state` directly, so octave, length and tempo carry over to the next text. A fault
// ends the reading, but the entries made before it are still returned.
MusicText readMusic(MusicState& state, std::string_view text) {
    MusicText out;
    Reader r{text};
    try {
        while (const auto command = peek(r)) {
            // The letter is stepped over before readCommand, which expects to start at what
            // follows it.
            ++r.at;
            readCommand(r, state, out, *command);
        }
    } catch (const IllegalText&) {
        out.illegal = true;
    }
    return out;
}

// Twelve steps double the frequency, so note 46 is 880 Hz. The result is rounded to whole hertz:
// note 35 gives 466.
int noteFrequencyHz(int noteNumber) {
    // Note 34 is the A of octave 2.
    return int(std::lround(440.0 * std::exp2((noteNumber - 34) / 12.0)));
}

// A whole note is four quarters, so it lasts 4 * 60 / tempo seconds. A quarter note at tempo 120
// takes 240 / 480 = 0.5 s.
double noteSeconds(int noteLength, int tempo) { return 240.0 / (double(tempo) * noteLength); }
