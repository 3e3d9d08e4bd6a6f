// The program-wide variables shared by the game's operations.
#pragma once
#include <string>

struct GameState {
    std::string playerOneName;
    std::string playerTwoName;
    std::string guesserName;
    std::string phrase;    // upper-cased before a round
    std::string category;  // never empty when a round starts
    float phraseLength = 0;
    std::string roundResult;  // "won" or "lost"
};
