// Writes screenshots and reads the text grid back from the pixels.
#include "platform/headless/screenshot.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/font.h"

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

struct PngWriteDeleter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteDeleter() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

std::string utf8(uint32_t codePoint) {
    std::string out;
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
    return out;
}

std::vector<std::string> readBackText(const ScreenPixels& pixels) {
    std::vector<std::string> lines;
    for (int row = 0; row < textRows; ++row) {
        std::string line;
        for (int column = 0; column < textColumns; ++column) line += readCell(pixels, row, column);
        lines.push_back(std::move(line));
    }
    return lines;
}

void writePalettePng(const std::filesystem::path& path, const ScreenPixels& pixels) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) throw std::runtime_error("cannot write " + path.string());
    PngWriteDeleter png;
    png.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png.png) png.info = png_create_info_struct(png.png);
    if (!png.info) throw std::runtime_error("cannot write " + path.string());
    // libpng reports errors by longjmp; only plain values live across it here.
    if (setjmp(png_jmpbuf(png.png))) throw std::runtime_error("cannot write " + path.string());
    png_init_io(png.png, file.get());
    png_set_IHDR(png.png, png.info, screenWidth, screenHeight, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::array<png_color, 16> palette{};
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = {png_byte(screenPalette[i] >> 16), png_byte(screenPalette[i] >> 8),
                      png_byte(screenPalette[i])};
    }
    png_set_PLTE(png.png, png.info, palette.data(), int(palette.size()));
    png_write_info(png.png, png.info);
    for (int y = 0; y < screenHeight; ++y) {
        png_write_row(png.png, pixels.data() + size_t(y) * screenWidth);
    }
    png_write_end(png.png, nullptr);
    if (std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path.string());
}

void writeShot(const std::filesystem::path& folder, const std::string& name,
               const ScreenPixels& pixels) {
    writePalettePng(folder / (name + ".png"), pixels);
    std::ofstream text(folder / (name + ".txt"), std::ios::binary);
    for (const std::string& line : readBackText(pixels)) text << line << '\n';
    if (!text.flush())
        throw std::runtime_error("cannot write " + (folder / (name + ".txt")).string());
}
