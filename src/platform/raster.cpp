// Rasterising for the 640 x 480 frame; every pixel is written as setPixel writes it.
#include "platform/raster.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
bool onScreen(int x, int y) { return x >= 0 && x < screenWidth && y >= 0 && y < screenHeight; }

size_t indexOf(int x, int y) { return size_t(y) * screenWidth + size_t(x); }

constexpr int wordsPerRow = screenWidth / 64;

bool drawnAt(const Frame& frame, size_t p) { return (frame.drawn[p / 64] >> (p % 64)) & 1; }

uint8_t packed(uint8_t colour, uint8_t lit) { return uint8_t(colour | lit << 4); }

constexpr uint64_t lowNibbles = 0x0F0F0F0F0F0F0F0FULL;

uint64_t word(const uint8_t* from) {
    uint64_t eight;
    std::memcpy(&eight, from, sizeof eight);
    return eight;
}

// Whether the 64 bytes from `from` are all 0.
bool allZero(const uint8_t* from) {
    uint64_t words[8];
    std::memcpy(words, from, sizeof words);
    return (words[0] | words[1] | words[2] | words[3] | words[4] | words[5] | words[6] |
            words[7]) == 0;
}

// 0xFF in each byte whose bit is set in `bits`, the first byte for the lowest
// bit: looked up, as blanking and every glyph row need it for eight pixels.
constexpr std::array<uint64_t, 256> byteMasks = [] {
    std::array<uint64_t, 256> masks{};
    for (size_t bits = 0; bits < masks.size(); ++bits) {
        for (size_t k = 0; k < 8; ++k) {
            if ((bits >> k) & 1) masks[bits] |= uint64_t(0xFF) << (8 * k);
        }
    }
    return masks;
}();

uint64_t byteMask(uint8_t bits) { return byteMasks[bits]; }

// The bits of a byte in the opposite order.
uint8_t reversedBits(uint8_t bits) {
    bits = uint8_t((bits & 0xF0) >> 4 | (bits & 0x0F) << 4);
    bits = uint8_t((bits & 0xCC) >> 2 | (bits & 0x33) << 2);
    return uint8_t((bits & 0xAA) >> 1 | (bits & 0x55) << 1);
}

// The lowest bit of each byte that differs between `a` and `b` (multiplied by
// 0x0101010101010101, their count in the top byte).
uint64_t bytesDiffering(uint64_t a, uint64_t b) {
    uint64_t d = a ^ b;
    d |= d >> 4;
    d |= d >> 2;
    d |= d >> 1;
    return d & 0x0101010101010101ULL;
}

// The lit colours of pixels x to x + 15 in `shown`'s order: those of the first
// eight in the low halves of the eight bytes, those of the next eight in the high.
uint64_t shownOrder(uint64_t firstEight, uint64_t nextEight) {
    return (firstEight >> 4 & lowNibbles) | (nextEight & ~lowNibbles);
}

// Pixel (x, y) was drawn on: its block of 16 is among the row's changed ones.
void noteChanged(Frame& frame, int x, int y) {
    Frame::ChangedBlocks& changed = frame.changedRows[size_t(y)];
    const auto block = uint8_t(unsigned(x) / 16);
    changed.first = std::min(changed.first, block);
    changed.end = std::max(changed.end, uint8_t(block + 1));
}

// A colour lit since the previous present stays lit until the next, so brief
// shapes are still shown; erasing anything else shows at once.
uint8_t litAfter(const Frame& frame, size_t p, uint8_t colour) {
    return colour == 0 && drawnAt(frame, p) ? uint8_t(frame.colours[p] >> 4) : colour;
}

// setPixel, inlined into the rasterisers, which call it for every pixel.
inline void plot(Frame& frame, int x, int y, int colour) {
    if (!onScreen(x, y)) return;
    const size_t p = indexOf(x, y);
    const auto c = uint8_t(colour);
    const uint8_t after = packed(c, litAfter(frame, p, c));
    if (c != 0) frame.drawn[p / 64] |= uint64_t(1) << (p % 64);
    noteChanged(frame, x, y);
    if (frame.colours[p] != after) {
        frame.colours[p] = after;
        ++frame.generation;
    }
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

void setPixel(Frame& frame, int x, int y, int colour) { plot(frame, x, y, colour); }

void setEightPixels(Frame& frame, int x, int y, uint8_t bits, int colour) {
    if (x % 8 != 0 || x < 0 || x + 8 > screenWidth || y < 0 || y >= screenHeight) {
        for (int i = 0; i < 8; ++i) plot(frame, x + i, y, (bits >> (7 - i)) & 1 ? colour : 0);
        return;
    }
    // The eight pixels are one word of colours and one byte of drawn marks, with
    // the first pixel in the lowest byte and the lowest bit.
    const size_t p = indexOf(x, y);
    const auto c = uint8_t(colour);
    const uint8_t lit = c != 0 ? reversedBits(bits) : 0;
    const uint64_t drawnBefore = byteMask(uint8_t(frame.drawn[p / 64] >> (p % 64)));
    const uint64_t before = word(&frame.colours[p]), litMask = byteMask(lit);
    const uint64_t after =
        (litMask & c * 0x1111111111111111ULL) | (~litMask & drawnBefore & before & ~lowNibbles);
    frame.drawn[p / 64] |= uint64_t(lit) << (p % 64);
    noteChanged(frame, x, y);
    std::memcpy(&frame.colours[p], &after, sizeof after);
    frame.generation += bytesDiffering(before, after) * 0x0101010101010101ULL >> 56;
}

void rasterLine(Frame& frame, int x1, int y1, int x2, int y2, int colour) {
    // A line with both ends past one edge has no pixel on the screen.
    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= screenWidth && x2 >= screenWidth) ||
        (y1 >= screenHeight && y2 >= screenHeight))
        return;
    long long x = x1, y = y1;
    const long long dx = std::llabs((long long)x2 - x1), dy = -std::llabs((long long)y2 - y1);
    const int stepX = x1 < x2 ? 1 : -1, stepY = y1 < y2 ? 1 : -1;
    long long error = dx + dy;
    for (;;) {
        plot(frame, int(x), int(y), colour);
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
        for (int x = left; x <= right; ++x) plot(frame, x, y, colour);
}

void rasterCircle(Frame& frame, int centreX, int centreY, int radius, int colour) {
    if (radius < 0) return;
    const long long cx = centreX, cy = centreY;
    auto mirrored = [&](long long x, long long y) {
        const long long px = cx + x, py = cy + y;
        if (px >= 0 && px < screenWidth && py >= 0 && py < screenHeight)
            plot(frame, int(px), int(py), colour);
    };
    // Midpoint circle: one octant walked, mirrored into the other seven.
    long long x = 0, y = radius, decision = 1 - (long long)radius;
    while (x <= y) {
        mirrored(x, y), mirrored(-x, y), mirrored(x, -y), mirrored(-x, -y);
        mirrored(y, x), mirrored(-y, x), mirrored(y, -x), mirrored(-y, -x);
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
    // Pixels filled so far; kept between fills, since the title fills a balloon
    // hundreds of times a second, and cleared run by run when this fill is done.
    static std::vector<bool> done(frame.colours.size(), false);
    std::vector<std::array<int, 3>> runs;
    auto open = [&](int px, int py) {
        const size_t p = indexOf(px, py);
        return !done[p] && (frame.colours[p] & 15) != border;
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
            plot(frame, px, sy, fillColour);
        }
        runs.push_back({sy, left, right});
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
    for (const auto& [ry, left, right] : runs) {
        std::fill(done.begin() + std::ptrdiff_t(indexOf(left, ry)),
                  done.begin() + std::ptrdiff_t(indexOf(right, ry)) + 1, false);
    }
}

void scrollUp(Frame& frame, int rows) {
    const size_t moved = size_t(screenHeight - rows) * screenWidth;
    const size_t shift = size_t(rows) * screenWidth;
    std::memmove(frame.colours.data(), frame.colours.data() + shift, moved);
    std::memset(frame.colours.data() + moved, 0, shift);
    const size_t movedWords = moved / 64, shiftWords = shift / 64;
    std::memmove(frame.drawn.data(), frame.drawn.data() + shiftWords, movedWords * 8);
    std::memset(frame.drawn.data() + movedWords, 0, shiftWords * 8);
    frame.changedRows.fill({0, Frame::blocksPerRow});
    ++frame.generation;
}

void blankFrame(Frame& frame) {
    // Pixels drawn since the present keep their lit colour. A pixel not drawn on
    // since shows its own colour, so on a screen with no colour this changes nothing.
    uint64_t coloured = 0;
    for (size_t p = 0; p < frame.colours.size(); p += 64) {
        const uint64_t marks = frame.drawn[p / 64];
        // Most of a screen is black and not drawn on since the present: it stays so.
        if (marks == 0 && allZero(&frame.colours[p])) continue;
        for (size_t k = 0; k < 64; k += 8) {
            const uint64_t pixels = word(&frame.colours[p + k]);
            coloured |= pixels & lowNibbles;
            const uint64_t kept = pixels & ~lowNibbles & byteMask(uint8_t(marks >> k));
            std::memcpy(&frame.colours[p + k], &kept, sizeof kept);
        }
    }
    if (coloured == 0) return;
    frame.changedRows.fill({0, Frame::blocksPerRow});
    ++frame.generation;
}

void resetFrame(Frame& frame) {
    frame.colours.fill(0);
    frame.drawn.fill(0);
    frame.changedRows.fill({0, Frame::blocksPerRow});
    frame.inputCursorShown = false;
    ++frame.generation;
}

void presentDone(Frame& frame) {
    bool erasesLeft = false;
    for (size_t y = 0; y < frame.changedRows.size(); ++y) {
        Frame::ChangedBlocks& changed = frame.changedRows[y];
        if (changed.first >= changed.end) continue;
        uint8_t* row = frame.colours.data() + y * screenWidth;
        uint8_t* shown = frame.shown.data() + y * screenWidth / 2;
        // Pixels erased since the present are still lit; their blocks stay
        // changed until a present has shown them gone.
        Frame::ChangedBlocks erasing;
        for (uint8_t block = changed.first; block < changed.end; ++block) {
            const size_t x = size_t(block) * 16;
            const uint64_t first = word(row + x), next = word(row + x + 8);
            const uint64_t lit = shownOrder(first, next);
            std::memcpy(shown + x / 2, &lit, sizeof lit);
            if ((((first >> 4 ^ first) | (next >> 4 ^ next)) & lowNibbles) != 0) {
                erasing.first = std::min(erasing.first, block);
                erasing.end = uint8_t(block + 1);
            }
            const uint64_t settled[2] = {(first & lowNibbles) * 0x11, (next & lowNibbles) * 0x11};
            std::memcpy(row + x, settled, sizeof settled);
        }
        // Marks are only ever set inside the changed blocks, four blocks a word.
        std::fill(frame.drawn.data() + y * wordsPerRow + changed.first / 4,
                  frame.drawn.data() + y * wordsPerRow + (changed.end + 3) / 4, 0);
        changed = erasing;
        erasesLeft |= erasing.first < erasing.end;
    }
    // The backend must see a new generation to show the erases.
    if (erasesLeft) ++frame.generation;
}

ColumnSpan litChangesInRow(const Frame& frame, int y) {
    const uint8_t* row = frame.colours.data() + size_t(y) * screenWidth;
    const uint8_t* shown = frame.shown.data() + size_t(y) * screenWidth / 2;
    const Frame::ChangedBlocks changed = frame.changedRows[size_t(y)];
    ColumnSpan span;
    for (int x = changed.first * 16; x < changed.end * 16; x += 16) {
        if (shownOrder(word(row + x), word(row + x + 8)) == word(shown + x / 2)) continue;
        if (span.first == span.end) span.first = x;
        span.end = x + 16;
    }
    return span;
}

ScreenPixels screenPixels(const Frame& frame) {
    ScreenPixels pixels;
    for (size_t p = 0; p < pixels.size(); p += 8) {
        const uint64_t colours = word(&frame.colours[p]) & lowNibbles;
        std::memcpy(&pixels[p], &colours, sizeof colours);
    }
    return pixels;
}
