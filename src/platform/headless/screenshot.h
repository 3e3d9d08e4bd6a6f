// Screenshots of the headless runner: the frame as a palette PNG and the text
// grid read back from the pixels.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend.h"

using ScreenPixels = std::array<uint8_t, screenWidth * screenHeight>;

// 30 lines of 80 UTF-8 characters: a cell holding exactly one glyph in one colour
// on colour 0 shows that glyph's character, an all-black cell a blank, else U+FFFD.
std::vector<std::string> readBackText(const ScreenPixels& pixels);

// Throws std::runtime_error when the file cannot be written.
void writePalettePng(const std::filesystem::path& path, const ScreenPixels& pixels);

// Writes NAME.png and NAME.txt into `folder`.
void writeShot(const std::filesystem::path& folder, const std::string& name,
               const ScreenPixels& pixels);

// One character as UTF-8.
std::string utf8(uint32_t codePoint);
