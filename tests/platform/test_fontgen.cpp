// The font generator on a small console font: each code page 437 character takes
// the glyph that the font's Unicode table gives it, from a PSF of either version,
// and what the font lacks comes from Unifont.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "support/headless_run.h"

namespace {

using Glyph = std::array<uint8_t, 16>;

// A glyph that no real font has: its rows count up from a start of its own.
Glyph patterned(int start) {
    Glyph glyph{};
    for (size_t row = 0; row < 16; ++row) glyph[row] = uint8_t(start + 7 * int(row));
    return glyph;
}

// A glyph of the font with the characters its table lists for it, and a sequence
// (a character with a combining mark) that it serves too but that is no character
// of its own.
struct FontGlyph {
    Glyph glyph;
    std::vector<uint32_t> codes;
    std::vector<uint32_t> sequence;
};

const Glyph horizontalStroke = [] {
    Glyph glyph{};
    glyph[7] = 0xFF;
    return glyph;
}();
const Glyph verticalStroke = [] {
    Glyph glyph{};
    glyph.fill(0x10);
    return glyph;
}();

// 'A', e-acute, the smiling face (one, two and three bytes of UTF-8), a glyph
// only for the sequence "C" with a combining acute, and the box strokes the
// generator fits Unifont's box pieces to.
const std::vector<FontGlyph> fontGlyphs = {
    {patterned(1), {0x41}, {}},       {patterned(2), {0xE9}, {}},
    {patterned(3), {0x263A}, {}},     {patterned(4), {}, {0x43, 0x301}},
    {horizontalStroke, {0x2500}, {}}, {verticalStroke, {0x2502}, {}},
};

void putLittle(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// Version 1: 256 glyphs, then each glyph's 16-bit code points, 0xFFFE before a
// sequence and 0xFFFF at the end.
std::string psf1() {
    std::string out = "\x36\x04";
    out += char(0x02);  // with a Unicode table
    out += char(16);
    for (size_t i = 0; i < 256; ++i) {
        const Glyph glyph = i < fontGlyphs.size() ? fontGlyphs[i].glyph : Glyph{};
        out.append(glyph.begin(), glyph.end());
    }
    for (size_t i = 0; i < 256; ++i) {
        if (i < fontGlyphs.size()) {
            for (uint32_t code : fontGlyphs[i].codes) putLittle(out, code, 2);
            if (!fontGlyphs[i].sequence.empty()) putLittle(out, 0xFFFE, 2);
            for (uint32_t code : fontGlyphs[i].sequence) putLittle(out, code, 2);
        }
        putLittle(out, 0xFFFF, 2);
    }
    return out;
}

// Version 2: a 32-byte header, the glyphs, then each glyph's characters in UTF-8,
// 0xFE before a sequence and 0xFF at the end.
std::string psf2() {
    std::string out;
    putLittle(out, 0x864AB572, 4);
    putLittle(out, 0, 4);   // version
    putLittle(out, 32, 4);  // header size
    putLittle(out, 1, 4);   // with a Unicode table
    putLittle(out, uint32_t(fontGlyphs.size()), 4);
    putLittle(out, 16, 4);  // bytes a glyph
    putLittle(out, 16, 4);  // height
    putLittle(out, 8, 4);   // width
    for (const FontGlyph& g : fontGlyphs) out.append(g.glyph.begin(), g.glyph.end());
    for (const FontGlyph& g : fontGlyphs) {
        for (uint32_t code : g.codes) out += utf8(code);
        if (!g.sequence.empty()) out += char(0xFE);
        for (uint32_t code : g.sequence) out += utf8(code);
        out += char(0xFF);
    }
    return out;
}

// The generator's table: the 256 glyphs in code order.
std::vector<Glyph> generate(const ScratchDir& dir, const std::string& font) {
    dir.write("font.psf", font);
    const std::string command = std::string("'") + VEXTREL_FONTGEN + "' '" +
                                (dir.path / "font.psf").string() + "' '" + VEXTREL_UNIFONT + "' '" +
                                (dir.path / "table.cpp").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dir.path / "table.cpp");
    std::vector<Glyph> table;
    for (std::string line; std::getline(in, line) && table.size() < 256;) {
        if (line.rfind("    {{", 0) != 0) continue;
        std::istringstream numbers(line.substr(6));
        Glyph glyph{};
        for (uint8_t& row : glyph) {
            int value = 0;
            char comma = 0;
            numbers >> value >> comma;
            row = uint8_t(value);
        }
        table.push_back(glyph);
    }
    return table;
}

}  // namespace

TEST(FontGenerator, TakesEachCharactersGlyphFromEitherPsfVersion) {
    struct Case {
        int code;  // code page 437
        const Glyph& glyph;
        bool own;  // the font's glyph, or one from Unifont
        const char* what;
    };
    const Case cases[] = {
        {0x41, fontGlyphs[0].glyph, true, "A, one byte"},
        {0x82, fontGlyphs[1].glyph, true, "e-acute, two bytes"},
        {0x01, fontGlyphs[2].glyph, true, "smiling face, three bytes"},
        {0x43, fontGlyphs[3].glyph, false, "C, only in a sequence"},
        {0xC4, horizontalStroke, true, "horizontal box stroke"},
    };
    ScratchDir dir;
    const std::vector<Glyph> fromVersion1 = generate(dir, psf1());
    const std::vector<Glyph> fromVersion2 = generate(dir, psf2());
    ASSERT_EQ(fromVersion1.size(), 256u);
    ASSERT_EQ(fromVersion2.size(), 256u);
    for (const auto& [version, table] : {std::pair{1, fromVersion1}, std::pair{2, fromVersion2}}) {
        for (const Case& c : cases) {
            EXPECT_EQ(table[size_t(c.code)] == c.glyph, c.own)
                << "case=" << c.what << " in version " << version;
        }
    }
    EXPECT_EQ(fromVersion1, fromVersion2);
}
