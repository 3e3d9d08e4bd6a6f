// Rounds played through vextrel-headless in a single-player game: the board, what
// hits and misses sound like, dropped keys, the picture a loss ends on, and Esc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_run.h"

namespace {

const std::string missTune = "o1l16dp64o0l16g";
const std::string lastMissTune = "o1l16dp64o0l16go0l16mlmbbdo0l16mlmbbdo0l16mlmbbdo0l16mlmbbdo0l16";
const std::string click = "o4l16c";
const std::string strip =
    "A  B  C  D  E  F  G  H  I  J  K  L  M  N  O  P  Q  R  S  T  U  V  W  X  Y  Z";
// Code 22 as the text read back from the pixels shows it.
const std::string bar = "\u25ac";

// Whole-hertz equal temperament from A = 440 Hz, octave 2 holding middle C:
// C of octave 4, D of octave 1, G of octave 0.
constexpr int clickHz = 1047;
constexpr int missHighHz = 147;
constexpr int missLowHz = 98;

void writeLibrary(const ScratchDir& dir, const std::string& pair) {
    dir.write("vextrel.ini", "words.txt\r\n");
    dir.write("words.txt", "Fixture library\r\n" + pair + "\r\n");
}

std::vector<std::string> musicOf(const HeadlessRun& run) {
    std::vector<std::string> texts;
    for (const LogEvent& e : run.eventsOf("music")) texts.push_back(e.strings.at("text"));
    return texts;
}

std::vector<int> soundedHz(const HeadlessRun& run) {
    std::vector<int> hz;
    for (const LogEvent& e : run.eventsOf("tone")) {
        if (e.numbers.at("hz") > 0) hz.push_back(int(e.numbers.at("hz")));
    }
    return hz;
}

// One pixel of each figure part: head, body, left leg, right leg, left arm, right arm.
constexpr int partPixels[6][2] = {{480, 155}, {500, 190}, {470, 251},
                                  {530, 251}, {470, 174}, {530, 174}};

}  // namespace

TEST(RoundPlayed, WonAfterAMissWithTheMissTuneAndOneClickPerLetter) {
    ScratchDir dir;
    writeLibrary(dir, "Go go,toys");
    HeadlessRun run = runHeadless(dir, "x1Ann{enter}x{shot missed}gO");
    EXPECT_EQ(run.status, 3) << run.errors;

    EXPECT_EQ(musicOf(run), (std::vector<std::string>{missTune, click, click, click, click}));
    EXPECT_EQ(soundedHz(run),
              (std::vector<int>{missHighHz, missLowHz, clickHz, clickHz, clickHz, clickHz}));
    std::vector<std::string> uncovered;
    for (const LogEvent& e : run.eventsOf("print")) {
        const std::string text = e.strings.at("text");
        if (e.numbers.at("row") == 6 && (text == "G" || text == "O")) {
            uncovered.push_back(text + std::to_string(int(e.numbers.at("col"))));
        }
    }
    EXPECT_EQ(uncovered, (std::vector<std::string>{"G1", "G4", "O2", "O5"}));

    // The board as the second letter is awaited.
    auto lines = run.text("missed");
    EXPECT_EQ(textAt(lines, 6, 1, 6), bar + bar + " " + bar + bar + " ");
    std::string shownStrip = strip;
    shownStrip[69] = ' ';
    EXPECT_EQ(textAt(lines, 2, 1, 76), shownStrip);
    EXPECT_EQ(textAt(lines, 10, 1, 20), "Guess a letter: [ ] ");
    EXPECT_EQ(textAt(lines, 11, 1, 30), std::string(30, ' '));
    EXPECT_EQ(textAt(lines, 27, 1, 19), "Player's Name: ANN ");
    EXPECT_EQ(textAt(lines, 28, 1, 16), "Catergory: TOYS ");
    Picture picture = run.picture("missed");
    EXPECT_EQ(picture.at(partPixels[0][0], partPixels[0][1]), 15);
    for (int part = 1; part < 6; ++part) {
        EXPECT_EQ(picture.at(partPixels[part][0], partPixels[part][1]), 0) << "case=part " << part;
    }
    EXPECT_EQ(picture.at(420, 300), 4);
    EXPECT_EQ(picture.at(610, 11), 10);
    EXPECT_EQ(picture.at(1, 32), 10);
}

// Drawings read back as U+FFFD, never as a character: the gallows post where it
// crosses the board's text rows, and the two rules round the alphabet strip.
TEST(RoundPlayed, GallowsAndRulesReadBackAsUnknownCells) {
    ScratchDir dir;
    writeLibrary(dir, "Go go,toys");
    HeadlessRun run = runHeadless(dir, "x1Ann{enter}{shot board}{esc}");
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::string unknown = "\ufffd";
    // The post runs down x 420 from y 120 to 450; the rules along y 11 and 32 from x 1 to 610.
    const int postColumn = 420 / 8 + 1;
    const int ruleColumns = 610 / 8 + 1;
    const struct {
        int row;
        std::string text;
    } rows[] = {
        {10, "Guess a letter: [ ]"},
        {11, ""},
        {27, "Player's Name: ANN"},
        {28, "Catergory: TOYS"},
    };
    const auto lines = run.text("board");
    for (const auto& r : rows) {
        std::string expected = r.text + std::string(size_t(postColumn - 1) - r.text.size(), ' ') +
                               unknown + std::string(size_t(80 - postColumn), ' ');
        EXPECT_EQ(textAt(lines, r.row, 1, 80), expected) << "case=row " << r.row;
    }
    for (const int row : {1, 3}) {
        std::string expected;
        for (int column = 1; column <= ruleColumns; ++column) expected += unknown;
        EXPECT_EQ(textAt(lines, row, 1, 80), expected + std::string(size_t(80 - ruleColumns), ' '))
            << "case=row " << row;
    }
}

TEST(RoundPlayed, LostWithDroppedKeysEndsOnTheFullFigureAndTheLastMessage) {
    ScratchDir dir;
    writeLibrary(dir, "Hi yo,fruit");
    // The run stops when the lost sequence first looks for a key, after one flash.
    HeadlessRun run = runHeadless(dir, "x1Ann{enter}h{f1}5{up}{tab}bcdefg");
    EXPECT_EQ(run.status, 3) << run.errors;

    std::vector<std::string> expectedMusic{click};
    for (int miss = 1; miss < 6; ++miss) expectedMusic.push_back(missTune);
    expectedMusic.push_back(lastMissTune);
    EXPECT_EQ(musicOf(run), expectedMusic);

    auto lines = run.text();
    EXPECT_EQ(textAt(lines, 10, 1, 20), "Guess a letter: [G] ");
    EXPECT_EQ(textAt(lines, 11, 1, 18), "No G's in puzzle! ");
    std::string shownStrip = strip;
    for (char erased : {'B', 'C', 'D', 'E', 'F', 'H'}) shownStrip[size_t(3 * (erased - 'A'))] = ' ';
    EXPECT_EQ(textAt(lines, 2, 1, 76), shownStrip);
    Picture picture = run.picture();
    const int flashColour = picture.at(partPixels[0][0], partPixels[0][1]);
    EXPECT_NE(flashColour, 0);
    for (const auto& p : partPixels) {
        EXPECT_EQ(picture.at(p[0], p[1]), flashColour) << "case=(" << p[0] << "," << p[1] << ")";
    }
}

TEST(RoundPlayed, EscAtTheLetterPromptEndsTheProgram) {
    ScratchDir dir;
    writeLibrary(dir, "Hi yo,fruit");
    HeadlessRun run = runHeadless(dir, "x1Ann{enter}h{esc}");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(musicOf(run), std::vector<std::string>{click});
    auto ends = run.eventsOf("end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].numbers.at("status"), 0);
}
