// The changed parts of the screen and their conversion, for every backend that
// shows the screen: rows are compared against what the previous present showed,
// and only the columns that changed in them go out.
#include "platform/present.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/raster.h"

namespace {
constexpr int cellWidth = 8;
constexpr int cellHeight = 16;
// The underline fills the lowest pixel rows of its cell: for text row 1 these are rows 14 and 15.
constexpr int cursorThickness = 2;

// The cursor's underline on the screen; empty when it is not drawn.
PixelRect underline(const CursorMark& cursor) {
    if (!cursor.drawn) return {};
    return {(cursor.column - 1) * cellWidth, cursor.row * cellHeight - cursorThickness, cellWidth,
            cursorThickness};
}

// Adds the underline unless the rows already going out hold it.
void addUnderline(PresentPlan& plan, const PixelRect& mark) {
    if (mark.height == 0) return;
    for (const PixelRect& r : plan.rects) {
        if (mark.x >= r.x && mark.x + mark.width <= r.x + r.width && mark.y >= r.y &&
            mark.y + mark.height <= r.y + r.height)
            return;
    }
    plan.rects.push_back(mark);
}

// Rounds up, for `a` of 0 or more and `b` above 0: 5 by 2 gives 3.
int ceilDiv(long long a, long long b) { return int((a + b - 1) / b); }

// One window row of screen row `y` (its lit colours are the high four bits of
// `from`), `count` window pixels from window column `left`.
void convertRow(const uint8_t* from, const Viewport& view, int left, int count,
                const std::array<uint32_t, 16>& palette, uint32_t* to) {
    // At a whole scale each screen pixel is looked up once and repeated, with no division per
    // window pixel.
    if (view.width % screenWidth == 0) {
        const int scale = view.width / screenWidth;
        // At a whole scale a window rectangle covers whole screen pixels.
        const uint8_t* pixel = from + (left - view.x) / scale;
        for (const uint8_t* end = pixel + count / scale; pixel < end; ++pixel) {
            to = std::fill_n(to, scale, palette[*pixel >> 4]);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        // Rounds down to the screen column shown here. At a scale of 1.5 the window columns 0, 1,
        // 2 and 3 show screen columns 0, 0, 1 and 2. The wide type keeps the product from
        // overflowing.
        const int x = int((long long)(left + i - view.x) * screenWidth / view.width);
        to[i] = palette[from[x] >> 4];
    }
}
}  // namespace

// A hidden cursor and one in the dark half of its blink both give the empty mark, so comparing two
// marks is enough to see whether the picture must change. Positions are clamped to the screen's
// cells.
CursorMark cursorMarkAt(const Frame& frame, double seconds) {
    if (!frame.inputCursorShown || !cursorBlinkOn(seconds)) return {};
    return {true, std::clamp(frame.inputCursorRow, 1, screenHeight / cellHeight),
            std::clamp(frame.inputCursorColumn, 1, screenWidth / cellWidth),
            uint8_t(frame.inputCursorColour & 15)};
}

bool presentWanted(const Frame& frame, const Presented& presented, double seconds) {
    return presented.generation != frame.generation ||
           cursorMarkAt(frame, seconds) != presented.cursor;
}

// New drawing is held back until a refresh interval has passed since the last picture, while a
// cursor change alone is due at once. With neither, the answer is the time to the next blink edge,
// or infinity when no cursor can blink.
double secondsToPresent(const Frame& frame, const Presented& presented, double lastPictureAt,
                        double refreshSeconds, double seconds) {
    if (presented.generation != frame.generation) {
        return std::max(lastPictureAt + refreshSeconds - seconds, 0.0);
    }
    if (presentWanted(frame, presented, seconds)) return 0;
    if (!frame.inputCursorShown) return std::numeric_limits<double>::infinity();
    // Blink edges lie at whole multiples of the blink time: 2.3 blink times in, 0.7 of one is
    // left.
    return (std::floor(seconds / cursorBlinkSeconds) + 1) * cursorBlinkSeconds - seconds;
}

PresentPlan planPresent(const Frame& frame, const Presented& presented, double seconds) {
    PresentPlan plan;
    plan.cursor = cursorMarkAt(frame, seconds);
    // With no earlier present there is nothing to compare against, so the whole screen goes out.
    if (!presented.generation) {
        plan.whole = true;
        plan.rects.push_back({0, 0, screenWidth, screenHeight});
        return plan;
    }
    // Each run of changed rows goes out as the columns that changed in any of them.
    for (int y = 0; y < screenHeight;) {
        ColumnSpan span = litChangesInRow(frame, y);
        // Equal ends mean that nothing changed in the row.
        if (span.first == span.end) {
            ++y;
            continue;
        }
        const int top = y;
        for (++y; y < screenHeight; ++y) {
            const ColumnSpan next = litChangesInRow(frame, y);
            if (next.first == next.end) break;
            // The span grows to hold both rows: changes in columns 10 to 20 and 40 to 50 go out as
            // 10 to 50. One rectangle thus covers the run, at the price of some unchanged pixels.
            span = {std::min(span.first, next.first), std::max(span.end, next.end)};
        }
        plan.rects.push_back({span.first, top, span.end - span.first, y - top});
    }
    // The old underline's place must go out too, or it would stay on the window after the cursor
    // moves or blinks off.
    if (plan.cursor != presented.cursor) {
        addUnderline(plan, underline(presented.cursor));
        addUnderline(plan, underline(plan.cursor));
    }
    // The underlines were added last, so the order from top to bottom has to be restored.
    std::sort(plan.rects.begin(), plan.rects.end(),
              [](const PixelRect& a, const PixelRect& b) { return a.y < b.y; });
    return plan;
}

// Rounds every edge up, which matches the rounding down in convertRow and convertRect: the first
// window column showing screen column x is x times the scale, rounded up. At a scale of 1.5 screen
// column 1 is window column 2 alone. Neighbouring rectangles share their edge, so they neither
// overlap nor leave a gap.
PixelRect windowRect(const Viewport& view, const PixelRect& rect) {
    const int left = ceilDiv((long long)rect.x * view.width, screenWidth);
    const int right = ceilDiv((long long)(rect.x + rect.width) * view.width, screenWidth);
    const int top = ceilDiv((long long)rect.y * view.height, screenHeight);
    const int bottom = ceilDiv((long long)(rect.y + rect.height) * view.height, screenHeight);
    return {view.x + left, view.y + top, right - left, bottom - top};
}

// `out` is the start of the whole window's pixels, not of the rectangle, and `pitch` counts
// pixels, not bytes. Only the pixels of `rect` are written.
void convertRect(const Frame& frame, const CursorMark& cursor, const PixelRect& rect,
                 const Viewport& view, const std::array<uint32_t, 16>& palette, uint32_t* out,
                 int pitch) {
    // An empty view would otherwise lead to a division by zero.
    if (view.width <= 0 || view.height <= 0) return;
    const PixelRect target = windowRect(view, rect);
    const PixelRect mark = underline(cursor);
    const PixelRect markShown = windowRect(view, mark);
    // The underline is clipped to the rectangle, since it may reach beyond it or miss it
    // altogether.
    const int markLeft = std::max(markShown.x, target.x);
    const int markRight = std::min(markShown.x + markShown.width, target.x + target.width);
    // No screen row is -1, so the first window row is always converted, before `previous` is read.
    int convertedY = -1;
    const uint32_t* previous = nullptr;
    for (int wy = target.y; wy < target.y + target.height; ++wy) {
        uint32_t* to = out + size_t(wy) * size_t(pitch) + size_t(target.x);
        const int y = int((long long)(wy - view.y) * screenHeight / view.height);
        // Window rows showing the same screen row are copies of the first.
        if (y == convertedY) {
            std::memcpy(to, previous, size_t(target.width) * sizeof(uint32_t));
            continue;
        }
        convertRow(frame.colours.data() + size_t(y) * screenWidth, view, target.x, target.width,
                   palette, to);
        // Painted over the converted row and before it is remembered, so that the copies below
        // carry the underline as well.
        if (y >= mark.y && y < mark.y + mark.height && markLeft < markRight) {
            std::fill(to + (markLeft - target.x), to + (markRight - target.x),
                      palette[cursor.colour & 15]);
        }
        convertedY = y;
        previous = to;
    }
}

// The time moves only when the generation does, so repeated calls on an unchanged frame let the
// quiet time grow.
void noteDrawing(DrawingClock& clock, const Frame& frame, double seconds) {
    if (frame.generation == clock.seenGeneration) return;
    clock.seenGeneration = frame.generation;
    clock.lastDrawnAt = seconds;
}

double longestIdleSeconds(const DrawingClock& clock, double seconds, double quietIdleSeconds) {
    return seconds - clock.lastDrawnAt > quietAfterSeconds ? quietIdleSeconds : busyIdleSeconds;
}

void recordPresent(Presented& presented, const PresentPlan& plan, const Frame& frame) {
    presented.generation = frame.generation;
    // Takes the plan's cursor, not a fresh one: the blink may have turned since, and the next
    // comparison must be with what was shown.
    presented.cursor = plan.cursor;
}

void convertFrame(const Frame& frame, bool cursorOn, uint32_t* out, int pitch) {
    // Time 0 fixes the blink, so the picture does not depend on when it is made.
    const CursorMark cursor = cursorOn ? cursorMarkAt(frame, 0) : CursorMark{};
    convertRect(frame, cursor, {0, 0, screenWidth, screenHeight}, {0, 0, screenWidth, screenHeight},
                argbPalette, out, pitch);
}
