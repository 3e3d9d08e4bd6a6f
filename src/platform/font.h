// The 256 code page 437 glyphs, 8 x 16 pixels, one byte per pixel row (bit 7 leftmost).
#pragma once
#include <array>
#include <cstdint>

extern const std::array<std::array<uint8_t, 16>, 256> fontGlyphs;
// Unicode code point shown by each glyph, for reading text back from pixels.
extern const std::array<uint32_t, 256> fontUnicode;
