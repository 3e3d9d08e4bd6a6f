// Window key presses and typed text as the keys the program reads.
#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/sdl/keys.h"

namespace {
std::string scan(int code) { return std::string{'\0', char(code)}; }
std::string code(int c) { return std::string(1, char(c)); }

TEST(SdlKeys, PressesGiveControlCodesAndScanCodes) {
    struct Case {
        SDL_Keycode key;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {SDLK_ESCAPE, code(27)},
        {SDLK_RETURN, code(13)},
        {SDLK_KP_ENTER, code(13)},
        {SDLK_BACKSPACE, code(8)},
        {SDLK_TAB, code(9)},
        {SDLK_F1, scan(59)},
        {SDLK_F5, scan(63)},
        {SDLK_F10, scan(68)},
        {SDLK_F11, scan(133)},
        {SDLK_F12, scan(134)},
        {SDLK_HOME, scan(71)},
        {SDLK_UP, scan(72)},
        {SDLK_PAGEUP, scan(73)},
        {SDLK_LEFT, scan(75)},
        {SDLK_RIGHT, scan(77)},
        {SDLK_END, scan(79)},
        {SDLK_DOWN, scan(80)},
        {SDLK_PAGEDOWN, scan(81)},
        {SDLK_INSERT, scan(82)},
        {SDLK_DELETE, scan(83)},
        // Characters come as typed text, modifiers give nothing by themselves.
        {SDLK_a, std::nullopt},
        {SDLK_SPACE, std::nullopt},
        {SDLK_1, std::nullopt},
        {SDLK_LSHIFT, std::nullopt},
        {SDLK_KP_8, std::nullopt},
        {SDLK_F13, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(keyForPress(c.key), c.expected) << "case=" << SDL_GetKeyName(c.key);
    }
    // F1 to F10 are the ten scan codes from 59 on.
    for (int n = 1; n <= 10; ++n) {
        const SDL_Keycode key = SDLK_F1 + n - 1;
        EXPECT_EQ(keyForPress(key), scan(58 + n)) << "case=" << SDL_GetKeyName(key);
    }
}

TEST(SdlKeys, AltEnterTogglesFullscreen) {
    struct Case {
        SDL_Keycode key;
        uint16_t modifiers;
        bool toggles;
    };
    const Case cases[] = {
        {SDLK_RETURN, KMOD_LALT, true},
        {SDLK_KP_ENTER, KMOD_RALT, true},
        {SDLK_RETURN, KMOD_LALT | KMOD_NUM, true},
        {SDLK_RETURN, KMOD_NONE, false},
        {SDLK_RETURN, KMOD_LCTRL, false},
        {SDLK_RETURN, KMOD_NUM | KMOD_CAPS, false},
        {SDLK_a, KMOD_LALT, false},
        {SDLK_ESCAPE, KMOD_LALT, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(togglesFullscreen(c.key, c.modifiers), c.toggles)
            << "case=" << SDL_GetKeyName(c.key) << " mod=" << c.modifiers;
    }
}

TEST(SdlKeys, AltMTogglesMute) {
    struct Case {
        SDL_Keycode key;
        uint16_t modifiers;
        bool toggles;
    };
    const Case cases[] = {
        {SDLK_m, KMOD_LALT, true},
        {SDLK_m, KMOD_RALT, true},
        {SDLK_m, KMOD_LALT | KMOD_SHIFT | KMOD_CAPS | KMOD_NUM, true},
        {SDLK_m, KMOD_NONE, false},
        {SDLK_m, KMOD_LSHIFT, false},
        // Enter on the game's keyboard.
        {SDLK_m, KMOD_LCTRL, false},
        // AltGr, as some systems report it, types a character of its own.
        {SDLK_m, KMOD_LCTRL | KMOD_RALT, false},
        {SDLK_m, KMOD_MODE, false},
        {SDLK_m, KMOD_MODE | KMOD_RALT, false},
        {SDLK_n, KMOD_LALT, false},
        {SDLK_RETURN, KMOD_LALT, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(togglesMute(c.key, c.modifiers), c.toggles)
            << "case=" << SDL_GetKeyName(c.key) << " mod=" << c.modifiers;
    }
}

// No key the game reads by itself, with any modifiers, is the mute key, and the
// mute key's letter by itself gives the game nothing but typed text.
TEST(SdlKeys, TheMuteKeyIsNoKeyOfTheGame) {
    EXPECT_EQ(keyForPress(SDLK_m), std::nullopt);
    const uint16_t modifierSets[] = {KMOD_NONE,  KMOD_LALT,   KMOD_RALT,
                                     KMOD_LCTRL, KMOD_LSHIFT, KMOD_LALT | KMOD_LSHIFT};
    int gameKeys = 0;
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        for (const SDL_Keycode key : {SDL_Keycode(code), SDL_Keycode(code | SDLK_SCANCODE_MASK)}) {
            if (!keyForPress(key)) continue;
            ++gameKeys;
            for (const uint16_t modifiers : modifierSets) {
                EXPECT_FALSE(togglesMute(key, modifiers))
                    << "case=" << SDL_GetKeyName(key) << " mod=" << modifiers;
            }
        }
    }
    EXPECT_EQ(gameKeys, 27);
}

TEST(SdlKeys, TypedTextMapsToCodePage437) {
    struct Case {
        const char *text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a", {"a"}},
        {"Ok 1!", {"O", "k", " ", "1", "!"}},
        {"~", {"~"}},
        {"\xC3\xA4", {code(132)}},      // a umlaut
        {"\xC3\x87", {code(128)}},      // C cedilla
        {"\xC3\xA9", {code(130)}},      // e acute
        {"\xC2\xA3", {code(156)}},      // pound sign
        {"\xC3\x9F", {code(225)}},      // sharp s
        {"\xC2\xB0", {code(248)}},      // degree sign
        {"\xE2\x96\x88", {code(219)}},  // full block
        {"\xC3\xBC\xC3\xB6", {code(129), code(148)}},
        // Characters without a place are dropped, the rest of the text kept.
        {"\xE2\x82\xAC", {}},            // euro sign
        {"x\xE4\xB8\xADy", {"x", "y"}},  // a CJK character between two letters
        {"\xF0\x9F\x98\x80", {}},        // an emoji
        // Glyphs of control codes must not act as Enter, Esc, Backspace or Tab.
        {"\xE2\x99\xAA", {}},  // note: the glyph of 13
        {"\xE2\x86\x90", {}},  // left arrow: the glyph of 27
        {"\xE2\x97\x98", {}},  // inverse bullet: the glyph of 8
        {"\xE2\x98\xBA", {}},  // smiling face: the glyph of 1
        {"\xE2\x8C\x82", {}},  // house: the glyph of 127
        // Broken UTF-8 is dropped without losing what follows.
        {"a\xFF"
         "b",
         {"a", "b"}},
        {"\xC3", {}},
        {"\xC3"
         "a",
         {"a"}},
        {"\xC0\x8D", {}},      // an overlong carriage return
        {"\xE0\x80\x9B", {}},  // an overlong escape
        {"", {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(keysForText(c.text), c.expected) << "case=" << testing::PrintToString(c.text);
    }
}
// The browser test reads the same table, so both backends give the same codes.
TEST(SdlKeys, SharedKeyTableWithTheWebPage) {
    std::ifstream table(VEXTREL_SOURCE_DIR "/tests/web/key_cases.tsv");
    ASSERT_TRUE(table) << "no key table";
    int cases = 0;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string domKey, sdlKey, codes;
        std::getline(fields, domKey, '\t');
        std::getline(fields, sdlKey, '\t');
        std::getline(fields, codes);
        std::string expected;
        std::istringstream numbers(codes);
        for (int number = 0; numbers >> number;) expected += char(number);
        std::string got;
        if (sdlKey == "text") {
            for (const std::string &key : keysForText(domKey)) got += key;
        } else {
            const SDL_Keycode key = SDL_GetKeyFromName(sdlKey.c_str());
            ASSERT_NE(key, SDLK_UNKNOWN) << "case=" << sdlKey;
            got = keyForPress(key).value_or("");
        }
        EXPECT_EQ(got, expected) << "case=" << domKey;
        ++cases;
    }
    EXPECT_GT(cases, 20);
}
}  // namespace
