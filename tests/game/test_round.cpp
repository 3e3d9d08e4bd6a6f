// Rounds played in-process: the board, hits, misses, used letters, dropped keys,
// Esc, and the picture and sounds that each round ends on.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/figure.h"
#include "game/round.h"
#include "platform/font.h"
#include "platform/headless/screenshot.h"
#include "platform/services.h"
#include "platform/utf8.h"
#include "support/headless_run.h"
#include "support/test_backend.h"

namespace {

using Kind = PlatformEvent::Kind;

// Length of one pause step in virtual seconds. A pause of 7000 steps thus lasts 0.28 s and one of
// 3000 steps 0.12 s.
constexpr double pauseStepSeconds = 40e-6;
const std::string missTune = "o1l16dp64o0l16g";
// This begins with the whole text of missTune and then goes on, so only a comparison of full
// strings tells the sixth miss from the earlier five.
const std::string lastMissTune = "o1l16dp64o0l16go0l16mlmbbdo0l16mlmbbdo0l16mlmbbdo0l16mlmbbdo0l16";
const std::string click = "o4l16c";
const std::string strip =
    "A  B  C  D  E  F  G  H  I  J  K  L  M  N  O  P  Q  R  S  T  U  V  W  X  Y  Z";
const std::string prompt = "Guess a letter: [ ]";
const std::string esc = "\x1b";
// The length is given because the text starts with a zero byte. Built from the bare literal, the
// string would end there and be empty.
const std::string f1Key("\0;", 2);
const std::string upKey("\0H", 2);

// One pixel of each figure part at offset 0 that no other part, the gallows or the
// rope shares: head, body, left leg, right leg, left arm, right arm.
struct Point {
    int x, y;
};
constexpr Point partPixels[6] = {{480, 155}, {500, 190}, {470, 251},
                                 {530, 251}, {470, 174}, {530, 174}};

// How many figure parts stand, provided they stand in stage order; -1 otherwise.
int partsStanding() {
    int count = 0;
    while (count < 6 && pixelAt(partPixels[count].x, partPixels[count].y) == 15) ++count;
    // A gap or a part in another colour makes the answer -1. With the head and left leg lit but no
    // body, count stops at 1 and the leg's pixel is then found lit.
    for (int later = count; later < 6; ++later) {
        if (pixelAt(partPixels[later].x, partPixels[later].y) != 0) return -1;
    }
    return count;
}

// The text is recognised from the pixels of the current frame, so it shows what is left on the
// screen after overprinting, which the list of print events cannot tell.
std::vector<std::string> screenText() { return readBackText(screenPixels(currentFrame())); }

std::string cells(int row, int column, int length) {
    return textAt(screenText(), row, column, length);
}

// Text read back from the screen is UTF-8, so a font code has to be converted before the two can
// be compared.
std::string glyph(unsigned char code) { return utf8(fontUnicode[code]); }

// The one colour lit in a text cell, 0 if it is blank.
int cellColour(int row, int column) {
    int colour = 0;
    // Rows and columns count from 1 and a cell is 8 pixels wide and 16 high. Row 6, column 1
    // therefore covers y 80 to 95 and x 0 to 7.
    for (int y = (row - 1) * 16; y < row * 16; ++y) {
        for (int x = (column - 1) * 8; x < column * 8; ++x)
            colour = std::max(colour, pixelAt(x, y));
    }
    return colour;
}

// Notes the virtual time of every event, and the screen each time a key is typed.
struct RoundBackend : TestBackend {
    std::vector<double> eventTimes;
    std::vector<int> partsAtEvent;
    struct KeyMoment {
        std::vector<std::string> text;
        int parts;
    };
    std::vector<KeyMoment> atKey;

    // The snapshot comes before the base call, so it shows the screen as it stood before the key
    // had any effect. With no keys left there is no entry, which keeps atKey[k] matched to the
    // k-th key.
    void pumpInput(bool looking) override {
        if (looking && !keys.empty()) atKey.push_back({screenText(), partsStanding()});
        TestBackend::pumpInput(looking);
    }
    // The tests use one index for events, eventTimes and partsAtEvent, so each recorded event must
    // add exactly one entry to both vectors here.
    void record(const PlatformEvent& event) override {
        TestBackend::record(event);
        eventTimes.push_back(clock);
        partsAtEvent.push_back(partsStanding());
    }
    std::vector<std::string> music() const {
        std::vector<std::string> texts;
        for (const PlatformEvent& e : eventsOf(Kind::music)) texts.push_back(e.text);
        return texts;
    }
    std::vector<size_t> indicesOf(Kind kind) const {
        std::vector<size_t> found;
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].kind == kind) found.push_back(i);
        }
        return found;
    }
    // Print events at one cell, optionally of one colour.
    std::vector<PlatformEvent> printsAt(int row, int column, int colour = -1) const {
        // A print is matched by the cell where it starts, not by the cells it covers. Colour 0 is
        // a real choice, used to find erasures, so a negative value has to stand for any colour.
        std::vector<PlatformEvent> found;
        for (const PlatformEvent& e : eventsOf(Kind::print)) {
            if (e.row == row && e.column == column && (colour < 0 || e.colour == colour)) {
                found.push_back(e);
            }
        }
        return found;
    }
};

RoundBackend& freshRoundBackend(std::vector<std::string> keys) {
    auto& backend = freshBackend<RoundBackend>();
    backend.keys.assign(keys.begin(), keys.end());
    return backend;
}

GameState puzzle(const std::string& phrase, const std::string& category = "Not given",
                 const std::string& guesser = "Ann") {
    GameState state;
    state.phrase = phrase;
    // The length is a separate field of the state and has to agree with the phrase, so it is
    // derived here and not left to each test.
    state.phraseLength = float(phrase.size());
    state.category = category;
    state.guesserName = guesser;
    return state;
}

// Plays until the round returns or the keys run out; "" when they ran out.
std::string playUntilDone(GameState& state) {
    // Running out of keys is how a test stops a round midway and inspects the board. Only that
    // exception is caught; ProgramEnd passes through to the caller.
    try {
        playRound(state);
    } catch (const OutOfKeys&) {
        return "";
    }
    return state.roundResult;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    // The brackets keep the boundaries visible: {"ab", "c"} gives [ab][c] and {"a", "bc"} gives
    // [a][bc], which would look alike if simply run together.
    for (const std::string& part : parts) text += "[" + part + "]";
    return text;
}

}  // namespace

TEST(RoundBoard, ShowsNameCategoryStripRulesHiddenPhraseAndGallows) {
    // With no keys the round draws its board and stops at the first wait for a letter, so the
    // checks see the opening screen.
    freshRoundBackend({});
    // The phrase mixes letters with a comma, a space, a digit, a full stop and a code above ASCII,
    // to show that only the letters are hidden. Category and name are in lower case because the
    // board must show them in capitals.
    GameState state = puzzle("HI, 2U\x84.", "fruit & veg", "mary jo");
    EXPECT_EQ(playUntilDone(state), "");

    EXPECT_EQ(cells(27, 1, 23), "Player's Name: MARY JO ");
    EXPECT_EQ(cellColour(27, 1), 15);
    // The label with its space takes 15 cells, so the name starts at column 16 in its own colour.
    // The category's label takes 11, which puts its value at column 12.
    EXPECT_EQ(cellColour(27, 16), 10);
    EXPECT_EQ(cells(28, 1, 23), "Catergory: FRUIT & VEG ");
    EXPECT_EQ(cellColour(28, 1), 15);
    EXPECT_EQ(cellColour(28, 12), 13);

    EXPECT_EQ(cells(2, 1, 80), strip + "    ");
    EXPECT_EQ(cellColour(2, 1), 14);
    EXPECT_EQ(cellColour(2, 76), 14);
    // The strip's row 2 covers y 16 to 31, so one rule lies above it and the other directly below.
    // Columns 0 and 611 show that the rules run exactly from 1 to 610.
    for (int y : {11, 32}) {
        for (int x : {1, 300, 610})
            EXPECT_EQ(pixelAt(x, y), 10) << "case=(" << x << "," << y << ")";
        for (int x : {0, 611}) EXPECT_EQ(pixelAt(x, y), 0) << "case=(" << x << "," << y << ")";
    }

    const std::string bar = glyph(22);
    EXPECT_EQ(cells(6, 1, 9), bar + bar + ", 2" + bar + glyph(0x84) + ". ");
    for (int column : {1, 2, 6}) EXPECT_EQ(cellColour(6, column), 12) << "case=" << column;
    // Column 4 is the phrase's space. It lights no pixel and so has no colour to test in either
    // list.
    for (int column : {3, 5, 7, 8}) EXPECT_EQ(cellColour(6, column), 15) << "case=" << column;

    EXPECT_EQ(cells(10, 1, 20), prompt + " ");
    EXPECT_EQ(cellColour(10, 1), 15);
    EXPECT_EQ(pixelAt(420, 300), 4);
    EXPECT_EQ(partsStanding(), 0);
}

TEST(Round, PlaysEachKeyScriptToItsResultAndSounds) {
    struct Case {
        const char* name;
        std::string phrase;
        std::vector<std::string> keys;
        std::string result;  // "" when the keys run out first
        std::string echoes;  // letters echoed at the prompt, in order
        std::vector<std::string> music;
    };
    const std::vector<std::string> fiveMisses(5, missTune);
    // Losing takes six misses: five with the ordinary tune and a sixth with the longer one.
    auto lostTunes = fiveMisses;
    lostTunes.push_back(lastMissTune);
    // Clicks count uncovered cells, not keys, so B and A in ABBA give four. A repeated miss is
    // free: Z Z C D E F G is seven keys but six misses. A phrase without letters is won after one
    // key, and that key still sounds as a miss.
    const Case cases[] = {
        {"win", "ABBA", {"B", "A"}, "won", "BA", {click, click, click, click}},
        {"win after a miss", "HI", {"X", "H", "I"}, "won", "XHI", {missTune, click, click}},
        {"loss", "A", {"B", "C", "D", "E", "F", "G"}, "lost", "BCDEFG", lostTunes},
        {"lower-case keys", "OK", {"o", "k"}, "won", "OK", {click, click}},
        {"dropped keys",
         "OK",
         {"5", f1Key, upKey, ",", " ", "\r", "\x7f", "O", "K"},
         "won",
         "OK",
         {click, click}},
        {"used hit counts once", "AB", {"A", "A", "B"}, "won", "AAB", {click, click}},
        {"used miss adds no part",
         "A",
         {"Z", "Z", "C", "D", "E", "F", "G"},
         "lost",
         "ZZCDEFG",
         lostTunes},
        {"no letters", "1-2 3!", {"Q"}, "won", "Q", {missTune}},
        {"empty phrase", "", {"Q"}, "won", "Q", {missTune}},
        {"keys run out", "AB", {"A"}, "", "A", {click}},
    };
    for (const Case& c : cases) {
        RoundBackend& b = freshRoundBackend(c.keys);
        GameState state = puzzle(c.phrase);
        EXPECT_EQ(playUntilDone(state), c.result) << "case=" << c.name;
        EXPECT_EQ(joined(b.music()), joined(c.music)) << "case=" << c.name;
        std::string echoes;
        // Column 18 is the space between the prompt's brackets, and colour 14 selects the echoed
        // letters there. Dropped keys must not appear among them.
        for (const PlatformEvent& e : b.printsAt(10, 18, 14)) echoes += e.text;
        EXPECT_EQ(echoes, c.echoes) << "case=" << c.name;
        // An empty queue shows that the dropped keys were read as well, and that the round did not
        // end before its last scripted key.
        EXPECT_TRUE(b.keys.empty()) << "case=" << c.name;
    }
}

TEST(Round, RepeatedLetterIsUncoveredLeftToRightWithAClickAndPauseEach) {
    RoundBackend& b = freshRoundBackend({"A"});
    GameState state = puzzle("BANANA");
    EXPECT_EQ(playUntilDone(state), "");

    // Prints and tunes go into one list, so the comparison checks their interleaving: each A must
    // appear before its own click, and before the next A.
    std::vector<std::string> steps;
    // The echo, each uncovered letter, and the strip erase that ends the turn.
    std::vector<double> moments;
    for (size_t i = 0; i < b.events.size(); ++i) {
        const PlatformEvent& e = b.events[i];
        if (e.kind == Kind::print && e.row == 6 && e.text == "A") {
            steps.push_back("A@" + std::to_string(e.column) + "/" + std::to_string(e.colour));
            moments.push_back(b.eventTimes[i]);
        } else if (e.kind == Kind::music) {
            steps.push_back(e.text);
        } else if (e.kind == Kind::print &&
                   ((e.row == 10 && e.colour == 14) || (e.row == 2 && e.colour == 0))) {
            moments.push_back(b.eventTimes[i]);
        }
    }
    EXPECT_EQ(joined(steps), joined({"A@2/15", click, "A@4/15", click, "A@6/15", click}));
    // The echo's pause, then each click sounds in the foreground for an eighth of a
    // second before its own pause.
    const double afterClick = 0.125 + 3000 * pauseStepSeconds;
    // In seconds these are 0.28 from the echo to the first A, then 0.125 + 0.12 = 0.245 after each
    // A. The last gap runs from the third A to the strip erase, so five moments give four gaps.
    const std::vector<double> gaps{7000 * pauseStepSeconds, afterClick, afterClick, afterClick};
    ASSERT_EQ(moments.size(), gaps.size() + 1);
    for (size_t i = 0; i < gaps.size(); ++i) {
        EXPECT_NEAR(moments[i + 1] - moments[i], gaps[i], 1e-6) << "case=gap " << i;
    }

    const std::string bar = glyph(22);
    EXPECT_EQ(cells(6, 1, 6), bar + "A" + bar + "A" + bar + "A");
    // The strip's letters are three columns apart. With A erased, columns 1 to 3 are blank and B
    // stands at 4.
    EXPECT_EQ(cells(2, 1, 4), "   B");
    EXPECT_EQ(b.printsAt(2, 1, 0).size(), 1u);
}

TEST(Round, UsedLetterIsReportedThenBlankedAndItsStripCellErasedAgain) {
    struct Case {
        std::string phrase;
        std::string letter;
        int parts;
    };
    // The first key is a hit for A and a miss for Z. Typing it again must give the same report in
    // both cases and leave the number of parts as it was.
    const Case cases[] = {{"AB", "A", 0}, {"AB", "Z", 1}};
    for (const Case& c : cases) {
        RoundBackend& b = freshRoundBackend({c.letter, c.letter});
        GameState state = puzzle(c.phrase);
        EXPECT_EQ(playUntilDone(state), "") << "case=" << c.letter;

        const auto reported = b.printsAt(11, 2, 15);
        ASSERT_EQ(reported.size(), 1u) << "case=" << c.letter;
        EXPECT_EQ(reported[0].text, " has been used!!!") << "case=" << c.letter;
        // The report's letter, then the blanking that follows the wait.
        const auto messages = b.printsAt(11, 1, 15);
        ASSERT_GE(messages.size(), 2u) << "case=" << c.letter;
        EXPECT_EQ(messages[messages.size() - 2].text, c.letter) << "case=" << c.letter;
        EXPECT_EQ(messages.back().text, std::string(30, ' ')) << "case=" << c.letter;
        // The one tune belongs to the first use of the letter; the repeat is silent.
        EXPECT_EQ(b.music().size(), 1u) << "case=" << c.letter;
        EXPECT_EQ(partsStanding(), c.parts) << "case=" << c.letter;
        EXPECT_EQ(cells(11, 1, 30), std::string(30, ' ')) << "case=" << c.letter;
        // The strip cell is erased once per turn, so a used letter gives two erasures although the
        // second changes nothing on the screen.
        EXPECT_EQ(b.printsAt(2, alphabetColumn(c.letter[0]), 0).size(), 2u) << "case=" << c.letter;
    }
}

TEST(Round, MessageStandsForASecondBeforeItIsBlanked) {
    RoundBackend& b = freshRoundBackend({"Z"});
    GameState state = puzzle("AB");
    EXPECT_EQ(playUntilDone(state), "");
    // -1 means not seen. A missing message fails the assertion after the loop, and a missing
    // blanking makes the difference negative, which fails the comparison.
    double shownAt = -1;
    double blankedAt = -1;
    for (size_t i = 0; i < b.events.size(); ++i) {
        const PlatformEvent& e = b.events[i];
        if (e.kind != Kind::print || e.row != 11) continue;
        if (e.text == "'s in puzzle!") shownAt = b.eventTimes[i];
        if (e.text == std::string(30, ' ')) blankedAt = b.eventTimes[i];
    }
    ASSERT_GE(shownAt, 0);
    // The small allowance covers rounding in a clock that is a sum of many floating-point steps.
    EXPECT_GE(blankedAt - shownAt, 1.0 - 1e-9);
    EXPECT_EQ(cells(11, 1, 30), std::string(30, ' '));
}

TEST(Round, LostRoundAddsOnePartPerMissAfterItsTuneAndEndsOnTheFullPicture) {
    RoundBackend& b = freshRoundBackend({"B", "C", "D", "E", "F", "G"});
    GameState state = puzzle("A");
    EXPECT_EQ(playUntilDone(state), "lost");

    // Before each key: the parts of the misses so far, the message gone, the echo blank.
    ASSERT_EQ(b.atKey.size(), 6u);
    for (size_t k = 0; k < b.atKey.size(); ++k) {
        // Key k comes after k misses, so the parts run from 0 before B to 5 before G.
        EXPECT_EQ(b.atKey[k].parts, int(k)) << "case=key " << k;
        EXPECT_EQ(textAt(b.atKey[k].text, 11, 1, 30), std::string(30, ' ')) << "case=key " << k;
        EXPECT_EQ(textAt(b.atKey[k].text, 10, 1, 19), prompt) << "case=key " << k;
    }
    // Each tune starts before its part is drawn.
    const auto musicAt = b.indicesOf(Kind::music);
    ASSERT_EQ(musicAt.size(), 6u);
    for (size_t k = 0; k < musicAt.size(); ++k) {
        // The count is taken when the tune starts. At the sixth tune five parts stand, and the
        // last one must follow.
        EXPECT_EQ(b.partsAtEvent[musicAt[k]], int(k)) << "case=miss " << k + 1;
    }
    // Nothing is printed after the last tune: no wait, no blanking, no strip erase.
    EXPECT_LT(b.indicesOf(Kind::print).back(), musicAt.back());

    EXPECT_EQ(partsStanding(), 6);
    // A lost round returns with its final message and echo still on the screen, unlike an ordinary
    // turn, which blanks both.
    EXPECT_EQ(cells(11, 1, 18), "No G's in puzzle! ");
    EXPECT_EQ(cells(10, 1, 19), "Guess a letter: [G]");
    EXPECT_EQ(cellColour(10, 18), 14);
    EXPECT_EQ(cells(6, 1, 2), glyph(22) + " ");
    std::string expectedStrip = strip;
    // G is missing from this list because the sixth miss ends the round before its strip cell is
    // erased.
    for (char erased : {'B', 'C', 'D', 'E', 'F'}) {
        expectedStrip[size_t(alphabetColumn(erased)) - 1] = ' ';
    }
    EXPECT_EQ(cells(2, 1, 76), expectedStrip);
}

TEST(Round, WonRoundEndsWithThePhraseUncoveredAndTheLastLetterInTheStrip) {
    struct Case {
        std::string phrase;
        std::vector<std::string> keys;
        std::string row6;
        char lastLetter;
        int parts;
    };
    // The two phrases without letters are won with one part standing: Q is in neither, so it
    // counts as a miss before the round finds nothing left to uncover.
    const Case cases[] = {
        {"ABBA", {"B", "A"}, "ABBA  ", 'A', 0},
        {"1-2 3!", {"Q"}, "1-2 3!", 'Q', 1},
        {"", {"Q"}, "      ", 'Q', 1},
    };
    for (const Case& c : cases) {
        freshRoundBackend(c.keys);
        GameState state = puzzle(c.phrase);
        EXPECT_EQ(playUntilDone(state), "won") << "case=" << c.phrase;
        EXPECT_EQ(cells(6, 1, 6), c.row6) << "case=" << c.phrase;
        for (int column = 1; column <= int(c.phrase.size()); ++column) {
            // A space lights no pixel, so its cell colour is 0 and not 15.
            if (c.phrase[size_t(column) - 1] == ' ') continue;
            EXPECT_EQ(cellColour(6, column), 15) << "case=" << c.phrase << " column " << column;
        }
        // The winning letter keeps its place because the strip is erased only at the end of a turn
        // that continues.
        const int stripColumn = alphabetColumn(c.lastLetter);
        EXPECT_EQ(cells(2, stripColumn, 1), std::string(1, c.lastLetter)) << "case=" << c.phrase;
        EXPECT_EQ(cells(11, 1, 30), std::string(30, ' ')) << "case=" << c.phrase;
        EXPECT_EQ(partsStanding(), c.parts) << "case=" << c.phrase;
    }
}

TEST(Round, EscAtTheLetterPromptEndsTheProgram) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        size_t keysLeft;
    };
    const Case cases[] = {
        {"first key", {esc, "A"}, 1},
        {"after a hit", {"A", esc, "B"}, 1},
        {"after dropped keys", {"7", f1Key, esc, "B"}, 1},
    };
    for (const Case& c : cases) {
        RoundBackend& b = freshRoundBackend(c.keys);
        GameState state = puzzle("AB");
        // playRound is called directly because playUntilDone would turn running out of keys into
        // an empty result. Here that would be the wrong exception and fail the case.
        EXPECT_THROW(playRound(state), ProgramEnd) << "case=" << c.name;
        EXPECT_EQ(state.roundResult, "") << "case=" << c.name;
        // The key after Esc must still be queued, which shows that the round stopped at Esc and
        // read nothing further.
        EXPECT_EQ(b.keys.size(), c.keysLeft) << "case=" << c.name;
    }
}
