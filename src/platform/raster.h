// Drawing into a Frame: the single pixel write, lines, boxes, circles, flood fill
// and the text scroll. Pure over the frame it is given.
#pragma once
#include "platform/backend.h"

// Nearest integer, a half going to the even neighbour (203.5 -> 204, 442.5 -> 442).
int roundHalfEven(float value);
// A drawing colour: -1 (any negative) is the text colour, above 15 is 15.
int drawingColour(float colour, int textColour);

// The one way a pixel changes; off-screen pixels are skipped.
void setPixel(Frame& frame, int x, int y, int colour);
// Pixels x to x + 7 of row y: `colour` where their bit of `bits` is set (the
// first pixel the highest bit), 0 where not, as eight setPixel calls would do.
void setEightPixels(Frame& frame, int x, int y, uint8_t bits, int colour);
// Both ends included.
void rasterLine(Frame& frame, int x1, int y1, int x2, int y2, int colour);
// Edges included, corners in any order.
void rasterBox(Frame& frame, int x1, int y1, int x2, int y2, int colour);
// Outline only; nothing for a negative radius.
void rasterCircle(Frame& frame, int centreX, int centreY, int radius, int colour);
// Paints the 4-connected region around (x, y) that does not have the border colour.
void rasterFill(Frame& frame, int x, int y, int fillColour, int borderColour);
// Moves the whole picture up by `rows` pixel rows, blanking what comes in below.
void scrollUp(Frame& frame, int rows);
// Every pixel to colour 0, as setPixel would do one by one.
void blankFrame(Frame& frame);
// All black, nothing lit, no input cursor; the generation still moves on (what
// was shown stays as it was, so the next present blanks it).
void resetFrame(Frame& frame);
// The columns of row `y`, in whole blocks of 16 pixels, where lit pixels differ
// from what the previous present showed: [first, end), empty when none do.
// Only the row's changed blocks are looked at.
struct ColumnSpan {
    int first = 0;
    int end = 0;
    bool operator==(const ColumnSpan&) const = default;
};
ColumnSpan litChangesInRow(const Frame& frame, int y);
// What a backend calls once it has shown `lit`: that is now `shown`, and from now
// on only pixels as they are count.
void presentDone(Frame& frame);
