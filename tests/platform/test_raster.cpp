// Rounding, the pixel write with its lit plane, and the line, box, circle and
// flood-fill rasterisers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/raster.h"
#include "platform/services.h"
#include "platform/text.h"
#include "support/test_backend.h"

namespace {
using Point = std::pair<int, int>;

uint8_t at(const Frame& frame, int x, int y) { return pixelAt(frame, x, y); }

// Scans the full screen and collects the coordinates whose current colour matches. Asking for
// colour 0 returns never-drawn and erased pixels alike, and a set lets a test compare whole shapes
// without caring about the order of drawing.
std::set<Point> pixelsOf(const Frame& frame, int colour) {
    std::set<Point> found;
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x)
            if (at(frame, x, y) == colour) found.insert({x, y});
    return found;
}

class RasterTest : public ::testing::Test {
protected:
    std::unique_ptr<Frame> owned = std::make_unique<Frame>();
    // Must stay declared after owned: members are initialised in declaration order, and this
    // reference is bound by dereferencing that pointer.
    Frame& frame = *owned;
};
}  // namespace

// A tie goes to the even integer, so 203.5 rises to 204 while 204.5 falls to the same 204, and
// -1.5 gives -2. Values beyond the int range saturate at its ends, where a plain cast of 1e20f
// would be undefined behaviour.
TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    const struct {
        float value;
        int expected;
    } cases[] = {{203.5f, 204}, {442.5f, 442}, {204.5f, 204},      {0.5f, 0},          {1.5f, 2},
                 {-0.5f, 0},    {-1.5f, -2},   {2.4f, 2},          {2.6f, 3},          {-2.6f, -3},
                 {155.4f, 155}, {0.0f, 0},     {1e20f, INT32_MAX}, {-1e20f, INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.value), c.expected) << "case=" << c.value;
}

// The second argument is the colour to use when the first is negative, hence 7 for -1 and -0.6.
// Anything above 15 is held at 15, and fractions round half to even: 3.5 gives 4 but 2.5 gives 2.
TEST(Rounding, DrawingColours) {
    const struct {
        float colour;
        int expected;
    } cases[] = {{-1, 7}, {0, 0}, {15, 15}, {16, 15}, {200, 15}, {3.5f, 4}, {2.5f, 2}, {-0.6f, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(drawingColour(c.colour, 7), c.expected) << "case=" << c.colour;
}

TEST_F(RasterTest, ErasedPixelStaysLitUntilPresented) {
    setPixel(frame, 3, 4, 12);
    setPixel(frame, 3, 4, 0);
    EXPECT_EQ(at(frame, 3, 4), 0);
    EXPECT_EQ(litAt(frame, 3, 4), 12);
    // Taken after the erase, so that the increase checked below can come only from presentDone
    // dropping the lit value.
    const uint64_t before = frame.generation;
    presentDone(frame);
    EXPECT_EQ(litAt(frame, 3, 4), 0);
    EXPECT_GT(frame.generation, before) << "the present must be redone to show the erase";
}

TEST_F(RasterTest, GenerationMovesOnlyWhenSomethingChanges) {
    setPixel(frame, 10, 10, 5);
    presentDone(frame);
    // From here on the pixel is drawn and presented, so writing the same colour again, presenting
    // with nothing erased, and writing outside the screen must all leave this number alone.
    const uint64_t settled = frame.generation;
    setPixel(frame, 10, 10, 5);
    presentDone(frame);
    // One step past each edge: valid columns are 0 to 639 and valid rows 0 to 479, so 640 and 480
    // are the first coordinates to be ignored.
    for (Point off : {Point{-1, 0}, Point{640, 0}, Point{0, -1}, Point{0, 480}})
        setPixel(frame, off.first, off.second, 9);
    EXPECT_EQ(frame.generation, settled);
    // A real change of colour must still move the counter; without this check a generation that
    // never moved would pass the test.
    setPixel(frame, 10, 10, 6);
    EXPECT_GT(frame.generation, settled);
}

// Whatever changes the picture moves the generation, which is how a backend knows
// to present again: each operation on a frame that holds a presented pixel.
TEST(FrameGeneration, EveryChangeOfThePictureMovesIt) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing; one
        // that captured a variable would not convert to it.
        void (*change)(Frame&);
    };
    const Case cases[] = {
        {"a pixel", [](Frame& f) { setPixel(f, 20, 20, 3); }},
        {"a line", [](Frame& f) { rasterLine(f, 0, 0, 30, 5, 3); }},
        {"a box", [](Frame& f) { rasterBox(f, 30, 30, 40, 40, 3); }},
        {"a circle", [](Frame& f) { rasterCircle(f, 100, 100, 9, 3); }},
        {"a fill", [](Frame& f) { rasterFill(f, 300, 300, 3, 3); }},
        {"a character", [](Frame& f) { drawCell(f, 5, 5, 'A', 3); }},
        {"a scroll", [](Frame& f) { scrollUp(f, 16); }},
        {"blanking", [](Frame& f) { blankFrame(f); }},
        {"a reset", [](Frame& f) { resetFrame(f); }},
    };
    for (const Case& c : cases) {
        auto frame = std::make_unique<Frame>();
        // Gives the scroll, the blanking and the reset something to change. On an all-black frame
        // blanking leaves the generation where it is, so that case would fail.
        setPixel(*frame, 10, 100, 12);
        presentDone(*frame);
        const uint64_t before = frame->generation;
        c.change(*frame);
        EXPECT_GT(frame->generation, before) << "case=" << c.what;
    }
}

// Clearing is an erase of every pixel: what was lit still shows until the present.
TEST_F(RasterTest, BlankingErasesEveryPixelButKeepsThemLit) {
    setPixel(frame, 0, 0, 4);
    setPixel(frame, 639, 479, 15);
    blankFrame(frame);
    // The set holds distinct coordinates, so 640 * 480 = 307200 entries of colour 0 means no pixel
    // was missed.
    EXPECT_TRUE(pixelsOf(frame, 0).size() == size_t(screenWidth) * screenHeight);
    EXPECT_EQ(litAt(frame, 0, 0), 4);
    EXPECT_EQ(litAt(frame, 639, 479), 15);
    // The present drops the lit values of the erased pixels. Only after that is the screen black
    // in both respects, which the second blanking needs in order to change nothing.
    presentDone(frame);
    const uint64_t settled = frame.generation;
    blankFrame(frame);
    EXPECT_EQ(frame.generation, settled) << "blanking a black screen changes nothing";
}

// Every line: both ends, one pixel per step of the longer axis, each within half
// a pixel of the ideal line, consecutive pixels touching.
TEST_F(RasterTest, LinesFollowTheIdealLine) {
    // Flat, upright, diagonal, steep and shallow lines, some drawn from right to left or upwards,
    // and a single point whose two ends coincide.
    const struct {
        int x1, y1, x2, y2;
    } cases[] = {{10, 10, 14, 10}, {14, 10, 10, 10}, {5, 5, 5, 9},      {0, 0, 3, 3},
                 {0, 0, 1, 3},     {3, 7, 20, 1},    {100, 50, 37, 61}, {7, 7, 7, 7}};
    for (const auto& c : cases) {
        auto f = std::make_unique<Frame>();
        rasterLine(*f, c.x1, c.y1, c.x2, c.y2, 4);
        const auto drawn = pixelsOf(*f, 4);
        const int dx = c.x2 - c.x1, dy = c.y2 - c.y1;
        // The longer axis sets the number of steps. From 3,7 to 20,1 the distances are 17 and 6,
        // so 17 steps and 18 distinct pixels are expected.
        const int steps = std::max(std::abs(dx), std::abs(dy));
        const std::string name = std::to_string(c.x1) + "," + std::to_string(c.y1) + "-" +
                                 std::to_string(c.x2) + "," + std::to_string(c.y2);
        EXPECT_EQ(int(drawn.size()), steps + 1) << "case=" << name;
        EXPECT_TRUE(drawn.count({c.x1, c.y1}) && drawn.count({c.x2, c.y2})) << "case=" << name;
        for (auto [x, y] : drawn) {
            // The error is measured across the longer axis: in y for flat lines, in x for steep
            // ones. On 0,0-1,3 the pixel in row 1 should be near x = 0.33, so x = 0 is off by a
            // third. In the first branch dx is 0 only for a single point, where the divisor 1
            // avoids 0/0; in the second dy cannot be 0 because it is the larger distance.
            const double offAxis = std::abs(dx) >= std::abs(dy)
                                       ? y - (c.y1 + double(dy) * (x - c.x1) / (dx ? dx : 1))
                                       : x - (c.x1 + double(dx) * (y - c.y1) / dy);
            EXPECT_LE(std::abs(offAxis), 0.5) << "case=" << name << " pixel " << x << "," << y;
        }
    }
}

TEST_F(RasterTest, LinesAreClippedAtTheEdges) {
    rasterLine(frame, -10, 5, 10, 5, 2);
    rasterLine(frame, 635, 470, 645, 490, 3);
    // The line covers x from -10 to 10, which is 21 pixels; only x = 0 to 10 is on screen, leaving
    // 11.
    EXPECT_EQ(pixelsOf(frame, 2).size(), 11u);
    EXPECT_EQ(at(frame, 0, 5), 2);
    EXPECT_EQ(at(frame, 635, 470), 3);
    // This line goes 10 across and 20 down, so 8 rows below its start it has moved 4 columns: 635
    // + 4 = 639, the last column on screen.
    EXPECT_EQ(at(frame, 639, 478), 3);
}

TEST_F(RasterTest, BoxesIncludeTheirEdgesInAnyCornerOrder) {
    // Each row gives the two corners as passed, then the inclusive rectangle expected after
    // ordering and clipping. The last box lies wholly off screen; its right and bottom of -1 are
    // below its left and top of 0, so the loops add nothing and the expected set is empty.
    const struct {
        int x1, y1, x2, y2;
        int left, top, right, bottom;
    } cases[] = {{10, 20, 13, 22, 10, 20, 13, 22},  {13, 22, 10, 20, 10, 20, 13, 22},
                 {13, 20, 10, 22, 10, 20, 13, 22},  {5, 5, 5, 5, 5, 5, 5, 5},
                 {-5, -5, 2, 2, 0, 0, 2, 2},        {630, 470, 700, 500, 630, 470, 639, 479},
                 {-100, -100, -1, -1, 0, 0, -1, -1}};
    for (const auto& c : cases) {
        auto f = std::make_unique<Frame>();
        rasterBox(*f, c.x1, c.y1, c.x2, c.y2, 6);
        std::set<Point> expected;
        for (int y = c.top; y <= c.bottom; ++y)
            for (int x = c.left; x <= c.right; ++x) expected.insert({x, y});
        EXPECT_EQ(pixelsOf(*f, 6), expected)
            << "case=" << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    }
}

// Each outline pixel lies within half a pixel of the circle along the axis it
// steps on, and the outline is closed (every pixel has two 8-neighbours).
TEST_F(RasterTest, CircleOutlineFollowsTheCircle) {
    for (int radius : {1, 5, 20, 37, 100}) {
        auto f = std::make_unique<Frame>();
        rasterCircle(*f, 300, 200, radius, 14);
        const auto drawn = pixelsOf(*f, 14);
        for (auto [x, y] : drawn) {
            const int across = std::abs(x - 300), along = std::abs(y - 200);
            // Folding by symmetry lets one formula serve all eight octants: the smaller distance
            // is the axis stepped on, the larger the one rounded. With radius 5 and a minor
            // distance of 1 the ideal major is sqrt(24), about 4.9, so 5 passes.
            const int minor = std::min(across, along), major = std::max(across, along);
            EXPECT_LE(std::abs(major - std::sqrt(double(radius) * radius - minor * minor)), 0.5)
                << "case=" << radius << " pixel " << x << "," << y;
            // The pixel itself is left out of the count. An outline pixel with fewer than two
            // drawn neighbours would be a loose end, and so a gap in the circle.
            int neighbours = 0;
            for (int ny = -1; ny <= 1; ++ny)
                for (int nx = -1; nx <= 1; ++nx)
                    neighbours += (nx || ny) && drawn.count({x + nx, y + ny});
            EXPECT_GE(neighbours, 2) << "case=" << radius << " broken at " << x << "," << y;
        }
        // The loop above judges only pixels that were drawn, so an empty picture would pass it.
        // Requiring the four extreme points rules that out and pins the radius on both axes.
        for (Point extreme : {Point{300, 200 - radius}, Point{300, 200 + radius},
                              Point{300 - radius, 200}, Point{300 + radius, 200}})
            EXPECT_TRUE(drawn.count(extreme)) << "case=" << radius;
    }
}

TEST(CircleService, CentreAndRadiusAreRoundedAndEqualBothWays) {
    // drawCircle and the two-argument pixelAt take no frame and work on shared state, so the
    // backend has to be renewed before drawing.
    freshTestBackend();
    drawCircle(500, 155.4f, 20, 4);
    // The bounds start inside out, so the first matching pixel sets all four, and if nothing is
    // drawn they stay impossible and the comparison fails.
    int top = 480, bottom = -1, left = 640, right = -1;
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x)
            if (pixelAt(x, y) == 4) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    // The centre row 155.4 rounds to 155, and a radius of 20 then reaches rows 135 to 175 and
    // columns 480 to 520, the same distance each way.
    EXPECT_EQ(std::vector<int>({top, bottom, left, right}), std::vector<int>({135, 175, 480, 520}));
}

// Radius 0 draws just the centre, and a negative radius draws nothing. Around the corner 0,0 most
// of the circle is clipped, but its points on the two screen edges must remain.
TEST_F(RasterTest, CircleEdgeCases) {
    rasterCircle(frame, 50, 60, 0, 3);
    EXPECT_EQ(pixelsOf(frame, 3), (std::set<Point>{{50, 60}}));
    rasterCircle(frame, 50, 60, -4, 5);
    EXPECT_TRUE(pixelsOf(frame, 5).empty());
    rasterCircle(frame, 0, 0, 10, 9);
    EXPECT_EQ(at(frame, 10, 0), 9);
    EXPECT_EQ(at(frame, 0, 10), 9);
}

TEST_F(RasterTest, FillInsideACircleStaysInside) {
    rasterCircle(frame, 100, 100, 20, 4);
    rasterFill(frame, 100, 100, 2, 4);
    for (int y = 70; y <= 130; ++y)
        for (int x = 70; x <= 130; ++x) {
            // Distances from 19 to 21 are left unchecked, because the outline itself, in colour 4,
            // lies in that band. Beyond it the fill must not have leaked, and inside it no pixel
            // may be missed.
            const double distance = std::hypot(x - 100, y - 100);
            if (distance > 21) {
                EXPECT_EQ(at(frame, x, y), 0) << "leaked at " << x << "," << y;
            } else if (distance < 19) {
                EXPECT_EQ(at(frame, x, y), 2) << "missed " << x << "," << y;
            }
        }
}

TEST_F(RasterTest, FillWithTheBorderColourFillsTheInside) {
    for (int i = 10; i <= 20; ++i) {
        setPixel(frame, i, 10, 4), setPixel(frame, i, 20, 4);
        setPixel(frame, 10, i, 4), setPixel(frame, 20, i, 4);
    }
    // Fill and border share a colour, so freshly painted pixels look like border while the fill is
    // still running. The whole square must come out solid: 40 outline pixels plus 9 * 9 inside
    // make 121.
    rasterFill(frame, 15, 15, 4, 4);
    EXPECT_EQ(pixelsOf(frame, 4).size(), 121u);
    EXPECT_EQ(at(frame, 9, 15), 0);
}

TEST_F(RasterTest, FillStartingOnTheBorderOrOffScreenPaintsNothing) {
    rasterLine(frame, 0, 10, 639, 10, 4);
    // Read after the wall is drawn, so any movement would have to come from the three fills: one
    // starting on the wall, one left of the screen and one just below the last row.
    const uint64_t before = frame.generation;
    rasterFill(frame, 5, 10, 2, 4);
    rasterFill(frame, -1, 5, 2, 4);
    rasterFill(frame, 5, 480, 2, 4);
    EXPECT_EQ(frame.generation, before);
    EXPECT_TRUE(pixelsOf(frame, 2).empty());
}

TEST_F(RasterTest, FillRunsToTheScreenEdgesAndRepaintsOtherColours) {
    rasterLine(frame, 10, 0, 10, 479, 4);
    setPixel(frame, 3, 3, 7);
    rasterFill(frame, 0, 0, 1, 4);
    // The wall in column 10 runs the full height, leaving 10 columns of 480 rows. The pixel of
    // colour 7 is not border and must be repainted too, otherwise the count is one short.
    EXPECT_EQ(pixelsOf(frame, 1).size(), size_t(10 * 480));
    EXPECT_EQ(at(frame, 11, 0), 0);
}

// A diagonal wall is closed for a 4-connected fill.
TEST_F(RasterTest, FillDoesNotLeakThroughDiagonals) {
    rasterLine(frame, 0, 0, 479, 479, 4);
    // The wall's pixels touch only at their corners, so getting from 5,4 to 4,5 would take a
    // diagonal step. The fill starts above the wall: it must reach the top right corner but not
    // the far side.
    rasterFill(frame, 400, 10, 2, 4);
    EXPECT_EQ(at(frame, 10, 400), 0);
    EXPECT_EQ(at(frame, 639, 0), 2);
}

// A walled maze of border pixels, compared with the region a plain breadth-first walk
// of 4-neighbours reaches.
TEST_F(RasterTest, FillPaintsExactlyTheConnectedRegion) {
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            if ((x * 7 + y * 13) % 5 == 0 || (x % 23 == 0 && y % 17 != 3)) setPixel(frame, x, y, 4);
    // These two lines close the maze on the right and at the bottom; the screen edges close it on
    // the other sides, so neither the walk nor the fill can spread over the rest of the screen.
    rasterLine(frame, 160, 0, 160, 120, 4);
    rasterLine(frame, 0, 120, 160, 120, 4);
    // The maze rule puts a border pixel here, as 30 * 7 + 30 * 13 = 600 divides by 5. It has to be
    // cleared, since a fill that starts on its border paints nothing.
    setPixel(frame, 30, 30, 0);
    std::set<Point> reached{{30, 30}};
    std::deque<Point> open{{30, 30}};
    while (!open.empty()) {
        auto [x, y] = open.front();
        open.pop_front();
        for (Point n : {Point{x + 1, y}, Point{x - 1, y}, Point{x, y + 1}, Point{x, y - 1}}) {
            if (n.first < 0 || n.first >= screenWidth || n.second < 0 || n.second >= screenHeight)
                continue;
            // The colour test comes first, so border pixels never enter the reached set. A point
            // is recorded when it is queued, not when it is taken out, so each is queued once and
            // the walk ends.
            if (at(frame, n.first, n.second) == 4 || !reached.insert(n).second) continue;
            open.push_back(n);
        }
    }
    rasterFill(frame, 30, 30, 9, 4);
    EXPECT_EQ(pixelsOf(frame, 9), reached);
}

namespace {
// A frame in each state a pixel can be in: lit and drawn since the present, shown
// and settled, erased but still lit, and never drawn.
std::unique_ptr<Frame> mixedFrame() {
    auto frame = std::make_unique<Frame>();
    for (int y = 0; y < screenHeight; y += 3)
        for (int x = y % 7; x < screenWidth; x += 5) setPixel(*frame, x, y, (x + y) % 16);
    presentDone(*frame);
    // Some of these writes erase presented pixels. At 192,9 the first pass drew (192 + 9) % 16 =
    // 9, and here 192 * 9 % 16 = 0, which leaves the pixel erased but still lit.
    for (int y = 1; y < screenHeight; y += 4)
        for (int x = y % 3; x < screenWidth; x += 3) setPixel(*frame, x, y, (x * y) % 16);
    for (int y = 2; y < screenHeight; y += 6)
        for (int x = 0; x < screenWidth; x += 2) setPixel(*frame, x, y, 0);
    return frame;
}

// Compares the current colours, the drawn data and each row's changed range. The generation is not
// part of it; a caller that cares about it has to check it separately.
void expectSameFrames(const Frame& got, const Frame& want, const std::string& what) {
    EXPECT_EQ(got.colours, want.colours) << "case=" << what;
    EXPECT_EQ(got.drawn, want.drawn) << "case=" << what;
    for (int y = 0; y < screenHeight; ++y) {
        const Frame::ChangedBlocks a = got.changedRows[size_t(y)], b = want.changedRows[size_t(y)];
        EXPECT_TRUE(a.first == b.first && a.end == b.end) << "case=" << what << " row " << y;
    }
}
}  // namespace

// Eight pixels at once do what eight setPixel calls do, to every part of the
// frame, wherever the eight lie and whatever state their pixels are in.
TEST(EightPixels, AsEightSinglePixels) {
    struct Case {
        int x, y;
        uint8_t bits;
        int colour;
    };
    // Covers full, empty and mixed bit patterns, colour 0, columns not divisible by 8, and places
    // partly or wholly off screen. At x = 636 only columns 636 to 639 exist, so the last four bits
    // must be dropped.
    const Case cases[] = {
        {0, 0, 0x81, 12},    {632, 479, 0xFF, 15}, {8, 2, 0x3C, 0},   {16, 1, 0x00, 9},
        {320, 2, 0xA5, 4},   {56, 7, 0x5A, 7},     {3, 10, 0xF0, 11}, {-8, 5, 0xFF, 2},
        {636, 9, 0xFF, 2},   {640, 9, 0xFF, 2},    {16, 5, 0xFF, 3},  {100, -1, 0xFF, 2},
        {100, 480, 0xFF, 2}, {64, 13, 0x01, 1},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.x) + "," + std::to_string(c.y) + " bits " +
                                 std::to_string(c.bits) + " colour " + std::to_string(c.colour);
        // The second round repeats the same write, which must leave both frames as they were and
        // move neither generation.
        for (bool twice : {false, true}) {
            auto got = mixedFrame(), want = mixedFrame();
            // Both frames were built by the same calls, so one starting number serves for both
            // differences below.
            const uint64_t before = got->generation;
            for (int round = 0; round < (twice ? 2 : 1); ++round) {
                setEightPixels(*got, c.x, c.y, c.bits, c.colour);
                // The highest bit is the leftmost pixel: 0x81 sets x and x + 7. A clear bit writes
                // 0 and so erases what was there; it does not leave the pixel alone.
                for (int i = 0; i < 8; ++i)
                    setPixel(*want, c.x + i, c.y, (c.bits >> (7 - i)) & 1 ? c.colour : 0);
            }
            expectSameFrames(*got, *want, what + (twice ? " twice" : ""));
            // The counter must advance by the same amount, not merely move, as the separate
            // setPixel calls make it.
            EXPECT_EQ(got->generation - before, want->generation - before) << "case=" << what;
        }
    }
}

// Blanking is every pixel set to 0 one by one, on a frame with pixels in every state.
TEST(Blanking, AsEveryPixelErased) {
    // The mixed start matters: on a fresh frame both ways would change nothing and the comparison
    // would prove little.
    auto got = mixedFrame(), want = mixedFrame();
    blankFrame(*got);
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) setPixel(*want, x, y, 0);
    expectSameFrames(*got, *want, "mixed");
}
