// The title word drawn dot by dot from stroke tables, and its two exclamation marks.
#include "title/lettering.h"

#include <array>
#include <iterator>
#include <span>

#include "platform/services.h"

namespace {

// A dotted stroke: dot k lies at (x0 + k * dx, y0 + k * dy), relative to the top
// left corner of the letter's cell. Steps are (0, ±1), (±1, 0), (±1, ±1) or (±½, ±1).
struct Stroke {
    float x0;
    float y0;
    float dx;
    float dy;
    int dotCount;
};

// 31 x 50: the V's left side, from the top left corner down to the point. Short
// steep runs alternate with short upright ones, so that every column holds three or
// four dots and the side reads as one straight line.
constexpr Stroke glyphVLeftSide[] = {
    {0, 0, 0.5f, 1, 3},      {1, 3, 0, 1, 3},   {1.5f, 6, 0.5f, 1, 4},   {3, 10, 0, 1, 2},
    {3.5f, 12, 0.5f, 1, 4},  {5, 16, 0, 1, 3},  {5.5f, 19, 0.5f, 1, 4},  {7, 23, 0, 1, 2},
    {7.5f, 25, 0.5f, 1, 4},  {9, 29, 0, 1, 3},  {9.5f, 32, 0.5f, 1, 4},  {11, 36, 0, 1, 2},
    {11.5f, 38, 0.5f, 1, 4}, {13, 42, 0, 1, 3}, {13.5f, 45, 0.5f, 1, 3}, {15, 48, 0, 1, 2},
};

// The left side, then its mirror image from the top right corner; the two meet in
// the point's two dots. Half values mirror onto half values that round alike, as
// the cell's width less one is even.
constexpr auto glyphV = [] {
    constexpr size_t sideStrokes = std::size(glyphVLeftSide);
    std::array<Stroke, 2 * sideStrokes> strokes{};
    for (size_t i = 0; i < sideStrokes; ++i) {
        const Stroke& left = glyphVLeftSide[i];
        strokes[i] = left;
        strokes[sideStrokes + i] = {30 - left.x0, left.y0, -left.dx, left.dy, left.dotCount};
    }
    return strokes;
}();

// 57 x 55.
constexpr Stroke glyphE[] = {
    {0, 0, 0, 1, 55},
    {1, 0, 1, 0, 56},
    {1, 27, 1, 0, 44},
    {1, 54, 1, 0, 56},
};

// 60 x 62: the second arm starts two rows lower so that the glyph is taller than wide.
constexpr Stroke glyphX[] = {
    {0, 0, 1, 1, 60},
    {59, 2, -1, 1, 60},
};

// 30 x 61.
constexpr Stroke glyphT[] = {
    {0, 0, 1, 0, 30},
    {14, 1, 0, 1, 60},
};

// 61 x 61.
constexpr Stroke glyphR[] = {
    {0, 0, 0, 1, 61},     // stem
    {1, 0, 1, 0, 36},     // bowl: top
    {37, 1, 1, 1, 10},    // bowl: upper corner
    {46, 11, 0, 1, 10},   // bowl: right side
    {45, 21, -1, 1, 10},  // bowl: lower corner
    {35, 30, -1, 0, 35},  // bowl: bottom, back to the stem
    {31, 31, 1, 1, 30},   // leg
};

// 60 x 60.
constexpr Stroke glyphL[] = {
    {0, 0, 0, 1, 60},
    {1, 59, 1, 0, 59},
};

// A glyph placed with its top left corner at (left, top).
struct LetterCell {
    std::span<const Stroke> glyph;
    float left;
    float top;
};

// The word runs down to the right; both E's are the one glyph at two places.
constexpr LetterCell titleCells[7] = {
    {glyphV, 30, 31},    // x 30 to 60, y 31 to 80
    {glyphE, 72, 30},    // x 72 to 128, y 30 to 84
    {glyphX, 145, 48},   // x 145 to 204, y 48 to 109
    {glyphT, 224, 83},   // x 224 to 253, y 83 to 143
    {glyphR, 274, 90},   // x 274 to 334, y 90 to 150
    {glyphE, 336, 161},  // x 336 to 392, y 161 to 215
    {glyphL, 412, 180},  // x 412 to 471, y 180 to 239
};

}  // namespace

void drawTitleWord(const std::array<float, 7>& colours, int dotPauseSteps) {
    for (int cell = 0; cell < 7; ++cell) {
        const LetterCell& letter = titleCells[cell];
        for (const Stroke& stroke : letter.glyph) {
            for (int k = 0; k < stroke.dotCount; ++k) {
                plotPoint(letter.left + stroke.x0 + float(k) * stroke.dx,
                          letter.top + stroke.y0 + float(k) * stroke.dy, colours[cell]);
                if (dotPauseSteps != 0) pauseSteps(float(dotPauseSteps));
            }
        }
    }
}

void drawExclamationMarks(float colour) {
    fillBox(501, 140, 503, 260, colour);
    fillBox(535, 140, 537, 260, colour);
    drawCircle(502, 280, 10, colour);
    drawCircle(536, 280, 10, colour);
}
