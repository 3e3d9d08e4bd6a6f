// Rasterising for the 640 x 480 frame; everything here writes through setPixel.
#include "platform/raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
bool onScreen(int x, int y) { return x >= 0 && x < screenWidth && y >= 0 && y < screenHeight; }

size_t indexOf(int x, int y) { return size_t(y) * screenWidth + size_t(x); }

// A colour lit since the previous present stays lit until the next, so brief
// shapes are still shown; erasing anything else shows at once.
uint8_t litAfter(const Frame& frame, size_t p, uint8_t colour) {
    return colour == 0 && frame.drawn[p] ? frame.lit[p] : colour;
}
}  // namespace

int roundHalfEven(float value) {
    // The default rounding mode already rounds ties to even; clamping keeps the
    // conversion defined for absurd inputs.
    const double rounded = std::nearbyint(double(value));
    if (std::isnan(rounded)) return 0;
    return int(std::clamp(rounded, double(INT_MIN), double(INT_MAX)));
}

int drawingColour(float colour, int textColour) {
    const int rounded = roundHalfEven(colour);
    if (rounded < 0) return textColour;
    return std::min(rounded, 15);
}

void setPixel(Frame& frame, int x, int y, int colour) {
    if (!onScreen(x, y)) return;
    const size_t p = indexOf(x, y);
    const auto c = uint8_t(colour);
    bool changed = frame.pixels[p] != c;
    frame.pixels[p] = c;
    const uint8_t lit = litAfter(frame, p, c);
    if (c != 0) frame.drawn[p] = 1;
    frame.changedRows[size_t(y)] = 1;
    if (frame.lit[p] != lit) {
        frame.lit[p] = lit;
        changed = true;
    }
    if (changed) ++frame.generation;
}

void rasterLine(Frame& frame, int x1, int y1, int x2, int y2, int colour) {
    long long x = x1, y = y1;
    const long long dx = std::llabs((long long)x2 - x1), dy = -std::llabs((long long)y2 - y1);
    const int stepX = x1 < x2 ? 1 : -1, stepY = y1 < y2 ? 1 : -1;
    long long error = dx + dy;
    for (;;) {
        setPixel(frame, int(x), int(y), colour);
        if (x == x2 && y == y2) break;
        const long long twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

void rasterBox(Frame& frame, int x1, int y1, int x2, int y2, int colour) {
    const int left = std::max(std::min(x1, x2), 0),
              right = std::min(std::max(x1, x2), screenWidth - 1);
    const int top = std::max(std::min(y1, y2), 0),
              bottom = std::min(std::max(y1, y2), screenHeight - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) setPixel(frame, x, y, colour);
}

void rasterCircle(Frame& frame, int centreX, int centreY, int radius, int colour) {
    if (radius < 0) return;
    const long long cx = centreX, cy = centreY;
    auto plot = [&](long long x, long long y) {
        const long long px = cx + x, py = cy + y;
        if (px >= 0 && px < screenWidth && py >= 0 && py < screenHeight)
            setPixel(frame, int(px), int(py), colour);
    };
    // Midpoint circle: one octant walked, mirrored into the other seven.
    long long x = 0, y = radius, decision = 1 - (long long)radius;
    while (x <= y) {
        plot(x, y), plot(-x, y), plot(x, -y), plot(-x, -y);
        plot(y, x), plot(-y, x), plot(y, -x), plot(-y, -x);
        if (decision < 0) {
            decision += 2 * x + 3;
        } else {
            decision += 2 * (x - y) + 5;
            --y;
        }
        ++x;
    }
}

void rasterFill(Frame& frame, int x, int y, int fillColour, int borderColour) {
    if (!onScreen(x, y)) return;
    const auto border = uint8_t(borderColour);
    std::vector<bool> done(frame.pixels.size(), false);
    auto open = [&](int px, int py) {
        const size_t p = indexOf(px, py);
        return !done[p] && frame.pixels[p] != border;
    };

    // Scanline fill with an explicit stack of seeds: each seed grows into the
    // whole run between borders, then seeds the open runs above and below it.
    std::vector<std::pair<int, int>> seeds{{x, y}};
    while (!seeds.empty()) {
        auto [sx, sy] = seeds.back();
        seeds.pop_back();
        if (!open(sx, sy)) continue;
        int left = sx, right = sx;
        while (left > 0 && open(left - 1, sy)) --left;
        while (right < screenWidth - 1 && open(right + 1, sy)) ++right;
        for (int px = left; px <= right; ++px) {
            done[indexOf(px, sy)] = true;
            setPixel(frame, px, sy, fillColour);
        }
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= screenHeight) continue;
            bool inRun = false;
            for (int px = left; px <= right; ++px) {
                const bool here = open(px, ny);
                if (here && !inRun) seeds.emplace_back(px, ny);
                inRun = here;
            }
        }
    }
}

void scrollUp(Frame& frame, int rows) {
    const size_t moved = size_t(screenHeight - rows) * screenWidth;
    const size_t shift = size_t(rows) * screenWidth;
    for (auto* plane : {&frame.pixels, &frame.lit, &frame.drawn}) {
        std::memmove(plane->data(), plane->data() + shift, moved);
        std::memset(plane->data() + moved, 0, shift);
    }
    frame.changedRows.fill(1);
    ++frame.generation;
}

void blankFrame(Frame& frame) {
    const bool anyLit =
        std::any_of(frame.pixels.begin(), frame.pixels.end(), [](uint8_t c) { return c != 0; });
    if (!anyLit) return;
    frame.pixels.fill(0);
    for (size_t p = 0; p < frame.lit.size(); ++p) frame.lit[p] = litAfter(frame, p, 0);
    frame.changedRows.fill(1);
    ++frame.generation;
}

void resetFrame(Frame& frame) {
    frame.pixels.fill(0);
    frame.lit.fill(0);
    frame.drawn.fill(0);
    frame.changedRows.fill(1);
    frame.inputCursorShown = false;
    ++frame.generation;
}

void presentDone(Frame& frame) {
    bool erasesLeft = false;
    for (size_t y = 0; y < frame.changedRows.size(); ++y) {
        if (!frame.changedRows[y]) continue;
        const size_t at = y * screenWidth;
        std::memcpy(frame.shown.data() + at, frame.lit.data() + at, screenWidth);
        std::memset(frame.drawn.data() + at, 0, screenWidth);
        // Pixels erased since the present are still lit; the row stays changed
        // until a present has shown them gone.
        const bool erased =
            std::memcmp(frame.lit.data() + at, frame.pixels.data() + at, screenWidth) != 0;
        if (erased) std::memcpy(frame.lit.data() + at, frame.pixels.data() + at, screenWidth);
        frame.changedRows[y] = erased;
        erasesLeft |= erased;
    }
    // The backend must see a new generation to show the erases.
    if (erasesLeft) ++frame.generation;
}
