// The one table of key codes and the typed-text mapping, for every backend.
#include "platform/key_table.h"

#include <array>
#include <cstdint>
#include <optional>

#include "platform/font.h"
#include "platform/utf8.h"

namespace {
// Control codes come only from their own keys, never from text that shows their glyph.
bool printableCode(int code) { return code >= 32 && code != 127; }

// Searches upward, so the lowest matching code wins; nothing when the font has no printable place
// for the character.
std::optional<int> codeFor(uint32_t point) {
    for (int code = 0; code < 256; ++code) {
        if (printableCode(code) && fontUnicode[size_t(code)] == point) return code;
    }
    return std::nullopt;
}
}  // namespace

// Gives one byte for a character code and two for a scan code; a key without a table entry gives
// an empty string.
std::string keyCodes(NamedKey key) {
    // A character code, or a scan code that follows "\0".
    struct Codes {
        NamedKey key;
        int code;
        bool scan;
    };
    // Holds one entry for each NamedKey. A new key needs an entry here and a larger array size.
    static constexpr std::array<Codes, 26> table{{
        {NamedKey::escape, 27, false},   {NamedKey::enter, 13, false},
        {NamedKey::backspace, 8, false}, {NamedKey::tab, 9, false},
        {NamedKey::f1, 59, true},        {NamedKey::f2, 60, true},
        {NamedKey::f3, 61, true},        {NamedKey::f4, 62, true},
        {NamedKey::f5, 63, true},        {NamedKey::f6, 64, true},
        {NamedKey::f7, 65, true},        {NamedKey::f8, 66, true},
        {NamedKey::f9, 67, true},        {NamedKey::f10, 68, true},
        {NamedKey::f11, 133, true},      {NamedKey::f12, 134, true},
        {NamedKey::home, 71, true},      {NamedKey::up, 72, true},
        {NamedKey::pageUp, 73, true},    {NamedKey::left, 75, true},
        {NamedKey::right, 77, true},     {NamedKey::end, 79, true},
        {NamedKey::down, 80, true},      {NamedKey::pageDown, 81, true},
        {NamedKey::insert, 82, true},    {NamedKey::del, 83, true},
    }};
    for (const Codes& entry : table) {
        if (entry.key != key) continue;
        // The brace list keeps the leading zero byte, which a C string would take as its end. F1
        // becomes the two bytes 0 and 59, Escape the single byte 27.
        return entry.scan ? std::string{'\0', char(entry.code)} : std::string(1, char(entry.code));
    }
    return {};
}

std::vector<std::string> keysForText(const std::string& utf8) {
    std::vector<std::string> keys;
    for (size_t at = 0; at < utf8.size();) {
        const auto character = utf8CharacterAt(utf8, at);
        if (!character) {
            // Steps over one byte only, so that a good character right after a broken sequence is
            // still found.
            ++at;
            continue;
        }
        // Moves on before the lookup, so a character without a code is passed over too.
        at += character->length;
        if (const auto code = codeFor(character->codePoint)) {
            // The key is one byte however long its UTF-8 was: é takes two bytes there and gives
            // the single code 130.
            keys.push_back(std::string(1, char(*code)));
        }
    }
    return keys;
}
