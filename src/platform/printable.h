// Names from a phrase library made safe to print on a terminal.
#pragma once
#include <string>

// A file or folder name made safe for a terminal: UTF-8 characters pass, but
// every control character (C0, DEL, C1) and every byte that is not UTF-8 shows
// as its code page 437 glyph, as the board shows bytes; so no escape sequence in
// a name reaches the terminal.
std::string printableName(const std::string& name);
