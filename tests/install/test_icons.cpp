// The generated icons: crisp at every size (each pixel a screen colour or fully
// transparent), the figure symmetric, and the window showing the 64 px icon.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/window_icon.h"

namespace {

struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB
    uint32_t at(int x, int y) const { return pixels.at(size_t(y) * size_t(width) + size_t(x)); }
};

Rgba readIcon(int size) {
    const std::string path = std::string(VEXTREL_ICON_DIR) + "/" + std::to_string(size) + "x" +
                             std::to_string(size) + "/" + VEXTREL_APP_ID + ".png";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Rgba icon;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << "cannot read " << path;
        return icon;
    }
    image.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A: 0xAARRGGBB on a little-endian machine
    icon.width = int(image.width);
    icon.height = int(image.height);
    icon.pixels.resize(size_t(icon.width) * size_t(icon.height));
    if (!png_image_finish_read(&image, nullptr, icon.pixels.data(), 0, nullptr)) {
        ADD_FAILURE() << "cannot decode " << path;
    }
    return icon;
}

// The icon of an in-memory PNG, or of nothing when it does not decode.
Rgba decodePng(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Rgba icon;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return icon;
    image.format = PNG_FORMAT_BGRA;
    icon.width = int(image.width);
    icon.height = int(image.height);
    icon.pixels.resize(size_t(icon.width) * size_t(icon.height));
    if (!png_image_finish_read(&image, nullptr, icon.pixels.data(), 0, nullptr)) return {};
    return icon;
}

constexpr uint32_t opaque(int colour) { return 0xFF000000 | screenPalette[size_t(colour)]; }

const std::vector<int> sizes = {16, 32, 48, 64, 128, 256};

}  // namespace

TEST(Icons, EveryPixelIsAScreenColourOrClear) {
    for (int size : sizes) {
        const Rgba icon = readIcon(size);
        ASSERT_EQ(icon.width, size) << "case=" << size;
        ASSERT_EQ(icon.height, size) << "case=" << size;
        int stray = 0;
        for (uint32_t p : icon.pixels) {
            const bool screenColour =
                std::any_of(screenPalette.begin(), screenPalette.end(),
                            [&](uint32_t c) { return p == (0xFF000000 | c); });
            if (p != 0 && !screenColour) ++stray;
        }
        EXPECT_EQ(stray, 0) << "case=" << size << ": pixels blended or half transparent";
        // The tile's corners are rounded off, its middle is opaque.
        EXPECT_EQ(icon.at(0, 0), 0u) << "case=" << size;
        EXPECT_EQ(icon.at(size - 1, size - 1), 0u) << "case=" << size;
        EXPECT_EQ(icon.at(size / 2, size / 2) >> 24, 0xFFu) << "case=" << size;
    }
}

TEST(Icons, ShowTheRedGallowsAndASymmetricWhiteFigure) {
    for (int size : sizes) {
        const Rgba icon = readIcon(size);
        ASSERT_EQ(icon.width, size) << "case=" << size;
        int red = 0, left = size, right = -1;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                if (icon.at(x, y) == opaque(4)) ++red;
                if (icon.at(x, y) == opaque(15))
                    left = std::min(left, x), right = std::max(right, x);
            }
        }
        EXPECT_GE(red, size) << "case=" << size << ": the gallows is missing";
        ASSERT_GE(right, left) << "case=" << size << ": the figure is missing";
        // The figure mirrors about its middle: the right arm and leg are the left ones turned.
        for (int y = 0; y < size; ++y) {
            for (int x = left; x <= right; ++x) {
                const bool here = icon.at(x, y) == opaque(15);
                const bool mirrored = icon.at(left + right - x, y) == opaque(15);
                ASSERT_EQ(here, mirrored) << "case=" << size << " x=" << x << " y=" << y;
            }
        }
    }
}

// The tile, its rounded corners and its grey frame are the same seen from any
// side: what is clear, frame or inside mirrors left to right, top to bottom and
// across the diagonal. (The picture inside holds no grey.)
TEST(Icons, TheTileAndItsFrameAreTheSameFromEverySide) {
    for (int size : sizes) {
        const Rgba icon = readIcon(size);
        ASSERT_EQ(icon.width, size) << "case=" << size;
        auto kind = [&](int x, int y) {
            const uint32_t p = icon.at(x, y);
            return p == 0 ? 0 : p == opaque(8) ? 1 : 2;
        };
        const int last = size - 1;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int here = kind(x, y);
                ASSERT_EQ(here, kind(last - x, y)) << "case=" << size << " x=" << x << " y=" << y;
                ASSERT_EQ(here, kind(x, last - y)) << "case=" << size << " x=" << x << " y=" << y;
                ASSERT_EQ(here, kind(y, x)) << "case=" << size << " x=" << x << " y=" << y;
            }
        }
    }
}

TEST(Icons, TheWindowShowsThe64PixelIcon) {
    const Rgba icon = readIcon(windowIconSize);
    ASSERT_EQ(icon.width, windowIconSize);
    ASSERT_EQ(icon.pixels.size(), windowIconPixels.size());
    for (size_t i = 0; i < icon.pixels.size(); ++i) {
        ASSERT_EQ(windowIconPixels[i], icon.pixels[i])
            << "pixel " << i % windowIconSize << "," << i / windowIconSize;
    }
}

// The Windows icon file holds every size, each as the PNG of that size: its
// directory (sizes, 256 written as 0, 32 bits per pixel) and where each image
// lies, read as Windows reads them.
TEST(Icons, TheWindowsIconFileHoldsEverySize) {
    const std::string path = testing::TempDir() + "vextrel-test.ico";
    ASSERT_EQ(std::system((std::string(VEXTREL_ICONGEN) + " ico " + path).c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    const std::string ico((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    const auto little = [&](size_t at, int bytes) {
        uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = value << 8 | uint8_t(ico.at(at + size_t(i)));
        return value;
    };
    const std::vector<int> sizes = {16, 32, 48, 64, 128, 256};
    ASSERT_GE(ico.size(), 6u + 16u * sizes.size());
    EXPECT_EQ(little(0, 2), 0u);
    EXPECT_EQ(little(2, 2), 1u);  // an icon, not a cursor
    ASSERT_EQ(little(4, 2), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const size_t entry = 6 + 16 * i;
        const int size = sizes[i];
        EXPECT_EQ(little(entry, 1), uint32_t(size % 256)) << "size=" << size;
        EXPECT_EQ(little(entry + 1, 1), uint32_t(size % 256)) << "size=" << size;
        EXPECT_EQ(little(entry + 4, 2), 1u) << "size=" << size;
        EXPECT_EQ(little(entry + 6, 2), 32u) << "size=" << size;
        const uint32_t bytes = little(entry + 8, 4), offset = little(entry + 12, 4);
        ASSERT_LE(size_t(offset) + bytes, ico.size()) << "size=" << size;
        const Rgba image = decodePng(ico.substr(offset, bytes));
        EXPECT_EQ(image.width, size) << "size=" << size;
        EXPECT_TRUE(image.pixels == readIcon(size).pixels) << "size=" << size;
    }
}
