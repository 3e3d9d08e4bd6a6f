// Browser key names onto the shared key table.
#include "platform/web/dom_keys.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "platform/key_table.h"

std::vector<std::string> keysForDomKey(const std::string& name) {
    static constexpr std::array<std::pair<std::string_view, NamedKey>, 26> named{{
        {"Escape", NamedKey::escape},
        {"Enter", NamedKey::enter},
        {"Backspace", NamedKey::backspace},
        {"Tab", NamedKey::tab},
        {"F1", NamedKey::f1},
        {"F2", NamedKey::f2},
        {"F3", NamedKey::f3},
        {"F4", NamedKey::f4},
        {"F5", NamedKey::f5},
        {"F6", NamedKey::f6},
        {"F7", NamedKey::f7},
        {"F8", NamedKey::f8},
        {"F9", NamedKey::f9},
        {"F10", NamedKey::f10},
        {"F11", NamedKey::f11},
        {"F12", NamedKey::f12},
        {"Home", NamedKey::home},
        {"ArrowUp", NamedKey::up},
        {"PageUp", NamedKey::pageUp},
        {"ArrowLeft", NamedKey::left},
        {"ArrowRight", NamedKey::right},
        {"End", NamedKey::end},
        {"ArrowDown", NamedKey::down},
        {"PageDown", NamedKey::pageDown},
        {"Insert", NamedKey::insert},
        {"Delete", NamedKey::del},
    }};
    // Named keys are looked up first, because a name such as "Enter" has several characters and
    // would be dropped by the count below. The match is exact, including upper and lower case.
    for (const auto& [domName, key] : named) {
        if (domName == name) return {keyCodes(key)};
    }
    // A name of one character is that character; longer names are keys without one.
    const auto characters =
        std::count_if(name.begin(), name.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; });
    // Continuation bytes are not counted, so a two-byte letter still counts as one character.
    // "Shift" counts five and an empty name none; both give an empty list, which vextrel_takes_key
    // reports as a key to leave to the browser.
    if (characters != 1) return {};
    return keysForText(name);
}
