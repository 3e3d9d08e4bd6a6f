// Program entry and the two game drivers; neither driver returns.
#pragma once
#include <filesystem>

#include "shared/game_state.h"

// The program from its start: title, player count, then the chosen game.
void runProgram();
// Plays the phrase library in `libraryFolder` (the program plays its current folder's).
[[noreturn]] void runSinglePlayerGame(GameState& state, const std::filesystem::path& libraryFolder);
[[noreturn]] void runTwoPlayerGame(GameState& state);
