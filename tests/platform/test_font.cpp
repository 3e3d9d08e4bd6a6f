// The code page 437 font: a glyph of its own for every character, box pieces
// that join their neighbours, triangles that point the right way.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "platform/font.h"

namespace {

bool isLit(int code, int x, int y) { return (fontGlyphs[size_t(code)][size_t(y)] >> (7 - x)) & 1; }

// Columns lit in one row, or rows lit in one column, of a glyph.
std::set<int> litInRow(int code, int y) {
    std::set<int> lit;
    for (int x = 0; x < 8; ++x)
        if (isLit(code, x, y)) lit.insert(x);
    return lit;
}

std::set<int> litInColumn(int code, int x) {
    std::set<int> lit;
    for (int y = 0; y < 16; ++y)
        if (isLit(code, x, y)) lit.insert(y);
    return lit;
}

std::string describe(const std::set<int>& places) {
    std::string text;
    for (int place : places) text += std::to_string(place) + " ";
    return "{ " + text + "}";
}

bool isBlankCode(int code) { return code == 0 || code == 32 || code == 255; }

TEST(Font, EveryCodeButTheBlankOnesHasAGlyphOfItsOwn) {
    for (int code = 0; code < 256; ++code) {
        const bool blank = fontGlyphs[size_t(code)] == std::array<uint8_t, 16>{};
        EXPECT_EQ(blank, isBlankCode(code)) << "case=" << code;
        for (int other = code + 1; other < 256; ++other) {
            if (isBlankCode(code) && isBlankCode(other)) continue;
            EXPECT_NE(fontGlyphs[size_t(code)], fontGlyphs[size_t(other)])
                << "case=" << code << " and " << other;
        }
    }
}

// ─ │ ═ ║ as drawn give the stroke places; a double stroke is two lines, one on
// each side of the single one, so that ╫ and ╪ cross cleanly.
TEST(Font, DoubleStrokesLieEitherSideOfTheSingleOnes) {
    const struct {
        const char* name;
        std::set<int> single, doubled;
    } cases[] = {
        {"upright", litInRow(179, 0), litInRow(186, 0)},
        {"level", litInColumn(196, 0), litInColumn(205, 0)},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.single.empty()) << "case=" << c.name;
        ASSERT_EQ(c.doubled.size(), 2u) << "case=" << c.name << " " << describe(c.doubled);
        EXPECT_LT(*c.doubled.begin(), *c.single.begin()) << "case=" << c.name;
        EXPECT_GT(*c.doubled.rbegin(), *c.single.rbegin()) << "case=" << c.name;
    }
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(litInRow(179, y), litInRow(179, 0)) << "case=│ row " << y;
        EXPECT_EQ(litInRow(186, y), litInRow(186, 0)) << "case=║ row " << y;
    }
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(litInColumn(196, x), litInColumn(196, 0)) << "case=─ column " << x;
        EXPECT_EQ(litInColumn(205, x), litInColumn(205, 0)) << "case=═ column " << x;
    }
}

// Each box piece reaches the edges of its cell with the stroke its name gives
// (top, right, bottom, left: '-' none, 's' single, 'd' double), exactly where a
// neighbour's stroke meets it.
TEST(Font, BoxPiecesJoinTheirNeighboursAtTheCellEdges) {
    const struct {
        int code;
        const char* edges;  // top, right, bottom, left
    } pieces[] = {
        {179, "s-s-"}, {180, "s-ss"}, {181, "s-sd"}, {182, "d-ds"}, {183, "--ds"}, {184, "--sd"},
        {185, "d-dd"}, {186, "d-d-"}, {187, "--dd"}, {188, "d--d"}, {189, "d--s"}, {190, "s--d"},
        {191, "--ss"}, {192, "ss--"}, {193, "ss-s"}, {194, "-sss"}, {195, "sss-"}, {196, "-s-s"},
        {197, "ssss"}, {198, "sds-"}, {199, "dsd-"}, {200, "dd--"}, {201, "-dd-"}, {202, "dd-d"},
        {203, "-ddd"}, {204, "ddd-"}, {205, "-d-d"}, {206, "dddd"}, {207, "sd-d"}, {208, "ds-s"},
        {209, "-dsd"}, {210, "-sds"}, {211, "ds--"}, {212, "sd--"}, {213, "-ds-"}, {214, "-sd-"},
        {215, "dsds"}, {216, "sdsd"}, {217, "s--s"}, {218, "-ss-"},
    };
    const std::set<int> upright[] = {{}, litInRow(179, 0), litInRow(186, 0)};
    const std::set<int> level[] = {{}, litInColumn(196, 0), litInColumn(205, 0)};
    auto kind = [](char edge) { return edge == 's' ? 1 : edge == 'd' ? 2 : 0; };
    for (const auto& piece : pieces) {
        const std::string name = std::to_string(piece.code) + " " + piece.edges;
        EXPECT_EQ(describe(litInRow(piece.code, 0)), describe(upright[kind(piece.edges[0])]))
            << "case=" << name << " top";
        EXPECT_EQ(describe(litInColumn(piece.code, 7)), describe(level[kind(piece.edges[1])]))
            << "case=" << name << " right";
        EXPECT_EQ(describe(litInRow(piece.code, 15)), describe(upright[kind(piece.edges[2])]))
            << "case=" << name << " bottom";
        EXPECT_EQ(describe(litInColumn(piece.code, 0)), describe(level[kind(piece.edges[3])]))
            << "case=" << name << " left";
    }
}

// ▲ widens downwards and ▼ narrows, and neither is an arrow with a shaft.
TEST(Font, TrianglesPointUpAndDown) {
    const struct {
        int code;
        bool up;
    } cases[] = {{30, true}, {31, false}};
    for (const auto& c : cases) {
        std::vector<size_t> widths;
        for (int y = 0; y < 16; ++y) {
            const size_t width = litInRow(c.code, y).size();
            if (width > 0) widths.push_back(width);
        }
        ASSERT_GE(widths.size(), 2u) << "case=" << c.code;
        for (size_t i = 1; i < widths.size(); ++i) {
            if (c.up) {
                EXPECT_GE(widths[i], widths[i - 1]) << "case=" << c.code << " row " << i;
            } else {
                EXPECT_LE(widths[i], widths[i - 1]) << "case=" << c.code << " row " << i;
            }
        }
        EXPECT_GE(std::max(widths.front(), widths.back()),
                  3 * std::min(widths.front(), widths.back()))
            << "case=" << c.code;
    }
}

}  // namespace
