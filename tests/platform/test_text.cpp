// Text on the grid: cells, the cursor's wrap and scroll, print zones, numbers,
// locate and the print events.
#include <gtest/gtest.h>

#include "platform/screen.h"
#include "platform/services.h"
#include "support/test_backend.h"
#include "test_text_cells.h"

namespace {
// Reads the screen's state afresh at each call, so call it after the print being checked. Rows and
// columns count from 1, and the column can be 81 when a row has just been filled.
TextPosition cursor() { return {platformScreen().row, platformScreen().column}; }

std::string describe(int row, int column, const std::string& text) {
    return std::to_string(row) + "," + std::to_string(column) + " \"" + text + "\"";
}
}  // namespace

TEST(Text, CharacterRepaintsItsWholeCell) {
    freshTestBackend();
    // Pixels 0 to 15 across are two cells of 8, and 0 to 15 down are one text row of 16. Pixel (8,
    // 0) is thus the first one of the cell beside the letter.
    fillBox(0, 0, 15, 15, 3);
    printText("A");
    EXPECT_TRUE(cellShows(1, 1, 'A', 15));
    EXPECT_EQ(pixelAt(8, 0), 3) << "the next cell is untouched";
    setColor(0);
    locate(1, 1);
    printText("A");
    EXPECT_TRUE(cellShows(1, 1, ' ', 0)) << "colour 0 blanks the cell";
}

TEST(Text, GlyphsAreDrawnInTheTextColourFromTheCodePage) {
    freshTestBackend();
    setColor(12);
    locate(3, 5);
    // Byte 0x16 lies below the blank, among the control codes, yet it has to appear as a glyph and
    // take up one cell like the other two.
    printText(std::string("\x16\xae\xaf", 3));
    EXPECT_TRUE(rowShows(3, 5, "\x16\xae\xaf", 12));
}

// A text that doesn't fit in what is left of its row starts on the next one: "abc" at column 79
// would need column 81, so it goes to column 1 below. One longer than 80 is then split, so 85
// characters from row 5, column 10 put 80 on row 6 and 5 on row 7.
TEST(Text, WherePrintsStartAndEnd) {
    const std::string long85(85, 'x');
    const struct {
        int row, column;
        std::string text;
        PrintEnd end;
        // `start` is the place the print event reports, after any move to a new row. An `after`
        // column of 81 means the row is full and its wrap still pending.
        TextPosition start, after;
    } cases[] = {
        {1, 1, "abc", PrintEnd::none, {1, 1}, {1, 4}},
        {1, 1, "abc", PrintEnd::lineEnd, {1, 1}, {2, 1}},
        {1, 78, "abc", PrintEnd::none, {1, 78}, {1, 81}},
        {1, 78, "abc", PrintEnd::lineEnd, {1, 78}, {2, 1}},
        {1, 79, "abc", PrintEnd::none, {2, 1}, {2, 4}},
        {1, 1, long85, PrintEnd::none, {1, 1}, {2, 6}},
        {5, 10, long85, PrintEnd::lineEnd, {6, 1}, {8, 1}},
        {1, 80, "a", PrintEnd::lineEnd, {1, 80}, {2, 1}},
        {30, 1, "a", PrintEnd::lineEnd, {30, 1}, {30, 1}},
        {30, 79, "abc", PrintEnd::none, {30, 1}, {30, 4}},
        {7, 40, "", PrintEnd::lineEnd, {7, 40}, {8, 1}},
    };
    for (const auto& c : cases) {
        auto& b = freshTestBackend();
        locate(c.row, c.column);
        printText(c.text, c.end);
        const auto prints = b.eventsOf(PlatformEvent::Kind::print);
        // One call gives one event, even when its text covers two rows or is empty.
        ASSERT_EQ(prints.size(), 1u) << "case=" << describe(c.row, c.column, c.text);
        EXPECT_EQ(prints[0].row, c.start.row) << "case=" << describe(c.row, c.column, c.text);
        EXPECT_EQ(prints[0].column, c.start.column) << "case=" << describe(c.row, c.column, c.text);
        EXPECT_EQ(prints[0].text, c.text);
        EXPECT_EQ(cursor().row, c.after.row) << "case=" << describe(c.row, c.column, c.text);
        EXPECT_EQ(cursor().column, c.after.column) << "case=" << describe(c.row, c.column, c.text);
    }
}

// The wrap waits for another character. Wrapping as soon as column 80 is filled would make a line
// end after a full row skip a row.
TEST(Text, FullRowWrapsAtTheNextCharacter) {
    freshTestBackend();
    printText(std::string(80, 'a'), PrintEnd::none);
    printText("b", PrintEnd::none);
    EXPECT_TRUE(rowShows(1, 80, "a"));
    EXPECT_TRUE(rowShows(2, 1, "b"));
}

// Zones start every 14 columns: 1, 15, 29, 43 and 57. One from 71 would have only 10 columns left,
// so from column 57 on the cursor goes to the next row instead.
TEST(Text, ZoneMovesToTheNextFittingZone) {
    const struct {
        int column;
        TextPosition after;
    } cases[] = {{1, {4, 15}},  {14, {4, 15}}, {15, {4, 29}}, {42, {4, 43}},
                 {56, {4, 57}}, {57, {5, 1}},  {70, {5, 1}},  {80, {5, 1}}};
    for (const auto& c : cases) {
        auto& b = freshTestBackend();
        fillBox(0, 48, 639, 63, 3);
        locate(4, c.column);
        printText("", PrintEnd::nextZone);
        EXPECT_EQ(cursor().row, c.after.row) << "case=" << c.column;
        EXPECT_EQ(cursor().column, c.after.column) << "case=" << c.column;
        const auto prints = b.eventsOf(PlatformEvent::Kind::print);
        ASSERT_EQ(prints.size(), 1u) << "case=" << c.column;
        // Moving within the row prints blanks up to the zone, 14 of them from column 1 to 15.
        // Moving to the next row prints none.
        const int blanks = c.after.row == 4 ? c.after.column - c.column : 0;
        EXPECT_EQ(prints[0].text, std::string(size_t(blanks), ' ')) << "case=" << c.column;
        for (int column = c.column; column < c.column + blanks; ++column)
            EXPECT_TRUE(cellShows(4, column, ' ', 0)) << "case=" << c.column << " cell " << column;
        if (blanks) {
            EXPECT_EQ(pixelAt((c.after.column - 1) * 8, 48), 3) << "case=" << c.column;
        }
    }
}

// After "ab" the cursor is at column 3, so 12 blanks lead to column 15, and they belong to the
// same event as the text.
TEST(Text, ZoneAfterTextCountsFromTheTextsEnd) {
    auto& b = freshTestBackend();
    printText("ab", PrintEnd::nextZone);
    printText("c", PrintEnd::nextZone);
    EXPECT_TRUE(rowShows(1, 15, "c"));
    EXPECT_EQ(b.eventsOf(PlatformEvent::Kind::print)[0].text, "ab" + std::string(12, ' '));
    EXPECT_EQ(cursor().column, 29);
}

TEST(Text, NewRowBelowTheLastScrollsEverythingUp) {
    freshTestBackend();
    printText("A");
    plotPoint(5, 17, 9);
    plotPoint(6, 17, 10);
    // Painted over at once, so colour 10 survives only in the record of what was lit, not in the
    // picture.
    plotPoint(6, 17, 0);
    locate(30, 1);
    printText("B");
    EXPECT_EQ(cursor().row, 30);
    EXPECT_TRUE(rowShows(29, 1, "B"));
    EXPECT_TRUE(cellShows(30, 1, ' ', 0));
    EXPECT_EQ(pixelAt(5, 1), 9) << "drawings scroll with the text";
    EXPECT_FALSE(cellShows(1, 1, 'A', 15));
    const Frame& frame = currentFrame();
    EXPECT_EQ(litAt(frame, 6, 1), 10) << "what was lit moves up with the picture";
    EXPECT_EQ(litAt(frame, 6, 17), 0);
    plotPoint(5, 1, 0);
    EXPECT_EQ(litAt(frame, 5, 1), 9) << "so does the mark of what was drawn since the present";
}

// Seven digits are the limit: 9999999 is written out, 1e7 takes an exponent, and 12345678 is
// rounded to 1.234568E+07. Likewise 1e-7 fits in seven decimals while 1e-8 doesn't. No zero stands
// before the point.
TEST(Text, NumbersHaveASignPlaceAndATrailingBlank) {
    const struct {
        float number;
        const char* expected;
    } cases[] = {{0, " 0 "},
                 {2, " 2 "},
                 {-3, "-3 "},
                 {1.5f, " 1.5 "},
                 {0.25f, " .25 "},
                 {-0.5f, "-.5 "},
                 {100, " 100 "},
                 {9999999, " 9999999 "},
                 {1e7f, " 1E+07 "},
                 {12345678, " 1.234568E+07 "},
                 {-2.5e9f, "-2.5E+09 "},
                 {1.0f / 3, " .3333333 "},
                 {1e-7f, " .0000001 "},
                 {1e-8f, " 1E-08 "},
                 {1.5e-5f, " .000015 "},
                 {123.456f, " 123.456 "}};
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.number), c.expected) << "case=" << c.number;
}

// The trailing blank counts towards the fit: "-12" alone would end at column 80, but with its
// blank it needs 81 and moves to row 3.
TEST(Text, PrintNumberPrintsAsText) {
    auto& b = freshTestBackend();
    locate(2, 78);
    printNumber(-12, PrintEnd::none);
    const auto prints = b.eventsOf(PlatformEvent::Kind::print);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].text, "-12 ");
    EXPECT_EQ(prints[0].row, 3);
    EXPECT_TRUE(rowShows(3, 1, "-12 "));
}

TEST(Text, PrintEventCarriesTheColour) {
    auto& b = freshTestBackend();
    // A colour may be fractional; this half comes out as 4, not 5.
    setColor(4.5f);
    printText("hi");
    const auto prints = b.eventsOf(PlatformEvent::Kind::print);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].colour, 4);
}

TEST(Text, LocateKeepsAnOmittedValue) {
    freshTestBackend();
    locate(5, 9);
    locate(std::nullopt, 20);
    EXPECT_EQ(cursor().row, 5);
    EXPECT_EQ(cursor().column, 20);
    locate(12);
    EXPECT_EQ(cursor().row, 12);
    EXPECT_EQ(cursor().column, 20);
}

// Rows run from 1 to 30, columns from 1 to 80 and colours from 0 to 15. Each case breaks one limit
// only, and column 81, though the cursor can rest there, can't be asked for.
TEST(Text, OutOfRangeEndsTheProgram) {
    const struct {
        std::optional<int> row, column;
        float colour;
    } cases[] = {{0, 1, 15},   {31, 1, 15},  {1, 0, 15}, {1, 81, 15},
                 {-5, {}, 15}, {{}, 90, 15}, {1, 1, 16}, {1, 1, -1}};
    for (const auto& c : cases) {
        auto& b = freshTestBackend();
        b.keys = {"x"};
        const std::string name = std::to_string(c.row.value_or(0)) + "," +
                                 std::to_string(c.column.value_or(0)) + " colour " +
                                 std::to_string(c.colour);
        // Bad positions end the program in `locate`, before the colour is set; the last two cases
        // pass it and fail in `setColor`.
        EXPECT_THROW(
            {
                locate(c.row, c.column);
                setColor(c.colour);
            },
            ProgramEnd)
            << "case=" << name;
        const auto fatal = b.eventsOf(PlatformEvent::Kind::fatal);
        ASSERT_EQ(fatal.size(), 1u) << "case=" << name;
        EXPECT_EQ(fatal[0].text, "Illegal function call") << "case=" << name;
    }
}

TEST(Text, ClearingBlanksAndHomesTheCursor) {
    // Both ways of clearing must leave the same state: blank corners, the cursor moved from 9,9 to
    // 1,1, and a single clear event.
    for (auto clear : {clearScreen, setGraphicsMode}) {
        auto& b = freshTestBackend();
        fillBox(0, 0, 639, 479, 7);
        locate(9, 9);
        clear();
        EXPECT_EQ(pixelAt(0, 0), 0);
        EXPECT_EQ(pixelAt(639, 479), 0);
        EXPECT_EQ(cursor().row, 1);
        EXPECT_EQ(cursor().column, 1);
        EXPECT_EQ(b.eventsOf(PlatformEvent::Kind::clear).size(), 1u);
    }
}
