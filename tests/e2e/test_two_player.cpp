// The two-player game through vextrel-headless: names, the turn screen, typed
// phrases and categories, Esc, the scores and the another-round question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_run.h"

namespace {

const std::string turnTail = "'s eyes are closed.";
const std::string another = "Play another round ?";
const std::string bar = "\u25ac";  // how the read-back shows a hidden letter

// Ends the title, picks two players.
const std::string start = "x2";

// One turn: the space bar, then the phrase and the category lines.
std::string turn(const std::string& phrase, const std::string& category = "") {
    return " " + phrase + "{enter}" + category + "{enter}";
}
// A round on the phrase "AB" guessed at once, and one lost in six misses.
const std::string wonTurn = turn("ab") + "ab";
const std::string lostTurn = turn("ab") + "cdefgh";

std::vector<LogEvent> printsOf(const HeadlessRun& run, const std::string& text) {
    std::vector<LogEvent> found;
    for (const LogEvent& e : run.eventsOf("print")) {
        if (e.strings.at("text") == text) found.push_back(e);
    }
    return found;
}

int rowOf(const LogEvent& e) { return int(e.numbers.at("row")); }

size_t turnScreens(const HeadlessRun& run) { return printsOf(run, ", press space after ").size(); }

std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// The four counts as the scoreboard shows them, for names under 14 characters:
// wins from column 29 and losses from column 43, each behind its sign blank.
std::string scoreRow(const std::string& name, int wins, int losses) {
    std::string row = padded(name);
    row[29] = char('0' + wins);
    row[43] = char('0' + losses);
    return row;
}

}  // namespace

TEST(TwoPlayerTurn, FirstTurnScreenAndTheRoundItSets) {
    ScratchDir dir;
    HeadlessRun run =
        runHeadless(dir, start +
                             "Ann{enter}Bob{enter} hi, yo 2{enter}  Mixed{shot typed}{enter}"
                             "{shot round}{esc}");
    EXPECT_EQ(run.status, 0) << run.errors;

    auto typed = run.text("typed");
    EXPECT_EQ(typed[0], padded("Bob, press space after Ann" + turnTail));
    EXPECT_EQ(typed[1], padded("Enter your phrase, Bob: hi, yo 2"));
    EXPECT_EQ(typed[2], padded("Catergory:   Mixed"));

    // Only the letters are upper-cased and hidden.
    auto round = run.text("round");
    EXPECT_EQ(textAt(round, 6, 1, 12), bar + bar + ", " + bar + bar + " 2    ");
    EXPECT_EQ(textAt(round, 27, 1, 20), "Player's Name: ANN  ");
}

TEST(TwoPlayerTurn, CategoryIsKeptAsTypedOrNotGiven) {
    struct Case {
        std::string typed;
        std::string shown;  // row 28 from column 1
    };
    const Case cases[] = {
        {"", "Catergory: NOT GIVEN "},
        {"   ", "Catergory:           "},
        {" Misc", "Catergory:  MISC     "},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        HeadlessRun run = runHeadless(
            dir, start + "Ann{enter}Bob{enter}" + turn("ab", c.typed) + "{shot round}{esc}");
        EXPECT_EQ(textAt(run.text("round"), 28, 1, 21), c.shown) << "case=" << c.typed;
    }
}

TEST(TwoPlayerTurn, LongNamesPushTheGuesserToRow2) {
    ScratchDir dir;
    const std::string one(32, 'a'), two(32, 'b');
    HeadlessRun run =
        runHeadless(dir, start + one + "{enter}" + two + "{enter}{shot turn} {enter}{enter}{esc}");
    EXPECT_EQ(run.status, 0) << run.errors;
    auto lines = run.text("turn");
    EXPECT_EQ(lines[0], padded(two + ", press space after "));
    EXPECT_EQ(lines[1], padded(one + turnTail));
    auto asked = printsOf(run, "Enter your phrase, ");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(rowOf(asked[0]), 3);
}

TEST(TwoPlayerNames, LimitsAndDefaults) {
    struct Case {
        std::string names;  // key script for the name lines
        std::string turnLine;
        size_t firstPrompts, secondPrompts;
    };
    const std::string tooLong = std::string(16, 'c') + " " + std::string(16, 'd');
    const Case cases[] = {
        {"{enter}{enter}", "Noname, press space after Tolaisetoentaname" + turnTail, 1, 1},
        {"   {enter}  {enter}", "Noname, press space after Tolaisetoentaname" + turnTail, 1, 1},
        {" Ann {enter}Bob{enter}", "Bob, press space after  Ann " + turnTail, 1, 1},
        {"Ann{enter}" + tooLong + "{enter}Bob{enter}", "Bob, press space after Ann" + turnTail, 1,
         2},
        {"An{esc}Cy{enter}Bo{esc}{esc}Di{enter}", "Di, press space after Cy" + turnTail, 1, 1},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        HeadlessRun run = runHeadless(dir, start + c.names + "{esc}");
        EXPECT_EQ(run.status, 0) << "case=" << c.names << " " << run.errors;
        EXPECT_EQ(run.text()[0], padded(c.turnLine)) << "case=" << c.names;
        EXPECT_EQ(printsOf(run, "Name of player 1:  ").size(), c.firstPrompts)
            << "case=" << c.names;
        EXPECT_EQ(printsOf(run, "Name of player 2:  ").size(), c.secondPrompts)
            << "case=" << c.names;
        auto refused = printsOf(run, "Not longer than 32 characters");
        EXPECT_EQ(refused.size(), c.secondPrompts - 1) << "case=" << c.names;
        if (!refused.empty()) {
            EXPECT_EQ(rowOf(refused[0]), 23) << "case=" << c.names;
        }
    }
}

TEST(TwoPlayerTurn, EscEndsAtTheSpaceWaitAndInTheRoundOnly) {
    struct Case {
        const char* what;
        std::string keys;  // after the names
        bool roundStarted;
    };
    const Case cases[] = {
        {"space wait", "{esc}", false},
        {"space wait after other keys", "ab{f1}{esc}", false},
        {"round", turn("ab") + "{esc}", true},
        {"phrase and category lines", " x{esc}ab{enter}q{esc}{enter}{esc}", true},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        HeadlessRun run = runHeadless(dir, start + "Ann{enter}Bob{enter}" + c.keys);
        EXPECT_EQ(run.status, 0) << "case=" << c.what << " " << run.errors;
        EXPECT_EQ(printsOf(run, "Guess a letter: [ ]").size(), c.roundStarted ? 1u : 0u)
            << "case=" << c.what;
        EXPECT_TRUE(printsOf(run, another).empty()) << "case=" << c.what;
    }
    // Esc on the phrase line cleared the "x": the round's phrase is "AB".
    ScratchDir dir;
    HeadlessRun run = runHeadless(dir, start + "Ann{enter}Bob{enter} x{esc}ab{enter}{enter}ab");
    EXPECT_EQ(printsOf(run, another).size(), 1u);
}

TEST(TwoPlayerTurn, EmptyPhraseIsPlayed) {
    ScratchDir dir;
    HeadlessRun run =
        runHeadless(dir, start + "Ann{enter}Bob{enter}" + turn("") + "{shot round}q{shot score}");
    auto round = run.text("round");
    EXPECT_EQ(round[5], padded(""));
    // The first letter is a miss, and with no letters to find the round is won.
    auto score = run.text("score");
    EXPECT_EQ(score[2], scoreRow("Bob", 0, 0));
    EXPECT_EQ(score[3], scoreRow("Ann", 1, 0));
}

TEST(TwoPlayerTurn, PhraseOver79CharactersSendsBothBackToTheNames) {
    std::string bars79;
    for (int i = 0; i < 79; ++i) bars79 += bar;
    struct Case {
        size_t length;
        int row;  // shown when the first key after the phrase is typed
        std::string shown;
        size_t namePrompts;
    };
    const Case cases[] = {
        {79, 6, bars79 + " ", 1},
        {80, 1, padded("Name of player 1:  "), 2},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        // Ann wins her round, then types an all-letter phrase for Bob.
        HeadlessRun run = runHeadless(dir, start + "Ann{enter}Bob{enter}" + wonTurn + "y{enter}" +
                                               turn(std::string(c.length, 'a')) + "{shot after}" +
                                               "Cy{enter}Di{enter}" + wonTurn + "{shot score}");
        EXPECT_EQ(run.text("after")[size_t(c.row - 1)], c.shown) << "case=" << c.length;
        auto prompts = printsOf(run, "Name of player 1:  ");
        ASSERT_EQ(prompts.size(), c.namePrompts) << "case=" << c.length;
        if (c.namePrompts == 1) continue;
        EXPECT_EQ(rowOf(prompts[1]), 1) << "case=" << c.length;
        // The new player 1 guesses first, and the earlier rounds still count.
        auto score = run.text("score");
        EXPECT_EQ(score[2], scoreRow("Di", 0, 0)) << "case=" << c.length;
        EXPECT_EQ(score[3], scoreRow("Cy", 2, 0)) << "case=" << c.length;
    }
}

TEST(TwoPlayerScores, CountEachPlayersRoundsAsGuesser) {
    ScratchDir dir;
    HeadlessRun run =
        runHeadless(dir, start + "Ann{enter}Bob{enter}" + wonTurn + "{shot first}" + "y{enter}" +
                             lostTurn + "{shot next}" + lostTurn + "{shot second}n{enter}");
    EXPECT_EQ(run.status, 0) << run.errors;

    const std::string header = padded(std::string(28, ' ') + "won" + std::string(11, ' ') + "lost");
    struct Case {
        const char* shot;
        int annWins, annLosses, bobWins, bobLosses;
    };
    const Case cases[] = {{"first", 1, 0, 0, 0}, {"second", 1, 1, 0, 1}};
    for (const Case& c : cases) {
        auto lines = run.text(c.shot);
        EXPECT_EQ(lines[0], padded("")) << "case=" << c.shot;
        EXPECT_EQ(lines[1], header) << "case=" << c.shot;
        EXPECT_EQ(lines[2], scoreRow("Bob", c.bobWins, c.bobLosses)) << "case=" << c.shot;
        EXPECT_EQ(lines[3], scoreRow("Ann", c.annWins, c.annLosses)) << "case=" << c.shot;
        EXPECT_EQ(lines[4], padded("")) << "case=" << c.shot;
        EXPECT_EQ(lines[5], padded("")) << "case=" << c.shot;
        EXPECT_EQ(textAt(lines, 7, 1, 20), another) << "case=" << c.shot;
    }
    // Bob's lost round goes straight on to Ann's turn, with no scoreboard between.
    EXPECT_EQ(run.text("next")[0], padded("Bob, press space after Ann" + turnTail));
    EXPECT_EQ(printsOf(run, another).size(), 2u);
}

TEST(TwoPlayerScores, OnlyALowerCaseYPlaysAnotherRound) {
    struct Case {
        std::string answer;  // key script for the answer line
        bool goesOn;
        bool redo;
    };
    const Case cases[] = {
        {"y{enter}", true, false},  {"  y  {enter}", true, false},
        {"Y{enter}", false, false}, {"yes{enter}", false, false},
        {"{enter}", false, false},  {"y,y{enter}n{enter}", false, true},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        HeadlessRun run =
            runHeadless(dir, start + "Ann{enter}Bob{enter}" + wonTurn + c.answer + "{esc}");
        EXPECT_EQ(run.status, 0) << "case=" << c.answer << " " << run.errors;
        EXPECT_EQ(turnScreens(run), c.goesOn ? 2u : 1u) << "case=" << c.answer;
        EXPECT_EQ(printsOf(run, "Redo from start").size(), c.redo ? 1u : 0u) << "case=" << c.answer;
    }
}

TEST(TwoPlayerScores, KeysTypedDuringTheRoundStartTheAnswer) {
    ScratchDir dir;
    // "y" and Enter come together with the winning letter and answer the question.
    HeadlessRun run =
        runHeadless(dir, start + "Ann{enter}Bob{enter}" + turn("ab") + "a{+}b{+}y{+}{enter}{esc}");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(turnScreens(run), 2u);
}

TEST(TwoPlayerTurn, KeysLeftFromPlayerTwosRoundReachTheSpaceWait) {
    ScratchDir dir;
    // Bob's winning letter comes with a "q" and a blank: the "q" is dropped at the
    // turn screen and the blank ends its wait, so "xy" is typed as Bob's phrase.
    HeadlessRun run = runHeadless(dir, start + "Ann{enter}Bob{enter}" + wonTurn + "y{enter}" +
                                           turn("ab") + "a{+}b{+}q{+} xy{shot typed}{enter}");
    auto typed = run.text("typed");
    EXPECT_EQ(typed[0], padded("Bob, press space after Ann" + turnTail));
    EXPECT_EQ(typed[1], padded("Enter your phrase, Bob: xy"));
}
