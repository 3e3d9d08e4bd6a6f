// Writes screenshots: the frame as a palette PNG beside the text read back from it.
#include "platform/headless/screenshot.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/headless/output_file.h"

namespace {

// Deflate's bits, packed from the lowest bit of each byte up.
struct BitStream {
    std::string bytes;
    uint64_t pending = 0;
    int pendingBits = 0;
};

void putBits(BitStream& out, uint32_t value, int count) {
    out.pending |= uint64_t(value) << out.pendingBits;
    out.pendingBits += count;
    while (out.pendingBits >= 8) {
        out.bytes += char(out.pending & 0xFF);
        out.pending >>= 8;
        out.pendingBits -= 8;
    }
}

// A Huffman code goes out from its highest bit down.
constexpr uint32_t reversed(uint32_t code, int length) {
    uint32_t bits = 0;
    for (int i = 0; i < length; ++i) bits |= ((code >> i) & 1) << (length - 1 - i);
    return bits;
}

// The fixed literal and length code: each symbol's bits as they go out, and
// how many.
struct FixedCode {
    std::array<uint16_t, 288> bits{};
    std::array<uint8_t, 288> lengths{};
};

constexpr FixedCode fixedCode = [] {
    FixedCode code;
    for (uint32_t symbol = 0; symbol < 288; ++symbol) {
        const auto [first, base, length] = symbol < 144   ? std::array<uint32_t, 3>{0, 0x30, 8}
                                           : symbol < 256 ? std::array<uint32_t, 3>{144, 0x190, 9}
                                           : symbol < 280 ? std::array<uint32_t, 3>{256, 0, 7}
                                                          : std::array<uint32_t, 3>{280, 0xC0, 8};
        code.bits[symbol] = uint16_t(reversed(base + symbol - first, int(length)));
        code.lengths[symbol] = uint8_t(length);
    }
    return code;
}();

void putSymbol(BitStream& out, int symbol) {
    putBits(out, fixedCode.bits[size_t(symbol)], fixedCode.lengths[size_t(symbol)]);
}

constexpr int longestRun = 258;

// A copy of the byte before, `length` (3 to 258) times: its length symbol with
// the extra bits, then distance 1 (distance code 0).
void putRun(BitStream& out, int length) {
    constexpr std::array<int, 29> bases = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr std::array<int, 29> extraBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    size_t code = bases.size() - 1;
    while (bases[code] > length) --code;
    putSymbol(out, 257 + int(code));
    putBits(out, uint32_t(length - bases[code]), extraBits[code]);
    putBits(out, 0, 5);
}

// The bytes of the run still to write after its first: copies, or literals
// where a copy would be shorter than three.
void endRun(BitStream& out, uint8_t value, int& run) {
    if (run >= 3) {
        putRun(out, run);
    } else {
        for (int i = 0; i < run; ++i) putSymbol(out, value);
    }
    run = 0;
}

// The image data, each row its filter byte (0, none) and its colour indices, as
// a zlib stream of one deflate block in the fixed code with runs copied from the
// byte before: the screen is long runs of few colours, which this finds in one
// pass, without the search for matches or the code trees of a general encoder.
std::string compressedRows(const ScreenPixels& pixels) {
    BitStream out;
    out.bytes = {char(0x78), char(0x01)};
    putBits(out, 1, 1);  // the last block
    putBits(out, 1, 2);  // in the fixed code
    uLong adler = adler32(0, nullptr, 0);
    bool started = false;
    uint8_t previous = 0;
    int run = 0;
    auto take = [&](uint8_t value) {
        if (started && value == previous) {
            if (++run == longestRun) endRun(out, previous, run);
            return;
        }
        endRun(out, previous, run);
        putSymbol(out, value);
        previous = value;
        started = true;
    };
    const uint8_t filter = 0;
    for (int y = 0; y < screenHeight; ++y) {
        const uint8_t* row = pixels.data() + size_t(y) * screenWidth;
        adler = adler32(adler, &filter, 1);
        adler = adler32(adler, row, screenWidth);
        take(filter);
        for (int x = 0; x < screenWidth;) {
            // Eight pixels at a time while they go on the run.
            uint64_t eight;
            if (started && x + 8 <= screenWidth &&
                (std::memcpy(&eight, row + x, sizeof eight),
                 eight == previous * 0x0101010101010101ULL) &&
                run + 8 < longestRun) {
                run += 8;
                x += 8;
                continue;
            }
            take(row[x++]);
        }
    }
    endRun(out, previous, run);
    putSymbol(out, 256);  // the end of the block
    putBits(out, 0, 7);   // up to a whole byte
    for (int shift = 24; shift >= 0; shift -= 8) out.bytes += char((adler >> shift) & 0xFF);
    return out.bytes;
}

void putBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char((value >> shift) & 0xFF);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putBigEndian(out, uint32_t(data.size()));
    const std::string typed = type + data;
    out += typed;
    putBigEndian(
        out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

}  // namespace

void writePalettePng(const std::filesystem::path& path, const ScreenPixels& pixels) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    putBigEndian(header, screenWidth);
    putBigEndian(header, screenHeight);
    // Eight bits a pixel, palette colours, then the standard compression and
    // filtering, no interlace.
    header += std::string("\x08\x03\x00\x00\x00", 5);
    putChunk(png, "IHDR", header);
    std::string palette;
    for (uint32_t rgb : screenPalette) {
        palette += char(rgb >> 16);
        palette += char((rgb >> 8) & 0xFF);
        palette += char(rgb & 0xFF);
    }
    putChunk(png, "PLTE", palette);
    putChunk(png, "IDAT", compressedRows(pixels));
    putChunk(png, "IEND", "");
    OutputFile file(path);
    file.stream().write(png.data(), std::streamsize(png.size()));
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
