// Placement of the screen in the window, the opening size, colours and the
// cursor.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/present.h"
#include "platform/view.h"

// Found by the test printer through the type's own namespace.
static void PrintTo(const Viewport &v, std::ostream *out) {
    *out << "{" << v.x << "," << v.y << " " << v.width << "x" << v.height << "}";
}

namespace {
// Checks that fitScreen takes the largest whole multiple of 640 x 480 that fits both ways and
// halves the space left over, rounding down: 1279 x 959 allows only scale 1, with 639 / 2 = 319
// and 479 / 2 = 239 as margins. Smaller windows get a fractional scale, and an empty window gives
// an empty viewport.
TEST(SdlView, ScreenTakesTheLargestWholeScaleCentred) {
    struct Case {
        int width, height;
        Viewport expected;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1280, 960, {0, 0, 1280, 960}},
        {1300, 1000, {10, 20, 1280, 960}},
        {1279, 959, {319, 239, 640, 480}},
        {1920, 1080, {320, 60, 1280, 960}},  // height limits
        {3000, 1000, {860, 20, 1280, 960}},  // width to spare
        {2560, 1440, {320, 0, 1920, 1440}},
        // Below one to one the whole screen is still shown, smaller.
        {320, 240, {0, 0, 320, 240}},
        {320, 480, {0, 120, 320, 240}},
        {639, 480, {0, 0, 639, 479}},
        {0, 0, {0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fitScreen(c.width, c.height), c.expected)
            << "case=" << c.width << "x" << c.height;
    }
}

// A multiple that just fits is not enough, since the window's frame needs space too: 1920 x 1050
// leaves 90 rows beside 1280 x 960 and opens at 2, while 1300 x 1000 leaves only 40 and opens at
// 1.
TEST(SdlView, WindowOpensAtAWholeMultipleThatLeavesRoomForItsFrame) {
    struct Case {
        int usableWidth, usableHeight;
        int scale;
    };
    const Case cases[] = {
        {1600, 1200, 2}, {1920, 1050, 2}, {1366, 728, 1},
        {2560, 1400, 2}, {3840, 2120, 4}, {1300, 1000, 1},  // 1280 x 960 would leave no room
        {800, 600, 1},   {320, 200, 1},                     // never below 1
    };
    for (const auto &c : cases) {
        EXPECT_EQ(openingScale(c.usableWidth, c.usableHeight), c.scale)
            << "case=" << c.usableWidth << "x" << c.usableHeight;
    }
}

TEST(SdlView, CursorBlinksEvery027Seconds) {
    struct Case {
        double seconds;
        bool on;
    };
    // On for 0.27 and off for 0.27, starting on. The samples keep 0.01 away from the edges so that
    // rounding cannot decide them; the last is 0.1 into the 101st period.
    const Case cases[] = {{0, true},    {0.26, true}, {0.28, false}, {0.53, false},
                          {0.55, true}, {0.80, true}, {0.82, false}, {100 * 0.54 + 0.1, true}};
    for (const auto &c : cases) {
        EXPECT_EQ(cursorBlinkOn(c.seconds), c.on) << "case=" << c.seconds;
    }
}

class SdlConvert : public testing::Test {
protected:
    static constexpr int pitch = 648;  // a texture row may be longer than the screen
    std::unique_ptr<Frame> frame = std::make_unique<Frame>();
    // The filler value shows which pixels convertFrame left unwritten.
    std::vector<uint32_t> out = std::vector<uint32_t>(size_t(pitch) * screenHeight, 0x12345678);

    // The lit colour, the high four bits of the pixel's byte.
    void set(int x, int y, uint8_t colour) {
        // Overwrites the whole byte, so the drawn colour in the low four bits becomes 0.
        frame->colours[size_t(y) * screenWidth + size_t(x)] = uint8_t(colour << 4);
    }
    // Steps by pitch, not by screenWidth, so x from 640 to 647 reads the padding of a row.
    uint32_t at(int x, int y) const { return out[size_t(y) * pitch + size_t(x)]; }
    // Row and column count from 1, in cells of 8 x 16 pixels. Whether the cursor is in its lit
    // phase is passed to convertFrame separately.
    void showCursor(int row, int column, uint8_t colour) {
        frame->inputCursorShown = true;
        frame->inputCursorRow = row;
        frame->inputCursorColumn = column;
        frame->inputCursorColour = colour;
    }
};

TEST_F(SdlConvert, EachColourThroughThePalette) {
    const uint32_t rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                              0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                              0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    // The points lie on a diagonal from (0, 0) to (600, 450), so no two colours share a row or
    // column and swapped coordinates would show up.
    for (int colour = 0; colour < 16; ++colour) set(colour * 40, colour * 30, uint8_t(colour));
    convertFrame(*frame, true, out.data(), pitch);
    for (int colour = 0; colour < 16; ++colour) {
        EXPECT_EQ(at(colour * 40, colour * 30), 0xFF000000 | rgb[colour]) << "case=" << colour;
    }
    EXPECT_EQ(at(639, 479), 0xFF000000u);
    EXPECT_EQ(at(640, 0), 0x12345678u) << "padding past the screen's row is not written";
}

TEST_F(SdlConvert, ShowsTheLitPlaneSoBriefShapesAreSeen) {
    frame->colours[size_t(10) * screenWidth + 20] = 14;  // drawn, not yet lit
    set(30, 10, 12);                                     // drawn and erased since the present
    convertFrame(*frame, true, out.data(), pitch);
    EXPECT_EQ(at(20, 10), 0xFF000000u);
    EXPECT_EQ(at(30, 10), 0xFFFF5555u);
}

TEST_F(SdlConvert, CursorIsAnUnderlineOnTheLastTwoRowsOfItsCell) {
    struct Case {
        int row, column;
        bool blinkOn;
    };
    // The corner cells reach the screen's first and last columns, and cell (30, 80) ends on its
    // last pixel, (639, 479).
    const Case cases[] = {{3, 5, true}, {1, 1, true}, {30, 80, true}, {3, 5, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "case=" << c.row << "," << c.column << " on=" << c.blinkOn);
        showCursor(c.row, c.column, 14);
        // Frame and output are reused between cases, so each conversion must also paint over the
        // underline of the case before.
        convertFrame(*frame, c.blinkOn, out.data(), pitch);
        const int left = (c.column - 1) * 8, top = (c.row - 1) * 16;
        const uint32_t underline = c.blinkOn ? 0xFFFFFF55u : 0xFF000000u;
        for (int x = left; x < left + 8; ++x) {
            EXPECT_EQ(at(x, top + 14), underline) << "x=" << x;
            EXPECT_EQ(at(x, top + 15), underline) << "x=" << x;
            EXPECT_EQ(at(x, top + 13), 0xFF000000u) << "x=" << x;
        }
        // At the screen's edges there is no neighbour to check: one step further would read row
        // padding, which keeps the filler value and is not black.
        if (left > 0) {
            EXPECT_EQ(at(left - 1, top + 15), 0xFF000000u);
        }
        if (left + 8 < screenWidth) {
            EXPECT_EQ(at(left + 8, top + 15), 0xFF000000u);
        }
    }
}

TEST_F(SdlConvert, HiddenCursorDrawsNothing) {
    showCursor(3, 5, 14);
    frame->inputCursorShown = false;
    convertFrame(*frame, true, out.data(), pitch);
    // The left end of the underline's last row for cell (3, 5): x = 4 * 8, y = 2 * 16 + 15. The
    // blink phase is on, so only the shown flag can keep it black.
    EXPECT_EQ(at(32, 47), 0xFF000000u);
}
}  // namespace
