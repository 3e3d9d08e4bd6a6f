// Text layout on the 30 x 80 grid of 8 x 16 cells.
#include "platform/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/font.h"
#include "platform/raster.h"

// A glyph row is the eight pixels that setEightPixels writes at once.
static_assert(cellWidth == 8);

void drawCell(Frame& frame, int row, int column, unsigned char code, int colour) {
    // Rows and columns count from 1, so row 30, column 80 starts at pixel 632, 464, the last cell
    // of a 640 x 480 frame.
    const int left = (column - 1) * cellWidth, top = (row - 1) * cellHeight;
    const auto& glyph = fontGlyphs[code];
    for (int y = 0; y < cellHeight; ++y)
        setEightPixels(frame, left, top + y, glyph[size_t(y)], colour);
}

void newRow(TextScreen& screen) {
    screen.column = 1;
    if (screen.row < textRows) {
        ++screen.row;
        return;
    }
    // The cursor stays on row 30; moving the picture up by one cell height makes room there for
    // the next text.
    scrollUp(screen.frame, cellHeight);
}

void putCharacter(TextScreen& screen, unsigned char code) {
    // The wrap waits for the next character, so text that ends exactly in column 80 of the last
    // row does not scroll the picture yet.
    if (screen.column > textColumns) newRow(screen);
    drawCell(screen.frame, screen.row, screen.column, code, screen.colour);
    ++screen.column;
}

std::optional<int> nextZoneColumn(int column) {
    // Zones start at columns 1, 15, 29, 43 and 57; one at 71 would need column 84, so from column
    // 57 on there is no next zone.
    for (int zone = 1; zone + zoneWidth - 1 <= textColumns; zone += zoneWidth)
        if (zone > column) return zone;
    return std::nullopt;
}

Printed printOnto(TextScreen& screen, const std::string& text, PrintEnd end) {
    const int roomLeft = textColumns - screen.column + 1;
    // Text too long for the rest of the row moves down whole: at column 75 six characters fit and
    // seven move. From column 1 it stays and wraps in putCharacter.
    if (screen.column != 1 && int(text.size()) > roomLeft) newRow(screen);
    Printed printed{{screen.row, screen.column}, text};
    for (char c : text) putCharacter(screen, static_cast<unsigned char>(c));
    if (end == PrintEnd::nextZone) {
        if (const auto zone = nextZoneColumn(screen.column)) {
            // The gap is printed as blanks, which also clears whatever those cells showed.
            while (screen.column < *zone) {
                putCharacter(screen, ' ');
                printed.text += ' ';
            }
            return printed;
        }
    }
    if (end != PrintEnd::none) newRow(screen);
    return printed;
}

std::string formatNumber(float number) {
    const std::string sign = number < 0 ? "-" : " ";
    const double magnitude = std::fabs(double(number));
    if (magnitude == 0) return " 0 ";
    if (!std::isfinite(magnitude)) return sign + (std::isnan(magnitude) ? "NaN " : "Inf ");

    // Seven significant digits, as a single-precision value is shown.
    char scaled[32];
    std::snprintf(scaled, sizeof scaled, "%.6e", magnitude);
    std::string digits = std::string(1, scaled[0]) + std::string(scaled + 2, 6);
    // Index 9 is the exponent's sign in "1.500000e+03", after the digit, the point, six digits and
    // the e.
    const int exponent = std::atoi(scaled + 9);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int count = int(digits.size());

    std::string body;
    // 1500 has digits "15" and exponent 3, so two zeros are added; 12.5 has "125" and exponent 1,
    // so the point goes after two digits.
    if (exponent >= 0 && exponent < 7) {
        if (count <= exponent + 1)
            body = digits + std::string(size_t(exponent + 1 - count), '0');
        else
            body =
                digits.substr(0, size_t(exponent + 1)) + "." + digits.substr(size_t(exponent + 1));
    } else if (exponent < 0 && -exponent - 1 + count <= 7) {
        // Leading zeros and digits may fill seven places together: 0.05 becomes ".05", but
        // 0.00123456 would need eight and becomes "1.23456E-03".
        body = "." + std::string(size_t(-exponent - 1), '0') + digits;
    } else {
        char power[16];
        std::snprintf(power, sizeof power, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        body = digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + power;
    }
    return sign + body + " ";
}
