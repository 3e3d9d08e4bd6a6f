// Placeholder two-player game.
#include "game/games.h"
#include "platform/services.h"

void runTwoPlayerGame(GameState&) {
    printText("The two-player game is not built yet.");
    endProgram();
}
