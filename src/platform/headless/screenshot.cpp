// Writes screenshots: the frame as a palette PNG beside the text read back from it.
#include "platform/headless/screenshot.h"

#include <png.h>
#include <zlib.h>

#include <stdexcept>

#include "platform/headless/output_file.h"

namespace {

struct PngWriteDeleter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteDeleter() { png_destroy_write_struct(&png, &info); }
};

// libpng writes through the stream, which opens a path on any system.
void writeToStream(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::ostream*>(png_get_io_ptr(png))
        ->write(reinterpret_cast<const char*>(data), std::streamsize(length));
}

void flushNothing(png_structp) {}

}  // namespace

void writePalettePng(const std::filesystem::path& path, const ScreenPixels& pixels) {
    OutputFile file(path);
    PngWriteDeleter png;
    png.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png.png) png.info = png_create_info_struct(png.png);
    if (!png.info) throw std::runtime_error("cannot write " + path.string());
    // libpng reports errors by longjmp; only plain values live across it here.
    if (setjmp(png_jmpbuf(png.png))) throw std::runtime_error("cannot write " + path.string());
    png_set_write_fn(png.png, &file.stream(), writeToStream, flushNothing);
    png_set_IHDR(png.png, png.info, screenWidth, screenHeight, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::array<png_color, 16> palette{};
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = {png_byte(screenPalette[i] >> 16), png_byte(screenPalette[i] >> 8),
                      png_byte(screenPalette[i])};
    }
    png_set_PLTE(png.png, png.info, palette.data(), int(palette.size()));
    // The screen is long runs of few colours: run-length matches at the fastest
    // level find nearly all there is, and need little of zlib's memory.
    png_set_compression_level(png.png, 1);
    png_set_compression_strategy(png.png, Z_RLE);
    png_set_compression_mem_level(png.png, 1);
    // Every pixel is a colour of the palette.
    png_set_check_for_invalid_index(png.png, 0);
    png_write_info(png.png, png.info);
    for (int y = 0; y < screenHeight; ++y) {
        png_write_row(png.png, pixels.data() + size_t(y) * screenWidth);
    }
    png_write_end(png.png, nullptr);
    if (!file.close()) throw std::runtime_error("cannot write " + path.string());
}

void writeShot(const std::filesystem::path& folder, const std::string& name,
               const ScreenPixels& pixels) {
    writePalettePng(folder / (name + ".png"), pixels);
    OutputFile text(folder / (name + ".txt"));
    for (const std::string& line : readBackText(pixels)) text.stream() << line << '\n';
    if (!text.close())
        throw std::runtime_error("cannot write " + (folder / (name + ".txt")).string());
}
