// Key mapping for the window backend, kept free of any window so it can be tested.
#include "platform/sdl/keys.h"

#include <array>
#include <utility>

#include "platform/font.h"

namespace {
std::string scanKey(int scanCode) { return std::string{'\0', char(scanCode)}; }

// Decodes one UTF-8 sequence at `at`, advancing past it; nothing if it is broken.
std::optional<uint32_t> nextCodePoint(const std::string& text, size_t& at) {
    const auto lead = uint8_t(text[at++]);
    if (lead < 0x80) return lead;
    int trailing = 0;
    uint32_t point = 0;
    if ((lead & 0xE0) == 0xC0) {
        trailing = 1;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        trailing = 2;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        trailing = 3;
        point = lead & 0x07;
    } else {
        return std::nullopt;
    }
    for (int i = 0; i < trailing; ++i) {
        if (at >= text.size() || (uint8_t(text[at]) & 0xC0) != 0x80) return std::nullopt;
        point = (point << 6) | (uint8_t(text[at++]) & 0x3F);
    }
    // Overlong forms would let a control code in by another spelling.
    constexpr std::array<uint32_t, 4> smallest{0, 0x80, 0x800, 0x10000};
    if (point < smallest[size_t(trailing)] || point > 0x10FFFF) return std::nullopt;
    return point;
}

// Control codes come only from their own keys, never from text that shows their glyph.
bool printableCode(int code) { return code >= 32 && code != 127; }

std::optional<int> codeFor(uint32_t point) {
    for (int code = 0; code < 256; ++code) {
        if (printableCode(code) && fontUnicode[size_t(code)] == point) return code;
    }
    return std::nullopt;
}
}  // namespace

std::optional<std::string> keyForPress(SDL_Keycode key) {
    static constexpr std::array<std::pair<SDL_Keycode, int>, 22> scanCodes{{
        {SDLK_F1, 59},     {SDLK_F2, 60},     {SDLK_F3, 61},   {SDLK_F4, 62},   {SDLK_F5, 63},
        {SDLK_F6, 64},     {SDLK_F7, 65},     {SDLK_F8, 66},   {SDLK_F9, 67},   {SDLK_F10, 68},
        {SDLK_F11, 133},   {SDLK_F12, 134},   {SDLK_HOME, 71}, {SDLK_UP, 72},   {SDLK_PAGEUP, 73},
        {SDLK_LEFT, 75},   {SDLK_RIGHT, 77},  {SDLK_END, 79},  {SDLK_DOWN, 80}, {SDLK_PAGEDOWN, 81},
        {SDLK_INSERT, 82}, {SDLK_DELETE, 83},
    }};
    switch (key) {
        case SDLK_ESCAPE:
            return std::string(1, char(27));
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return std::string(1, char(13));
        case SDLK_BACKSPACE:
            return std::string(1, char(8));
        case SDLK_TAB:
            return std::string(1, char(9));
        default:
            break;
    }
    for (const auto& [keycode, scanCode] : scanCodes) {
        if (keycode == key) return scanKey(scanCode);
    }
    return std::nullopt;
}

bool togglesFullscreen(SDL_Keycode key, uint16_t modifiers) {
    return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0;
}

// The game reads letters as typed text, and Esc, Enter, Backspace, Tab, function
// and cursor keys by themselves; nobody holds Alt to type a letter, whereas Ctrl+M
// is Enter on the keyboard it was made for. With Ctrl or AltGr (which some systems
// report as Ctrl+Alt) M types a character of its own, such as µ.
bool togglesMute(SDL_Keycode key, uint16_t modifiers) {
    return key == SDLK_m && (modifiers & KMOD_ALT) != 0 &&
           (modifiers & (KMOD_CTRL | KMOD_MODE)) == 0;
}

std::vector<std::string> keysForText(const std::string& utf8) {
    std::vector<std::string> keys;
    size_t at = 0;
    while (at < utf8.size()) {
        const auto point = nextCodePoint(utf8, at);
        if (!point) continue;
        if (const auto code = codeFor(*point)) keys.push_back(std::string(1, char(*code)));
    }
    return keys;
}
