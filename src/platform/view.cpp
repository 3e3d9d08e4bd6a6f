// Screen placement, colour conversion and the cursor blink, shared by every
// backend that shows the screen.
#include "platform/view.h"

#include <algorithm>
#include <cmath>

namespace {
// Room for a title bar and borders around the opening window.
constexpr int frameAllowanceWidth = 32;
constexpr int frameAllowanceHeight = 64;
constexpr int cellWidth = 8;
constexpr int cellHeight = 16;
constexpr int cursorThickness = 2;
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

void convertFrame(const Frame& frame, bool cursorOn, uint32_t* out, int pitch) {
    for (int y = 0; y < screenHeight; ++y) {
        const uint8_t* from = frame.lit.data() + size_t(y) * screenWidth;
        uint32_t* to = out + size_t(y) * size_t(pitch);
        for (int x = 0; x < screenWidth; ++x) to[x] = 0xFF000000 | screenPalette[from[x] & 15];
    }
    if (!frame.inputCursorShown || !cursorOn) return;
    const int row = std::clamp(frame.inputCursorRow, 1, screenHeight / cellHeight);
    const int column = std::clamp(frame.inputCursorColumn, 1, screenWidth / cellWidth);
    const uint32_t colour = 0xFF000000 | screenPalette[frame.inputCursorColour & 15];
    const int left = (column - 1) * cellWidth;
    for (int y = row * cellHeight - cursorThickness; y < row * cellHeight; ++y) {
        std::fill_n(out + size_t(y) * size_t(pitch) + size_t(left), cellWidth, colour);
    }
}
