// The single-player game: the player's name, then round after round on puzzles
// drawn from the phrase library, each followed by its won or lost sequence.
#include <filesystem>
#include <optional>
#include <string>

#include "game/game_text.h"
#include "game/games.h"
#include "game/round.h"
#include "game/sequences.h"
#include "library/phrase_library.h"
#include "platform/services.h"

namespace {

// The load as the game shows it: the reader's one warning on the screen, and a
// file error as the fatal report (after the warning, which came first).
void loadForGame(PhraseLibrary& library, const std::filesystem::path& folder) {
    std::optional<LibraryError> failure;
    try {
        loadPhraseLibrary(library, folder);
    } catch (const LibraryError& error) {
        failure = error;
    }
    if (library.warningReached) {
        clearScreen();
        printText("Too many files in 'vextrel.ini'");
    }
    if (failure) fatalErrorAt(failure->what(), failure->place);
}

// Plays games until the player declines (which ends the program) or a drawn
// phrase is too long for the board's row, which sends the player back to the name.
void playGames(GameState& state, PhraseLibrary& library, const std::filesystem::path& folder) {
    for (;;) {
        clearScreen();
        loadForGame(library, folder);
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

void runSinglePlayerGame(GameState& state, const std::filesystem::path& libraryFolder) {
    PhraseLibrary library;
    for (;;) {
        state.playerOneName = askPlayerName("Name of player 1:  ", "Tolaisetoentaname");
        playGames(state, library, libraryFolder);
        clearScreen();
    }
}
