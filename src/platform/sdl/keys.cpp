// Key mapping for the window backend, kept free of any window so it can be tested.
#include "platform/sdl/keys.h"

#include <array>
#include <utility>

std::optional<std::string> keyForPress(SDL_Keycode key) {
    static constexpr std::array<std::pair<SDL_Keycode, NamedKey>, 27> named{{
        {SDLK_ESCAPE, NamedKey::escape},
        {SDLK_RETURN, NamedKey::enter},
        {SDLK_KP_ENTER, NamedKey::enter},
        {SDLK_BACKSPACE, NamedKey::backspace},
        {SDLK_TAB, NamedKey::tab},
        {SDLK_F1, NamedKey::f1},
        {SDLK_F2, NamedKey::f2},
        {SDLK_F3, NamedKey::f3},
        {SDLK_F4, NamedKey::f4},
        {SDLK_F5, NamedKey::f5},
        {SDLK_F6, NamedKey::f6},
        {SDLK_F7, NamedKey::f7},
        {SDLK_F8, NamedKey::f8},
        {SDLK_F9, NamedKey::f9},
        {SDLK_F10, NamedKey::f10},
        {SDLK_F11, NamedKey::f11},
        {SDLK_F12, NamedKey::f12},
        {SDLK_HOME, NamedKey::home},
        {SDLK_UP, NamedKey::up},
        {SDLK_PAGEUP, NamedKey::pageUp},
        {SDLK_LEFT, NamedKey::left},
        {SDLK_RIGHT, NamedKey::right},
        {SDLK_END, NamedKey::end},
        {SDLK_DOWN, NamedKey::down},
        {SDLK_PAGEDOWN, NamedKey::pageDown},
        {SDLK_INSERT, NamedKey::insert},
        {SDLK_DELETE, NamedKey::del},
    }};
    for (const auto& [keycode, namedKey] : named) {
        if (keycode == key) return keyCodes(namedKey);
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
