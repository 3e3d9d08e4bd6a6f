// The text grid read back from the screen's pixels, as a player would read it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

// 30 lines of 80 UTF-8 characters: a cell holding exactly one glyph in one colour
// on colour 0 shows that glyph's character, an all-black cell a blank, else U+FFFD.
std::vector<std::string> readBackText(const ScreenPixels& pixels);
