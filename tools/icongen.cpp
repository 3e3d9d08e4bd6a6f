// Build-time generator: draws the program's icon, the round's red gallows and
// white figure on a black screen tile, with the game's own rasteriser at every
// size, and writes it as PNG files, a Windows icon file, the window's ARGB table,
// or raw RGBA for the web page (whose build has no libpng and wraps them itself).
#ifndef __EMSCRIPTEN__
#include <png.h>
#endif

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/raster.h"
#include "platform/sdl/window_icon.h"

namespace {

// Each size is laid out in whole pixels and drawn by itself, so nothing is
// scaled or smoothed: 16 and 32 are fitted by hand pixel by pixel, 48 is
// fitted to the 64 px design, and 128 and 256 are that design doubled and
// quadrupled. The figure keeps the round's proportions (hands raised to about
// the head's foot, feet about as far out as the hands), its body shortened.
struct IconLayout {
    int size;
    int strokePx;      // brush width of the gallows and the figure
    int marginPx;      // transparent edge around the tile
    int cornerPx;      // radius of the tile's rounded corners
    int bezelPx;       // grey frame inside the tile's edge; 0 for none
    int postX, beamY;  // the gallows' post and beam
    int baseY, baseLeftX, baseRightX;
    int ropeX;  // the rope, and the figure's middle
    int headY, headRadius;
    int shoulderY, hipY;
    int handX, handY;  // the left hand; the right one mirrors it about the rope
    int footX, footY;  // the left foot, likewise
};

constexpr std::array<IconLayout, 6> layouts = {{
    {16, 1, 0, 2, 0, 3, 1, 14, 1, 5, 10, 5, 2, 10, 11, 7, 8, 8, 13},
    {32, 2, 1, 4, 1, 8, 4, 27, 3, 13, 21, 10, 3, 17, 20, 15, 14, 15, 24},
    {48, 2, 1, 6, 1, 13, 6, 41, 6, 20, 32, 14, 5, 25, 32, 25, 21, 25, 38},
    {64, 2, 2, 8, 2, 18, 9, 54, 9, 27, 42, 19, 6, 33, 43, 32, 28, 33, 51},
    {128, 4, 4, 16, 4, 36, 18, 108, 18, 54, 84, 38, 12, 66, 86, 64, 56, 66, 102},
    {256, 8, 8, 32, 8, 72, 36, 216, 36, 108, 168, 76, 24, 132, 172, 128, 112, 132, 204},
}};

constexpr int gallowsColour = 4;
constexpr int figureColour = 15;
constexpr int bezelColour = 8;

// The rasteriser's one-pixel shapes stamped with a round brush of whole pixels,
// so a thick stroke stays crisp and is as wide across a slant as upright.
struct Brush {
    Frame& frame;
    int widthPx;
    int colour;
    // Offsets from -(w - 1) / 2 to w / 2 in x and y, less the corners outside
    // the brush's circle.
    std::vector<std::pair<int, int>> offsets() const {
        const int low = -(widthPx - 1) / 2, high = widthPx / 2;
        const double middle = (low + high) / 2.0, radius = widthPx / 2.0;
        std::vector<std::pair<int, int>> found;
        for (int dy = low; dy <= high; ++dy)
            for (int dx = low; dx <= high; ++dx)
                if ((dx - middle) * (dx - middle) + (dy - middle) * (dy - middle) <=
                    radius * radius)
                    found.emplace_back(dx, dy);
        return found;
    }
    void line(int x1, int y1, int x2, int y2) const {
        for (auto [dx, dy] : offsets())
            rasterLine(frame, x1 + dx, y1 + dy, x2 + dx, y2 + dy, colour);
    }
    void circle(int x, int y, int radius) const {
        for (auto [dx, dy] : offsets()) rasterCircle(frame, x + dx, y + dy, radius, colour);
    }
};

void drawPicture(Frame& frame, const IconLayout& l) {
    const Brush gallows{frame, l.strokePx, gallowsColour};
    gallows.line(l.ropeX, l.headY - l.headRadius, l.ropeX, l.beamY);
    gallows.line(l.ropeX, l.beamY, l.postX, l.beamY);
    gallows.line(l.postX, l.beamY, l.postX, l.baseY);
    gallows.line(l.baseLeftX, l.baseY, l.baseRightX, l.baseY);

    const Brush figure{frame, l.strokePx, figureColour};
    const int mirror = 2 * l.ropeX;
    figure.circle(l.ropeX, l.headY, l.headRadius);
    figure.line(l.ropeX, l.headY + l.headRadius, l.ropeX, l.hipY);
    figure.line(l.ropeX, l.hipY, l.footX, l.footY);
    figure.line(l.ropeX, l.hipY, mirror - l.footX, l.footY);
    figure.line(l.ropeX, l.shoulderY, l.handX, l.handY);
    figure.line(l.ropeX, l.shoulderY, mirror - l.handX, l.handY);
}

// Whether the centre of pixel (x, y) lies in the square of `size` pixels, less
// `inset` on every side, with corners rounded to `radius`.
bool inRoundedSquare(int x, int y, int size, int inset, int radius) {
    const int low = inset, high = size - 1 - inset;
    if (x < low || x > high || y < low || y > high) return false;
    const auto distanceIntoCorner = [&](int v) {
        if (v < low + radius) return low + radius - v;
        if (v > high - radius) return v - (high - radius);
        return 0;
    };
    const double dx = distanceIntoCorner(x) - 0.5, dy = distanceIntoCorner(y) - 0.5;
    if (dx <= 0 || dy <= 0) return true;
    return dx * dx + dy * dy <= double(radius) * radius;
}

// The icon of one size as 0xAARRGGBB, row by row.
std::vector<uint32_t> drawIcon(const IconLayout& l) {
    const auto frame = std::make_unique<Frame>();
    drawPicture(*frame, l);
    std::vector<uint32_t> argb(size_t(l.size) * size_t(l.size));
    const int innerInset = l.marginPx + l.bezelPx;
    const int innerRadius = l.cornerPx - l.bezelPx;
    for (int y = 0; y < l.size; ++y) {
        for (int x = 0; x < l.size; ++x) {
            uint32_t& pixel = argb[size_t(y) * size_t(l.size) + size_t(x)];
            if (!inRoundedSquare(x, y, l.size, l.marginPx, l.cornerPx)) {
                pixel = 0;
            } else if (!inRoundedSquare(x, y, l.size, innerInset, innerRadius)) {
                pixel = 0xFF000000 | screenPalette[bezelColour];
            } else {
                pixel = 0xFF000000 | screenPalette[pixelAt(*frame, x, y)];
            }
        }
    }
    return argb;
}

// A drawn size, or a larger one made of the 64 px design scaled by a whole
// number, so every stroke stays whole pixels: 192 is that design thrice.
IconLayout layoutOf(int size) {
    for (const IconLayout& l : layouts)
        if (l.size == size) return l;
    const int base = 64;
    if (size > base && size % base == 0 && size <= screenHeight) {
        IconLayout l = layoutOf(base);
        const int k = size / base;
        for (int* v :
             {&l.size, &l.strokePx, &l.marginPx, &l.cornerPx, &l.bezelPx, &l.postX, &l.beamY,
              &l.baseY, &l.baseLeftX, &l.baseRightX, &l.ropeX, &l.headY, &l.headRadius,
              &l.shoulderY, &l.hipY, &l.handX, &l.handY, &l.footX, &l.footY})
            *v *= k;
        return l;
    }
    std::cerr << "icongen: no icon of " << size << " pixels\n";
    std::exit(1);
}

// The icon of `size` pixels; one taller than the screen the rasteriser draws on
// is the icon of half the size with every pixel doubled.
std::vector<uint32_t> iconOfSize(int size) {
    if (size <= screenHeight) return drawIcon(layoutOf(size));
    const int half = size / 2;
    const std::vector<uint32_t> small = iconOfSize(half);
    std::vector<uint32_t> argb(size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            argb[size_t(y) * size_t(size) + size_t(x)] =
                small[size_t(y / 2) * size_t(half) + size_t(x / 2)];
    return argb;
}

// An icon a launcher may crop to any shape: opaque black, the tile half the size
// in the middle, well inside the circle of 80 % of the size that every shape keeps.
std::vector<uint32_t> drawMaskable(int size) {
    const int inner = size / 2;
    const std::vector<uint32_t> tile = iconOfSize(inner);
    std::vector<uint32_t> argb(size_t(size) * size_t(size), 0xFF000000);
    const int offset = (size - inner) / 2;
    for (int y = 0; y < inner; ++y) {
        for (int x = 0; x < inner; ++x) {
            const uint32_t p = tile[size_t(y) * size_t(inner) + size_t(x)];
            if (p >> 24) argb[size_t(y + offset) * size_t(size) + size_t(x + offset)] = p;
        }
    }
    return argb;
}

// Rows of R, G, B, A bytes from ARGB.
std::string rgbaBytes(const std::vector<uint32_t>& argb) {
    std::string bytes;
    bytes.reserve(argb.size() * 4);
    for (const uint32_t p : argb) bytes += {char(p >> 16), char(p >> 8), char(p), char(p >> 24)};
    return bytes;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out.flush());
}

#ifndef __EMSCRIPTEN__
// libpng's output, appended to a byte string.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

std::optional<std::string> encodePng(int size, const std::vector<uint32_t>& argb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::string encoded;
    bool written = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &encoded, appendBytes, nullptr);
        png_set_IHDR(png, info, png_uint_32(size), png_uint_32(size), 8, PNG_COLOR_TYPE_RGBA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::string rows = rgbaBytes(argb);
        for (int y = 0; y < size; ++y) {
            png_write_row(png, reinterpret_cast<png_bytep>(&rows[size_t(y) * size_t(size) * 4]));
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    if (!written) return std::nullopt;
    return encoded;
}

bool writePng(const std::string& path, int size) {
    const auto encoded = encodePng(size, iconOfSize(size));
    return encoded && writeFile(path, *encoded);
}

void putLittle(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i));
}

// A Windows icon file of every size, each image stored as PNG; in an ICO's
// directory a size of 256 is written as 0.
bool writeIco(const std::string& path) {
    constexpr uint32_t headerBytes = 6, entryBytes = 16;
    std::string directory, images;
    putLittle(directory, 0, 2);
    putLittle(directory, 1, 2);
    putLittle(directory, uint32_t(layouts.size()), 2);
    for (const IconLayout& l : layouts) {
        const auto encoded = encodePng(l.size, drawIcon(l));
        if (!encoded) return false;
        const uint32_t offset =
            headerBytes + entryBytes * uint32_t(layouts.size()) + uint32_t(images.size());
        putLittle(directory, uint32_t(l.size % 256), 1);
        putLittle(directory, uint32_t(l.size % 256), 1);
        putLittle(directory, 0, 2);   // no palette, reserved
        putLittle(directory, 1, 2);   // colour planes
        putLittle(directory, 32, 2);  // bits per pixel
        putLittle(directory, uint32_t(encoded->size()), 4);
        putLittle(directory, offset, 4);
        images += *encoded;
    }
    return writeFile(path, directory + images);
}
#endif

bool writeTable(const std::string& path) {
    const std::vector<uint32_t> argb = drawIcon(layoutOf(windowIconSize));
    std::ofstream out(path);
    out << "// Generated by tools/icongen: the window icon; do not edit.\n"
           "#include \"platform/sdl/window_icon.h\"\n\n"
           "const std::array<uint32_t, windowIconSize * windowIconSize> windowIconPixels = {{\n";
    out << std::hex;
    for (size_t i = 0; i < argb.size(); ++i) out << "0x" << argb[i] << (i % 8 == 7 ? ",\n" : ",");
    out << "}};\n";
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const int size = argc == 4 ? std::atoi(argv[2]) : 0;
#ifndef __EMSCRIPTEN__
    if (mode == "png" && argc == 4) return writePng(argv[3], size) ? 0 : 1;
    if (mode == "ico" && argc == 3) return writeIco(argv[2]) ? 0 : 1;
#endif
    if (mode == "rgba" && argc == 4) return writeFile(argv[3], rgbaBytes(iconOfSize(size))) ? 0 : 1;
    if (mode == "maskable" && argc == 4) {
        return writeFile(argv[3], rgbaBytes(drawMaskable(size))) ? 0 : 1;
    }
    if (mode == "table" && argc == 3) return writeTable(argv[2]) ? 0 : 1;
    std::cerr << "usage: icongen png|rgba|maskable SIZE OUT | icongen ico OUT.ico |"
                 " icongen table OUT.cpp\n";
    return 2;
}
