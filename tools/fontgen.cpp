// Build-time generator: takes the 256 code page 437 glyphs (8 x 16) from the
// console font (PSF with a Unicode table) and fills the gaps and its stand-ins
// from a Unifont hex file, then writes them as a C++ table.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/utf8.h"

namespace {

// Unicode code point of each code page 437 character, the glyph set of the PC.
constexpr std::array<uint32_t, 256> cp437ToUnicode = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

using Glyph = std::array<uint8_t, 16>;

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "fontgen: cannot read " << path << "\n";
        std::exit(1);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An 8 x 16 PSF font: its glyphs and the code points of its Unicode table.
struct PsfFont {
    std::vector<Glyph> glyphs;
    // Each code point with the glyph that the table first lists it for.
    std::map<uint32_t, size_t> glyphOf;
    // Each glyph's code points in the table's order.
    std::vector<std::vector<uint32_t>> codePoints;
};

// Reads an 8 x 16 PSF (version 1 or 2) with a Unicode table.
PsfFont readPsf(const std::vector<uint8_t>& data) {
    PsfFont font;
    auto fail = [] {
        std::cerr << "fontgen: not an 8 x 16 PSF font with a Unicode table\n";
        std::exit(1);
    };
    auto u32 = [&](size_t at) {
        return uint32_t(data.at(at)) | uint32_t(data.at(at + 1)) << 8 |
               uint32_t(data.at(at + 2)) << 16 | uint32_t(data.at(at + 3)) << 24;
    };
    auto addGlyphs = [&](size_t at, size_t count) {
        for (size_t glyph = 0; glyph < count; ++glyph) {
            Glyph g{};
            for (size_t i = 0; i < 16; ++i) g[i] = data.at(at + glyph * 16 + i);
            font.glyphs.push_back(g);
        }
        font.codePoints.resize(count);
    };
    auto addCode = [&](size_t glyph, uint32_t code) {
        font.glyphOf.emplace(code, glyph);
        font.codePoints[glyph].push_back(code);
    };
    if (data.size() > 4 && data[0] == 0x36 && data[1] == 0x04) {
        const uint8_t mode = data[2];
        if (data[3] != 16 || !(mode & 0x02)) fail();
        const size_t count = (mode & 0x01) ? 512 : 256;
        addGlyphs(4, count);
        size_t pos = 4 + count * 16;
        for (size_t glyph = 0; glyph < count && pos + 1 < data.size(); ++glyph) {
            bool inSequence = false;
            for (;;) {
                const uint32_t code = data.at(pos) | data.at(pos + 1) << 8;
                pos += 2;
                if (code == 0xFFFF) break;
                if (code == 0xFFFE) inSequence = true;
                if (!inSequence) addCode(glyph, code);
            }
        }
    } else if (data.size() > 32 && u32(0) == 0x864AB572) {
        const uint32_t headerSize = u32(8), flags = u32(12), count = u32(16), bytes = u32(20),
                       height = u32(24), width = u32(28);
        if (height != 16 || width != 8 || bytes != 16 || !(flags & 1)) fail();
        addGlyphs(headerSize, count);
        size_t pos = headerSize + size_t(count) * bytes;
        for (uint32_t glyph = 0; glyph < count && pos < data.size(); ++glyph) {
            bool inSequence = false;
            while (pos < data.size() && data[pos] != 0xFF) {
                if (data[pos] == 0xFE) {
                    inSequence = true;
                    ++pos;
                    continue;
                }
                const auto character = utf8CharacterAt(
                    std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), pos);
                if (!character) fail();
                pos += character->length;
                if (!inSequence) addCode(glyph, character->codePoint);
            }
            ++pos;
        }
    } else {
        fail();
    }
    return font;
}

// The 8-wide glyphs of a Unifont hex file ("XXXX:32 hex digits" per line).
std::map<uint32_t, Glyph> readHex(const std::vector<uint8_t>& data) {
    std::map<uint32_t, Glyph> glyphs;
    std::istringstream in(std::string(data.begin(), data.end()));
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos || line.size() - colon - 1 != 32) continue;
        Glyph g{};
        for (size_t i = 0; i < 16; ++i)
            g[i] = uint8_t(std::stoul(line.substr(colon + 1 + 2 * i, 2), nullptr, 16));
        glyphs.emplace(uint32_t(std::stoul(line.substr(0, colon), nullptr, 16)), g);
    }
    return glyphs;
}

// The console font serves some characters with another character's glyph: the
// double-line and mixed box pieces with the single-line ones, ▲ ▼ with ↑ ↓.
// Such a stand-in is a glyph that the font's table gives to two code page 437
// characters. It belongs to the one the table lists first for it; the others
// take their own glyph from Unifont.
bool isStandIn(const PsfFont& font, size_t glyph, uint32_t unicode) {
    if (font.codePoints[glyph].front() == unicode) return false;
    return std::any_of(cp437ToUnicode.begin(), cp437ToUnicode.end(), [&](uint32_t other) {
        const auto found = font.glyphOf.find(other);
        return other != unicode && found != font.glyphOf.end() && found->second == glyph;
    });
}

// First and last row (or column) lit anywhere in a glyph.
std::pair<int, int> litSpan(const Glyph& glyph, bool columns) {
    uint8_t columnsLit = 0;
    for (uint8_t bits : glyph) columnsLit |= bits;
    int first = -1, last = -1;
    for (int place = 0; place < (columns ? 8 : 16); ++place) {
        const bool lit = columns ? (columnsLit >> (7 - place) & 1) != 0 : glyph[size_t(place)] != 0;
        if (lit && first < 0) first = place;
        if (lit) last = place;
    }
    return {first, last};
}

// For each row (or column) of a cell, the one of Unifont to take it from, so that
// Unifont's single stroke lands on the console font's and the places beside it
// move outwards with it.
std::vector<int> placeMap(int size, std::pair<int, int> console, std::pair<int, int> unifont) {
    std::vector<int> from;
    for (int place = 0; place < size; ++place) {
        int source = place < console.first ? unifont.first - (console.first - place)
                     : place > console.second
                         ? unifont.second + (place - console.second)
                         : std::min(unifont.first + (place - console.first), unifont.second);
        from.push_back(std::clamp(source, 0, size - 1));
    }
    return from;
}

const Glyph& glyphFor(const std::map<uint32_t, Glyph>& glyphs, uint32_t unicode) {
    const auto found = glyphs.find(unicode);
    if (found == glyphs.end()) {
        std::cerr << "fontgen: no glyph for U+" << std::hex << unicode << "\n";
        std::exit(1);
    }
    return found->second;
}

// Unifont's box strokes need not lie where the console font's do (here its
// upright single stroke is one pixel wide, the console font's two). A box piece
// taken from Unifont is redrawn on the console font's stroke places (those of
// its ─ and │), so that pieces from both fonts meet at the cell edges.
Glyph fitBoxStrokes(const Glyph& glyph, const std::map<uint32_t, Glyph>& console,
                    const std::map<uint32_t, Glyph>& unifont) {
    const auto rows = placeMap(16, litSpan(glyphFor(console, 0x2500), false),
                               litSpan(glyphFor(unifont, 0x2500), false));
    const auto columns = placeMap(8, litSpan(glyphFor(console, 0x2502), true),
                                  litSpan(glyphFor(unifont, 0x2502), true));
    Glyph fitted{};
    for (size_t y = 0; y < 16; ++y) {
        for (size_t x = 0; x < 8; ++x) {
            if (glyph[size_t(rows[y])] >> (7 - columns[x]) & 1) fitted[y] |= uint8_t(0x80 >> x);
        }
    }
    return fitted;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: fontgen FONT.psf UNIFONT.hex OUT.cpp\n";
        return 2;
    }
    const PsfFont console = readPsf(readAll(argv[1]));
    const auto unifont = readHex(readAll(argv[2]));
    std::map<uint32_t, Glyph> consoleOwn;
    for (const auto& [unicode, glyph] : console.glyphOf) {
        if (!isStandIn(console, glyph, unicode)) consoleOwn.emplace(unicode, console.glyphs[glyph]);
    }
    std::ofstream out(argv[3]);
    out << "// Generated by tools/fontgen from the console font and Unifont; do not edit.\n"
           "#include \"platform/font.h\"\n\n"
           "const std::array<std::array<uint8_t, 16>, 256> fontGlyphs = {{\n";
    for (size_t code = 0; code < 256; ++code) {
        const uint32_t unicode = cp437ToUnicode[code];
        const bool boxPiece = unicode >= 0x2500 && unicode <= 0x257F;
        Glyph glyph{};
        if (unicode == 0x0000 || unicode == 0x00A0) {
            // NUL and the no-break space are blank cells on the PC.
        } else if (auto c = consoleOwn.find(unicode); c != consoleOwn.end()) {
            glyph = c->second;
        } else if (auto u = unifont.find(unicode); u != unifont.end()) {
            glyph = boxPiece ? fitBoxStrokes(u->second, consoleOwn, unifont) : u->second;
        } else {
            std::cerr << "fontgen: no glyph for code " << code << "\n";
            return 1;
        }
        out << "    {{";
        for (size_t i = 0; i < 16; ++i) out << (i ? "," : "") << int(glyph[i]);
        out << "}},\n";
    }
    out << "}};\n\nconst std::array<uint32_t, 256> fontUnicode = {{";
    for (size_t code = 0; code < 256; ++code) out << (code ? "," : "") << cp437ToUnicode[code];
    out << "}};\n";
    return out ? 0 : 1;
}
