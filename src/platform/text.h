// The text grid over the frame: glyph cells, the cursor with its wrap and scroll,
// print zones, and how numbers are written.
#pragma once
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/services.h"

inline constexpr int textRows = 30;
inline constexpr int textColumns = 80;
inline constexpr int cellWidth = 8;
inline constexpr int cellHeight = 16;
inline constexpr int zoneWidth = 14;

// The picture with its text cursor. Column textColumns + 1 means the row is full
// and the next character goes to a new row.
struct TextScreen {
    Frame frame;
    int row = 1;
    int column = 1;
    int colour = 15;
};

struct TextPosition {
    int row = 1;
    int column = 1;
};

// Repaints one whole cell: glyph bits in `colour`, the rest 0.
void drawCell(Frame& frame, int row, int column, unsigned char code, int colour);
// Row + 1, column 1; below the last row the picture scrolls up one row instead.
void newRow(TextScreen& screen);
// Puts one character at the cursor, first taking a new row when the row is full.
void putCharacter(TextScreen& screen, unsigned char code);
struct Printed {
    TextPosition start;  // after any move to a new row
    std::string text;    // with the blanks of a zone move
};
// Prints as the print service does.
Printed printOnto(TextScreen& screen, const std::string& text, PrintEnd end);
// The column of the next print zone strictly right of `column`, if one still fits.
std::optional<int> nextZoneColumn(int column);
// Sign place, digits and a trailing blank, in single-precision style.
std::string formatNumber(float number);
