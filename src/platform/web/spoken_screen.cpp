// The screen's text for a screen reader: what a sighted player reads, in words.
#include "platform/web/spoken_screen.h"

#include <sstream>

namespace {
constexpr std::string_view pictureCell = "\uFFFD";
constexpr std::string_view hiddenLetter = "\u25AC";
constexpr std::string_view pictureLine = "(picture)";

// The UTF-8 characters of `text`.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    for (size_t at = 0; at < text.size();) {
        size_t length = 1;
        while (at + length < text.size() && (uint8_t(text[at + length]) & 0xC0) == 0x80) ++length;
        out.push_back(text.substr(at, length));
        at += length;
    }
    return out;
}

// Box-drawing and block characters only appear where the read-back met part of a
// drawing that happens to look like one.
bool isPictureCharacter(std::string_view character) {
    if (character == pictureCell) return true;
    // U+2500 to U+259F are E2 94 80 to E2 96 9F in UTF-8.
    if (character.size() != 3 || uint8_t(character[0]) != 0xE2) return false;
    const int code = (uint8_t(character[1]) & 0x3F) << 6 | (uint8_t(character[2]) & 0x3F);
    return code >= 0x500 && code <= 0x59F;
}

bool isPicture(std::string_view word) {
    for (std::string_view c : characters(word)) {
        if (!isPictureCharacter(c)) return false;
    }
    return true;
}

// A word with hidden letters, one letter at a time: "C A blank blank".
std::string spelled(std::string_view word) {
    std::string out;
    for (std::string_view c : characters(word)) {
        if (!out.empty()) out += ' ';
        out += c == hiddenLetter ? std::string_view("blank") : c;
    }
    return out;
}
}  // namespace

std::vector<std::string> spokenLines(const std::vector<std::string>& readBack) {
    std::vector<std::string> out;
    for (const std::string& row : readBack) {
        std::istringstream words(row);
        std::string line;
        bool picture = false;
        bool spelling = false;
        for (std::string word; words >> word;) {
            if (isPicture(word)) {
                picture = true;
                continue;
            }
            const bool hidden = word.find(hiddenLetter) != std::string::npos;
            // Spelled words are told apart by a semicolon, as letters are by blanks.
            if (!line.empty()) line += hidden || spelling ? "; " : " ";
            line += hidden ? spelled(word) : word;
            spelling = hidden;
        }
        if (line.empty() && picture && (out.empty() || out.back() != pictureLine)) {
            line = pictureLine;
        }
        if (!line.empty()) out.push_back(line);
    }
    return out;
}
