// The single-player game: the player's name, then round after round on puzzles
// drawn from the phrase library, each followed by its won or lost sequence.
#include <string>

#include "game/games.h"
#include "game/round.h"
#include "game/sequences.h"
#include "library/phrase_library.h"
#include "platform/services.h"

namespace {

constexpr size_t longestName = 32;
constexpr float longestPhrase = 79;

void askPlayerName(GameState& state) {
    for (;;) {
        state.playerOneName = readLine("Name of player 1:  ");
        if (state.playerOneName.size() <= longestName) break;
        printText("Not longer than 32 characters");
    }
    if (state.playerOneName.find_first_not_of(' ') == std::string::npos) {
        state.playerOneName = "Tolaisetoentaname";
    }
}

// Plays games until the player declines (which ends the program) or a drawn
// phrase is too long for the board's row, which sends the player back to the name.
void playGames(GameState& state, PhraseLibrary& library) {
    for (;;) {
        clearScreen();
        loadPhraseLibrary(library);
        pickPuzzle(library, state);
        if (state.phraseLength > longestPhrase) return;

        state.guesserName = state.playerOneName;
        playRound(state);
        if (state.roundResult == "won") {
            showWonSequence();
        } else {
            showLostSequence(state);
        }

        setColor(15);
        while (!pollKey().empty()) {
        }
        if (inputItem("Do you want to play again ?") != "y") endProgram();
    }
}

}  // namespace

void runSinglePlayerGame(GameState& state) {
    PhraseLibrary library;
    for (;;) {
        askPlayerName(state);
        playGames(state, library);
        clearScreen();
    }
}
