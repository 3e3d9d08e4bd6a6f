// Text rules of the game drivers and the round.
#pragma once
#include <string>

#include "shared/phrase_rules.h"

// Names longer than this are refused.
inline constexpr size_t longestName = 32;

// The key that ends the program where a single key is awaited.
inline const std::string escKey = "\x1b";

// Asks until the typed name has at most 32 characters; an empty or all-blank name
// becomes `defaultName`, any other is kept exactly as typed.
std::string askPlayerName(const std::string& prompt, const std::string& defaultName);
