// The phrase library: the index file "vextrel.ini", the phrase files it names,
// and the random draw of one puzzle.
#pragma once
#include <string>
#include <vector>

#include "shared/game_state.h"

inline constexpr int phraseCapacity = 2000;

// Filled afresh by every load; entry k of both lists comes from one pair.
struct PhraseLibrary {
    std::vector<std::string> phraseList;
    std::vector<std::string> categoryList;
    float phraseCount = 0;
};

// Reads "vextrel.ini" in the working directory and every phrase file it names;
// a file error ends the program through fatalError.
void loadPhraseLibrary(PhraseLibrary& library);
// Sets phrase (upper-cased), category (never empty) and phraseLength.
void pickPuzzle(const PhraseLibrary& library, GameState& state);
