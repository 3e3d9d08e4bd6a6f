// Reading text cells back from the frame, glyph by glyph from the font.
#pragma once
#include <string>

#include "platform/font.h"
#include "support/test_backend.h"

// True when the cell at (row, column) is exactly `code` in `colour` on black.
inline bool cellShows(int row, int column, unsigned char code, int colour) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool on = (fontGlyphs[code][size_t(y)] >> (7 - x)) & 1;
            if (pixelAt((column - 1) * 8 + x, (row - 1) * 16 + y) != (on ? colour : 0))
                return false;
        }
    return true;
}

// True when `text` stands from (row, column) on in `colour`.
inline bool rowShows(int row, int column, const std::string& text, int colour = 15) {
    for (size_t i = 0; i < text.size(); ++i)
        if (!cellShows(row, column + int(i), static_cast<unsigned char>(text[i]), colour))
            return false;
    return true;
}
