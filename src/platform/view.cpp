// Screen placement and the cursor blink, shared by every backend that shows
// the screen.
#include "platform/view.h"

#include <algorithm>
#include <cmath>

namespace {
// Room for a title bar and borders around the opening window.
constexpr int frameAllowanceWidth = 32;
constexpr int frameAllowanceHeight = 64;
}  // namespace

Viewport fitScreen(int drawableWidth, int drawableHeight) {
    const int whole = std::min(drawableWidth / screenWidth, drawableHeight / screenHeight);
    Viewport view;
    if (whole >= 1) {
        view.width = screenWidth * whole;
        view.height = screenHeight * whole;
    } else {
        const double scale = std::min(double(std::max(drawableWidth, 0)) / screenWidth,
                                      double(std::max(drawableHeight, 0)) / screenHeight);
        view.width = int(std::floor(screenWidth * scale));
        view.height = int(std::floor(screenHeight * scale));
    }
    view.x = (drawableWidth - view.width) / 2;
    view.y = (drawableHeight - view.height) / 2;
    return view;
}

int openingScale(int usableWidth, int usableHeight) {
    const int scale = std::min((usableWidth - frameAllowanceWidth) / screenWidth,
                               (usableHeight - frameAllowanceHeight) / screenHeight);
    return std::max(scale, 1);
}

bool cursorBlinkOn(double seconds) {
    return std::fmod(std::max(seconds, 0.0), 2 * cursorBlinkSeconds) < cursorBlinkSeconds;
}
