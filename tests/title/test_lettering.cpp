// The title word's letter cells and dots, and the two exclamation marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "platform/services.h"
#include "support/test_backend.h"
#include "title/lettering.h"

namespace {

constexpr double pauseStepSeconds = 40e-6;

struct Box {
    int left, right, top, bottom;
};

// The letter cells of V, E, X, T, R, E, L in pixels.
constexpr Box letterCells[7] = {
    {30, 60, 31, 80},    {72, 128, 30, 84},    {145, 204, 48, 109},  {224, 253, 83, 143},
    {274, 334, 90, 150}, {336, 392, 161, 215}, {412, 471, 180, 239},
};

// One colour per cell, none of them 0, so that each pixel tells its cell.
constexpr std::array<float, 7> cellColours = {1, 2, 3, 4, 5, 6, 9};

int cellOfColour(int colour) {
    auto it = std::find(cellColours.begin(), cellColours.end(), float(colour));
    return it == cellColours.end() ? -1 : int(it - cellColours.begin());
}

std::set<int> litColumnsInRow(int y, int fromX, int toX) {
    std::set<int> columns;
    for (int x = fromX; x <= toX; ++x) {
        if (pixelAt(x, y) != 0) columns.insert(x);
    }
    return columns;
}

int litPixelCount() {
    const ScreenPixels pixels = screenPixels(currentFrame());
    return int(std::count_if(pixels.begin(), pixels.end(), [](uint8_t p) { return p != 0; }));
}

}  // namespace

TEST(TitleWord, EveryDotLiesInItsCellAndEveryCellIsSpanned) {
    freshTestBackend();
    drawTitleWord(cellColours, 0);

    Box seen[7];
    std::fill(std::begin(seen), std::end(seen), Box{screenWidth, -1, screenHeight, -1});
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            int colour = pixelAt(x, y);
            if (colour == 0) continue;
            int cell = cellOfColour(colour);
            ASSERT_GE(cell, 0) << "x=" << x << " y=" << y << " colour=" << colour;
            Box& box = seen[cell];
            box = {std::min(box.left, x), std::max(box.right, x), std::min(box.top, y),
                   std::max(box.bottom, y)};
        }
    }
    for (int cell = 0; cell < 7; ++cell) {
        const Box& want = letterCells[cell];
        const Box& got = seen[cell];
        EXPECT_EQ(got.left, want.left) << "case=cell " << cell + 1;
        EXPECT_EQ(got.right, want.right) << "case=cell " << cell + 1;
        EXPECT_EQ(got.top, want.top) << "case=cell " << cell + 1;
        EXPECT_EQ(got.bottom, want.bottom) << "case=cell " << cell + 1;
    }
}

TEST(TitleWord, BothEsAreTheSameGlyph) {
    freshTestBackend();
    drawTitleWord(cellColours, 0);
    const Box& first = letterCells[1];
    const Box& second = letterCells[5];
    for (int dy = 0; dy <= first.bottom - first.top; ++dy) {
        for (int dx = 0; dx <= first.right - first.left; ++dx) {
            ASSERT_EQ(pixelAt(first.left + dx, first.top + dy) != 0,
                      pixelAt(second.left + dx, second.top + dy) != 0)
                << "dx=" << dx << " dy=" << dy;
        }
    }
}

// The V's sides step half a pixel across per row in their steep runs: from x 30.5
// and 59.5 at row 32 inwards, every half value going to the even column.
TEST(TitleWord, SteepStrokeDotsRoundToEvenColumns) {
    struct Case {
        int y;
        std::set<int> columns;
    };
    const Case cases[] = {
        {32, {30, 60}},                  // 30.5 -> 30, 59.5 -> 60
        {37, {32, 58}}, {39, {32, 58}},  // 31.5 -> 32, 58.5 -> 58; 32.5 -> 32, 57.5 -> 58
        {43, {34, 56}}, {45, {34, 56}},  // 33.5 -> 34, 56.5 -> 56; 34.5 -> 34, 55.5 -> 56
        {79, {45}},     {80, {45}},
    };
    freshTestBackend();
    drawTitleWord(cellColours, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(litColumnsInRow(c.y, 30, 60), c.columns) << "case=row " << c.y;
    }
}

// The V's sides slope all the way from the top corners to the point: row by row
// its span never widens, starts as the cell's width and ends in one dot, and each
// side keeps within a pixel of the straight line from its corner to the point.
TEST(TitleWord, TheVNarrowsRowByRowAlongStraightSides) {
    const Box& cell = letterCells[0];
    const double pointX = (cell.left + cell.right) / 2.0;
    freshTestBackend();
    drawTitleWord(cellColours, 0);
    int lastWidth = cell.right - cell.left + 1;
    for (int y = cell.top; y <= cell.bottom; ++y) {
        const std::set<int> lit = litColumnsInRow(y, cell.left - 5, cell.right + 5);
        ASSERT_FALSE(lit.empty()) << "case=row " << y;
        // One dot a row on each side, meeting in one at the point.
        EXPECT_LE(lit.size(), 2u) << "case=row " << y;
        const int left = *lit.begin(), right = *lit.rbegin();
        const int width = right - left + 1;
        EXPECT_LE(width, lastWidth) << "case=row " << y;
        lastWidth = width;
        const double along = double(y - cell.top) / (cell.bottom - cell.top);
        EXPECT_NEAR(left, cell.left + along * (pointX - cell.left), 1.0) << "case=row " << y;
        EXPECT_NEAR(right, cell.right - along * (cell.right - pointX), 1.0) << "case=row " << y;
    }
    EXPECT_EQ(litColumnsInRow(cell.top, cell.left, cell.right),
              (std::set<int>{cell.left, cell.right}));
    EXPECT_EQ(litColumnsInRow(cell.bottom, cell.left, cell.right), (std::set<int>{45}));
}

// The other letters as their strokes read: E, L and T are a stem with full bars,
// the X two arms from corner to corner, the R a stem with a bowl at the top and a
// leg to the bottom right corner.
TEST(TitleWord, EachLetterIsMadeOfItsStrokes) {
    freshTestBackend();
    drawTitleWord(cellColours, 0);
    auto columns = [](const Box& cell, int x1, int x2) {
        std::set<int> all;
        for (int x = cell.left + x1; x <= cell.left + x2; ++x) all.insert(x);
        return all;
    };
    auto rows = [](const Box& cell, auto&& check) {
        for (int y = cell.top; y <= cell.bottom; ++y)
            check(y, litColumnsInRow(y, cell.left - 5, cell.right + 5));
    };
    const Box &e = letterCells[1], &x = letterCells[2], &t = letterCells[3], &r = letterCells[4],
              &l = letterCells[6];
    const int eWidth = e.right - e.left, tMiddle = (t.left + t.right) / 2;

    int eArms = 0;
    rows(e, [&](int y, const std::set<int>& lit) {
        if (y == e.top || y == e.bottom) {
            EXPECT_EQ(lit, columns(e, 0, eWidth)) << "case=E row " << y;
        } else if (lit.size() > 1) {
            // The middle arm: from the stem past the middle, short of the right edge.
            ++eArms;
            EXPECT_EQ(lit, columns(e, 0, *lit.rbegin() - e.left)) << "case=E row " << y;
            EXPECT_GT(*lit.rbegin(), e.left + eWidth / 2) << "case=E row " << y;
            EXPECT_LT(*lit.rbegin(), e.right) << "case=E row " << y;
            EXPECT_NEAR(y, (e.top + e.bottom) / 2.0, 2) << "case=E row " << y;
        } else {
            EXPECT_EQ(lit, std::set<int>{e.left}) << "case=E row " << y;
        }
    });
    EXPECT_EQ(eArms, 1);

    rows(l, [&](int y, const std::set<int>& lit) {
        const std::set<int> want =
            y == l.bottom ? columns(l, 0, l.right - l.left) : std::set{l.left};
        EXPECT_EQ(lit, want) << "case=L row " << y;
    });

    rows(t, [&](int y, const std::set<int>& lit) {
        const std::set<int> want = y == t.top ? columns(t, 0, t.right - t.left) : std::set{tMiddle};
        EXPECT_EQ(lit, want) << "case=T row " << y;
    });

    // Each arm keeps within two pixels of its diagonal; the second starts two rows lower.
    rows(x, [&](int y, const std::set<int>& lit) {
        const double along = double(y - x.top) / (x.bottom - x.top);
        const double falling = x.left + along * (x.right - x.left);
        const double rising = x.right - along * (x.right - x.left);
        ASSERT_FALSE(lit.empty()) << "case=X row " << y;
        EXPECT_LE(lit.size(), 2u) << "case=X row " << y;
        for (int column : lit) {
            EXPECT_LE(std::min(std::abs(column - falling), std::abs(column - rising)), 2.5)
                << "case=X row " << y << " column " << column;
        }
        if (y >= x.top + 2 && y <= x.bottom - 2) {
            EXPECT_NEAR(*lit.begin(), std::min(falling, rising), 2.5) << "case=X row " << y;
            EXPECT_NEAR(*lit.rbegin(), std::max(falling, rising), 2.5) << "case=X row " << y;
        }
    });

    rows(r, [&](int y, const std::set<int>& lit) {
        ASSERT_FALSE(lit.empty()) << "case=R row " << y;
        EXPECT_EQ(*lit.begin(), r.left) << "case=R row " << y << ": the stem";
    });
    const std::set<int> top = litColumnsInRow(r.top, r.left, r.right);
    EXPECT_EQ(top, columns(r, 0, *top.rbegin() - r.left)) << "case=R top of the bowl";
    EXPECT_GT(*top.rbegin(), (r.left + r.right) / 2) << "case=R top of the bowl";
    EXPECT_EQ(litColumnsInRow(r.bottom, r.left, r.right), (std::set<int>{r.left, r.right}))
        << "case=R stem and leg at the bottom";
}

// Strokes join end to end: each letter's dots are one piece, every dot reached from
// any other through neighbouring dots (sideways or across a corner), and only the
// R's bowl closes round a hole: the blank pixels of the cell are all reached from
// outside it, but for one run inside the R.
TEST(TitleWord, EachLetterIsOneUnbrokenPieceAndOnlyTheRIsClosed) {
    using Pixel = std::pair<int, int>;
    // The pieces of one kind of pixel within `box`, joined across corners or not.
    auto pieces = [](const Box& box, bool lit, bool acrossCorners) {
        std::set<Pixel> left;
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x)
                if ((pixelAt(x, y) != 0) == lit) left.insert({x, y});
        int count = 0;
        while (!left.empty()) {
            ++count;
            std::vector<Pixel> open{*left.begin()};
            left.erase(left.begin());
            while (!open.empty()) {
                const auto [x, y] = open.back();
                open.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((acrossCorners || dx == 0 || dy == 0) && left.erase({x + dx, y + dy}))
                            open.push_back({x + dx, y + dy});
            }
        }
        return count;
    };
    freshTestBackend();
    drawTitleWord(cellColours, 0);
    for (int cell = 0; cell < 7; ++cell) {
        const Box& box = letterCells[cell];
        // A blank frame one pixel wide round the cell joins all that is outside the letter.
        const Box framed{box.left - 1, box.right + 1, box.top - 1, box.bottom + 1};
        EXPECT_EQ(pieces(box, true, true), 1) << "case=cell " << cell + 1;
        EXPECT_EQ(pieces(framed, false, false), cell == 4 ? 2 : 1) << "case=cell " << cell + 1;
    }
}

TEST(TitleWord, DotPauseFollowsEveryDotAndZeroMeansNone) {
    TestBackend& b = freshTestBackend();
    drawTitleWord(cellColours, 0);
    EXPECT_EQ(b.clock, 0.0);
    int litPixels = litPixelCount();

    TestBackend& paused = freshTestBackend();
    drawTitleWord(cellColours, 50);
    double dots = paused.clock / (50 * pauseStepSeconds);
    EXPECT_NEAR(dots, std::round(dots), 1e-6);
    // Each dot lights its own pixel, but for the V's point, whose two dots both sides draw.
    EXPECT_EQ(std::lround(dots), litPixels + 2);
}

TEST(TitleWord, LeavesTextCursorAndColourAlone) {
    TestBackend& b = freshTestBackend();
    setColor(12);
    locate(5, 7);
    drawTitleWord(cellColours, 0);
    drawExclamationMarks(14);
    printText("A");
    auto prints = b.eventsOf(PlatformEvent::Kind::print);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].row, 5);
    EXPECT_EQ(prints[0].column, 7);
    EXPECT_EQ(prints[0].colour, 12);
}

TEST(ExclamationMarks, BarsAndRingsAtTheirPixels) {
    struct Case {
        int x, y, colour;
        const char* what;
    };
    const Case cases[] = {
        {501, 140, 14, "bar top left"},       {503, 140, 14, "bar top right"},
        {502, 200, 14, "bar middle"},         {501, 260, 14, "bar bottom left"},
        {503, 260, 14, "bar bottom right"},   {500, 200, 0, "left of bar"},
        {504, 200, 0, "right of bar"},        {502, 139, 0, "above bar"},
        {502, 261, 0, "first row below bar"}, {502, 269, 0, "last row above ring"},
        {502, 270, 14, "ring top"},           {502, 290, 14, "ring bottom"},
        {492, 280, 14, "ring left"},          {512, 280, 14, "ring right"},
        {502, 280, 0, "ring centre"},         {502, 291, 0, "below ring"},
    };
    freshTestBackend();
    drawExclamationMarks(14);
    for (int markDx : {0, 34}) {
        for (const Case& c : cases) {
            EXPECT_EQ(pixelAt(c.x + markDx, c.y), c.colour)
                << "case=" << c.what << " of mark at dx " << markDx;
        }
    }
    int barPixels = 0;
    for (int y = 140; y <= 260; ++y) barPixels += int(litColumnsInRow(y, 490, 550).size());
    EXPECT_EQ(barPixels, 2 * 3 * 121);
}
