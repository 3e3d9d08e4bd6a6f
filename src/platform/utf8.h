// The one reading and writing of UTF-8 in the program and its tools.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One character: how many bytes it takes and its code point.
struct Utf8Character {
    size_t length = 0;
    uint32_t codePoint = 0;
};

// The character that begins at `offset`; nothing when the bytes there are not
// UTF-8: a stray continuation byte, a lead byte without its continuation bytes,
// an overlong form (which would let a character in under another spelling), a
// surrogate, or a code point past U+10FFFF.
std::optional<Utf8Character> utf8CharacterAt(std::string_view bytes, size_t offset);

// `codePoint` as UTF-8; a surrogate or a code point past U+10FFFF, which UTF-8
// cannot hold, becomes U+FFFD.
std::string utf8(uint32_t codePoint);
