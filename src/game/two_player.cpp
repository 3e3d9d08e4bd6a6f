// The two-player game: both names, then turns in which one player types a phrase
// for the other to guess, with a scoreboard after every round player 1 guessed.
#include <string>

#include "game/game_text.h"
#include "game/games.h"
#include "game/round.h"
#include "platform/services.h"

namespace {

// A name this short leaves room before the "won" column for one more zone move.
constexpr size_t shortNameLength = 15;

// Rounds won and lost as guesser; kept for the whole run, whatever happens to the names.
struct Scores {
    float playerOneWins = 0;
    float playerOneLosses = 0;
    float playerTwoWins = 0;
    float playerTwoLosses = 0;
};

// Waits for the space bar while the guesser looks away; Esc ends the program.
void waitForSpace() {
    for (;;) {
        const std::string key = pollKey();
        if (key == escKey) endProgram();
        if (key == " ") return;
    }
}

void printScoreRow(const std::string& name, float wins, float losses) {
    printText(name, PrintEnd::nextZone);
    if (name.size() < shortNameLength) printText("", PrintEnd::nextZone);
    printNumber(wins, PrintEnd::nextZone);
    printNumber(losses);
}

void showScoreboard(const GameState& state, const Scores& scores) {
    clearScreen();
    printText("");
    printText("", PrintEnd::nextZone);
    printText("", PrintEnd::nextZone);
    printText("won", PrintEnd::nextZone);
    printText("lost");
    printScoreRow(state.playerTwoName, scores.playerTwoWins, scores.playerTwoLosses);
    printScoreRow(state.playerOneName, scores.playerOneWins, scores.playerOneLosses);
    printText("");
    printText("");
}

// Plays turns until the players decline (which ends the program) or a typed phrase
// is too long for the board's row, which sends both back to the names.
void playTurns(GameState& state, Scores& scores) {
    int nextGuesser = 1;
    for (;;) {
        std::string setterName;
        if (nextGuesser == 1) {
            state.guesserName = state.playerOneName;
            setterName = state.playerTwoName;
            nextGuesser = 2;
        } else {
            state.guesserName = state.playerTwoName;
            setterName = state.playerOneName;
            nextGuesser = 1;
        }

        clearScreen();
        printText(setterName, PrintEnd::none);
        printText(", press space after ", PrintEnd::none);
        printText(state.guesserName, PrintEnd::none);
        printText("'s eyes are closed.");
        waitForSpace();

        printText("Enter your phrase, ", PrintEnd::none);
        printText(setterName, PrintEnd::none);
        printText(": ", PrintEnd::none);
        const std::string typedPhrase = readLine("");
        // Spelt as on the round's board.
        state.category = readLine("Catergory: ");
        if (state.category.empty()) state.category = "Not given";
        state.phrase = upperCased(typedPhrase);
        state.phraseLength = float(state.phrase.size());
        if (state.phraseLength > longestPhrase) return;

        playRound(state);
        const bool lost = state.roundResult == "lost";
        if (nextGuesser == 1) {
            (lost ? scores.playerTwoLosses : scores.playerTwoWins) += 1;
            continue;
        }
        (lost ? scores.playerOneLosses : scores.playerOneWins) += 1;

        showScoreboard(state, scores);
        if (inputItem("Play another round ?") != "y") endProgram();
    }
}

}  // namespace

void runTwoPlayerGame(GameState& state) {
    Scores scores;
    for (;;) {
        state.playerOneName = askPlayerName("Name of player 1:  ", "Tolaisetoentaname");
        state.playerTwoName = askPlayerName("Name of player 2:  ", "Noname");
        playTurns(state, scores);
        clearScreen();
    }
}
