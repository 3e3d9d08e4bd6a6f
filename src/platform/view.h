// Where and how the 640 x 480 screen appears in the window: size, scale
// and the blinking line-input cursor.
#pragma once
#include "platform/backend.h"

// A rectangle of the window's drawable area, in pixels.
struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Viewport&) const = default;
};

// The screen at the largest whole scale that fits, centred; scaled down to fit
// when even one to one does not.
Viewport fitScreen(int drawableWidth, int drawableHeight);
// The window's opening scale: the largest whole multiple that leaves room for
// the window's frame on the usable area of the display, at least 1.
int openingScale(int usableWidth, int usableHeight);

inline constexpr double cursorBlinkSeconds = 0.27;
// Whether the blinking cursor is showing `seconds` into the clock.
bool cursorBlinkOn(double seconds);
