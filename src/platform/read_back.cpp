// Reads the text grid back from the screen's pixels, for the headless runner's
// shots and for the web page's tests.
#include "platform/read_back.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/font.h"
#include "platform/utf8.h"

namespace {

constexpr int textRows = 30;
constexpr int textColumns = 80;
constexpr int cellWidth = 8;
constexpr int cellHeight = 16;

using Glyph = std::array<uint8_t, cellHeight>;

// Each glyph bitmap with the lowest code that draws it; blank glyphs left out.
const std::map<Glyph, int>& glyphCodes() {
    static const std::map<Glyph, int> codes = [] {
        std::map<Glyph, int> found;
        for (int code = 0; code < 256; ++code) {
            const Glyph& glyph = fontGlyphs[size_t(code)];
            bool blank = std::all_of(glyph.begin(), glyph.end(), [](uint8_t r) { return r == 0; });
            if (!blank) found.emplace(glyph, code);
        }
        return found;
    }();
    return codes;
}

// Marks a cell that is no glyph in one colour, unlike any character the game prints.
constexpr char unknownCell[] = "\uFFFD";

std::string readCell(const ScreenPixels& pixels, int row, int column) {
    // Most cells are black, which eight pixels at a time show at once.
    uint64_t any = 0;
    for (int y = 0; y < cellHeight; ++y) {
        uint64_t eight;
        std::memcpy(
            &eight,
            &pixels[size_t(row * cellHeight + y) * screenWidth + size_t(column * cellWidth)],
            sizeof eight);
        any |= eight;
    }
    if (any == 0) return " ";
    Glyph shape{};
    int colour = 0;
    for (int y = 0; y < cellHeight; ++y) {
        for (int x = 0; x < cellWidth; ++x) {
            size_t at = size_t(row * cellHeight + y) * screenWidth + size_t(column * cellWidth + x);
            int here = pixels[at];
            if (here == 0) continue;
            if (colour != 0 && here != colour) return unknownCell;
            colour = here;
            shape[size_t(y)] |= uint8_t(0x80 >> x);
        }
    }
    if (colour == 0) return " ";
    auto code = glyphCodes().find(shape);
    return code == glyphCodes().end() ? unknownCell : utf8(fontUnicode[size_t(code->second)]);
}

}  // namespace

std::vector<std::string> readBackText(const ScreenPixels& pixels) {
    std::vector<std::string> lines;
    for (int row = 0; row < textRows; ++row) {
        std::string line;
        for (int column = 0; column < textColumns; ++column) line += readCell(pixels, row, column);
        lines.push_back(std::move(line));
    }
    return lines;
}
