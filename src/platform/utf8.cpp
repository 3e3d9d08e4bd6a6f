// UTF-8 as the standard defines it: shortest forms only, no surrogates.
#include "platform/utf8.h"

#include <array>

namespace {

constexpr uint32_t replacementCharacter = 0xFFFD;

bool isSurrogate(uint32_t codePoint) { return codePoint >= 0xD800 && codePoint <= 0xDFFF; }

}  // namespace

std::optional<Utf8Character> utf8CharacterAt(std::string_view bytes, size_t offset) {
    if (offset >= bytes.size()) return std::nullopt;
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // tests below.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    const uint8_t lead = byte(offset);
    size_t length = 0;
    uint32_t codePoint = 0;
    if (lead < 0x80) {
        return Utf8Character{1, lead};
    } else if (lead >= 0xC0 && lead < 0xE0) {
        length = 2, codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3, codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        length = 4, codePoint = lead & 0x07u;
    } else {
        return std::nullopt;
    }
    // The first check keeps offset below the size, so this subtraction cannot wrap round.
    if (bytes.size() - offset < length) return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(offset + i) & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six low bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
        // 0xE9.
        codePoint = (codePoint << 6) | (byte(offset + i) & 0x3Fu);
    }
    // Indexed by length, the least code point that needs that many bytes. C0 80 decodes to 0,
    // below 0x80, and is refused as overlong.
    constexpr std::array<uint32_t, 5> smallest{0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < smallest[length] || codePoint > 0x10FFFF || isSurrogate(codePoint)) {
        return std::nullopt;
    }
    return Utf8Character{length, codePoint};
}

std::string utf8(uint32_t codePoint) {
    // Replaced before the length is chosen, so the replacement takes the three-byte branch like
    // any other character and comes out as EF BF BD.
    if (isSurrogate(codePoint) || codePoint > 0x10FFFF) codePoint = replacementCharacter;
    std::string out;
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        // The top four bits go in the lead byte, then six and six: U+20AC becomes E2 82 AC.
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
