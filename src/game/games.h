// Program entry and the two game drivers; neither driver returns.
#pragma once
#include "shared/game_state.h"

// The program from its start: title, player count, then the chosen game.
void runProgram();
[[noreturn]] void runSinglePlayerGame(GameState& state);
[[noreturn]] void runTwoPlayerGame(GameState& state);
