// Music texts read into queue entries: pitches, lengths, articulation, state
// carried between texts, and the faults that stop a text.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/music.h"

namespace {

// Seconds of a note of length n at the starting tempo of 120.
double lengthSeconds(int n) { return 240.0 / (120.0 * n); }

// A normal note sounds for 7/8 of its length and is silent for the last 1/8, so it makes two
// entries. A quarter at tempo 120 lasts 0.5 s: 0.4375 s of tone and 0.0625 s of rest.
std::vector<MusicEntry> normal(int hz, int n) {
    return {{hz, lengthSeconds(n) * 7 / 8}, {0, lengthSeconds(n) / 8}};
}
// A legato note fills its whole length, so it is a single entry with no rest behind it.
std::vector<MusicEntry> legato(int hz, int n) { return {{hz, lengthSeconds(n)}}; }
// Frequency 0 stands for silence, and a pause is one entry in any articulation.
std::vector<MusicEntry> pause(int n) { return {{0, lengthSeconds(n)}}; }

std::vector<MusicEntry> joined(std::initializer_list<std::vector<MusicEntry>> parts) {
    std::vector<MusicEntry> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::string shown(const std::vector<MusicEntry>& entries) {
    std::ostringstream out;
    for (const auto& e : entries) out << e.frequencyHz << "Hz/" << e.seconds << "s ";
    return out.str();
}

void expectEntries(const std::vector<MusicEntry>& got, const std::vector<MusicEntry>& want,
                   const std::string& text) {
    // Ends only this helper, not the calling test, and keeps the loop below from indexing past the
    // shorter list.
    ASSERT_EQ(got.size(), want.size())
        << "case=" << text << " got " << shown(got) << " want " << shown(want);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].frequencyHz, want[i].frequencyHz) << "case=" << text << " entry " << i;
        // Seconds get a tolerance because the two sides may round differently; frequencies are
        // whole numbers and must match exactly.
        EXPECT_NEAR(got[i].seconds, want[i].seconds, 1e-12) << "case=" << text << " entry " << i;
    }
}

// Pitches of the game's notes, from equal temperament with A = 440 Hz in octave 2.
constexpr int c0 = 65, d0 = 73, g0 = 98, b0 = 123, d1 = 147, c2 = 262, a2 = 440, c4 = 1047;

TEST(Music, TextsBecomeEntries) {
    // Letter case and blanks do not matter, and a length after a note holds for that note alone:
    // in "o2a8c64" the a is an eighth. Each dot multiplies by 1.5, so "p4.." lasts 2.25 quarters.
    // Note numbers count semitones from c of octave 0 as 1, so n34 is 2 * 12 + 10, the a of octave
    // 2, and n0 is a pause. Stepping below octave 0 or above octave 6 stays there.
    const struct {
        std::string text;
        std::vector<MusicEntry> entries;
    } cases[] = {
        {"o4l16c", normal(c4, 16)},
        {"o1l16dp64o0l16g", joined({normal(d1, 16), pause(64), normal(g0, 16)})},
        {"o2a", normal(a2, 4)},
        {"O2C", normal(c2, 4)},
        {"o0c", normal(c0, 4)},
        {" o 2\tl 8 a ", normal(a2, 8)},
        {"o2a8c64", joined({normal(a2, 8), normal(c2, 64)})},
        {"l25o2a l26a", joined({normal(a2, 25), normal(a2, 26)})},
        {"o2c#c+d-", joined({normal(277, 4), normal(277, 4), normal(277, 4)})},
        {"o2a#b-g-", joined({normal(466, 4), normal(466, 4), normal(370, 4)})},
        {"o2c#16", normal(277, 16)},
        {"o6b", normal(7902, 4)},
        {"ml o2a p8 a16", joined({legato(a2, 4), pause(8), legato(a2, 16)})},
        {"ms o2a", {{a2, lengthSeconds(4) * 3 / 4}, {0, lengthSeconds(4) / 4}}},
        {"ml mn o2a", normal(a2, 4)},
        {"ml o2a. p4..", {{a2, lengthSeconds(4) * 1.5}, {0, lengthSeconds(4) * 2.25}}},
        {"t60 ml o2a", {{a2, 1.0}}},
        {"t255 ml o2a64", {{a2, 240.0 / (255 * 64)}}},
        {"ml n34 n1 n84 n0", joined({legato(a2, 4), legato(c0, 4), legato(7902, 4), pause(4)})},
        {"o0<c o6>c o3<c o1>c",
         joined({normal(c0, 4), normal(4186, 4), normal(c2, 4), normal(c2, 4)})},
        {"", {}},
    };
    for (const auto& c : cases) {
        // A new state per case, since octave, length, tempo and articulation would otherwise carry
        // over into the next text.
        MusicState state;
        const MusicText read = readMusic(state, c.text);
        EXPECT_FALSE(read.illegal) << "case=" << c.text;
        expectEntries(read.entries, c.entries, c.text);
    }
}

TEST(Music, GameTextsQueueTheirNotesInTheirMode) {
    // In "mlmbbd" the text reads as ml, mb, then the notes b and d. The first two notes come
    // before any ml and are therefore normal.
    const std::string sixthMiss =
        "o1l16dp64o0l16go0l16mlmbbdo0l16mlmbbdo0l16mlmbbdo0l16mlmbbdo0l16";
    std::vector<MusicEntry> missTune = joined({normal(d1, 16), pause(64), normal(g0, 16)});
    // The four repeats add 8 legato entries to the 5 before them, 13 in all. Of these, 10 are
    // tones: d, g and four pairs of b and d.
    for (int i = 0; i < 4; ++i) missTune = joined({missTune, legato(b0, 16), legato(d0, 16)});

    // 5 + 5 + 6 + 3 + 2 = 21 notes over octaves 1 to 5, each with its rest, give the 42 entries
    // expected below. Capital letters play the same notes as small ones.
    const std::string scale = "o1mbl26CDEFGO2CDEFAo3cdefgao4l25efgo5cd";
    const struct {
        std::string text;
        size_t entries;
        size_t tones;
        bool background;
        Articulation articulation;
    } cases[] = {
        {sixthMiss, missTune.size(), 10, true, Articulation::legato},
        {scale, 42, 21, true, Articulation::normal},
        {"mbl64o2a", 2, 1, true, Articulation::normal},
    };
    for (const auto& c : cases) {
        MusicState state;
        const MusicText read = readMusic(state, c.text);
        EXPECT_FALSE(read.illegal) << "case=" << c.text;
        EXPECT_EQ(read.entries.size(), c.entries) << "case=" << c.text;
        // Counts entries that sound, leaving out pauses and the rests behind normal notes.
        EXPECT_EQ(std::count_if(read.entries.begin(), read.entries.end(),
                                [](const MusicEntry& e) { return e.frequencyHz > 0; }),
                  long(c.tones))
            << "case=" << c.text;
        EXPECT_EQ(state.background, c.background) << "case=" << c.text;
        EXPECT_EQ(state.articulation, c.articulation) << "case=" << c.text;
    }
    MusicState state;
    // The table above compares only counts for this text; here each pitch and duration is checked,
    // from a new state.
    expectEntries(readMusic(state, sixthMiss).entries, missTune, sixthMiss);
}

TEST(Music, GameLengthsLastTheirSeconds) {
    // At tempo 120 a note of length n lasts 2 / n seconds, so l25 gives 0.08. The notes are played
    // legato to make a single entry that holds the full time; a pause needs no ml for that.
    const struct {
        std::string text;
        double seconds;
    } cases[] = {{"ml l16 a", 1.0 / 8},  {"ml l25 a", 0.08}, {"ml l26 a", 1.0 / 13},
                 {"ml l64 a", 1.0 / 32}, {"p64", 1.0 / 32},  {"ml a", 0.5}};
    for (const auto& c : cases) {
        MusicState state;
        const MusicText read = readMusic(state, c.text);
        ASSERT_EQ(read.entries.size(), 1u) << "case=" << c.text;
        EXPECT_NEAR(read.entries[0].seconds, c.seconds, 1e-12) << "case=" << c.text;
    }
}

TEST(Music, StateCarriesFromTextToText) {
    // One state is passed through all the calls below, so the order of the texts matters.
    MusicState state;
    readMusic(state, "mbl64o2a");
    // The bare "a" names neither octave nor length, so both must come from the text before.
    expectEntries(readMusic(state, "a").entries, normal(a2, 64), "a after mbl64o2a");
    EXPECT_TRUE(state.background);
    // A text without notes still changes the state that later texts start from.
    readMusic(state, "ml");
    expectEntries(readMusic(state, "a").entries, legato(a2, 64), "a after ml");
    // Turns background off and restores normal articulation, while octave 2 and length 64 stay as
    // they were.
    readMusic(state, "mfmn");
    EXPECT_FALSE(state.background);
    expectEntries(readMusic(state, "a").entries, normal(a2, 64), "a after mfmn");
}

// A fault stops the text where it stands: what came before is kept, state included.
TEST(Music, FaultsStopTheText) {
    // A normal note counts as two entries, so "cd x" leaves 4, while the legato c before the bad
    // length leaves 1. The note carrying the fault adds nothing: "o2ab#" keeps only the a. Sharps
    // on b and e and flats on c and f are faults, n stops at 84, which is 7 octaves of 12, and
    // numbers too long for an integer must be refused, not wrapped.
    const struct {
        std::string text;
        size_t entriesBefore;
    } cases[] = {
        {"o", 0},
        {"o7", 0},
        {"o-1", 0},
        {"l", 0},
        {"l0", 0},
        {"l65", 0},
        {"p", 0},
        {"p0", 0},
        {"p65", 0},
        {"b#", 0},
        {"b+", 0},
        {"c-", 0},
        {"e#", 0},
        {"f-", 0},
        {"c0", 0},
        {"c65", 0},
        {"t31", 0},
        {"t256", 0},
        {"t", 0},
        {"n85", 0},
        {"n", 0},
        {"m", 0},
        {"mx", 0},
        {"x", 0},
        {"h", 0},
        {"o=3;", 0},
        {"cd x", 4},
        {"c!", 2},
        {"ml c d9999999999", 1},
        {"l99999999999999999999", 0},
        {"o2ab#", 2},
        {"pp", 0},
    };
    for (const auto& c : cases) {
        MusicState state;
        const MusicText read = readMusic(state, c.text);
        EXPECT_TRUE(read.illegal) << "case=" << c.text;
        EXPECT_EQ(read.entries.size(), c.entriesBefore) << "case=" << c.text;
    }
    MusicState state;
    // Everything before the x takes effect and o5 is never reached, so the octave stays 2.
    readMusic(state, "mb ml o2 x o5");
    EXPECT_TRUE(state.background);
    EXPECT_EQ(state.articulation, Articulation::legato);
    EXPECT_EQ(state.octave, 2);
}

}  // namespace
