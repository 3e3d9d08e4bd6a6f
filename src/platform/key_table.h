// What a key produces for the program, whichever backend saw it: the keys that
// give a code by themselves, and typed text through code page 437.
#pragma once
#include <string>
#include <vector>

// The keys that give a code without typing a character.
enum class NamedKey {
    escape,
    enter,
    backspace,
    tab,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    home,
    up,
    pageUp,
    left,
    right,
    end,
    down,
    pageDown,
    insert,
    del,
};

// Esc, Enter, Backspace and Tab as their codes; function and cursor keys as
// "\0" and the scan code.
std::string keyCodes(NamedKey key);
// One key per character of typed UTF-8 text that has a printable place in
// code page 437; other characters and broken sequences are dropped.
std::vector<std::string> keysForText(const std::string& utf8);
