// What follows a lost or won single-player round.
#pragma once
#include "shared/game_state.h"

void showLostSequence(const GameState& state);
void showWonSequence();
void drawWonPicture();
