// The gallows, the figure's parts at their offsets, erasing, clipping, and the
// alphabet strip's columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/figure.h"
#include "support/test_backend.h"

namespace {

struct Point {
    int x, y;
};

struct Pixel {
    int x, y, colour;
};

// Colour 0 is the background, so a figure part painted over in colour 0 counts as gone here.
int litPixelCount() {
    const ScreenPixels pixels = screenPixels(currentFrame());
    return int(std::count_if(pixels.begin(), pixels.end(), [](uint8_t p) { return p != 0; }));
}

// Rows holding a lit pixel at column x.
std::vector<int> litRowsAt(int x) {
    std::vector<int> rows;
    // Rows are gathered from the top down, so the result is ascending. Comparing it with a
    // one-element vector proves both where the pixel is and that the column holds no second one.
    for (int y = 0; y < screenHeight; ++y) {
        if (pixelAt(x, y) != 0) rows.push_back(y);
    }
    return rows;
}

}  // namespace

// The listed points pin each line's ends and neighbours, and the total at the end catches stray
// pixels elsewhere. The count takes each shared corner once: rope rows 120 to 135 give 16, beam
// columns 420 to 499 give 80, post rows 121 to 450 give 330, and the base gives 30 on either side
// of the post, 486 in all.
TEST(Gallows, SegmentEndsAreRedAndNothingLiesBeyondThem) {
    freshTestBackend();
    drawGallows();
    const Pixel expected[] = {// rope, beam, post and base ends
                              {500, 135, 4},
                              {500, 120, 4},
                              {420, 120, 4},
                              {420, 450, 4},
                              {390, 450, 4},
                              {450, 450, 4},
                              // the middles of the upright rope and post, the level beam
                              {500, 127, 4},
                              {499, 127, 0},
                              {501, 127, 0},
                              {460, 120, 4},
                              {460, 119, 0},
                              {460, 121, 0},
                              {420, 285, 4},
                              {419, 285, 0},
                              {421, 285, 0},
                              // one pixel past each end
                              {500, 136, 0},
                              {501, 120, 0},
                              {419, 120, 0},
                              {420, 119, 0},
                              {420, 451, 0},
                              {389, 450, 0},
                              {451, 450, 0}};
    for (const Pixel& p : expected) {
        EXPECT_EQ(pixelAt(p.x, p.y), p.colour) << "case=(" << p.x << "," << p.y << ")";
    }
    // Rope 16, beam 80 more, post 330 more, base 30 + 30 more.
    EXPECT_EQ(litPixelCount(), 16 + 80 + 330 + 30 + 30);
}

TEST(FigurePart, EachStageDrawsItsOwnShapeWhereRoundedHalfToEven) {
    struct Case {
        int stage;
        int offset;
        std::vector<Point> lit;    // in the part's colour
        std::vector<Point> blank;  // just outside it
    };
    const Case cases[] = {
        // The head's centre 155.4 rounds to 155: rows 135 to 175, columns 480 to 520.
        {1,
         0,
         {{500, 135}, {500, 175}, {480, 155}, {520, 155}},
         {{500, 134}, {500, 176}, {500, 155}}},
        {1, 100, {{500, 235}, {500, 275}}, {{500, 234}, {500, 276}}},
        {2, 0, {{500, 176}, {500, 231}}, {{500, 175}, {500, 232}}},
        {3, 0, {{500, 231}, {470, 251}}, {{469, 251}, {470, 252}, {530, 251}}},
        {4, 0, {{500, 231}, {530, 251}}, {{531, 251}, {530, 252}, {470, 251}}},
        // 203.5 and 173.5 round to 204 and 174; plus 1 they are 204.5 and 174.5, again
        // 204 and 174; plus 2 they are 205.5 and 175.5, 206 and 176.
        {5, 0, {{500, 204}, {470, 174}}, {{500, 203}, {500, 205}, {470, 173}, {470, 175}}},
        {6, 0, {{500, 204}, {530, 174}}, {{500, 203}, {500, 205}, {530, 173}, {530, 175}}},
        {5, 1, {{500, 204}, {470, 174}}, {{500, 205}, {470, 175}}},
        {6, 1, {{500, 204}, {530, 174}}, {{500, 205}, {530, 175}}},
        {5, 2, {{500, 206}, {470, 176}}, {{500, 205}, {500, 207}, {470, 175}, {470, 177}}},
        {6, 2, {{500, 206}, {530, 176}}, {{500, 205}, {500, 207}, {530, 175}, {530, 177}}},
    };
    for (const Case& c : cases) {
        // Each case needs an empty screen, since a part left from the case before could light one
        // of the points expected blank.
        freshTestBackend();
        // Colour 9 is neither the gallows' 4 nor the 15 used elsewhere, so an exact match shows
        // that the colour argument reaches the pixels.
        drawFigurePart(c.stage, 9, c.offset);
        for (const Point& p : c.lit) {
            EXPECT_EQ(pixelAt(p.x, p.y), 9) << "case=stage " << c.stage << " d=" << c.offset
                                            << " at (" << p.x << "," << p.y << ")";
        }
        for (const Point& p : c.blank) {
            EXPECT_EQ(pixelAt(p.x, p.y), 0) << "case=stage " << c.stage << " d=" << c.offset
                                            << " at (" << p.x << "," << p.y << ")";
        }
    }
}

TEST(FigurePart, ArmsAreDiagonalsWithOnePixelPerColumn) {
    for (int offset : {0, 1, 2}) {
        freshTestBackend();
        drawFigurePart(5, 15, offset);
        drawFigurePart(6, 15, offset);
        // The arms meet at row 203.5 plus the offset, rounded half to even: 203.5 and 204.5 both
        // give 204, while 205.5 gives 206.
        const int start = offset == 2 ? 206 : 204;
        // Step 0 is column 500, which both arms share. Step 30 reaches columns 470 and 530 at row
        // start - 30, which is 174 for offset 0.
        for (int step = 0; step <= 30; ++step) {
            EXPECT_EQ(litRowsAt(500 - step), std::vector<int>{start - step})
                << "case=d " << offset << " x " << 500 - step;
            EXPECT_EQ(litRowsAt(500 + step), std::vector<int>{start - step})
                << "case=d " << offset << " x " << 500 + step;
        }
    }
}

TEST(Figure, IsClippedAtTheBottomEdge) {
    freshTestBackend();
    // The head's centre is 155.4 + 344 = 499.4, rounded to 499. With a radius of 20 its top lies
    // on row 479, the last one on the screen.
    drawFigure(15, 344);
    // Only the top of the head, centred on 499, reaches the last row.
    EXPECT_EQ(pixelAt(500, 479), 15);
    int litOutsideLastRow = 0;
    for (int y = 0; y < screenHeight - 1; ++y) {
        for (int x = 0; x < screenWidth; ++x) litOutsideLastRow += pixelAt(x, y) != 0;
    }
    EXPECT_EQ(litOutsideLastRow, 0);

    // At 345 the centre rounds to 500 and the top of the head would be row 480, just below the
    // screen. Drawing there must leave the frame blank and not wrap round to the top.
    for (int offset : {345, 369}) {
        freshTestBackend();
        drawFigure(15, offset);
        EXPECT_EQ(litPixelCount(), 0) << "case=d " << offset;
    }
}

TEST(Figure, ErasingAtTheSameOffsetLeavesNoPixel) {
    for (int offset = 0; offset < 370; ++offset) {
        freshTestBackend();
        drawFigure(15, offset);
        // Without this check an erase test would also pass if nothing had been drawn. Beyond 344
        // the figure is wholly below the screen, so there is nothing to require.
        if (offset <= 344) {
            ASSERT_GT(litPixelCount(), 0) << "case=d " << offset;
        }
        // Erasing is drawing the same figure in colour 0. It works only if both draws round to the
        // same pixels, which is why each offset is tried.
        drawFigure(0, offset);
        ASSERT_EQ(litPixelCount(), 0) << "case=d " << offset;
    }
}

// The top of the head and the lower end of the rope are the same pixel, (500, 135). Erasing paints
// colour 0 and does not restore what lay beneath, so the rope ends one row higher afterwards.
TEST(Figure, ErasingTheHeadBlanksTheRopesLowestPixel) {
    freshTestBackend();
    drawGallows();
    drawFigurePart(1, 15, 0);
    EXPECT_EQ(pixelAt(500, 135), 15);
    drawFigurePart(1, 0, 0);
    EXPECT_EQ(pixelAt(500, 135), 0);
    EXPECT_EQ(pixelAt(500, 134), 4);
    EXPECT_EQ(pixelAt(480, 155), 0);
}

TEST(AlphabetColumn, NamesTheColumnOfEachLetterInTheStrip) {
    const std::string strip =
        "A  B  C  D  E  F  G  H  I  J  K  L  M  N  O  P  Q  R  S  T  U  V  W  X  Y  Z";
    EXPECT_EQ(alphabetColumn('A'), 1);
    EXPECT_EQ(alphabetColumn('Z'), 76);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const int column = alphabetColumn(letter);
        // Columns count from 1. A column of 0 would make the subtraction below wrap to a huge
        // index, so the test stops here first.
        ASSERT_GE(column, 1) << "case=" << letter;
        EXPECT_EQ(strip.at(size_t(column) - 1), letter) << "case=" << letter;
    }
}
