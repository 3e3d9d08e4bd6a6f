// How a browser's key names become the keys the program reads.
#pragma once
#include <string>
#include <vector>

// A KeyboardEvent key: Esc, Enter, Backspace, Tab, function and cursor keys
// through the shared key table, one character as typed text; other names
// (Shift, Dead, Unidentified) give nothing.
std::vector<std::string> keysForDomKey(const std::string& name);
