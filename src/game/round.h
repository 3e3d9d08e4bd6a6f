// One round of letter guessing on the puzzle held in GameState.
#pragma once
#include "shared/game_state.h"

// Leaves "won" or "lost" in roundResult; Esc at the letter prompt ends the program.
void playRound(GameState& state);
