// The screen services: modes, colour, cursor, printing and drawing on the one frame.
#include "platform/screen.h"

#include "platform/keyboard.h"
#include "platform/raster.h"
#include "platform/runtime.h"
#include "platform/services.h"

namespace {
// Holds the one TextScreen that every service here changes: its frame, the cursor position and the
// text colour. Drawing calls round their coordinates, resolve the colour against the text colour
// and hand both to the rasterisers. Clearing and printing also record an event with the installed
// backend, so one must be installed before them.
TextScreen screen;

void blankScreen() {
    // The text colour survives a clear; only the reset below puts it back to 15.
    blankFrame(screen.frame);
    screen.row = 1;
    screen.column = 1;
    PlatformEvent event{};
    event.kind = PlatformEvent::Kind::clear;
    recordEvent(event);
}

void requireInRange(int value, int limit) {
    if (value < 1 || value > limit) fatalError("Illegal function call");
}

void printRecorded(const std::string& text, PrintEnd end) {
    const Printed printed = printOnto(screen, text, end);
    PlatformEvent event{};
    event.kind = PlatformEvent::Kind::print;
    // The start that printOnto reports is logged, not the cursor as it stands after printing.
    event.row = printed.start.row;
    event.column = printed.start.column;
    event.colour = screen.colour;
    event.text = printed.text;
    recordEvent(event);
}
}  // namespace

TextScreen& platformScreen() { return screen; }

const Frame& currentFrame() { return screen.frame; }

// Call this only once the frame has been shown: it takes the lit pixels as shown, so an earlier
// call would drop changes from the next present.
void markPresented() { presentDone(screen.frame); }

void setGraphicsMode() { blankScreen(); }

void clearScreen() { blankScreen(); }

void setColor(float colour) {
    // Rounding comes before the check, so 15.4 is accepted as 15 while 15.5 becomes 16 and is
    // refused.
    const int rounded = roundHalfEven(colour);
    if (rounded < 0 || rounded > 15) fatalError("Illegal function call");
    screen.colour = rounded;
}

void locate(std::optional<int> row, std::optional<int> column) {
    // Both values are checked before either is stored; one left out keeps its current value.
    if (row) requireInRange(*row, textRows);
    if (column) requireInRange(*column, textColumns);
    if (row) screen.row = *row;
    if (column) screen.column = *column;
}

void printText(const std::string& text, PrintEnd end) { printRecorded(text, end); }

void printNumber(float number, PrintEnd end) { printRecorded(formatNumber(number), end); }

void plotPoint(float x, float y, float colour) {
    setPixel(screen.frame, roundHalfEven(x), roundHalfEven(y),
             drawingColour(colour, screen.colour));
}

void drawLine(float x1, float y1, float x2, float y2, float colour) {
    rasterLine(screen.frame, roundHalfEven(x1), roundHalfEven(y1), roundHalfEven(x2),
               roundHalfEven(y2), drawingColour(colour, screen.colour));
}

void fillBox(float x1, float y1, float x2, float y2, float colour) {
    rasterBox(screen.frame, roundHalfEven(x1), roundHalfEven(y1), roundHalfEven(x2),
              roundHalfEven(y2), drawingColour(colour, screen.colour));
}

void drawCircle(float x, float y, float radius, float colour) {
    rasterCircle(screen.frame, roundHalfEven(x), roundHalfEven(y), roundHalfEven(radius),
                 drawingColour(colour, screen.colour));
}

void floodFill(float x, float y, float fill, float border) {
    rasterFill(screen.frame, roundHalfEven(x), roundHalfEven(y), drawingColour(fill, screen.colour),
               drawingColour(border, screen.colour));
}

void resetScreenAndKeyboard() {
    // Unlike a clear, this also drops colours still lit for the next present, and logs no clear
    // event.
    resetFrame(screen.frame);
    screen.row = 1;
    screen.column = 1;
    screen.colour = 15;
    resetKeyboard();
}
