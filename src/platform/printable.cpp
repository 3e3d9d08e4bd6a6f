// Names shown with their control bytes as the board's glyphs.
#include "platform/printable.h"

#include "platform/font.h"
#include "platform/utf8.h"

// Decodes at each position, then either copies the whole character or swaps a single byte for its
// glyph and tries again from the next.
std::string printableName(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        const auto character = utf8CharacterAt(name, i);
        const bool control = !character || character->codePoint < 0x20 ||
                             (character->codePoint >= 0x7F && character->codePoint < 0xA0);
        if (control) {
            // U+009B, encoded C2 9B, takes two turns and gives two glyphs.
            out += utf8(fontUnicode[static_cast<unsigned char>(name[i])]);
            ++i;
        } else {
            out.append(name, i, character->length);
            i += character->length;
        }
    }
    return out;
}
