// Screenshots: the text read back from pixels and the palette PNG.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <memory>

#include "platform/font.h"
#include "platform/headless/screenshot.h"
#include "platform/utf8.h"
#include "support/headless_run.h"

namespace {

// Paints glyph `code` into the cell at (row, column), both from 1, like a print:
// set bits in `colour`, the rest of the cell 0.
void paintGlyph(ScreenPixels& pixels, int row, int column, int code, int colour) {
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Bit 7 of a glyph row is its leftmost pixel, so x = 0 shifts by 7 and x = 7 by 0.
            bool on = (fontGlyphs[size_t(code)][size_t(y)] >> (7 - x)) & 1;
            // The screen is stored row by row, 640 pixels to a row. Cell (3, 5) therefore covers x
            // 32 to 39 and y 32 to 47. Clear bits write 0 rather than being skipped, so whatever
            // the cell held before is gone.
            pixels[size_t((row - 1) * 16 + y) * 640 + size_t((column - 1) * 8 + x)] =
                on ? uint8_t(colour) : 0;
        }
    }
}

// Coordinates count from 0 here, unlike the cell numbers of paintGlyph, and nothing checks their
// range: x must stay below 640 and y below 480.
void setPixel(ScreenPixels& pixels, int x, int y, int colour) {
    pixels[size_t(y) * 640 + size_t(x)] = uint8_t(colour);
}

// The lowest code drawing the same picture as `code`.
int firstCodeLike(int code) {
    // The loop needs no upper bound, because a glyph equals itself and the search ends at `code`
    // at the latest. That holds only while `code` is a valid index into the font.
    for (int other = 0;; ++other) {
        if (fontGlyphs[size_t(other)] == fontGlyphs[size_t(code)]) return other;
    }
}

// True when no bit of the glyph is set. Such a cell looks the same as an empty one, so the tests
// expect a space for it whatever its code.
bool isBlank(int code) {
    for (uint8_t rowBits : fontGlyphs[size_t(code)]) {
        if (rowBits != 0) return false;
    }
    return true;
}

TEST(HeadlessReadBack, BlankScreenIsThirtyLinesOfBlanks) {
    ScreenPixels pixels{};
    auto lines = readBackText(pixels);
    // 480 pixel rows at 16 to a cell make 30 lines, and 640 columns at 8 to a cell make 80
    // characters.
    ASSERT_EQ(lines.size(), 30u);
    for (const auto& line : lines) EXPECT_EQ(line, std::string(80, ' '));
}

TEST(HeadlessReadBack, EveryGlyphReadsAsItsCharacter) {
    for (int code = 0; code < 256; ++code) {
        ScreenPixels pixels{};
        paintGlyph(pixels, 3, 5, code, 14);
        // Codes that share a picture cannot be told apart from pixels, so the expected character
        // is that of the lowest such code.
        std::string expected = isBlank(code) ? " " : utf8(fontUnicode[size_t(firstCodeLike(code))]);
        EXPECT_EQ(textAt(readBackText(pixels), 3, 5, 1), expected) << "case=" << code;
    }
}

struct CellCase {
    std::string name;
    void (*paint)(ScreenPixels&);
    std::string expected;  // the cell at row 30, column 80
};

// The bottom right cell is used because an error in the cell arithmetic shows at the edge. A cell
// that matches no glyph in a single colour must come back as U+FFFD, not as the nearest letter or
// a question mark, which is a legitimate reading of its own.
TEST(HeadlessReadBack, ReadsACellOnlyWhenItIsOneGlyphInOneColour) {
    const CellCase cases[] = {
        {"letter", [](ScreenPixels& p) { paintGlyph(p, 30, 80, 'A', 15); }, "A"},
        {"guillemet in grey", [](ScreenPixels& p) { paintGlyph(p, 30, 80, 174, 7); }, "\u00ab"},
        {"question mark", [](ScreenPixels& p) { paintGlyph(p, 30, 80, '?', 15); }, "?"},
        {"blank glyph", [](ScreenPixels& p) { paintGlyph(p, 30, 80, ' ', 15); }, " "},
        {"glyph with a stray dot",
         [](ScreenPixels& p) {
             // Pixel (632, 464) is the cell's top left corner: 79 * 8 and 29 * 16. The dot has the
             // glyph's colour, so the shape alone makes the cell unreadable.
             paintGlyph(p, 30, 80, '.', 15);
             setPixel(p, 632, 464, 15);
         },
         "\uFFFD"},
        {"glyph in two colours",
         [](ScreenPixels& p) {
             // The loop recolours the bottom pixel row of the cell, y = 479, to 14 and leaves the
             // rest of the glyph in 4.
             paintGlyph(p, 30, 80, 219, 4);
             for (int x = 632; x < 640; ++x) setPixel(p, x, 479, 14);
         },
         "\uFFFD"},
        {"two corner dots",
         [](ScreenPixels& p) {
             setPixel(p, 632, 464, 10);
             setPixel(p, 639, 479, 10);
         },
         "\uFFFD"},
    };
    for (const auto& c : cases) {
        ScreenPixels pixels{};
        c.paint(pixels);
        auto lines = readBackText(pixels);
        EXPECT_EQ(textAt(lines, 30, 80, 1), c.expected) << "case=" << c.name;
        // The other 79 cells of the line must stay blank, which shows that a reading does not
        // spill into its neighbours.
        EXPECT_EQ(textAt(lines, 30, 1, 79), std::string(79, ' ')) << "case=" << c.name;
    }
}

// Runs of every length round the longest copy (258) and the shortest (3), runs
// across row ends, and pixels each unlike the one before, all read back as drawn.
TEST(HeadlessScreenshot, PngHoldsEveryPictureOfRunsExactly) {
    struct Case {
        const char* name;
        uint8_t (*pixel)(size_t i);
    };
    // Each function gives the colour for a pixel index counted along the rows. For the runs of 255
    // to 262, i / 40000 climbs from 0 to 7 over the 307200 pixels, so the divisor, and with it the
    // run length, grows by one every 40000 pixels.
    const Case cases[] = {
        {"black", [](size_t) { return uint8_t(0); }},
        {"all white", [](size_t) { return uint8_t(15); }},
        {"each unlike the one before", [](size_t i) { return uint8_t(1 + i % 2); }},
        {"runs of 1 to 20",
         [](size_t i) { return uint8_t(size_t(std::sqrt(2.0 * double(i))) % 16); }},
        {"runs of 255 to 262", [](size_t i) { return uint8_t(i / (255 + i / 40000) % 3); }},
        {"runs of 2 and 3", [](size_t i) { return uint8_t((i % 5 < 2) ? 4 : 9); }},
        {"rows of one colour each", [](size_t i) { return uint8_t(i / 640 % 7); }},
        {"noise", [](size_t i) { return uint8_t((i * 2654435761u) >> 13 & 15); }},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        ScreenPixels pixels{};
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = c.pixel(i);
        writePalettePng(dir.path / "shot.png", pixels);
        // Nothing is run here: setting outDir is enough for picture("shot") to find the file just
        // written.
        HeadlessRun run;
        run.outDir = dir.path;
        const Picture picture = run.picture("shot");
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), picture.pixels.begin()))
            << "case=" << c.name;
    }
}

TEST(HeadlessScreenshot, PngHoldsTheColourIndicesAndTheStandardPalette) {
    ScratchDir dir;
    ScreenPixels pixels{};
    // The colour steps every 7 pixels and shifts with each row, so neighbouring rows differ. Pixel
    // 640, the first of the second row, gets (91 + 1) % 16 = 12.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i / 7 + i / 640) % 16);
    // Painted after the pattern, because the glyph needs a cell with 0 around its set bits to be
    // readable.
    paintGlyph(pixels, 2, 3, 'Z', 12);
    writeShot(dir.path, "one", pixels);

    HeadlessRun run;
    run.outDir = dir.path;
    Picture picture = run.picture("one");
    // Must stop the test on a mismatch: std::equal takes the second range's length on trust.
    ASSERT_EQ(picture.pixels.size(), pixels.size());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), picture.pixels.begin()));
    EXPECT_EQ(textAt(run.text("one"), 2, 3, 1), "Z");

    const uint32_t standard[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    // The deleter closes the file on each way out of the test, a failed assertion included.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen((dir.path / "one.png").c_str(), "rb"),
                                               &std::fclose);
    ASSERT_TRUE(file);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file.get());
    // Reads the chunks ahead of the image data, which is where the palette stands, so no pixels
    // need decoding.
    png_read_info(png, info);
    png_colorp palette = nullptr;
    int count = 0;
    // The palette pointer refers to memory owned by the PNG structures, so the comparison has to
    // finish before they are destroyed.
    png_get_PLTE(png, info, &palette, &count);
    ASSERT_EQ(count, 16);
    for (int i = 0; i < 16; ++i) {
        uint32_t rgb =
            uint32_t(palette[i].red) << 16 | uint32_t(palette[i].green) << 8 | palette[i].blue;
        EXPECT_EQ(rgb, standard[i]) << "case=colour " << i;
    }
    png_destroy_read_struct(&png, &info, nullptr);
}

}  // namespace
