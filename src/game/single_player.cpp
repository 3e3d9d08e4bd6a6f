// Placeholder single-player game.
#include "game/games.h"
#include "platform/services.h"

void runSinglePlayerGame(GameState&) {
    printText("The single-player game is not built yet.");
    endProgram();
}
