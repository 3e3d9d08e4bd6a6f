// What a present sends: the erase rule of the lit plane, the changed rows and
// cursor cells, and their conversion into a window at any scale.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/present.h"
#include "platform/raster.h"

static void PrintTo(const PixelRect& r, std::ostream* out) {
    *out << "{" << r.x << "," << r.y << " " << r.width << "x" << r.height << "}";
}

namespace {

// One pixel's story: what a present showed, then what was drawn on it before the
// next present, and what that next present must show.
TEST(LitPlane, ErasesShowAtOnceUnlessThePixelWasDrawnSinceThePresent) {
    struct Case {
        const char* what;
        int shown;  // drawn and presented first; 0 for nothing
        std::vector<int> drawn;
        bool blank;  // then the whole screen blanked
        int lit;
    };
    const Case cases[] = {
        {"a shape drawn and erased between two presents", 0, {12, 0}, false, 12},
        {"an erase of a shown pixel", 12, {0}, false, 0},
        {"a new colour drawn and erased over a shown one", 12, {7, 0}, false, 7},
        {"a shown pixel erased and drawn again", 12, {0, 12}, false, 12},
        {"a shown pixel redrawn in its colour and erased", 12, {12, 0}, false, 12},
        {"a shown pixel blanked with the screen", 12, {}, true, 0},
        {"a brief shape blanked with the screen", 0, {4}, true, 4},
        {"a brief colour over a shown one, blanked", 12, {4}, true, 4},
    };
    for (const Case& c : cases) {
        auto frame = std::make_unique<Frame>();
        if (c.shown != 0) setPixel(*frame, 3, 4, c.shown);
        presentDone(*frame);
        const uint64_t presented = frame->generation;
        for (int colour : c.drawn) setPixel(*frame, 3, 4, colour);
        if (c.blank) blankFrame(*frame);
        EXPECT_EQ(litAt(*frame, 3, 4), c.lit) << "case=" << c.what;
        if (c.lit != c.shown) {
            EXPECT_GT(frame->generation, presented) << "case=" << c.what;
        }
        presentDone(*frame);
        EXPECT_EQ(shownAt(*frame, 3, 4), c.lit) << "case=" << c.what;
        EXPECT_EQ(litAt(*frame, 3, 4), pixelAt(*frame, 3, 4)) << "case=" << c.what;
    }
}

class PresentTest : public testing::Test {
protected:
    std::unique_ptr<Frame> frame = std::make_unique<Frame>();
    Presented presented;

    // A present as a backend makes it, the window's pixels left aside.
    PresentPlan present(double seconds) {
        PresentPlan plan = planPresent(*frame, presented, seconds);
        recordPresent(presented, plan, *frame);
        presentDone(*frame);
        return plan;
    }
    void showCursor(int row, int column) {
        frame->inputCursorShown = true;
        frame->inputCursorRow = row;
        frame->inputCursorColumn = column;
        frame->inputCursorColour = 14;
        ++frame->generation;
    }
};

constexpr double blinkOn = 0.1, blinkOff = 0.4;

TEST_F(PresentTest, SendsOnlyChangedRowsAndTheCursorCells) {
    EXPECT_TRUE(presentWanted(*frame, presented, blinkOn));
    const PresentPlan first = present(blinkOn);
    EXPECT_TRUE(first.whole);
    EXPECT_EQ(first.rects, std::vector<PixelRect>({{0, 0, 640, 480}}));
    EXPECT_FALSE(presentWanted(*frame, presented, blinkOn));
    EXPECT_TRUE(present(blinkOn).rects.empty());

    struct Case {
        const char* what;
        std::function<void(Frame&)> draw;
        std::vector<PixelRect> rects;
    };
    const std::vector<Case> cases = {
        // Columns go out in whole blocks of 16 pixels.
        {"one pixel", [](Frame& f) { setPixel(f, 5, 7, 3); }, {{0, 7, 16, 1}}},
        {"two runs of rows",
         [](Frame& f) {
             rasterBox(f, 100, 20, 110, 35, 9);
             rasterLine(f, 0, 300, 639, 301, 2);
         },
         {{96, 20, 16, 16}, {0, 300, 640, 2}}},
        {"a run whose rows changed in other columns",
         [](Frame& f) {
             setPixel(f, 20, 100, 5);
             setPixel(f, 300, 101, 5);
             setPixel(f, 160, 102, 5);
         },
         {{16, 100, 288, 3}}},
        {"the last pixel", [](Frame& f) { setPixel(f, 639, 479, 15); }, {{624, 479, 16, 1}}},
        {"the first and last blocks of a row",
         [](Frame& f) {
             setPixel(f, 15, 9, 6);
             setPixel(f, 624, 9, 6);
         },
         {{0, 9, 640, 1}}},
        {"a pixel drawn and erased again",
         [](Frame& f) {
             setPixel(f, 1, 1, 4);
             setPixel(f, 1, 1, 0);
         },
         {{0, 1, 16, 1}}},
    };
    for (const Case& c : cases) {
        c.draw(*frame);
        EXPECT_TRUE(presentWanted(*frame, presented, blinkOn)) << "case=" << c.what;
        EXPECT_EQ(present(blinkOn).rects, c.rects) << "case=" << c.what;
        // Erases and brief shapes settle over the presents that follow.
        while (presentWanted(*frame, presented, blinkOn)) present(blinkOn);
    }
    // Pixels changed and put back as shown before the present: nothing to send.
    for (int x : {100, 101}) {
        setPixel(*frame, x, 20, 4);
        setPixel(*frame, x, 20, 9);
    }
    EXPECT_TRUE(present(blinkOn).rects.empty());

    // The cursor's underline: the last two rows of its 8 x 16 cell.
    showCursor(3, 5);
    EXPECT_EQ(present(blinkOn).rects, std::vector<PixelRect>({{32, 46, 8, 2}}));
    EXPECT_FALSE(presentWanted(*frame, presented, blinkOn + 0.1));
    EXPECT_TRUE(presentWanted(*frame, presented, blinkOff));
    EXPECT_EQ(present(blinkOff).rects, std::vector<PixelRect>({{32, 46, 8, 2}}));
    EXPECT_TRUE(present(blinkOn).rects.size() == 1);
    showCursor(3, 6);
    EXPECT_EQ(present(blinkOn).rects, std::vector<PixelRect>({{32, 46, 8, 2}, {40, 46, 8, 2}}));
    // Within a rectangle that goes out anyway the cursor adds nothing; beside it, its own.
    showCursor(3, 7);
    rasterBox(*frame, 0, 40, 60, 47, 1);
    EXPECT_EQ(present(blinkOn).rects, std::vector<PixelRect>({{0, 40, 64, 8}}));
    showCursor(3, 10);
    rasterBox(*frame, 0, 40, 60, 47, 2);
    EXPECT_EQ(present(blinkOn).rects, std::vector<PixelRect>({{0, 40, 64, 8}, {72, 46, 8, 2}}));
    presented.generation.reset();
    EXPECT_TRUE(present(blinkOn).whole) << "a window that lost its picture gets all of it";
}

// The window as presents build it, one to one, against what it must show: a
// shape drawn and erased between two presents shows once, then goes with the
// presents that follow, whatever was shown under it.
TEST_F(PresentTest, AShapeDrawnAndErasedBetweenPresentsShowsOnceThenGoes) {
    struct Case {
        const char* what;
        std::function<void(Frame&)> before;  // drawn and presented first
        std::function<void(Frame&)> brief;   // drawn and erased before the next present
        int x, y;                            // a pixel of the brief shape
        int settled;                         // its colour once the presents settle
    };
    const std::vector<Case> cases = {
        {"a box on black", [](Frame&) {},
         [](Frame& f) {
             rasterBox(f, 100, 200, 140, 220, 12);
             rasterBox(f, 100, 200, 140, 220, 0);
         },
         120, 210, 0},
        {"a line over a shown box", [](Frame& f) { rasterBox(f, 0, 300, 639, 310, 2); },
         [](Frame& f) {
             rasterLine(f, 0, 305, 639, 305, 14);
             rasterLine(f, 0, 305, 639, 305, 0);
         },
         320, 305, 0},
        {"a pixel erased and its row redrawn elsewhere", [](Frame&) {},
         [](Frame& f) {
             setPixel(f, 5, 479, 9);
             setPixel(f, 5, 479, 0);
             setPixel(f, 600, 479, 3);
         },
         5, 479, 0},
        {"a brief colour over a shown one, erased", [](Frame& f) { setPixel(f, 7, 7, 4); },
         [](Frame& f) {
             setPixel(f, 7, 7, 15);
             setPixel(f, 7, 7, 0);
         },
         7, 7, 0},
    };
    for (const Case& c : cases) {
        frame = std::make_unique<Frame>();
        presented = {};
        std::vector<uint32_t> window(size_t(screenWidth) * screenHeight, 0x12345678);
        const Viewport whole{0, 0, screenWidth, screenHeight};
        // Converted before the present is recorded as done, as a backend does.
        const auto show = [&] {
            const PresentPlan plan = planPresent(*frame, presented, blinkOn);
            for (const PixelRect& rect : plan.rects)
                convertRect(*frame, plan.cursor, rect, whole, argbPalette, window.data(),
                            screenWidth);
            recordPresent(presented, plan, *frame);
            presentDone(*frame);
        };
        const auto windowAt = [&](int x, int y) {
            return window[size_t(y) * screenWidth + size_t(x)];
        };
        c.before(*frame);
        show();
        c.brief(*frame);
        ASSERT_TRUE(presentWanted(*frame, presented, blinkOn)) << "case=" << c.what;
        show();
        EXPECT_NE(windowAt(c.x, c.y), argbPalette[size_t(c.settled)])
            << "case=" << c.what << ": the brief shape never showed";
        int presents = 0;
        for (; presentWanted(*frame, presented, blinkOn) && presents < 4; ++presents) show();
        EXPECT_LE(presents, 1) << "case=" << c.what;
        EXPECT_EQ(windowAt(c.x, c.y), argbPalette[size_t(c.settled)]) << "case=" << c.what;
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                ASSERT_EQ(windowAt(x, y), argbPalette[pixelAt(*frame, x, y)])
                    << "case=" << c.what << " at (" << x << "," << y << ")";
            }
        }
    }
}

// When the next present is due: the picture at most once a refresh, a cursor
// blink at once and never held back by the picture's pace, nothing early.
TEST_F(PresentTest, PicturesKeepToTheRefreshWhileCursorBlinksGoOutAtOnce) {
    constexpr double refresh = 1.0 / 60;
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        bool drawn;   // the picture changed since the present at 10.0
        bool cursor;  // the input cursor is shown; off at 10.0, on from 10.26
        double lastPicture;
        double now;
        double due;  // seconds from `now`
    };
    const Case cases[] = {
        {"a change just after a picture", true, false, 10.0, 10.004, refresh - 0.004},
        {"a change a refresh after the picture", true, false, 10.0, 10.020, 0},
        {"nothing to show", false, false, 10.0, 10.1, inf},
        {"the cursor before its blink", false, true, 10.0, 10.1, 0.16},
        {"a blink just after a picture", false, true, 10.255, 10.2605, 0},
        {"a change and a blink just after a picture", true, true, 10.255, 10.2605,
         10.255 + refresh - 10.2605},
    };
    for (const Case& c : cases) {
        frame = std::make_unique<Frame>();
        presented = {};
        if (c.cursor) showCursor(3, 5);
        present(10.0);
        if (c.drawn) setPixel(*frame, 1, 1, 7);
        const double due = secondsToPresent(*frame, presented, c.lastPicture, refresh, c.now);
        if (c.due == inf) {
            EXPECT_EQ(due, inf) << "case=" << c.what;
        } else {
            EXPECT_NEAR(due, c.due, 1e-9) << "case=" << c.what;
        }
    }
}

// Every pixel of the view as the nearest screen pixel in the palette, the rest
// of the window untouched: what the whole conversion must give.
std::vector<uint32_t> expectedWindow(const Frame& frame, const Viewport& view, int width,
                                     int height, uint32_t untouched) {
    std::vector<uint32_t> window(size_t(width) * size_t(height), untouched);
    for (int wy = view.y; wy < view.y + view.height; ++wy) {
        for (int wx = view.x; wx < view.x + view.width; ++wx) {
            const int x = (wx - view.x) * screenWidth / view.width;
            const int y = (wy - view.y) * screenHeight / view.height;
            window[size_t(wy) * size_t(width) + size_t(wx)] = argbPalette[litAt(frame, x, y)];
        }
    }
    return window;
}

std::string firstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want,
                            int width) {
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i]) {
            return "window pixel (" + std::to_string(int(i) % width) + "," +
                   std::to_string(int(i) / width) + ")";
        }
    }
    return "";
}

// Presents of changed parts only, after random drawing, build up exactly the
// window that converting everything would give, at whole scales (each pixel an
// exact square) and below one to one.
TEST(ConvertRect, ChangedPartsAddUpToTheWholePictureAtEveryScale) {
    struct Case {
        int width, height;  // the window's
        Viewport view;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},      {1300, 980, {10, 10, 1280, 960}},
        {1920, 1500, {0, 30, 1920, 1440}}, {320, 240, {0, 0, 320, 240}},
        {500, 400, {0, 12, 500, 375}},
    };
    constexpr uint32_t untouched = 0x12345678;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case=" << c.width << "x" << c.height);
        auto frame = std::make_unique<Frame>();
        Presented presented;
        std::vector<uint32_t> window(size_t(c.width) * size_t(c.height), untouched);
        std::mt19937 random(7);
        for (int round = 0; round < 12; ++round) {
            for (int shapes = 0; shapes < 5; ++shapes) {
                const int x = int(random() % 640), y = int(random() % 480);
                const int colour = int(random() % 16);
                rasterBox(*frame, x, y, x + int(random() % 40), y + int(random() % 20), colour);
            }
            frame->inputCursorShown = round % 3 != 0;
            frame->inputCursorRow = 1 + int(random() % 30);
            frame->inputCursorColumn = 1 + int(random() % 80);
            frame->inputCursorColour = uint8_t(random() % 16);
            ++frame->generation;
            while (presentWanted(*frame, presented, blinkOn)) {
                const PresentPlan plan = planPresent(*frame, presented, blinkOn);
                for (const PixelRect& rect : plan.rects) {
                    convertRect(*frame, plan.cursor, rect, c.view, argbPalette, window.data(),
                                c.width);
                }
                recordPresent(presented, plan, *frame);
                presentDone(*frame);
            }
            // The cursor is the one part drawn over the lit pixels.
            std::vector<uint32_t> want =
                expectedWindow(*frame, c.view, c.width, c.height, untouched);
            const PixelRect mark = windowRect(
                c.view, {(frame->inputCursorColumn - 1) * 8, frame->inputCursorRow * 16 - 2, 8, 2});
            for (int wy = mark.y; frame->inputCursorShown && wy < mark.y + mark.height; ++wy) {
                for (int wx = mark.x; wx < mark.x + mark.width; ++wx) {
                    want[size_t(wy) * size_t(c.width) + size_t(wx)] =
                        argbPalette[frame->inputCursorColour];
                }
            }
            ASSERT_EQ(firstDifference(window, want, c.width), "") << "round=" << round;
        }
    }
}

TEST(ConvertRect, AWholeScaleMakesEachScreenPixelASquareOfTheScale) {
    const Viewport view{8, 4, 1920, 1440};
    EXPECT_EQ(windowRect(view, {0, 0, 640, 480}), (PixelRect{8, 4, 1920, 1440}));
    EXPECT_EQ(windowRect(view, {32, 46, 8, 2}), (PixelRect{104, 142, 24, 6}));
    EXPECT_EQ(windowRect({0, 0, 320, 240}, {0, 7, 640, 1}), (PixelRect{0, 4, 320, 0}));
}

}  // namespace
