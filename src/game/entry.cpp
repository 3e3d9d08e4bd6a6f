// Program entry: title, the player-count question, then the chosen game.
#include "game/game_text.h"
#include "game/games.h"
#include "platform/services.h"
#include "title/title_sequence.h"

// Shows the title, waits for 1 or 2 and hands over to a game driver that doesn't return, so the
// lines after the single-player call run only for 2.
void runProgram() {
    GameState state;
    seedFromClock();
    clearScreen();
    setGraphicsMode();
    showTitleSequence();

    setColor(15);
    locate(20, 1);
    printText("How many players:  ", PrintEnd::none);
    std::string modeKey;
    for (;;) {
        modeKey = pollKey();
        if (modeKey == escKey) endProgram();
        if (modeKey == "1" || modeKey == "2") break;
    }
    // Drops keys still queued, so they don't reach the name prompt.
    while (!pollKey().empty()) {
    }

    if (modeKey == "1") {
        printText("1");
        runSinglePlayerGame(state, ".");
    }
    printNumber(2);
    runTwoPlayerGame(state);
}
