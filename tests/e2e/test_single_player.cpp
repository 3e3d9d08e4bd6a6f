// The single-player game through vextrel-headless: the name prompt, won and lost
// games with their sequences, the play-again question, and too-long phrases.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/headless_run.h"

namespace {

// Matched whole by printsOf. It is 27 characters long, so an answer typed behind it starts after
// column 28.
const std::string askAgain = "Do you want to play again ?";
// Compared as exact text to find the music event that marks the start of the fall, from which the
// lost-game tests measure time.
const std::string lostTune = "o1mbl26CDEFGO2CDEFAo3cdefgao4l25efgo5cd";
constexpr double pauseStepSeconds = 40e-6;

// A library of one pair, so that every game draws `phrase`.
void writeLibrary(const ScratchDir& dir, const std::string& phrase) {
    // The ini file holds the name of the word file written next, so the two names must stay the
    // same.
    dir.write("vextrel.ini", "words.txt\r\n");
    dir.write("words.txt", "Fixture library\r\n" + phrase + ",TEST\r\n");
}

// Compares the whole text, trailing blanks included, and keeps log order, so index 0 is the
// earliest matching print.
std::vector<LogEvent> printsOf(const HeadlessRun& run, const std::string& text) {
    std::vector<LogEvent> found;
    for (const LogEvent& e : run.eventsOf("print")) {
        if (e.strings.at("text") == text) found.push_back(e);
    }
    return found;
}

int rowOf(const LogEvent& e) { return int(e.numbers.at("row")); }
int colOf(const LogEvent& e) { return int(e.numbers.at("col")); }
int colourOf(const LogEvent& e) { return int(e.numbers.at("colour")); }

// The name as the round shows it: the print behind "Player's Name: " on row 27.
std::vector<std::string> shownNames(const HeadlessRun& run) {
    std::vector<std::string> names;
    for (const LogEvent& e : run.eventsOf("print")) {
        // "Player's Name: " takes columns 1 to 15, so the name itself starts at 16. Each match
        // stands for one round begun, which lets the tests use the number of names as the number
        // of games.
        if (rowOf(e) == 27 && colOf(e) == 16 && colourOf(e) == 10) {
            names.push_back(e.strings.at("text"));
        }
    }
    return names;
}

}  // namespace

TEST(SinglePlayerName, TakesUpTo32CharactersAndDefaultsWhenBlank) {
    struct Case {
        std::string typed;  // key script for the name line
        std::string shown;
    };
    // Letters come out in upper case. Blanks around a name are kept, but a line that is empty or
    // all blanks gives the default name. Esc throws away what was typed before it, so "Ab" is lost
    // and "CD" remains.
    const Case cases[] = {
        {std::string(32, 'a') + "{enter}", std::string(32, 'A')},
        {"   {enter}", "TOLAISETOENTANAME"},
        {"{enter}", "TOLAISETOENTANAME"},
        {"  Bo  {enter}", "  BO  "},
        {"Ab{esc}Cd{enter}", "CD"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        writeLibrary(dir, "AB");
        // "x" ends the title, "1" answers the question about the number of players, "ab" solves
        // the phrase AB, and "n" declines another game so that the run ends with status 0.
        HeadlessRun run = runHeadless(dir, "x1" + c.typed + "abn{enter}");
        EXPECT_EQ(run.status, 0) << "case=" << c.typed << " " << run.errors;
        EXPECT_EQ(shownNames(run), std::vector<std::string>{c.shown}) << "case=" << c.typed;
        EXPECT_TRUE(printsOf(run, "Not longer than 32 characters").empty()) << "case=" << c.typed;
    }
}

TEST(SinglePlayerName, RefusesA33CharacterNameAndAsksOnTheNextRow) {
    ScratchDir dir;
    writeLibrary(dir, "AB");
    // 16 + 1 + 16 = 33 characters, one over the limit, with the blank counted like a letter.
    const std::string tooLong = std::string(16, 'b') + " " + std::string(16, 'c');
    HeadlessRun run = runHeadless(dir, "x1" + tooLong + "{enter}Cy{enter}abn{enter}");
    EXPECT_EQ(run.status, 0) << run.errors;

    auto refused = printsOf(run, "Not longer than 32 characters");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(rowOf(refused[0]), 22);
    EXPECT_EQ(colOf(refused[0]), 1);
    auto prompts = printsOf(run, "Name of player 1:  ");
    // The refusal on row 22 sits between the two prompts, which is why the second one is expected
    // on row 23 and not 22.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(rowOf(prompts[0]), 21);
    EXPECT_EQ(rowOf(prompts[1]), 23);
    EXPECT_EQ(shownNames(run), std::vector<std::string>{"CY"});
}

TEST(SinglePlayerGame, WonGameShowsTheWonPictureAndAsksAtRow2) {
    ScratchDir dir;
    writeLibrary(dir, "AB");
    // The shot stands before the "n", so the picture shows the question still unanswered.
    HeadlessRun run = runHeadless(dir, "x1Ann{enter}ab{shot won}n{enter}");
    EXPECT_EQ(run.status, 0) << run.errors;

    auto lines = run.text("won");
    EXPECT_EQ(textAt(lines, 1, 1, 80), "WON" + std::string(77, ' '));
    EXPECT_EQ(textAt(lines, 2, 1, 28), askAgain + " ");
    Picture won = run.picture("won");
    struct Case {
        int x, y, colour;
        const char* what;
    };
    // Colour 15 is expected on the drawn strokes and 0 on background. The last point is the one
    // that LostGameFlashesFallsAndBlinksThenAsksAtRow7 expects to be lit while the figure flashes.
    const Case cases[] = {
        {33, 40, 15, "V, left side"},
        {72, 60, 15, "first E, stem"},
        {412, 200, 15, "L, stem"},
        {502, 200, 15, "first bar"},
        {536, 270, 15, "second ring, top"},
        {502, 280, 0, "first ring, centre"},
        {500, 200, 0, "where the figure hung"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(won.at(c.x, c.y), c.colour) << "case=" << c.what;
    }
    auto asked = printsOf(run, askAgain);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(rowOf(asked[0]), 2);
    EXPECT_EQ(colourOf(asked[0]), 15);
}

TEST(SinglePlayerGame, LostGameFlashesFallsAndBlinksThenAsksAtRow7) {
    ScratchDir dir;
    writeLibrary(dir, "AB");
    // Six misses; the first key comes while the figure flashes, the second while
    // the phrase blinks.
    HeadlessRun run =
        runHeadless(dir, "x1Ann{enter}cdefgh{shot flash}{wait 2}k{shot blink}{wait 3}mn{enter}");
    EXPECT_EQ(run.status, 0) << run.errors;

    auto flash = run.text("flash");
    EXPECT_EQ(textAt(flash, 6, 1, 3), "AB ");
    int flashColour = run.picture("flash").at(500, 200);
    // The colour changes while the figure flashes, so the check accepts 1 to 15 and rules out just
    // the background, 0.
    EXPECT_GE(flashColour, 1);
    EXPECT_LE(flashColour, 15);

    auto blink = run.text("blink");
    EXPECT_EQ(textAt(blink, 10, 1, 19), std::string(19, ' '));
    std::string phraseRow = textAt(blink, 6, 1, 3);
    // The shot may land in either half of a blink, so both the lit and the dark phrase are
    // accepted.
    EXPECT_TRUE(phraseRow == "AB " || phraseRow == "   ") << "row 6=" << phraseRow;
    Picture fallen = run.picture("blink");
    // The first point is the one found lit in the flash shot, so 0 here shows that the figure has
    // left its place.
    for (auto [x, y] : {std::pair{500, 200}, {500, 135}, {470, 251}, {530, 174}}) {
        EXPECT_EQ(fallen.at(x, y), 0) << "case=figure pixel " << x << "," << y;
    }

    auto music = run.eventsOf("music");
    auto tune = std::find_if(music.begin(), music.end(),
                             [](const LogEvent& e) { return e.strings.at("text") == lostTune; });
    ASSERT_NE(tune, music.end());
    // Overwriting 19 columns of row 10 with blanks comes at the end of the fall, so this print
    // serves as its end mark.
    auto blanked = printsOf(run, std::string(19, ' '));
    ASSERT_EQ(blanked.size(), 1u);
    EXPECT_EQ(rowOf(blanked[0]), 10);
    EXPECT_EQ(colourOf(blanked[0]), 0);
    // The fall: 370 frames of 111 steps between the tune and the prompt's removal.
    EXPECT_NEAR(blanked[0].t - tune->t, 370 * 111 * pauseStepSeconds, 0.002);

    auto blinks = run.eventsOf("print");
    int litBlinks = int(std::count_if(blinks.begin(), blinks.end(), [](const LogEvent& e) {
        return rowOf(e) == 6 && colourOf(e) == 13 && e.strings.at("text") == "AB";
    }));
    // How many blinks appear depends on when the key arrives, so no exact count is asked for.
    EXPECT_GE(litBlinks, 1);

    auto asked = printsOf(run, askAgain);
    ASSERT_EQ(asked.size(), 1u);
    // The question comes right below the phrase on row 6; after a won game it is on row 2 instead.
    EXPECT_EQ(rowOf(asked[0]), 7);
    EXPECT_EQ(colOf(asked[0]), 1);
    EXPECT_EQ(colourOf(asked[0]), 15);
}

TEST(SinglePlayerGame, KeysPendingFromTheRoundAndTheFallEachEndTheirPhaseAfterOneCycle) {
    ScratchDir dir;
    writeLibrary(dir, "AB");
    // "k" comes together with the last miss, "m" while the figure falls.
    HeadlessRun run = runHeadless(dir, "x1Ann{enter}cdefgh{+}k{wait 1.5}mn{enter}");
    EXPECT_EQ(run.status, 0) << run.errors;

    auto revealed = std::find_if(run.events.begin(), run.events.end(), [](const LogEvent& e) {
        return e.ev == "print" && rowOf(e) == 6 && colourOf(e) == 15 &&
               e.strings.at("text") == "AB";
    });
    // Searches run.events itself, not a filtered list, because the count below starts at this
    // iterator and runs on through the prints that follow.
    auto tune = std::find_if(run.events.begin(), run.events.end(), [](const LogEvent& e) {
        return e.ev == "music" && e.strings.at("text") == lostTune;
    });
    ASSERT_NE(revealed, run.events.end());
    ASSERT_NE(tune, run.events.end());
    // With "k" already waiting, the flash is not cut short at once: it runs one cycle of 4999
    // steps, 0.19996 s, before the tune.
    EXPECT_NEAR(tune->t - revealed->t, 4999 * pauseStepSeconds, 0.002);

    struct Case {
        int colour;
        const char* phase;
    };
    // One lit and one dark print make one full blink. Counting from the tune leaves out earlier
    // prints of the phrase.
    for (const Case& c : {Case{13, "lit"}, Case{0, "dark"}}) {
        auto shown = std::count_if(tune, run.events.end(), [&](const LogEvent& e) {
            return e.ev == "print" && rowOf(e) == 6 && colourOf(e) == c.colour &&
                   e.strings.at("text") == "AB";
        });
        EXPECT_EQ(shown, 1) << "case=" << c.phase;
    }
    EXPECT_EQ(printsOf(run, askAgain).size(), 1u);
}

TEST(SinglePlayerGame, OnlyALowerCaseYPlaysOnWithTheSameName) {
    struct Case {
        std::string answer;  // key script for the answer line
        int games;
        bool redo;
    };
    // Blanks or quotes around the "y" do not matter, but "Y" and "yes" end the game. A comma makes
    // two entries of the line, which brings "Redo from start" and a second try, answered here with
    // "n".
    const Case cases[] = {
        {"y{enter}", 2, false}, {"  y  {enter}", 2, false},      {"\"y\"{enter}", 2, false},
        {"Y{enter}", 1, false}, {"yes{enter}", 1, false},        {"n{enter}", 1, false},
        {"{enter}", 1, false},  {"y,n{enter}n{enter}", 1, true},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        writeLibrary(dir, "AB");
        // The closing "abn{enter}" plays and ends a second game after a "y"; after the other
        // answers the program has already finished and these keys go unused.
        HeadlessRun run = runHeadless(dir, "x1Ann{enter}ab" + c.answer + "abn{enter}");
        EXPECT_EQ(run.status, 0) << "case=" << c.answer << " " << run.errors;
        EXPECT_EQ(shownNames(run), std::vector<std::string>(size_t(c.games), "ANN"))
            << "case=" << c.answer;
        EXPECT_EQ(printsOf(run, "Redo from start").size(), c.redo ? 1u : 0u) << "case=" << c.answer;
        // One name prompt even when two games are played: the second round takes over the name
        // from the first.
        EXPECT_EQ(printsOf(run, "Name of player 1:  ").size(), 1u) << "case=" << c.answer;
    }
}

TEST(SinglePlayerGame, KeysTypedAheadOfTheQuestionAreDropped) {
    struct Case {
        const char* name;
        std::string keys;
    };
    const Case cases[] = {
        // " y" and Enter typed together with the winning letter: would play on if
        // any of them were left.
        {"won", "x1Ann{enter}ab{+} {+}y{+}{enter}n{enter}"},
        // The same typed during the fall, behind the key that ends the blinking.
        {"lost", "x1Ann{enter}cdefgh{wait 2}k{wait 0.5}m{+} {+}y{+}{enter}n{enter}"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        writeLibrary(dir, "AB");
        HeadlessRun run = runHeadless(dir, c.keys);
        EXPECT_EQ(run.status, 0) << "case=" << c.name << " " << run.errors;
        // A leftover "y" would start a second round and show the name twice, so one name means
        // that the later "n" was the answer read.
        EXPECT_EQ(shownNames(run).size(), 1u) << "case=" << c.name;
        EXPECT_EQ(printsOf(run, askAgain).size(), 1u) << "case=" << c.name;
    }
}

TEST(SinglePlayerGame, APhraseOver79CharactersSendsThePlayerBackToTheName) {
    struct Case {
        int length;
        bool played;
    };
    // 79 is the longest phrase that is played, and 80 the shortest that is turned away.
    const Case cases[] = {{79, true}, {80, false}};
    for (const Case& c : cases) {
        ScratchDir dir;
        writeLibrary(dir, std::string(size_t(c.length), 'Q'));
        HeadlessRun run = runHeadless(dir, "x1Ann{enter}");
        // Both cases end with status 3 because the script stops after the name, while the program
        // still wants keys: a letter at length 79, a new name at 80.
        EXPECT_EQ(run.status, 3) << "case=" << c.length << " " << run.errors;
        auto prompts = printsOf(run, "Name of player 1:  ");
        EXPECT_EQ(shownNames(run).size(), c.played ? 1u : 0u) << "case=" << c.length;
        ASSERT_EQ(prompts.size(), c.played ? 1u : 2u) << "case=" << c.length;
        EXPECT_EQ(rowOf(prompts[0]), 21) << "case=" << c.length;
        if (!c.played) {
            // The repeated prompt starts at the top left, not below the first one on row 21 as
            // after a name that is too long.
            EXPECT_EQ(rowOf(prompts[1]), 1) << "case=" << c.length;
            EXPECT_EQ(colOf(prompts[1]), 1) << "case=" << c.length;
        }
    }
}
