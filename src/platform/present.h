// What one present sends to a window: the parts of the screen that changed since
// the previous present, converted to the window's pixels at its scale. Shared by
// every backend that shows the screen.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/backend.h"
#include "platform/view.h"

// A rectangle in pixels: of the screen, of a window, or on the display.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The line-input cursor's underline as a present draws it.
struct CursorMark {
    bool drawn = false;
    int row = 1;
    int column = 1;
    uint8_t colour = 15;
    bool operator==(const CursorMark&) const = default;
};

// What the window has shown since the backend's previous present.
struct Presented {
    // The frame's generation then; nothing before the first present or once the
    // window lost its picture (exposed, resized), so the next present is whole.
    std::optional<uint64_t> generation;
    CursorMark cursor;
};

// One present: the parts of the screen to convert and send, top to bottom and
// not overlapping, and the cursor as this present draws it. A whole present
// also blanks the window around the screen.
struct PresentPlan {
    std::vector<PixelRect> rects;
    CursorMark cursor;
    bool whole = false;
};

// Each colour as 0xFFRRGGBB.
inline constexpr std::array<uint32_t, 16> argbPalette = [] {
    std::array<uint32_t, 16> palette{};
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = 0xFF000000 | screenPalette[i];
    return palette;
}();

// The cursor as it shows `seconds` into the clock.
CursorMark cursorMarkAt(const Frame& frame, double seconds);
// Whether the window is behind the frame: drawn on, or the cursor blinked or moved.
bool presentWanted(const Frame& frame, const Presented& presented, double seconds);
// How long until the next present is due: changes of the picture keep to one
// a refresh interval after `lastPictureAt` (the previous present that changed
// it), a cursor blink goes out at once, and with nothing to show the cursor's
// next blink (infinity without a cursor). With a `refreshSeconds` of 0 every
// change is due at once, for a backend whose presents wait for the display.
double secondsToPresent(const Frame& frame, const Presented& presented, double lastPictureAt,
                        double refreshSeconds, double seconds);
// Runs of rows whose lit pixels differ from the shown ones, each as wide as the
// 16-pixel blocks that changed in any of its rows, and the cursor's underline
// where it appears, goes or moves.
PresentPlan planPresent(const Frame& frame, const Presented& presented, double seconds);
// The window pixels that show `rect` of the screen placed at `view`.
PixelRect windowRect(const Viewport& view, const PixelRect& rect);
// Writes the window pixels showing the screen's `rect` (lit pixels, `cursor`
// over them) into `out`, `pitch` pixels a row, each colour as `palette` has it;
// nearest neighbour, so a whole scale repeats every pixel exactly.
void convertRect(const Frame& frame, const CursorMark& cursor, const PixelRect& rect,
                 const Viewport& view, const std::array<uint32_t, 16>& palette, uint32_t* out,
                 int pitch);
// The whole screen one to one as 0xFFRRGGBB, `pitch` pixels a row, with the
// cursor's underline when it is shown and `cursorOn`.
void convertFrame(const Frame& frame, bool cursorOn, uint32_t* out, int pitch);
// When the program last drew: an idle wait may last longer once it has been
// quiet for a while, since nothing on the screen is moving then.
struct DrawingClock {
    uint64_t seenGeneration = 0;
    double lastDrawnAt = 0;
};

inline constexpr double quietAfterSeconds = 0.5;
inline constexpr double busyIdleSeconds = 0.001;

// Notes drawing at `seconds` when the frame's generation moved since the last look.
void noteDrawing(DrawingClock& clock, const Frame& frame, double seconds);
// The longest an idle wait may last at `seconds`: `quietIdleSeconds` once nothing
// has been drawn for quietAfterSeconds, else busyIdleSeconds.
double longestIdleSeconds(const DrawingClock& clock, double seconds, double quietIdleSeconds);

// Once the window shows `plan`: the backend then calls markPresented(), which
// may move the generation on again for pixels erased since.
void recordPresent(Presented& presented, const PresentPlan& plan, const Frame& frame);
