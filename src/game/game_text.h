// Text rules shared by the game drivers, the round and the phrase library.
#pragma once
#include <string>

// Names longer than this are refused; phrases longer than this do not fit the board's row.
inline constexpr size_t longestName = 32;
inline constexpr float longestPhrase = 79;

// The key that ends the program where a single key is awaited.
inline const std::string escKey = "\x1b";

// Only "a" to "z" change; every other byte stays as it is.
inline std::string upperCased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return text;
}

// Asks until the typed name has at most 32 characters; an empty or all-blank name
// becomes `defaultName`, any other is kept exactly as typed.
std::string askPlayerName(const std::string& prompt, const std::string& defaultName);
