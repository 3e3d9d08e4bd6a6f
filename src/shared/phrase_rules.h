// Rules about a puzzle's text that the game and the phrase library share.
#pragma once
#include <string>

// Phrases longer than this do not fit the board's row.
inline constexpr float longestPhrase = 79;

// Only "a" to "z" change; every other byte stays as it is.
inline std::string upperCased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return text;
}
